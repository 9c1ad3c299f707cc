#pragma once
// The size entries of a FRAMESET's ROWS or COLS and how they share an
// extent among the set's children.
//
// An entry is coded in 16 bits: 1 to 5000 pixels; -1 to -99 a relative
// weight; -101 to -1000 a percentage p stored as -(100 + p).

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

// Entries kept per set, and so children that take part in sizing; further
// children get size 0.
constexpr int kMaxFrameSizeEntries = 20;

// A number in a size list too large for 32 bits (the class library's
// conversion error).
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TFrameSizes {
  int FNum = 0;                                               // entries, 0 to 20
  std::array<std::int16_t, kMaxFrameSizeEntries + 1> FDim{};  // entries at 1..FNum
  std::array<int, kMaxFrameSizeEntries + 1> FSize{};          // size of child i at i
  int FTotal = 0;                                             // sum of the sizes
  std::array<int, kMaxFrameSizeEntries + 2> FLinePos{};       // end of child i at i + 1
};

// Reads a ROWS or COLS value into FNum and FDim. Raises EConvertError for a
// number that does not fit in 32 bits.
void ParseSizeList(TFrameSizes& sizes, std::string_view value);

// Entries 1..count that are missing become one relative share each.
void PadSizeEntries(TFrameSizes& sizes, int count);

// Shares the extent among the entries: pixel entries first, percentages of
// the extent from what is left, relative weights from the rest; when pixel
// entries fill the extent they are scaled to it and the others get 0. Sets
// FSize and FTotal.
void DistributeSizes(TFrameSizes& sizes, int extent);

// The size of child `index` when the sizes are laid over `extent`
// (proportional to FTotal; 0 when FTotal is 0). Children past the entries
// get 0.
int ScaledChildSize(const TFrameSizes& sizes, int index, int extent);

// After a border was dragged to FLinePos[border]: the sizes again in the
// old total, from the line positions.
void SizesFromLinePositions(TFrameSizes& sizes);

// a * b / c rounded, 0 when c is 0.
int ScaleOrZero(int a, int b, int c);
