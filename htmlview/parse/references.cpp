// Character references: "&" followed by a name or a number, in running text
// and in attribute values.

#include <array>
#include <cstdint>

#include "htmlview/parse/char_classes.h"
#include "htmlview/parse/entities.h"
#include "htmlview/parse/parser_context.h"
#include "platform/text/codepage.h"

namespace {

constexpr int kMaxEntityNameLength = 11;
// Digits of a numeric reference that count; a longer number is out of range.
constexpr int kMaxReferenceDigits = 7;
constexpr std::uint32_t kOutOfRange = 0x110000;
constexpr char16_t kReplacementChar = 0xFFFD;

// One reference as read: what it decodes to, and the characters read with
// their source indexes (kept when it does not decode).
struct TReferenceScan {
  enum TKind { Literal, Numeric, Named };
  TKind Kind = Literal;
  std::uint32_t Code = 0;
  bool Semicolon = false;
  std::array<char, 16> Written{};
  std::array<int, 16> WrittenIndex{};
  int Length = 0;

  void Add(unsigned char c, int sourceIndex) {
    Written[static_cast<std::size_t>(Length)] = static_cast<char>(c);
    WrittenIndex[static_cast<std::size_t>(Length)] = sourceIndex;
    ++Length;
  }
  std::string WrittenText() const { return std::string(Written.data(), static_cast<std::size_t>(Length)); }
};

// Reads one reference; the current character is "&". Afterwards the current
// character is the first one the reference did not use.
void ScanReference(TParserContext& p, TReferenceScan& scan) {
  scan.Add(p.Ch, p.SourceIndex);
  p.NextChar();
  if (p.Ch == '#') {
    scan.Add(p.Ch, p.SourceIndex);
    p.NextChar();
    bool hex = false;
    if (p.Ch == 'x' || p.Ch == 'X') {
      scan.Add(p.Ch, p.SourceIndex);
      p.NextChar();
      if (!IsHexDigit(p.Ch)) return;
      hex = true;
    } else if (!IsDigit(p.Ch)) {
      return;
    }
    std::uint32_t value = 0;
    int digits = 0;
    bool tooLong = false;
    while (hex ? IsHexDigit(p.Ch) : IsDigit(p.Ch)) {
      int digit = HexDigitValue(p.Ch);
      if (value != 0 || digit != 0) {  // leading zeros do not count
        if (digits == kMaxReferenceDigits) {
          tooLong = true;
        } else {
          value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
          ++digits;
        }
      }
      p.NextChar();
    }
    if (p.Ch == ';') {
      scan.Semicolon = true;
      p.NextChar();
    }
    scan.Kind = TReferenceScan::Numeric;
    scan.Code = tooLong ? kOutOfRange : value;
    return;
  }
  if (!IsLetter(p.Ch)) return;  // a literal "&"
  char name[kMaxEntityNameLength];
  int length = 0;
  do {
    name[length++] = static_cast<char>(p.Ch);
    scan.Add(p.Ch, p.SourceIndex);
    p.NextChar();
  } while (length < kMaxEntityNameLength && IsLetterOrDigit(p.Ch));
  std::uint16_t code;
  if (!FindEntity(std::string_view(name, static_cast<std::size_t>(length)), code)) return;
  if (p.Ch == ';') {
    scan.Semicolon = true;
    p.NextChar();
  }
  scan.Kind = TReferenceScan::Named;
  scan.Code = code;
}

bool IsInvalidCodePoint(std::uint32_t code) {
  return code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF;
}

// Numeric references name Unicode code points in UTF-8 and the double-byte
// code pages; in single-byte code pages those below 256 name a byte of the
// page.
bool NumbersAreCodePoints(unsigned codePage) {
  unsigned cp = platform::text::EffectiveCodePage(codePage);
  return cp == platform::text::kCodePageUtf8 || platform::text::IsDoubleByteCodePage(cp);
}

bool IsPageByte(const TReferenceScan& scan, unsigned codePage) {
  return scan.Kind == TReferenceScan::Numeric && scan.Code < 256 && !NumbersAreCodePoints(codePage);
}

std::u16string CodeToWide(std::uint32_t code) {
  if (IsInvalidCodePoint(code)) return std::u16string(1, kReplacementChar);
  if (code <= 0xFFFF) return std::u16string(1, static_cast<char16_t>(code));
  code -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (code >> 10)), static_cast<char16_t>(0xDC00 + (code & 0x3FF))};
}

// The wide characters a decoded reference stands for in running text.
std::u16string DecodedWide(const TReferenceScan& scan, unsigned codePage) {
  std::uint32_t code = scan.Code;
  if (IsInvalidCodePoint(code)) return std::u16string(1, kReplacementChar);
  if (code == '\t') return u" ";
  if (code < 32) return u"?";
  if (IsPageByte(scan, codePage)) {
    std::u16string wide = platform::text::MultiByteToWide(codePage, std::string(1, static_cast<char>(code)));
    return wide.empty() ? std::u16string(1, kReplacementChar) : wide.substr(0, 1);
  }
  return CodeToWide(code);
}

}  // namespace

void TParserContext::ReadEntity(TokenObj& token, unsigned codePage) {
  while (Ch == '&') {
    TReferenceScan scan;
    ScanReference(*this, scan);
    if (scan.Kind == TReferenceScan::Literal) {
      for (int i = 0; i < scan.Length; ++i)
        token.AddWideChar(static_cast<char16_t>(static_cast<unsigned char>(scan.Written[static_cast<std::size_t>(i)])),
                          scan.WrittenIndex[static_cast<std::size_t>(i)]);
      continue;
    }
    for (char16_t c : DecodedWide(scan, codePage)) token.AddWideChar(c, scan.WrittenIndex[0]);
  }
}

std::string TParserContext::DecodeEntityToText(unsigned codePage) {
  TReferenceScan scan;
  ScanReference(*this, scan);
  if (scan.Kind == TReferenceScan::Literal) return scan.WrittenText();
  // A named reference above 255 without ";" stays as written.
  if (scan.Kind == TReferenceScan::Named && !scan.Semicolon && scan.Code > 255) return scan.WrittenText();
  if (IsInvalidCodePoint(scan.Code)) return platform::text::WideToMultiByte(codePage, CodeToWide(scan.Code));
  if (scan.Code == '\t') return " ";
  if (scan.Code < 32) return "?";
  if (IsPageByte(scan, codePage)) return std::string(1, static_cast<char>(scan.Code));
  return platform::text::WideToMultiByte(codePage, CodeToWide(scan.Code));
}
