#pragma once
// Result codes of the player and the two exceptions that carry failures out of
// an operation.

#include <cstdint>
#include <stdexcept>
#include <string>

using HRESULT = std::int32_t;

constexpr HRESULT MakeHResult(std::uint32_t value) { return static_cast<HRESULT>(value); }

constexpr HRESULT S_OK_CODE = 0;
constexpr HRESULT E_NOT_A_MOVIE = MakeHResult(0x80041001);        // not a movie
constexpr HRESULT E_TRUNCATED_RECORD = MakeHResult(0x80041002);   // data ends inside a record
constexpr HRESULT E_BAD_UPDATE_DATA = MakeHResult(0x80042001);    // update or order data not accepted
constexpr HRESULT E_DECOMPRESSION = MakeHResult(0x80049999);      // bzip2 failure
constexpr HRESULT E_OUT_OF_MEMORY = MakeHResult(0x8007000E);
constexpr HRESULT E_BUFFER_TOO_SMALL = MakeHResult(0x80020013);
constexpr HRESULT E_END_OF_FILE = MakeHResult(0x80070026);
constexpr HRESULT E_FAIL_CODE = MakeHResult(0x80004005);
// The records of a movie unpack to nothing (an empty file cannot be mapped).
constexpr HRESULT E_EMPTY_MOVIE = MakeHResult(0x800703EE);

constexpr bool Failed(HRESULT hr) { return hr < 0; }
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

// Win32 error codes used on this platform (they keep results 0x8007xxxx).
std::uint32_t Win32ErrorFromErrno(int error);
// The calling thread's last system error: errno translated to a Win32 code.
std::uint32_t GetLastSystemError();

// 0 gives E_FAIL; e > 0 gives 0x80070000 | (e & 0xFFFF); otherwise e itself.
HRESULT LastErrorToHResult(std::uint32_t lastError);
HRESULT LastErrorToHResult();

// The system's text for a code, or "Unknown error 0x%08X" when there is none.
std::string ResultCodeText(HRESULT code);

class CWin32Exception : public std::exception {
 public:
  explicit CWin32Exception(HRESULT code);
  ~CWin32Exception() override = default;
  const char* what() const noexcept override { return m_text.c_str(); }
  HRESULT Code() const { return m_code; }

 private:
  HRESULT m_code;
  std::string m_text;
};

// Its text is always "CBufferOverflowException"; Where() says, for a short
// read of the movie's reader, which read it was and what was short.
class CBufferOverflowException : public std::runtime_error {
 public:
  CBufferOverflowException() : std::runtime_error("CBufferOverflowException") {}
  explicit CBufferOverflowException(std::string where)
      : std::runtime_error("CBufferOverflowException"), m_where(std::move(where)) {}
  ~CBufferOverflowException() override = default;
  const std::string& Where() const { return m_where; }

 private:
  std::string m_where;
};

[[noreturn]] void ThrowHResult(HRESULT code);
[[noreturn]] void ThrowOutOfMemory();
[[noreturn]] void ThrowBufferOverflow();
// The same, naming the read that was short.
[[noreturn]] void ThrowBufferOverflow(std::string where);
// Throws CWin32Exception(code) when code is a failure.
inline void ThrowIfFailed(HRESULT code) {
  if (Failed(code)) ThrowHResult(code);
}
