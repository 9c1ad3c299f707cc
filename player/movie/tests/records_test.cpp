/*
 * Checks movie records at three levels: the variable-length integers, the parser and source that
 * split data into records, and the reader that plays them, with a decoder for the drawing updates.
 * Input is written byte by byte or through CRecordWriter, and most of it is wrapped as a movie in
 * a memory file. StepRecord works one record ahead: a call carries out what was read before, reads
 * what comes next and returns the delay to wait before that. The first call therefore changes
 * nothing, and a record's damaged bytes fail in an earlier call than its bad content would.
 */
#include "player/movie/records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "player/movie/byte_reader.h"
#include "player/movie/container.h"
#include "player/movie/movie.h"
#include "player/movie/record_budget.h"
#include "player/movie/record_reader.h"
#include "player/movie/update_decoder.h"
#include "player/movie/tests/support/movie_writer.h"

using namespace movie_test;

namespace {

// The descriptor stays with the caller: it is closed as soon as OpenFile returns, and the tests
// read their records after that.
void Open(CMovieSource& source, const Bytes& records, const MovieHeaderFields& fields = {}) {
  int fd = MemoryFile(MakeMovie(records, fields));
  source.OpenFile(fd);
  ::close(fd);
}

// A movie source, a decoder without surface and a reader over the records.
struct Player {
  explicit Player(const Bytes& records, CMovieSink* sink = nullptr) : decoder(sink, nullptr) {
    Open(source, records);
    reader = std::make_unique<CRecordReader>(&source, &decoder, sink);
  }
  CMovieSource source;
  CUpdateDecoder decoder;
  // Declared last, so it is destroyed before the source and decoder it was given pointers to.
  // Those pointers lead into this object, so a Player must stay where it was built.
  std::unique_ptr<CRecordReader> reader;
};

}  // namespace

