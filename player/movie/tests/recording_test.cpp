// A real session: xrdp as the server, xfreerdp as the client at 8 bits per
// pixel, recorded by tests/recording/record.sh. The movie made from it plays
// through the decoder to the picture the client showed at its end.
#include <fcntl.h>
#include <unistd.h>
#include <winpr/image.h>

#include <vector>

#include "player/movie/container.h"
#include "player/movie/record_reader.h"
#include "player/movie/render_surface.h"
#include "player/movie/update_decoder.h"

#include <gtest/gtest.h>

namespace movie_test {
namespace {

const char kMovie[] = TEST_DATA_DIR "/xrdp_session.qmv";
const char kScreenshot[] = TEST_DATA_DIR "/xrdp_session_end.png";

TEST(RealRecording, PlaysToTheClientsLastPicture) {
  const int fd = ::open(kMovie, O_RDONLY);
  ASSERT_GE(fd, 0) << kMovie;
  CMovieSource source;
  source.OpenFile(fd);
  ::close(fd);
  CRenderSurface surface(source.Width(), source.Height());
  CUpdateDecoder decoder(nullptr, &surface);
  CRecordReader reader(&source, &decoder, nullptr);
  std::uint32_t delay = 0;
  int steps = 0;
  while (reader.StepRecord(delay)) ++steps;
  EXPECT_GT(steps, 10);

  wImage* image = winpr_image_new();
  ASSERT_GT(winpr_image_read(image, kScreenshot), 0) << kScreenshot;
  ASSERT_EQ(image->width, source.Width());
  ASSERT_EQ(image->height, source.Height());
  std::vector<std::uint32_t> ours(static_cast<std::size_t>(image->width) * image->height);
  PixelBuffer32 target{ours.data(), image->width, image->height, image->width * 4};
  surface.Blit(target, 0, 0, image->width, image->height, 0, 0);
  // The client's screenshot shows no pointer; its area is left out.
  const SurfaceRect pointer = surface.PointerRect();
  int compared = 0, different = 0;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      if (x >= pointer.left && x < pointer.right && y >= pointer.top && y < pointer.bottom) continue;
      const BYTE* p = image->data + y * image->scanline + x * image->bytesPerPixel;
      const std::uint32_t theirs = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];  // R, G, B, A
      ++compared;
      different += (ours[static_cast<std::size_t>(y) * image->width + x] & 0xFFFFFF) != theirs;
    }
  }
  winpr_image_free(image, TRUE);
  EXPECT_GT(compared, 100000);
  EXPECT_EQ(different, 0);
}

TEST(RealRecording, UnpacksFarBelowTheRatioThatStopsBombs) {
  const int fd = ::open(kMovie, O_RDONLY);
  ASSERT_GE(fd, 0) << kMovie;
  const auto packed = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_END)) - MovieHeader::kSize;
  CMovieSource source;
  source.OpenFile(fd);
  ::close(fd);
  // 459,066 bytes of records from 27,770 packed: 16.5 to 1, some 600 times
  // below the cap.
  EXPECT_LT(source.RecordsSize() * 100, packed * kMaxUnpackRatio)
      << source.RecordsSize() << " bytes from " << packed;
}

}  // namespace
}  // namespace movie_test
