#pragma once
// The movie container: an 18-byte header and one bzip2 stream of timed
// records, in a movie file or attached to the end of the player's program
// file behind a 19-byte trailer. Opening a movie unpacks the records once into
// an unnamed temporary file and maps it read-only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "player/movie/errors.h"
#include "player/movie/records.h"

// The first 18 bytes of a movie, little-endian.
struct MovieHeader {
  static constexpr std::uint32_t kSize = 18;
  static constexpr std::uint8_t kVersion = 0x10;
  // Largest picture a movie may have, in pixels.
  static constexpr std::uint64_t kMaxMoviePixels = 64'000'000;

  char signature[3] = {'T', 'S', 'R'};
  std::uint8_t version = kVersion;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint32_t totalTicks = 0;
  std::uint16_t tickMilliseconds = 0;
  std::uint16_t reserved1 = 1;
  std::uint16_t reserved2 = 0;

  // Reads the 18 bytes; false when they are not a movie header ("TSR",
  // version 16, non-zero width and height).
  static bool Parse(const std::uint8_t* bytes, MovieHeader& header);
};
// A record holds at most a bitmap of the whole picture, and room to spare.
static_assert(CRecordParser::kMaxRecordLength >= MovieHeader::kMaxMoviePixels * 5 / 4);

// The last 19 bytes of a program file that carries a movie, little-endian.
struct MovieTrailer {
  static constexpr std::uint32_t kSize = 19;
  static constexpr std::uint32_t kMagic = 0x53766D51;  // "QmvS"

  std::uint32_t magic = 0;
  std::uint16_t options = 0;
  std::uint32_t movieOffset = 0;
  std::uint32_t movieLength = 0;
  std::uint32_t titleOffset = 0;
  std::uint8_t titleLength = 0;

  static MovieTrailer Parse(const std::uint8_t* bytes);
};

// Option bits of the trailer.
constexpr std::uint16_t kTrailerFullScreen = 0x0001;
constexpr std::uint16_t kTrailerMaximized = 0x0002;
constexpr std::uint16_t kTrailerExitAtEnd = 0x0004;
constexpr std::uint16_t kTrailerRepeat = 0x0008;
constexpr std::uint16_t kTrailerHideCaption = 0x0010;
constexpr std::uint16_t kTrailerHideMenu = 0x0020;
constexpr std::uint16_t kTrailerHideToolBar = 0x0040;
constexpr std::uint16_t kTrailerHideStatusBar = 0x0080;
constexpr std::uint16_t kTrailerNoTiming = 0x1000;

// What the trailer gives the application: the attached movie's place, the
// nine option flags and the title. A trailer only sets flags, never clears them.
struct AttachedMovieInfo {
  std::uint32_t movieLength = 0;
  std::uint32_t movieOffset = 0;
  std::string title;  // system ANSI code page
  bool fullScreen = false;
  bool maximized = false;
  bool exitAtEnd = false;
  bool repeat = false;
  bool noTiming = false;
  bool hideCaption = false;
  bool hideMenu = false;
  bool hideToolBar = false;
  bool hideStatusBar = false;
};

// The running program's file (through /proc/self/exe).
std::string ProgramFilePath();

// Reads the trailer of the running program file into info. Never throws; a
// file without a trailer leaves info unchanged and gives 0.
HRESULT ReadMovieTrailer(AttachedMovieInfo& info);
// The same for a given program file.
HRESULT ReadMovieTrailer(const std::string& programPath, AttachedMovieInfo& info);

// Creates the unnamed temporary file the records are unpacked into; it is
// gone as soon as the descriptor is closed. Gives the descriptor in fd.
HRESULT CreateUnpackTempFile(int& fd);
constexpr std::uint64_t kMaxUnpackedRecords = 2ull * 1024 * 1024 * 1024;  // 2 GiB
// The most bytes of records one packed byte may unpack to. Recorded sessions
// pack about 16 to 1 (the demo movie: 459,066 bytes of records in a stream of
// 27,770 bytes); a stream that unpacks to far more is a bomb, not a movie,
// and stopping it early keeps its opening short and its temporary file small.
constexpr std::uint64_t kMaxUnpackRatio = 10'000;

// Bytes of a mapped file that were read and are not needed again are given
// back to the system in pieces of this size (a multiple of the page size), so
// that a large movie is never in memory whole: neither its packed bytes while
// they are unpacked nor its records as they play.
constexpr std::size_t kMappedReleaseStep = std::size_t{16} << 20;

// Unpacks one bzip2 stream into the file. Bytes after the stream's end are
// ignored. More than limit bytes of output, or more than kMaxUnpackRatio
// times the packed bytes read so far, give 0x80049999. A stream that lies in
// a read-only view of a file can have its pages given back behind the bytes
// read, in pieces of releaseStep bytes (0: it is not such a view).
HRESULT UnpackToTempFile(const std::uint8_t* stream, std::size_t streamLength, int fd,
                         std::uint64_t limit = kMaxUnpackedRecords, std::size_t releaseStep = 0);

class CMovieSource {
 public:
  CMovieSource();
  virtual ~CMovieSource();
  CMovieSource(const CMovieSource&) = delete;
  CMovieSource& operator=(const CMovieSource&) = delete;

  // Opens the movie that fills the open file fd. Throws CWin32Exception.
  void OpenFile(int fd);
  // Opens the movie of length bytes at offset of the open file fd.
  // Throws CWin32Exception.
  void OpenRegion(std::uint32_t length, std::uint32_t offset, int fd);
  // Unmaps the records and closes the temporary file; safe to call twice.
  void Close();
  bool IsOpen() const { return m_records != nullptr; }

  // The record at the read offset, or null at the end of the records. A
  // record cut short by the end of the data throws 0x80041002.
  const MovieRecord* NextRecord();

  std::uint16_t Width() const { return m_width; }
  std::uint16_t Height() const { return m_height; }
  std::uint32_t TotalTicks() const { return m_totalTicks; }
  std::uint16_t TickMilliseconds() const { return m_tickMilliseconds; }
  std::uint32_t ReadOffset() const { return m_readOffset; }
  void SetReadOffset(std::uint32_t offset);
  // The records as mapped: RecordsSize() bytes, read-only.
  const std::uint8_t* RecordsData() const { return m_records; }
  std::size_t RecordsSize() const { return m_recordsSize; }
  // The bytes of the movie (header and packed records) that the records read
  // so far stand for: the share of them that the read offset is of the
  // unpacked records.
  std::uint64_t MovieBytesRead() const;

  // The records behind the read offset are given back to the system in
  // pieces of this many bytes (a multiple of the page size; 0: never); they
  // are read again from the temporary file when a seek goes back.
  std::size_t releaseStep = kMappedReleaseStep;

 private:
  void ReleaseReadRecords();

  std::uint16_t m_width = 0;
  std::uint16_t m_height = 0;
  std::uint32_t m_totalTicks = 0;
  std::uint16_t m_tickMilliseconds = 0;
  int m_tempFile = -1;
  const std::uint8_t* m_records = nullptr;
  std::size_t m_recordsSize = 0;
  std::uint32_t m_movieLength = 0;
  std::uint32_t m_readOffset = 0;
  std::size_t m_released = 0;  // records before it are given back
  std::unique_ptr<CRecordParser> m_parser;
};
