/*
 * Checks how error numbers become result codes, which text an exception gives for a code, and what
 * the throw helpers throw.
 */
#include "player/movie/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(ResultCodes, PlayerCodesHaveNoSystemText) {
  EXPECT_STREQ(CWin32Exception(E_NOT_A_MOVIE).what(), "Unknown error 0x80041001");
  EXPECT_STREQ(CWin32Exception(E_TRUNCATED_RECORD).what(), "Unknown error 0x80041002");
  EXPECT_STREQ(CWin32Exception(E_BAD_UPDATE_DATA).what(), "Unknown error 0x80042001");
  EXPECT_STREQ(CWin32Exception(E_DECOMPRESSION).what(), "Unknown error 0x80049999");
}

TEST(ResultCodes, LastErrorToHResult) {
  // No error number still gives a failure code, so a caller reporting a failure never returns
  // success by accident.
  EXPECT_EQ(static_cast<std::uint32_t>(LastErrorToHResult(0)), 0x80004005u);
  EXPECT_EQ(static_cast<std::uint32_t>(LastErrorToHResult(5)), 0x80070005u);
  // Only the low 16 bits are kept: 0x12345 becomes 0x2345 under the 0x8007 prefix.
  EXPECT_EQ(static_cast<std::uint32_t>(LastErrorToHResult(0x12345)), 0x80072345u);
  // A value that is already a failure code passes through.
  EXPECT_EQ(static_cast<std::uint32_t>(LastErrorToHResult(0x80041001u)), 0x80041001u);
}

TEST(ResultCodes, SystemErrorsKeepTheirText) {
  errno = EACCES;
  // EACCES is 13 on Linux, yet the low word is 5: errno values are translated to Win32 numbers,
  // not copied. The text still comes out as the system's own for EACCES.
  HRESULT hr = LastErrorToHResult();
  EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x80070005u);
  EXPECT_EQ(std::string(CWin32Exception(hr).what()), std::strerror(EACCES));
  errno = ENOENT;
  EXPECT_EQ(static_cast<std::uint32_t>(LastErrorToHResult()), 0x80070002u);
  EXPECT_EQ(std::string(CWin32Exception(E_FAIL_CODE).what()), "Unspecified error");
}

TEST(ResultCodes, ThrowHelpers) {
  try {
    ThrowOutOfMemory();
    // Reached only if the helper returns instead of throwing.
    FAIL();
  } catch (const CWin32Exception& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0x8007000Eu);
  }
  EXPECT_THROW(ThrowBufferOverflow(), CBufferOverflowException);
  try {
    ThrowBufferOverflow();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "CBufferOverflowException");
  }
  // A copy carries its own text.
  CWin32Exception original(E_NOT_A_MOVIE);
  CWin32Exception copy = original;
  EXPECT_STREQ(copy.what(), original.what());
}
