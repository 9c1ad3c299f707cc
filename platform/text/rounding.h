#pragma once
// Integer scaling and rounding with the rules the Windows programs used.

#include <cstdint>
#include <limits>

namespace platform::text {

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is 0
// or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

// Rounded halves to even (banker's rounding), saturated to the int range;
// NaN gives 0.
int RoundHalfEven(double value);
// Truncated toward zero, saturated to the int range; NaN gives 0.
int TruncToInt(double value);
// A 64-bit value clamped to the int range (inline: layout clamps every
// coordinate it moves).
inline int SaturateToInt(std::int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}
// A value clamped to [-limit, limit].
int ClampMagnitude(std::int64_t value, int limit);

}  // namespace platform::text
