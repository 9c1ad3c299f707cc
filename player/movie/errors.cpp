/*
 * Turns errno values into Win32 codes and HRESULTs, finds a text for a code and throws the
 * player's exceptions. One table serves both directions: errno to Win32 when a failure is
 * recorded, and Win32 back to errno when its text is looked up.
 */
#include "player/movie/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct ErrnoMapping {
  int error;
  std::uint32_t win32;
};

// errno values and the Win32 codes that stand for them.
constexpr ErrnoMapping kErrnoMap[] = {
    {ENOENT, 2},    {ENOTDIR, 3},  {EMFILE, 4},     {ENFILE, 4},    {EACCES, 5},
    {EPERM, 5},     {EISDIR, 5},   {EBADF, 6},      {ENOMEM, 14},   {EROFS, 19},
    {EBUSY, 32},    {ETXTBSY, 32}, {EEXIST, 80},    {EINVAL, 87},   {ENOSPC, 112},
    {ENAMETOOLONG, 206}, {EIO, 1117}, {EFBIG, 223}, {ELOOP, 1921},  {EAGAIN, 170},
};

// Texts for codes that are not errno values.
struct CodeText {
  HRESULT code;
  const char* text;
};
constexpr CodeText kCodeTexts[] = {
    {E_FAIL_CODE, "Unspecified error"},
    {E_BUFFER_TOO_SMALL, "Buffer too small."},
    {E_END_OF_FILE, "Reached the end of the file."},
    {E_OUT_OF_MEMORY, "Not enough memory resources are available to complete this operation."},
    {E_EMPTY_MOVIE, "The file cannot be mapped because it is empty."},
};

}  // namespace

std::uint32_t Win32ErrorFromErrno(int error) {
  if (error == 0) return 0;
  for (const auto& m : kErrnoMap)
    if (m.error == error) return m.win32;
  // Unlisted errno values keep their number above the Win32 range we use, so
  // their text can still be found.
  return 0x2000u + static_cast<std::uint32_t>(error);
}

// Call this right after the failed call, since a later library call may change errno.
std::uint32_t GetLastSystemError() { return Win32ErrorFromErrno(errno); }

HRESULT LastErrorToHResult(std::uint32_t lastError) {
  // The result is a failure in every case, even when no error was recorded.
  if (lastError == 0) return E_FAIL_CODE;
  auto e = static_cast<std::int32_t>(lastError);
  if (e > 0) return MakeHResult(0x80070000u | (lastError & 0xFFFFu));
  return e;
}

HRESULT LastErrorToHResult() { return LastErrorToHResult(GetLastSystemError()); }

std::string ResultCodeText(HRESULT code) {
  // Searched first, so 0x8007000E gets its text here and not strerror's for ENOMEM.
  for (const auto& t : kCodeTexts)
    if (t.code == code) return t.text;
  auto value = static_cast<std::uint32_t>(code);
  if ((value & 0xFFFF0000u) == 0x80070000u) {
    std::uint32_t win32 = value & 0xFFFFu;
    int error = 0;
    // Several errno values share a code and the first row wins: 5 gives EACCES, not EPERM or
    // EISDIR.
    for (const auto& m : kErrnoMap)
      if (m.win32 == win32) { error = m.error; break; }
    // Undoes the offset for unlisted values: 0x80072020 gives errno 32.
    if (error == 0 && win32 > 0x2000u) error = static_cast<int>(win32 - 0x2000u);
    if (error != 0) return std::strerror(error);
  }
  // The longest text takes 24 characters and the terminator.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "Unknown error 0x%08X", value);
  return buffer;
}

// The text is built here, so what() only returns a pointer and cannot throw.
CWin32Exception::CWin32Exception(HRESULT code) : m_code(code), m_text(ResultCodeText(code)) {}

void ThrowHResult(HRESULT code) { throw CWin32Exception(code); }
void ThrowOutOfMemory() { ThrowHResult(E_OUT_OF_MEMORY); }
void ThrowBufferOverflow() { throw CBufferOverflowException(); }
void ThrowBufferOverflow(std::string where) { throw CBufferOverflowException(std::move(where)); }
