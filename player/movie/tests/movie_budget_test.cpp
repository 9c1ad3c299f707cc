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

// Pointer moves are paid for by the movie's bytes: a movie of nothing but
// moves that change nothing, thousands to a packed byte, stops within its
// allowance after a small share of its moves; tracks as a hand moves the
// mouse (a move every 10 to 30 ms, a few pixels at a time) come nowhere
// near theirs.
TEST(MovieBudget, PointerMovesArePaidForByTheMoviesBytes) {
  std::uint32_t seed = 1;
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  // 600,000 moves behind a record of noise that keeps the packing within
  // what a movie may unpack to.
  Bytes noise(1000);
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(next(256));
  constexpr std::size_t kMoves = 600'000;
  Bytes track(4 + 3 * kMoves, 0);  // at 10, 10, then moves (delay 0, dx 0, dy 0)
  track[0] = track[2] = 10;
  for (std::size_t m = 0; m < kMoves; ++m) track[4 + 3 * m + 1] = track[4 + 3 * m + 2] = 0x80;
  CRecordWriter idle;
  idle.Share(31, noise);
  idle.Raw(Bytes{0x10});
  idle.Raw(EncodeVarUInt(static_cast<std::uint32_t>(track.size())));
  idle.Raw(track);
  const Bytes idleFile = MakeMovie(idle.Data(), MovieHeaderFields{640, 480, 1, 10});
  const std::uint64_t idleBound = CRecordBudget::kStartAllowance + CRecordBudget::kUnitsPerMovieByte * idleFile.size();
  const PlayedMovie cut = Play(idleFile, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(cut.failure, E_BAD_UPDATE_DATA);
  EXPECT_LE(cut.work, idleBound + CRecordBudget::kUnitsPerPointerMove);
  EXPECT_LT(cut.work / CRecordBudget::kUnitsPerPointerMove, kMoves / 2);

  CRecordWriter hand;
  for (int r = 0; r < 200; ++r) {
    std::vector<PointerMove> moves;
    for (int m = 0; m < 300; ++m)
      moves.push_back({1 + next(3), static_cast<std::int32_t>(next(9)) - 4, static_cast<std::int32_t>(next(9)) - 4});
    hand.Pointer(static_cast<std::uint16_t>(next(640)), static_cast<std::uint16_t>(next(480)), moves, 5);
  }
  const PlayedMovie played = Play(MakeMovie(hand.Data(), MovieHeaderFields{640, 480, hand.TotalTicks(), 10}),
                                  std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(played.failure, 0);
  EXPECT_EQ(played.work, 200u * 301 * CRecordBudget::kUnitsPerPointerMove);
  EXPECT_GT(played.lowestMargin, 16.0);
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