TEST(MovieRecords, VarUInt) {
  struct Case {
    Bytes bytes;
    std::uint32_t value;
  };
  // The top two bits of the first byte give the number of bytes that follow, the rest is the
  // value, high byte first: 0x41 0x2C has one more byte and holds 1 * 256 + 44 = 300. The cases
  // sit on both sides of each change of size, and encoding must pick the shortest form.
  const Case cases[] = {{{0x00}, 0},
                        {{0x3F}, 63},
                        {{0x41, 0x2C}, 300},
                        {{0x7F, 0xFF}, 16383},
                        {{0x80, 0x40, 0x00}, 16384},
                        {{0xBF, 0xFF, 0xFF}, 4194303},
                        {{0xC0, 0x40, 0x00, 0x00}, 4194304},
                        {{0xFF, 0xFF, 0xFF, 0xFF}, 1073741823}};
  for (const auto& c : cases) {
    CByteReader r(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
    EXPECT_EQ(VarUInt::Read(r), c.value);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(EncodeVarUInt(c.value), c.bytes);
  }
  // 0x80 announces two more bytes, but only one is there.
  Bytes cut{0x80, 0x01};
  CByteReader r(cut.data(), 2);
  EXPECT_THROW(VarUInt::Read(r), CBufferOverflowException);
}

// A short read keeps the text the player shows, and says which read it was.
TEST(MovieRecords, AShortReadNamesTheReadThatWasShort) {
  Bytes cut{0x80, 0x01};
  CByteReader r(cut.data(), 2);
  try {
    VarUInt::Read(r);
    FAIL() << "no failure";
  } catch (const CBufferOverflowException& e) {
    EXPECT_STREQ(e.what(), "CBufferOverflowException");
    EXPECT_NE(e.Where().find("1 bytes wanted at offset 2, 0 left"), std::string::npos) << e.Where();
    EXPECT_NE(e.Where().find("player/movie/records.cpp:"), std::string::npos) << e.Where();
    EXPECT_NE(e.Where().find("VarUInt::Read"), std::string::npos) << e.Where();
  }
}

TEST(MovieRecords, VarInt) {
  struct Case {
    Bytes bytes;
    std::int32_t value;
  };
  // The rule differs from VarUInt: a set top bit means one byte with a signed 7-bit value, a clear
  // one means two bytes with a signed 15-bit value. So 0xC0 is 0x40 in 7 bits, which is 64 - 128 =
  // -64, and -1 can be written in either size.
  const Case cases[] = {{{0xFF}, -1},       {{0x7F, 0xFF}, -1},   {{0x01, 0x00}, 256}, {{0x80}, 0},
                        {{0xBF}, 63},       {{0xC0}, -64},        {{0x40, 0x00}, -16384},
                        {{0x3F, 0xFF}, 16383}};
  for (const auto& c : cases) {
    CByteReader r(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
    EXPECT_EQ(VarInt::Read(r), c.value);
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST(MovieRecords, ParserTakesInputInPieces) {
  CRecordWriter w;
  w.Share(31, Bytes(300, 7), 70000);
  const Bytes& data = w.Data();
  CRecordParser parser;
  std::size_t at = 0;
  bool complete = false;
  while (at < data.size()) {
    // Going in, size is the number of bytes offered; coming out, it is the number taken. With one
    // byte per call the parser has to keep its place inside the length, which takes two bytes
    // here, and inside the payload.
    std::uint32_t size = 1;
    complete = parser.Parse(data.data() + at, size);
    at += size;
  }
  EXPECT_TRUE(complete);
  EXPECT_EQ(parser.Record().delay, 70000u);
  // The 300 data bytes follow 6 bytes of the update's own header, so index 305 is the last byte.
  EXPECT_EQ(parser.Record().length, 306u);
  EXPECT_EQ(parser.Record().payload[305], 7);
}

TEST(MovieRecords, FlagsDelaysLengthsAndReuse) {
  CRecordWriter w;
  // The two updates are 4 + 6 = 10 bytes long each, so the second can leave its length out. The
  // pointer track without moves is just its two 16-bit coordinates, 4 bytes, and needs a length of
  // its own again.
  w.Share(31, Bytes(4, 1), 5).Share(31, Bytes(4, 2), 0, 0x8C).Pointer(1, 2, {}, 9);
  // The second record reuses the first one's length.
  ASSERT_EQ(w.Data()[1 + 1 + 1 + 10] & 0x20, 0x20);
  CMovieSource source;
  Open(source, w.Data());
  const MovieRecord* r = source.NextRecord();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->delay, 5u);
  EXPECT_EQ(r->length, 10u);
  r = source.NextRecord();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->delay, 0u);
  EXPECT_EQ(r->length, 10u);
  EXPECT_EQ(r->payload[6], 2);
  r = source.NextRecord();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flags & 0x10, 0x10);
  EXPECT_EQ(r->delay, 9u);
  EXPECT_EQ(r->length, 4u);
  EXPECT_EQ(source.NextRecord(), nullptr);
}

TEST(MovieRecords, HugeLengthFailsWithoutGrowingTheBuffer) {
  Bytes records{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};  // length 1 GB, 3 bytes present
  CMovieSource source;
  Open(source, records);
  try {
    // Opening the movie succeeds; the bad length is found only when the record is asked for.
    source.NextRecord();
    FAIL() << "no exception";
  } catch (const CWin32Exception& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0x80041002u);
  }
}

TEST(MovieRecords, RecordsLongerThanARecordingHoldsAreRefusedBeforeTheyAreCopied) {
  const std::uint32_t limit = CRecordParser::kMaxRecordLength;
  // A pointer track whose four-byte length is set per case, and all the
  // payload the longest sound record needs, and a byte more.
  Bytes data(5u + limit + 1u, 0);
  // Layout: one flags byte, four length bytes, then the payload. Since limit + 1 payload bytes are
  // present, that case can only be refused for its length, not for missing data.
  data[0] = kRecordPointerTrack;
  struct Case {
    std::uint32_t length;
    bool refused;
  };
  const Case cases[] = {{limit, false}, {limit + 1u, true}, {0x3FFFFFFFu, true}};
  for (const Case& c : cases) {
    const Bytes length = EncodeVarUInt(c.length);
    // A length field of another size would move the payload and make the sums below wrong.
    ASSERT_EQ(length.size(), 4u);
    std::copy(length.begin(), length.end(), data.begin() + 1);
    CRecordParser parser;
    auto size = static_cast<std::uint32_t>(data.size());
    if (!c.refused) {
      EXPECT_TRUE(parser.Parse(data.data(), size, true));
      // The parser stops at the end of the record and leaves the extra byte untaken.
      EXPECT_EQ(size, 5u + limit);
      continue;
    }
    try {
      parser.Parse(data.data(), size, true);
      ADD_FAILURE() << c.length << ": no exception";
    } catch (const CWin32Exception& e) {
      EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0x80041002u) << c.length;
    }
    // The length was never taken: a record that reuses it gets none (and
    // leaves the next record's flags byte alone).
    std::uint8_t reuse[] = {kRecordSameLength, kRecordPointerTrack};
    // The size must be set again, as Parse uses it for its result too. With a length of 0 the
    // record is complete after its flags byte, so one of the two bytes is taken.
    size = 2;
    parser.Reset();
    EXPECT_TRUE(parser.Parse(reuse, size, true)) << c.length;
    EXPECT_EQ(parser.Record().length, 0u) << c.length;
    EXPECT_EQ(size, 1u) << c.length;
  }
}

