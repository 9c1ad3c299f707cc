// Fuzz harness: a PNG file decoded as a page's picture (see page_picture.h).

#include "htmlview/images/tests/fuzz/page_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return DecodePagePicture(data, size, TImageKind::Png);
}
