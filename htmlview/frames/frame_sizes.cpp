// ROWS and COLS size lists.

#include "htmlview/frames/frame_sizes.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/text/rounding.h"

namespace {

// Turns a ROWS or COLS text into coded entries and shares an extent among them. Parsing fills FNum
// and FDim, padding adds entries for children that lack one, and distribution derives FSize and
// FTotal from both, so they run in that order. The sizes then count as proportions of FTotal,
// which lets them be laid over another extent or rebuilt from line positions.
constexpr int kMaxDigits = 20;

// Reads the text one character at a time; its end (and a line end in it)
// reads as a line end.
class TSizeListReader {
 public:
  explicit TSizeListReader(std::string_view text) : text_(text) {}
  char Ch() const {
    if (pos_ >= text_.size()) return '\r';
    const char c = text_[pos_];
    // Folding these into one value gives the loops a single stop, so text after a line break is
    // ignored.
    return c == '\n' || c == '\0' ? '\r' : c;
  }
  bool AtEnd() const { return Ch() == '\r'; }
  void Next() {
    if (pos_ < text_.size()) ++pos_;
  }
  void SkipUntil(std::string_view stops, bool digits) {
    while (!AtEnd()) {
      const char c = Ch();
      if (stops.find(c) != std::string_view::npos) return;
      if (digits && c >= '0' && c <= '9') return;
      Next();
    }
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

int ScaleOrZero(int a, int b, int c) { return c == 0 ? 0 : platform::text::MulDiv(a, b, c); }

void ParseSizeList(TFrameSizes& sizes, std::string_view value) {
  TSizeListReader r(value);
  sizes.FNum = 0;
  for (;;) {
    ++sizes.FNum;
    std::int16_t& dim = sizes.FDim[static_cast<std::size_t>(sizes.FNum)];
    // Skipping up to a digit drops a sign: "-5" reads as 5. An empty entry stops at its comma and
    // becomes -1, so an empty value still yields one entry.
    r.SkipUntil("*,", true);
    if (!(r.Ch() >= '0' && r.Ch() <= '9')) {
      dim = -1;
      if (r.Ch() == '*') r.Next();
    } else {
      std::string digits;
      while (r.Ch() >= '0' && r.Ch() <= '9') {
        if (digits.size() < kMaxDigits) digits += r.Ch();
        r.Next();
      }
      std::int64_t number = 0;
      for (char d : digits) {
        number = number * 10 + (d - '0');
        // Checking after each digit keeps the product far inside 64 bits. FNum already counts this
        // entry when the error leaves.
        if (number > INT32_MAX) throw EConvertError("'" + digits + "' is not a valid integer value");
      }
      const std::int64_t n = std::max<std::int64_t>(1, number);
      // Drops a fraction: "1.5*" skips ".5" and is stored as -1.
      r.SkipUntil("%*,", false);
      if (r.Ch() == '*') {
        dim = static_cast<std::int16_t>(-std::min<std::int64_t>(99, n));
        r.Next();
      } else if (r.Ch() == '%') {
        dim = static_cast<std::int16_t>(-std::min<std::int64_t>(1000, n + 100));
        r.Next();
      } else {
        dim = static_cast<std::int16_t>(std::min<std::int64_t>(n, 5000));
      }
    }
    r.SkipUntil(",", false);
    // Stopping at the last entry keeps the FDim index in bounds; later entries are ignored.
    if (r.AtEnd() || sizes.FNum == kMaxFrameSizeEntries) return;
    r.Next();
  }
}

void PadSizeEntries(TFrameSizes& sizes, int count) {
  // FDim has no cell past this limit. A smaller count never removes entries.
  count = std::min(count, kMaxFrameSizeEntries);
  if (count <= sizes.FNum) return;
  for (int i = sizes.FNum + 1; i <= count; ++i) sizes.FDim[static_cast<std::size_t>(i)] = -1;
  sizes.FNum = count;
}

void DistributeSizes(TFrameSizes& sizes, int extent) {
  using platform::text::MulDiv;
  std::int64_t pixels = 0, weights = 0, percents = 0;
  for (int i = 1; i <= sizes.FNum; ++i) {
    const int d = sizes.FDim[static_cast<std::size_t>(i)];
    if (d > 0) pixels += d;
    else if (d >= -99) weights += -d;
    else percents += -d - 100;
  }
  const int e = std::max(0, extent);
  const int f = static_cast<int>(pixels);
  const int p = static_cast<int>(percents);
  const int w = static_cast<int>(weights);
  sizes.FSize.fill(0);
  if (static_cast<std::int64_t>(e) - f > 0) {
    // For extent 500 and entries 100, 50%, * and 2*, q is 250 and unit is (500 - 100 - 250) / 3 =
    // 50, giving 100, 250, 50 and 100. Percentages that ask for too much shrink in proportion.
    const int q = std::min(ScaleOrZero(e, p, 100), e - f);
    const int unit = w > 0 ? (e - f - q) / w : 0;
    for (int i = 1; i <= sizes.FNum; ++i) {
      const int d = sizes.FDim[static_cast<std::size_t>(i)];
      int& s = sizes.FSize[static_cast<std::size_t>(i - 1)];
      if (d > 0) s = d;
      else if (d >= -99) s = -d * unit;
      else s = ScaleOrZero(-d - 100, q, p);
    }
  } else {
    for (int i = 1; i <= sizes.FNum; ++i) {
      const int d = sizes.FDim[static_cast<std::size_t>(i)];
      // Pixel entries 300 and 300 in an extent of 400 become 200 each.
      sizes.FSize[static_cast<std::size_t>(i - 1)] = d > 0 ? ScaleOrZero(d, e, f) : 0;
    }
  }
  std::int64_t total = 0;
  for (int i = 0; i < sizes.FNum; ++i) total += sizes.FSize[static_cast<std::size_t>(i)];
  sizes.FTotal = platform::text::SaturateToInt(total);
}

int ScaledChildSize(const TFrameSizes& sizes, int index, int extent) {
  if (index < 0 || index >= sizes.FNum) return 0;
  return std::max(0, ScaleOrZero(sizes.FSize[static_cast<std::size_t>(index)], extent, sizes.FTotal));
}

void SizesFromLinePositions(TFrameSizes& sizes) {
  const int n = sizes.FNum;
  if (n < 1) return;
  const int end = sizes.FLinePos[static_cast<std::size_t>(n)];
  // The first child starts at 0, so its end is its size. With ends 50 and 200 and FTotal 400, the
  // sizes become 100 and 300.
  sizes.FSize[0] = ScaleOrZero(sizes.FLinePos[1], sizes.FTotal, end);
  for (int i = 1; i < n; ++i)
    sizes.FSize[static_cast<std::size_t>(i)] = ScaleOrZero(
        sizes.FLinePos[static_cast<std::size_t>(i + 1)] - sizes.FLinePos[static_cast<std::size_t>(i)], sizes.FTotal,
        end);
}