TEST(MovieRecords, FirstStepOnlyReadsAndPointerTrackTakesMovesPlusOneSteps) {
  CRecordingSink sink;
  CRecordWriter w;
  // A move is its delay, then the change in x and y. From (100, 50) the first leads to (105, 48)
  // and the second to (104, 49).
  w.Pointer(100, 50, {{3, 5, -2}, {4, -1, 1}}, 2).Share(31, {}, 6);
  Player p(w.Data());
  std::uint32_t delay = 0;
  ASSERT_TRUE(p.reader->StepRecord(delay));
  EXPECT_EQ(delay, 2u);  // only read
  EXPECT_EQ(p.reader->PointerX(), 0);
  ASSERT_TRUE(p.reader->StepRecord(delay));
  EXPECT_EQ(delay, 3u);
  EXPECT_EQ(p.reader->PointerX(), 100);
  EXPECT_EQ(p.reader->PointerY(), 50);
  ASSERT_TRUE(p.reader->StepRecord(delay));
  EXPECT_EQ(delay, 4u);
  EXPECT_EQ(p.reader->PointerX(), 105);
  EXPECT_EQ(p.reader->PointerY(), 48);
  ASSERT_TRUE(p.reader->StepRecord(delay));  // last move, then the next record
  EXPECT_EQ(delay, 6u);
  EXPECT_EQ(p.reader->PointerX(), 104);
  EXPECT_EQ(p.reader->PointerY(), 49);
  EXPECT_FALSE(p.reader->StepRecord(delay));
  // The delays handed out add up to the length of the movie in ticks: 2 + 3 + 4 + 6 = 15.
  EXPECT_EQ(w.TotalTicks(), 2u + 3 + 4 + 6);
}

// Moves with no delay between them are one step that ends where the last
// of them puts the pointer; a step that leaves the pointer where it was
// posts nothing; every move is charged to the movie's work.
TEST(MovieRecords, MovesAtOneTimeAreOneStepAndMovesThatChangeNothingPostNothing) {
  // A step runs until it meets a delay that isn't 0. The moves with delays 5 and 7 therefore split
  // this track into three steps, after the one that reads it.
  std::vector<PointerMove> moves(1000, PointerMove{0, 0, 0});
  moves.push_back({5, 3, 0});
  moves.insert(moves.end(), 10, PointerMove{0, 0, 0});
  moves.push_back({0, 1, -1});
  moves.push_back({7, 0, 0});
  CRecordWriter w;
  w.Pointer(100, 50, moves).Pointer(104, 49).Share(31, {}, 6);
  const Bytes file = MakeMovie(w.Data(), MovieHeaderFields{32, 16, w.TotalTicks(), 10});
  CMovie movie;
  const int fd = MemoryFile(file);
  movie.Source().OpenFile(fd);
  ::close(fd);
  CRecordingSink sink;
  sink.SetMovie(&movie);
  ASSERT_NE(sink.GetSurface(), nullptr);
  CUpdateDecoder decoder(&sink, sink.GetSurface());
  CRecordReader reader(&movie.Source(), &decoder, &sink);
  const struct {
    std::uint32_t delay;
    std::uint16_t x, y;
    int posts;       // picture-changed notices so far
    int movesUsed;   // moves charged by the step
  } steps[] = {
      {0, 0, 0, 0, 0},        // the first step only reads
      {5, 100, 50, 1, 1001},  // the absolute move and the 1000 that change nothing
      {7, 104, 49, 2, 12},    // 3 right, 10 that change nothing, 1 right and 1 up
      {0, 104, 49, 2, 1},     // one that changes nothing, then the next track is read
      {6, 104, 49, 2, 1},     // an absolute move to where the pointer is
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    std::uint32_t delay = 0;
    ASSERT_TRUE(reader.StepRecord(delay));
    EXPECT_EQ(delay, steps[i].delay);
    EXPECT_EQ(reader.PointerX(), steps[i].x);
    EXPECT_EQ(reader.PointerY(), steps[i].y);
    EXPECT_EQ(sink.Count(kNotifyPictureChanged), steps[i].posts);
    // The use is that of the latest step alone: it drops from 1001 moves to 12, so the count
    // starts again with each step. The posts above are a running total.
    EXPECT_EQ(decoder.budget.Used(), steps[i].movesUsed * CRecordBudget::kUnitsPerPointerMove);
  }
  sink.DetachMovie();
}

