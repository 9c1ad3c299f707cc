// The drawing work of a whole movie keeps in proportion to its bytes: many
// small records that each ask for a record's full work are cut off once the
// movie's bytes no longer pay for them, while a real recording never comes
// near its allowance.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "player/movie/container.h"
#include "player/movie/errors.h"
#include "player/movie/record_reader.h"
#include "player/movie/render_surface.h"
#include "player/movie/tests/support/movie_writer.h"
#include "player/movie/tests/support/order_writer.h"
#include "player/movie/update_decoder.h"

#include <gtest/gtest.h>

namespace movie_test {
namespace {

struct PlayedMovie {
  std::uint64_t work = 0;  // budget units: pixels drawn and decoded, orders
  std::uint32_t records = 0;
  HRESULT failure = 0;
  // The smallest ratio, at the end of a record, of the work the movie may
  // have done by then to the work it did.
  double lowestMargin = std::numeric_limits<double>::infinity();
};

// Steps the movie through the record reader, as the playback thread does,
// until its end, its first failure, or more than stopAbove units of work.
PlayedMovie Play(int fd, std::uint64_t stopAbove) {
  CMovieSource source;
  source.OpenFile(fd);
  CRenderSurface surface(source.Width(), source.Height());
  CUpdateDecoder decoder(nullptr, &surface);
  CRecordReader reader(&source, &decoder, nullptr);
  PlayedMovie played;
  std::uint32_t delay = 0;
  bool more = true;
  while (more && played.work <= stopAbove) {
    decoder.budget.Start();
    // The record this step runs ends at the read offset.
    const std::uint64_t movieBytes = source.MovieBytesRead();
    try {
      more = reader.StepRecord(delay);
    } catch (const CWin32Exception& e) {
      played.failure = e.Code();
      more = false;
    }
    played.work += decoder.budget.Used();
    ++played.records;
    const double allowed = static_cast<double>(CRecordBudget::kStartAllowance) +
                           static_cast<double>(CRecordBudget::kUnitsPerMovieByte) * static_cast<double>(movieBytes);
    if (played.work > 0)
      played.lowestMargin = std::min(played.lowestMargin, allowed / static_cast<double>(played.work));
  }
  return played;
}

PlayedMovie Play(const Bytes& file, std::uint64_t stopAbove) {
  const int fd = MemoryFile(file);
  PlayedMovie played = Play(fd, stopAbove);
  ::close(fd);
  return played;
}

TEST(MovieBudget, ManyRecordsOfFullWorkStopWithinTheMoviesBytes) {
  constexpr std::uint32_t kRecords = 2000;
  const Bytes file = FullPictureFillsMovie(kRecords);
  EXPECT_LT(file.size(), 1000u);
  // Each record asks for almost a whole record's budget: 126 G units in all.
  constexpr std::uint64_t kPerRecord = 15ull * 2048 * 2048;
  EXPECT_LT(kPerRecord, CRecordBudget::kDefaultLimit);
  // A record's work to start with, and 64 K units for each byte of the file.
  const std::uint64_t bound = (std::uint64_t{64} << 20) + (std::uint64_t{64} << 10) * file.size();
  EXPECT_GT(kPerRecord * kRecords, 1000 * bound);
  const PlayedMovie played = Play(file, 2 * bound);
  EXPECT_LE(played.work, bound + kPerRecord / 15);
  EXPECT_EQ(played.failure, E_BAD_UPDATE_DATA);
  EXPECT_LT(played.records, 10u);
}

// The recorded session plays to its end without a record cut short, and could
// do 16 times its work at every record and still not be cut.
TEST(MovieBudget, ARecordedSessionKeepsFarBelowItsAllowance) {
  const int fd = ::open(TEST_DATA_DIR "/xrdp_session.qmv", O_RDONLY);
  ASSERT_GE(fd, 0);
  const PlayedMovie played = Play(fd, std::numeric_limits<std::uint64_t>::max());
  ::close(fd);
  EXPECT_EQ(played.failure, 0);
  EXPECT_GT(played.records, 500u);
  EXPECT_GT(played.work, 1000000u);
  EXPECT_GT(played.lowestMargin, 16.0);
}

}  // namespace
}  // namespace movie_test
