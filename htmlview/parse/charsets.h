#pragma once
// Charset names of META and FONT elements, and the conversions of Japanese
// pages from ISO-2022-JP and EUC-JP to Shift-JIS.

#include <cstddef>
#include <optional>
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

// The code page of a charset name whose encoding is another than the code
// page of the character set CharsetFromName gives it: KOI8-R, KOI8-U,
// ISO 8859-5 and CP866 are Cyrillic but not code page 1251, ISO 8859-15 is
// found as "8859-1". A page with such a name is read in the encoding it
// names, while the character set still chooses its fonts. False for names
// that their character set's own code page reads.
bool EncodingCodePageFromName(std::string_view name, unsigned& codePage);

// The charset a page names in its head, looked for before the page is read
// so that text ahead of the META element (its TITLE) is read in it too: the
// CONTENT of the first META whose HTTP-EQUIV is "content-type", or the value
// of a META CHARSET attribute, searched up to the BODY tag and at most
// kHeadCharsetScanBytes into the page. Comments, declarations, the content
// of SCRIPT and the style sheet of STYLE are passed over as the page reader
// passes them, so a META written inside them counts for nothing. Nothing
// when there is none.
constexpr std::size_t kHeadCharsetScanBytes = 8192;
std::optional<std::string> FindHeadCharset(std::string_view page);

// Whether the text holds at least one byte above 127 and all of them form
// valid UTF-8 (as a text in code page 1251 practically never does).
bool HighBytesFormUtf8(std::string_view text);
// Whether a page that has no UTF-8 signature is read as UTF-8: its bytes
// above 127 form UTF-8 (above), and no META or FONT of it names a charset
// that the page reader would take.
bool IsUtf8PageWithoutCharset(std::string_view page);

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
