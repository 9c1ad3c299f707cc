#pragma once
// Letter case as the programs expect it, independent of the machine's locale.

#include <string>
#include <string_view>

namespace platform::text {

// ASCII only: a to z.
char AsciiUpper(char c);
char AsciiLower(char c);
std::string AsciiUpperCase(std::string_view s);
std::string AsciiLowerCase(std::string_view s);
bool AsciiSameText(std::string_view a, std::string_view b);

// Byte text in the ANSI code page (1251), Cyrillic letters included.
unsigned char AnsiUpper(unsigned char c);
unsigned char AnsiLower(unsigned char c);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// <0, 0, >0 like a case-blind strcmp on the folded bytes.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// Wide text: one UTF-16 unit maps to one unit (never ß to SS).
char16_t WideUpper(char16_t c);
char16_t WideLower(char16_t c);
std::u16string WideUpperCase(std::u16string_view s);
std::u16string WideLowerCase(std::u16string_view s);

}  // namespace platform::text
