#pragma once
// Code pages as the Windows programs knew them: the ANSI code page is 1251 and
// the OEM code page 866, whatever the machine's locale.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

constexpr unsigned kCodePageAnsi = 1251;
constexpr unsigned kCodePageOem = 866;
constexpr unsigned kCodePageUtf8 = 65001;

// Maps the pseudo code pages 0 (ANSI), 1 (OEM) and 3 (thread ANSI) to real
// ones; unknown code pages become the ANSI code page.
unsigned EffectiveCodePage(unsigned codePage);
bool IsKnownCodePage(unsigned codePage);
bool IsDoubleByteCodePage(unsigned codePage);

// Never fails: bytes that do not convert become U+FFFD.
std::u16string MultiByteToWide(unsigned codePage, std::string_view bytes);
// Never fails: characters the code page lacks become '?'.
std::string WideToMultiByte(unsigned codePage, std::u16string_view text);

// Byte length of the character that starts at pos (at least 1 while pos is
// inside the text, 0 at or past the end).
std::size_t NextCharLength(unsigned codePage, std::string_view bytes, std::size_t pos);
bool IsLeadByte(unsigned codePage, unsigned char byte);

// True when every byte above 127 belongs to a well-formed UTF-8 sequence (no
// overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Convenience conversions of byte text in the ANSI code page and UTF-8.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view utf8);

}  // namespace platform::text
