#pragma once
// Charset names of META and FONT elements, and the conversions of Japanese
// pages from ISO-2022-JP and EUC-JP to Shift-JIS.

#include <string>
#include <string_view>

// Charset numbers this table gives beside the Windows ones.
constexpr int kCharsetIso8859_2 = 31;   // ISO 8859-2 (code page 28592)
constexpr int kCharsetShiftJis = 128;

// Finds the first fragment of the charset table that occurs in the
// lower-cased name. A pure look-up: an EUC-JP name reports Shift-JIS (128)
// and sets isEucJp; converting the page is the caller's step.
bool CharsetFromName(std::string_view name, int& charset, bool& isEucJp);
bool CharsetFromName(std::string_view name, int& charset);

// Shift-JIS lead byte of a 7-bit JIS row byte.
unsigned char JisLeadByte(unsigned char row);
// Shift-JIS trail byte of a 7-bit JIS cell byte, after the given row.
unsigned char JisTrailByte(unsigned char row, unsigned char cell);

// Both conversions work on the whole text. EUC-JP to Shift-JIS keeps byte
// offsets; the escapes of ISO-2022-JP are dropped.
std::string EucToShiftJis(std::string_view text);
std::string JisToShiftJis(std::string_view text);
// True when the text holds one of the escapes ESC $ @ or ESC $ B that switch
// ISO-2022-JP to double-byte characters.
bool HasJisEscape(std::string_view text);
