/*
 * Declares the single-byte code pages, whose tables use 0xFFFD for undefined bytes.
 */
#pragma once

namespace platform::text::detail {

struct SingleBytePage {
  unsigned codePage;
  const char16_t* toWide;  // 256 entries
};

extern const SingleBytePage kSingleBytePages[];
extern const int kSingleBytePageCount;

}  // namespace platform::text::detail
