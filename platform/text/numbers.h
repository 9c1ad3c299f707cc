#pragma once
// Numbers read and written without the locale: "75.6" is 75.6 everywhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::text {

// The longest prefix of s that is a decimal floating-point number (optional
// sign, digits with an optional "." fraction, optional exponent). Returns the
// number of bytes read; 0 when s does not start with a number.
std::size_t ParseFloatPrefix(std::string_view s, double& value);
// The whole text, blanks around it allowed, must be a floating-point number.
bool TryStrToFloat(std::string_view s, double& value);
double StrToFloatDef(std::string_view s, double fallback);

// Integers: optional blanks before, optional sign, decimal digits or a
// hexadecimal number written "$1F" or "0x1F"; the whole text must be used and
// the value must fit in 32 bits.
bool TryStrToInt(std::string_view s, int& value);
int StrToIntDef(std::string_view s, int fallback);
// The longest prefix of decimal digits (with an optional sign) as a 64-bit
// value that saturates instead of overflowing. Returns the bytes read.
std::size_t ParseIntPrefix(std::string_view s, std::int64_t& value);

std::string IntToStr(std::int64_t value);

}  // namespace platform::text