TEST(MovieRecords, PointerMovesWrapInSixteenBits) {
  CRecordWriter w;
  // 65530 + 10 = 65540 wraps to 4, and 3 - 5 = -2 wraps to 65534. The three steps read the track,
  // set the start and apply the move.
  w.Pointer(65530, 3, {{0, 10, -5}});
  Player p(w.Data());
  std::uint32_t delay;
  p.reader->StepRecord(delay);
  p.reader->StepRecord(delay);
  p.reader->StepRecord(delay);
  EXPECT_EQ(p.reader->PointerX(), 4);
  EXPECT_EQ(p.reader->PointerY(), 65534);
}

TEST(MovieRecords, DataEndingInsideARecordFailsOnlyWhenReached) {
  CRecordWriter w;
  w.Share(31, Bytes(4, 0), 1).Share(31, Bytes(4, 0), 1);
  Bytes data = w.Data();
  data.push_back(0x40);  // a flags byte whose delay is missing
  Player p(data);
  std::uint32_t delay;
  EXPECT_TRUE(p.reader->StepRecord(delay));
  EXPECT_TRUE(p.reader->StepRecord(delay));
  try {
    // This call carries out the second update, then fails while reading what follows it.
    p.reader->StepRecord(delay);
    FAIL() << "no exception";
  } catch (const CWin32Exception& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0x80041002u);
  }
}

TEST(MovieRecords, UpdateRecordsNotifyAndFailuresLeaveTheReaderInPlace) {
  CRecordingSink sink;
  CRecordWriter w;
  // The first call reads the good update, the second carries it out and reads the one of type 99,
  // and the third fails on it. A failed record stays current, so the good one after it is not
  // reached by calling again.
  w.Share(31, {}).Share(99, {}).Share(31, {});
  Player p(w.Data(), &sink);
  std::uint32_t delay;
  EXPECT_TRUE(p.reader->StepRecord(delay));
  EXPECT_TRUE(p.reader->StepRecord(delay));
  EXPECT_EQ(sink.Count(kNotifyPictureChanged), 1);
  EXPECT_THROW(p.reader->StepRecord(delay), CWin32Exception);
  EXPECT_THROW(p.reader->StepRecord(delay), CWin32Exception);  // the same record again
}

TEST(MovieRecords, ResetFlagResetsTheOrderState) {
  CRecordWriter w;
  w.Share(31, {}).Share(31, {}, 0, 0x02);
  Player p(w.Data());
  p.decoder.lastOrderType = 9;
  p.decoder.boundsLeft = 4;
  std::uint32_t delay;
  p.reader->StepRecord(delay);
  p.reader->StepRecord(delay);
  // The record with the reset flag has been read by now but not carried out, so the order state
  // still stands. The reset belongs to the next call.
  EXPECT_EQ(p.decoder.lastOrderType, 9);
  p.reader->StepRecord(delay);
  EXPECT_EQ(p.decoder.lastOrderType, 0);
  EXPECT_EQ(p.decoder.boundsLeft, 0);
}
