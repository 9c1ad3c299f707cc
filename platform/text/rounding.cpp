/*
 * Scales, rounds and clamps numbers into the int range; MulDiv answers -1 when the result does not
 * fit, while the others saturate.
 */
#include "platform/text/rounding.h"

#include <cmath>
#include <limits>

namespace platform::text {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  std::int64_t product = static_cast<std::int64_t>(a) * b;
  bool negative = (product < 0) != (c < 0);
  std::uint64_t p = product < 0 ? static_cast<std::uint64_t>(-product) : static_cast<std::uint64_t>(product);
  std::uint64_t d = c < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(c)) : static_cast<std::uint64_t>(c);
  // Working on magnitudes, adding half the divisor rounds halves away from zero: 7 * 1 / 2 gives
  // (7 + 1) / 2 = 4, and -7 gives -4.
  std::uint64_t q = (p + d / 2) / d;
  if (q > (negative ? 2147483648ull : 2147483647ull)) return -1;
  return negative ? static_cast<int>(-static_cast<std::int64_t>(q)) : static_cast<int>(q);
}

int RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  double r = std::nearbyint(value);  // the default rounding mode rounds halves to even
  // The limits are tested before the cast, since converting an out-of-range double to int is
  // undefined.
  if (r >= 2147483647.0) return std::numeric_limits<int>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

int TruncToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

int ClampMagnitude(std::int64_t value, int limit) {
  if (value > limit) return limit;
  // Expects a limit of zero or more; a negative one leaves no valid range.
  if (value < -static_cast<std::int64_t>(limit)) return -limit;
  return static_cast<int>(value);
}

}  // namespace platform::text
