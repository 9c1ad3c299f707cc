#pragma once
// Character classes of the page reader (ASCII only, as the pages use them)
// and a small scope helper of its readers.

inline bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool IsLetterOrDigit(unsigned char c) { return IsLetter(c) || IsDigit(c); }
inline int HexDigitValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// Sets a flag for the life of a scope; it is false again however the scope
// ends.
class TScopedFlag {
 public:
  TScopedFlag(bool& flag, bool value) : flag_(flag) { flag_ = value; }
  ~TScopedFlag() { flag_ = false; }
  TScopedFlag(const TScopedFlag&) = delete;
  TScopedFlag& operator=(const TScopedFlag&) = delete;

 private:
  bool& flag_;
};
