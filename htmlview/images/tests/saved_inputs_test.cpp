// The BMP inputs the fuzzer saved for running too long, replayed through the
// harness's own body against what their size allows rather than against a
// clock: a picture never holds more pixels than its bytes can describe. A
// fix undone shows here in every build, where a time limit sees it only on
// a slow machine.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "htmlview/images/tests/fuzz/page_picture.h"
#include "pictures/tests/support/test_files.h"

using pictures::testing::ListFiles;
using pictures::testing::ReadFileBytes;

namespace {

const std::string kBmpInputs = PROJECT_ROOT_DIR "/htmlview/images/tests/fuzz/bmp/crashers/";

// Run-length data gives at most 255 pixels for each 2 bytes, plain rows at
// most 8 for a byte.
constexpr std::int64_t kMostPixelsPerByte = 128;

TEST(SavedSlowInputs, BmpPicturesStayWithinTheirBytes) {
  int replayed = 0;
  for (const std::string& name : ListFiles(kBmpInputs, "")) {
    if (name.rfind("timeout-", 0) != 0) continue;
    SCOPED_TRACE(name);
    ++replayed;
    const std::vector<std::uint8_t> data = ReadFileBytes(kBmpInputs + name);
    ASSERT_FALSE(data.empty());
    // The harness decodes for two display depths, each a picture and its mask.
    std::int64_t pixels = 0;
    DecodePagePicture(data.data(), data.size(), TImageKind::Bmp, &pixels);
    EXPECT_LE(pixels, 2 * 2 * kMostPixelsPerByte * static_cast<std::int64_t>(data.size()));
  }
  EXPECT_GE(replayed, 1);
}

}  // namespace
