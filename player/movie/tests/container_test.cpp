/*
 * Builds movies in memory, opens them through a CMovieSource and checks the result codes, header
 * fields, records and memory use. Thrown failures become plain codes through CodeOf, while the
 * unpacking functions and ReadMovieTrailer return their codes directly. The unpacking tests call
 * CreateUnpackTempFile and then UnpackToTempFile on the descriptor it gives, and close that
 * descriptor themselves. The trailer tests write program files with a movie attached and read back
 * its place, options and title. Memory use is read from /proc, which ties those tests to Linux.
 */
#include "player/movie/container.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "player/movie/tests/support/movie_writer.h"
#include "tools/test_corpora.h"

using namespace movie_test;

namespace {

// Runs f and gives the code of the CWin32Exception it throws (0 when none).
template <typename F>
HRESULT CodeOf(F&& f) {
  try {
    f();
  } catch (const CWin32Exception& e) {
    return e.Code();
  }
  return 0;
}

// One pointer record followed by one share record. The bytes are the same on each call, so tests
// call it again to get the expected size.
Bytes SmallRecords() {
  CRecordWriter w;
  w.Pointer(10, 20, {{5, 1, 1}}, 3).Share(31, Bytes(10, 0xAB), 7);
  return w.Data();
}

// Points TMPDIR at a fresh folder while it lives.
class ScopedTempDir {
 public:
  ScopedTempDir() {
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the text that getenv points to.
    if (old) m_old = old;
    m_had = old != nullptr;
    ::setenv("TMPDIR", m_folder.Path().c_str(), 1);
  }
  // This body runs before the members are destroyed, so TMPDIR stops naming the folder before
  // m_folder goes away.
  ~ScopedTempDir() {
    if (m_had)
      ::setenv("TMPDIR", m_old.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  const CTempFolder& Folder() const { return m_folder; }

 private:
  CTempFolder m_folder;
  std::string m_old;
  // Tells an unset TMPDIR from an empty one; m_old is empty in both cases.
  bool m_had = false;
};

// The bytes of the mapping that starts at base that are in this process's
// memory, from the kernel's list of its mappings; SIZE_MAX when none starts there.
std::size_t ResidentBytes(const void* base) {
  std::ifstream maps("/proc/self/smaps");
  std::ostringstream start;
  // The dash ends the address, so a base of 7f00 gives "7f00-" and cannot match a longer address
  // such as 7f001000.
  start << std::hex << reinterpret_cast<std::uintptr_t>(base) << '-';
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t space = line.find(' ');
    // Only an address range has nothing but hex digits and a dash before its first space. A field
    // line such as "Rss:" already fails at its capital R, so it leaves inside as it was.
    if (space != std::string::npos && line.find_first_not_of("0123456789abcdef-") == space) {
      inside = line.rfind(start.str(), 0) == 0;  // a mapping's first line: its address range
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      // The kernel gives this figure in kB: "Rss: 64 kB" returns 65536. stoul skips the leading
      // spaces and stops at the unit.
      return std::stoul(line.substr(4)) * 1024;
    }
  }
  // The largest value makes the callers' upper-bound checks fail when the mapping is not found,
  // where 0 would let them pass.
  return SIZE_MAX;
}

// 1 MB of records whose bytes vary enough to pack like a session's (about
// two to one); their payloads in order.
Bytes VariedRecords(std::vector<Bytes>& payloads) {
  CRecordWriter writer;
  // The fixed seed gives the same bytes, and so the same packed size, on each run.
  std::mt19937 random(4);
  for (int i = 0; i < 256; ++i) {
    Bytes payload(4096);
    // Sixteen equally likely values carry 4 bits of information in each 8-bit byte, hence the
    // ratio of two to one. The 256 payloads of 4096 bytes add up to 1,048,576.
    for (std::uint8_t& b : payload) b = static_cast<std::uint8_t>(random() % 16);
    // Must come before the move below, which leaves payload empty.
    writer.Update(payload);
    payloads.push_back(std::move(payload));
  }
  return writer.Data();
}

// Opens the bytes through a descriptor that is closed again before returning, on success and on
// failure. Tests that read records afterwards therefore also show that the source does not depend
// on the caller's descriptor.
HRESULT OpenBytes(CMovieSource& source, const Bytes& movie) {
  int fd = MemoryFile(movie);
  HRESULT code = CodeOf([&] { source.OpenFile(fd); });
  ::close(fd);
  return code;
}

}  // namespace

TEST(MovieContainer, OpensAMovieAndReadsItsHeader) {
  CMovieSource source;
  MovieHeaderFields fields{640, 480, 10, 25};
  ASSERT_EQ(OpenBytes(source, MakeMovie(SmallRecords(), fields)), 0);
  EXPECT_TRUE(source.IsOpen());
  EXPECT_EQ(source.Width(), 640);
  EXPECT_EQ(source.Height(), 480);
  EXPECT_EQ(source.TotalTicks(), 10u);
  EXPECT_EQ(source.TickMilliseconds(), 25);
  EXPECT_EQ(source.RecordsSize(), SmallRecords().size());
  source.Close();
  source.Close();  // twice is fine
  EXPECT_FALSE(source.IsOpen());
}

TEST(MovieContainer, RejectsWhatIsNotAMovie) {
  // Each damaged copy changes one thing in this good movie. Byte 3 is the version, bytes 4 and 5
  // the width, bytes 6 and 7 the height.
  Bytes good = MakeMovie(SmallRecords(), {});
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes badVersion = good;
  badVersion[3] = 0x11;
  Bytes zeroWidth = good;
  zeroWidth[4] = zeroWidth[5] = 0;
  Bytes zeroHeight = good;
  zeroHeight[6] = zeroHeight[7] = 0;
  Bytes huge = good;  // 65535 x 65535
  huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
  Bytes badMagic = good;
  badMagic[0] = 'X';
  const Case cases[] = {
      {"18 bytes", Bytes(good.begin(), good.begin() + 18)},
      {"version 0x11", badVersion},
      {"width 0", zeroWidth},
      {"height 0", zeroHeight},
      {"65535 x 65535", huge},
      {"not TSR", badMagic},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!', '!'}},
  };
  for (const auto& c : cases) {
    CMovieSource source;
    // HRESULT is signed, so failure codes are cast before they are compared with an unsigned
    // constant.
    EXPECT_EQ(static_cast<std::uint32_t>(OpenBytes(source, c.bytes)), 0x80041001u) << c.name;
    EXPECT_FALSE(source.IsOpen()) << c.name;
  }
}

TEST(MovieContainer, TickMillisecondsZeroReadsAsOne) {
  CMovieSource source;
  ASSERT_EQ(OpenBytes(source, MakeMovie(SmallRecords(), {64, 48, 10, 0})), 0);
  EXPECT_EQ(source.TickMilliseconds(), 1);
}

TEST(MovieContainer, RegionsOpenAlikeAtAnyOffset) {
  Bytes movie = MakeMovie(SmallRecords(), {320, 200, 10, 10});
  // File mappings must start on a page boundary. 131072 is a multiple of 4096, while 70000 and
  // 65535 are not, so the last two need the start of the movie found inside a page.
  for (std::uint32_t offset : {70000u, 131072u, 65535u}) {
    Bytes carrier = MakeCarrier(Bytes(100, 0x7F), offset, movie, "", 0);
    int fd = MemoryFile(carrier);
    CMovieSource source;
    EXPECT_EQ(CodeOf([&] { source.OpenRegion(static_cast<std::uint32_t>(movie.size()), offset, fd); }), 0) << offset;
    ::close(fd);
    EXPECT_EQ(source.Width(), 320);
    EXPECT_EQ(source.RecordsSize(), SmallRecords().size());
    const MovieRecord* first = source.NextRecord();
    // An assertion that ends the test, since the next line reads through the pointer.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->flags & 0x10, 0x10);
  }
}

TEST(MovieContainer, RegionPastTheEndOfTheFileIsNotAMovie) {
  Bytes movie = MakeMovie(SmallRecords(), {});
  Bytes carrier = MakeCarrier({}, 70000, movie, "", 0);
  int fd = MemoryFile(carrier);
  CMovieSource source;
  const auto length = static_cast<std::uint32_t>(movie.size());
  EXPECT_EQ(static_cast<std::uint32_t>(CodeOf([&] { source.OpenRegion(length + 1000, 70000, fd); })), 0x80041001u);
  // Offset + length wraps in 32 bits but not in 64.
  EXPECT_EQ(static_cast<std::uint32_t>(CodeOf([&] { source.OpenRegion(0xFFFFFF00u, 70000, fd); })), 0x80041001u);
  // This region lies wholly inside the file, so it is refused for being too short, not for its
  // place.
  EXPECT_EQ(static_cast<std::uint32_t>(CodeOf([&] { source.OpenRegion(18, 70000, fd); })), 0x80041001u);
  ::close(fd);
}

TEST(MovieContainer, CutStreamFailsAndLeavesNoTemporaryFile) {
  ScopedTempDir temp;
  Bytes movie = MakeMovie(Bytes(5000, 0x42), {});
  // A bzip2 stream ends with a 6-byte end marker and a 4-byte checksum. Without the last 10 bytes
  // the decoder runs out of input before it sees the end of the stream.
  movie.erase(movie.end() - 10, movie.end());
  CMovieSource source;
  EXPECT_EQ(static_cast<std::uint32_t>(OpenBytes(source, movie)), 0x80049999u);
  EXPECT_EQ(temp.Folder().EntryCount(), 0u);
}

TEST(MovieContainer, OpenMovieLeavesNothingInTheTemporaryFolder) {
  ScopedTempDir temp;
  CMovieSource source;
  ASSERT_EQ(OpenBytes(source, MakeMovie(SmallRecords(), {})), 0);
  // Counted while the source is still open: the unpacked records must have no name in the folder
  // even while they are in use.
  EXPECT_EQ(temp.Folder().EntryCount(), 0u);
}

TEST(MovieContainer, BytesAfterTheStreamAreIgnored) {
  Bytes movie = MakeMovie(SmallRecords(), {});
  movie.insert(movie.end(), 300, 0xEE);
  CMovieSource source;
  ASSERT_EQ(OpenBytes(source, movie), 0);
  EXPECT_EQ(source.RecordsSize(), SmallRecords().size());
}

TEST(MovieContainer, EmptyStreamAndDataErrorsFail) {
  CMovieSource source;
  // A stream that unpacks to nothing has a code of its own, distinct from the one for damaged data
  // below.
  EXPECT_EQ(OpenBytes(source, MakeMovie({}, {})), E_EMPTY_MOVIE);
  Bytes garbage = MakeHeader({});
  // These bytes stand where the "BZh" signature of a bzip2 stream belongs.
  garbage.insert(garbage.end(), 100, 0x55);
  EXPECT_EQ(static_cast<std::uint32_t>(OpenBytes(source, garbage)), 0x80049999u);
}

TEST(MovieContainer, BzipCorpusStreams) {
  // A file that cannot be opened reads as zero bytes, so a missing corpus file shows up as a
  // failed check further down.
  auto read = [](const std::string& name) {
    std::ifstream in(corpora::File(corpora::kBzip2, name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };
  CMovieSource source;
  Bytes ok = MakeHeader({});
  Append(ok, read("pass-random1.bz2"));
  ASSERT_EQ(OpenBytes(source, ok), 0);
  EXPECT_EQ(source.RecordsSize(), read("pass-random1.bin").size());
  Bytes bad = MakeHeader({});
  Append(bad, read("fail-issue5747.bz2"));
  // The source still holds the movie opened above, so this also covers a failed open on a source
  // already in use.
  EXPECT_EQ(static_cast<std::uint32_t>(OpenBytes(source, bad)), 0x80049999u);
}

TEST(MovieContainer, TemporaryFolderPathTooLong) {
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  ::setenv("TMPDIR", ("/tmp/" + std::string(300, 'x')).c_str(), 1);
  int fd = -1;
  // The code is returned, not thrown, so CodeOf is not needed here.
  EXPECT_EQ(static_cast<std::uint32_t>(CreateUnpackTempFile(fd)), 0x80020013u);
  // The variable belongs to the whole process, so it is put back for the tests that run after this
  // one.
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

TEST(MovieContainer, UnpackingStopsAtTheLimit) {
  Bytes stream = Bzip2(Bytes(100000, 0));
  int fd = -1;
  ASSERT_EQ(CreateUnpackTempFile(fd), 0);
  // The stream unpacks to 100,000 bytes. A limit of 50,000 refuses it, and a limit of exactly
  // 100,000 below accepts it, so the limit is inclusive.
  EXPECT_EQ(static_cast<std::uint32_t>(UnpackToTempFile(stream.data(), stream.size(), fd, 50000)), 0x80049999u);
  ::close(fd);
  ASSERT_EQ(CreateUnpackTempFile(fd), 0);
  EXPECT_EQ(UnpackToTempFile(stream.data(), stream.size(), fd, 100000), 0);
  // Seeking to the end returns the size of the file, which shows how much was written.
  EXPECT_EQ(::lseek(fd, 0, SEEK_END), 100000);
  ::close(fd);
}

TEST(MovieContainer, UnpackingStopsPastTenThousandTimesThePackedBytes) {
  struct Case {
    std::size_t zeros;
    bool opens;
  };
  // Zero bytes pack about 2,000 to 1 at 100 KB, and ever better beyond.
  const Case cases[] = {{100'000, true}, {8u << 20, false}};
  // The second case is 8,388,608 zero bytes. At 10,000 to 1 it is refused only if it packs into
  // fewer than 839 bytes.
  for (const Case& c : cases) {
    const Bytes stream = Bzip2(Bytes(c.zeros, 0));
    int fd = -1;
    ASSERT_EQ(CreateUnpackTempFile(fd), 0);
    // No limit is passed, so the default one applies together with the ratio.
    const HRESULT result = UnpackToTempFile(stream.data(), stream.size(), fd);
    // Taken before the close, as the test knows the file only by this descriptor.
    const auto unpacked = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_END));
    ::close(fd);
    if (c.opens) {
      EXPECT_EQ(result, 0) << c.zeros;
      EXPECT_EQ(unpacked, c.zeros);
    } else {
      EXPECT_EQ(static_cast<std::uint32_t>(result), 0x80049999u) << c.zeros;
      // What was written before the stop: within the ratio of the bytes read.
      EXPECT_LE(unpacked, stream.size() * kMaxUnpackRatio) << c.zeros;
    }
  }
}

TEST(MovieContainer, PackedBytesReadAreGivenBackWhileTheyUnpack) {
  std::vector<Bytes> payloads;
  const Bytes records = VariedRecords(payloads);
  const Bytes stream = Bzip2(records);
  const int file = MemoryFile(stream);
  // A mapping outlives the descriptor it was made from. Its pages come into memory only when they
  // are read, so what is resident later comes from the unpacking.
  void* view = ::mmap(nullptr, stream.size(), PROT_READ, MAP_SHARED, file, 0);
  ::close(file);
  ASSERT_NE(view, MAP_FAILED);
  constexpr std::size_t kStep = 64 * 1024;
  int fd = -1;
  ASSERT_EQ(CreateUnpackTempFile(fd), 0);
  // The small step makes the release happen several times within about half a megabyte of packed
  // bytes.
  EXPECT_EQ(UnpackToTempFile(static_cast<const std::uint8_t*>(view), stream.size(), fd, kMaxUnpackedRecords, kStep), 0);
  EXPECT_EQ(::lseek(fd, 0, SEEK_END), static_cast<off_t>(records.size()));
  ::close(fd);
  // The last piece read, and what the system maps around a page it reads.
  EXPECT_GT(stream.size(), 4 * kStep);
  // The stream is longer than 256 KB and at most 128 KB may remain, so at least half of it must
  // have been given back.
  EXPECT_LE(ResidentBytes(view), 2 * kStep);
  ::munmap(view, stream.size());
}

TEST(MovieContainer, RecordsReadAreGivenBackAsTheMoviePlays) {
  std::vector<Bytes> payloads;
  CMovieSource source;
  ASSERT_EQ(OpenBytes(source, MakeMovie(VariedRecords(payloads), {})), 0);
  constexpr std::size_t kStep = 64 * 1024;
  // Set before the first record is read, so that 1 MB of records is enough to cross the step many
  // times.
  source.releaseStep = kStep;
  // Twice: what was given back reads again after a seek to the start.
  for (int pass = 0; pass < 2; ++pass) {
    source.SetReadOffset(0);
    for (const Bytes& payload : payloads) {
      const MovieRecord* record = source.NextRecord();
      ASSERT_NE(record, nullptr);
      // Copying the record's bytes compares length and content together. On the second pass it
      // proves that released pages come back with the same data.
      ASSERT_EQ(Bytes(record->payload, record->payload + record->length), payload);
    }
    EXPECT_EQ(source.NextRecord(), nullptr);
    // The last piece read, and what the system maps around a page it reads.
    EXPECT_LE(ResidentBytes(source.RecordsData()), 2 * kStep) << pass;
  }
}

TEST(MovieTrailer, ReadsPlaceOptionsAndTitle) {
  CTempFolder folder;
  Bytes movie = MakeMovie(SmallRecords(), {});
  // The first and last letters differ from the rest, so a title shifted or cut by one byte would
  // not compare equal.
  std::string title(255, 'T');
  title[0] = 'A';
  title[254] = 'Z';
  // 0x1F0F sets bits 0 to 3 and 8 to 12, and leaves clear bits 4 to 7, which are the four hide
  // options tested below with 0x00F0.
  std::string path = folder.Write("player", MakeCarrier(Bytes(5000, 1), 70000, movie, title, 0x1F0F));
  AttachedMovieInfo info;
  EXPECT_EQ(ReadMovieTrailer(path, info), 0);
  EXPECT_EQ(info.movieOffset, 70000u);
  EXPECT_EQ(info.movieLength, movie.size());
  EXPECT_EQ(info.title, title);
  EXPECT_TRUE(info.fullScreen && info.maximized && info.exitAtEnd && info.repeat && info.noTiming);
  EXPECT_FALSE(info.hideCaption || info.hideMenu || info.hideToolBar || info.hideStatusBar);

  AttachedMovieInfo hidden;
  path = folder.Write("player2", MakeCarrier({}, 100, movie, "", 0x00F0));
  EXPECT_EQ(ReadMovieTrailer(path, hidden), 0);
  EXPECT_TRUE(hidden.hideCaption && hidden.hideMenu && hidden.hideToolBar && hidden.hideStatusBar);
  EXPECT_FALSE(hidden.fullScreen || hidden.noTiming);
  EXPECT_TRUE(hidden.title.empty());
}

TEST(MovieTrailer, NoAttachedMovieWithoutAValidTrailer) {
  CTempFolder folder;
  Bytes movie = MakeMovie(SmallRecords(), {});
  struct Case {
    const char* name;
    Bytes trailer;
  };
  // Each trailer has one bad field: a magic number one too high, a zero offset or a zero length.
  const Case cases[] = {
      {"wrong magic", MakeTrailer(0x53766D52, 1, 100, 50, 0, 0)},
      {"offset 0", MakeTrailer(0x53766D51, 1, 0, 50, 0, 0)},
      {"length 0", MakeTrailer(0x53766D51, 1, 100, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    Bytes file(200, 0);
    Append(file, c.trailer);
    AttachedMovieInfo info;
    // A title set beforehand shows that a refused trailer leaves this field untouched.
    info.title = "keep";
    // A file without a valid trailer is an ordinary program, so the result is success and
    // movieLength stays 0.
    EXPECT_EQ(ReadMovieTrailer(folder.Write("p", file), info), 0) << c.name;
    EXPECT_EQ(info.movieLength, 0u) << c.name;
    EXPECT_FALSE(info.fullScreen) << c.name;
    EXPECT_EQ(info.title, "keep") << c.name;
  }
  AttachedMovieInfo info;
  // A file too short to hold a trailer, or one that cannot be opened, is reported as an error
  // instead.
  EXPECT_NE(ReadMovieTrailer(folder.Write("tiny", Bytes(5, 0)), info), 0);
  EXPECT_NE(ReadMovieTrailer(folder.Path() + "/missing", info), 0);
}

TEST(MovieTrailer, TitleCutByTheEndOfTheFileKeepsWhatWasRead) {
  CTempFolder folder;
  Bytes file(100, 'x');
  // The title claims 200 bytes from offset 90: 10 bytes of x and the trailer,
  // whose magic is followed by the zero bytes of its option bits.
  Append(file, MakeTrailer(0x53766D51, 0, 10, 50, 90, 200));
  AttachedMovieInfo info;
  // 90 + 200 = 290 lies past the end of the file. The low word 0x26 is Win32 error 38, end of
  // file.
  EXPECT_EQ(static_cast<std::uint32_t>(ReadMovieTrailer(folder.Write("p", file), info)), 0x80070026u);
  // The magic 0x53766D51 is stored low byte first as 51 6D 76 53, which reads "QmvS". The zero
  // byte after it ends the title.
  EXPECT_EQ(info.title, std::string(10, 'x') + "QmvS");
}

TEST(MovieTrailer, TitleEndsAtItsFirstZeroByte) {
  CTempFolder folder;
  const Bytes movie = MakeMovie(SmallRecords(), {});
  struct Case {
    std::string stored;
    std::string title;
  };
  // The lengths are given because a string built from the literal alone would stop at its first
  // zero byte.
  const Case cases[] = {
      {std::string("Ab\0cd", 5), "Ab"},
      {std::string("Ab\0", 3), "Ab"},
      {std::string("\0Ab", 3), ""},
      {"Ab cd", "Ab cd"},
  };
  for (const Case& c : cases) {
    AttachedMovieInfo info;
    EXPECT_EQ(ReadMovieTrailer(folder.Write("p", MakeCarrier({}, 100, movie, c.stored, 0)), info), 0);
    EXPECT_EQ(info.title, c.title) << c.stored.size();
  }
}

TEST(MovieTrailer, RunningProgramIsFound) {
  EXPECT_FALSE(ProgramFilePath().empty());
  AttachedMovieInfo info;
  // Without a path the running program itself is read. The test program carries no movie, so the
  // length must stay 0.
  ReadMovieTrailer(info);
  EXPECT_EQ(info.movieLength, 0u);
}
