/*
 * Finds a movie attached to a program file, and opens a movie and hands out its records.
 * ReadMovieTrailer reads the fixed-size block at the end of the program, which gives the movie's
 * place, its playing options and its title. CMovieSource::OpenRegion maps the packed movie, checks
 * its header, unpacks the bzip2 stream into a temporary file without a lasting name and maps the
 * result. NextRecord then walks that mapping from the read offset, which SetReadOffset can move.
 * Pages already consumed are given back to the system along the way, both while unpacking and
 * while playing.
 */
#include "player/movie/container.h"

#include <bzlib.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/movie/byte_reader.h"

namespace {

constexpr std::size_t kMaxPath = 260;
// Must be a power of two for the mask in OpenRegion, and a multiple of the page size, because mmap
// takes page-aligned file offsets.
constexpr std::uint64_t kMappingGranularity = 65536;
constexpr std::size_t kUnpackBuffer = 4096;

// To be called straight after the failed call, before another one can overwrite errno.
HRESULT LastError() { return LastErrorToHResult(); }

// Reads exactly n bytes at position, or fewer at the end of the file.
HRESULT ReadAt(int fd, std::uint64_t position, void* buffer, std::size_t n, std::size_t& got) {
  got = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (got < n) {
    ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(position + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    // End of file counts as success, so callers must compare got with the size they asked for.
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return S_OK_CODE;
}

// A write may take fewer bytes than offered, so the loop goes on with the rest. After a failure,
// part of the data may already be in the file.
HRESULT WriteAll(int fd, const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return S_OK_CODE;
}

std::string TemporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  if (!dir || !*dir) dir = "/tmp";
  return dir;
}

// A read-only view of part of a file; unmapped when it goes.
class CMappedView {
 public:
  ~CMappedView() { Unmap(); }
  // The offset must be a multiple of the page size. A view holds one mapping, so Unmap must come
  // before a second Map.
  HRESULT Map(int fd, std::uint64_t offset, std::size_t length) {
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
    if (p == MAP_FAILED) return LastError();
    m_base = static_cast<const std::uint8_t*>(p);
    m_length = length;
    return S_OK_CODE;
  }
  void Unmap() {
    if (m_base) ::munmap(const_cast<std::uint8_t*>(m_base), m_length);
    // Clearing the base makes a second Unmap, such as the destructor's, do nothing.
    m_base = nullptr;
  }
  const std::uint8_t* Base() const { return m_base; }

 private:
  const std::uint8_t* m_base = nullptr;
  std::size_t m_length = 0;
};

}  // namespace

// The caller must supply kSize bytes. The signature bytes are read left to right, stopping at the
// first mismatch. On false the header may already be partly filled in, so its fields are not to be
// used.
bool MovieHeader::Parse(const std::uint8_t* bytes, MovieHeader& header) {
  CByteReader reader(bytes, kSize);
  if (reader.ReadU8() != 'T' || reader.ReadU8() != 'S' || reader.ReadU8() != 'R' || reader.ReadU8() != kVersion)
    return false;
  header.version = kVersion;
  header.width = reader.ReadU16();
  header.height = reader.ReadU16();
  header.totalTicks = reader.ReadU32();
  header.tickMilliseconds = reader.ReadU16();
  header.reserved1 = reader.ReadU16();
  header.reserved2 = reader.ReadU16();
  // The picture is held at 8 bits and shown through a 32-bit copy: a size
  // past 64 million pixels is not a movie this player can show.
  return header.width != 0 && header.height != 0 &&
         static_cast<std::uint64_t>(header.width) * header.height <= kMaxMoviePixels;
}

// Copies the fields without judging them; ReadMovieTrailer checks the magic and the zero values.
MovieTrailer MovieTrailer::Parse(const std::uint8_t* bytes) {
  CByteReader reader(bytes, kSize);
  MovieTrailer t;
  t.magic = reader.ReadU32();
  t.options = reader.ReadU16();
  t.movieOffset = reader.ReadU32();
  t.movieLength = reader.ReadU32();
  t.titleOffset = reader.ReadU32();
  t.titleLength = reader.ReadU8();
  return t;
}

std::string ProgramFilePath() {
  std::vector<char> buffer(4096);
  // readlink adds no terminating zero, so the string is built from the returned length. Failure
  // gives an empty path.
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

HRESULT ReadMovieTrailer(AttachedMovieInfo& info) {
  std::string path = ProgramFilePath();
  if (path.empty()) return LastError();
  return ReadMovieTrailer(path, info);
}

// A program without a movie is not an error: the result is success and info stays untouched.
// Failures inside the chain fall through to the single close at the end, with their error code
// taken before it.
HRESULT ReadMovieTrailer(const std::string& programPath, AttachedMovieInfo& info) {
  int fd = ::open(programPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastError();
  HRESULT result = S_OK_CODE;
  struct stat st {};
  std::uint8_t bytes[MovieTrailer::kSize];
  std::size_t got = 0;
  if (::fstat(fd, &st) != 0) {
    result = LastError();
  } else if (static_cast<std::uint64_t>(st.st_size) < MovieTrailer::kSize) {
    result = E_END_OF_FILE;
  } else if (Failed(result = ReadAt(fd, static_cast<std::uint64_t>(st.st_size) - MovieTrailer::kSize, bytes,
                                    sizeof bytes, got))) {
  } else if (got < sizeof bytes) {
    result = E_END_OF_FILE;
  } else {
    MovieTrailer trailer = MovieTrailer::Parse(bytes);
    // The magic alone is not enough; a zero length or offset also means that no movie is attached.
    if (trailer.magic == MovieTrailer::kMagic && trailer.movieLength != 0 && trailer.movieOffset != 0) {
      info.movieLength = trailer.movieLength;
      info.movieOffset = trailer.movieOffset;
      const std::uint16_t o = trailer.options;
      // Options are switched on here but not off, so those the caller has already set in info
      // remain set.
      if (o & kTrailerFullScreen) info.fullScreen = true;
      if (o & kTrailerMaximized) info.maximized = true;
      if (o & kTrailerExitAtEnd) info.exitAtEnd = true;
      if (o & kTrailerRepeat) info.repeat = true;
      if (o & kTrailerHideCaption) info.hideCaption = true;
      if (o & kTrailerHideMenu) info.hideMenu = true;
      if (o & kTrailerHideToolBar) info.hideToolBar = true;
      if (o & kTrailerHideStatusBar) info.hideStatusBar = true;
      if (o & kTrailerNoTiming) info.noTiming = true;
      if (trailer.titleOffset != 0 && trailer.titleLength != 0) {
        char title[256];
        // The length is a single byte, at most 255, so it fits the buffer. The movie's place and
        // options are already in info if this read fails.
        result = ReadAt(fd, trailer.titleOffset, title, trailer.titleLength, got);
        if (Succeeded(result)) {
          // The title ends at its first zero byte, as a C string does; one
          // cut short by the end of the file keeps what was read.
          info.title.assign(title, ::strnlen(title, got));
          if (got < trailer.titleLength) result = E_END_OF_FILE;
        }
      }
    }
  }
  ::close(fd);
  return result;
}

// On success the caller owns fd and must close it, which also frees the file's space.
HRESULT CreateUnpackTempFile(int& fd) {
  fd = -1;
  std::string folder = TemporaryFolder();
  if (folder.size() > kMaxPath) return E_BUFFER_TOO_SMALL;
#ifdef O_TMPFILE
  // Some file systems refuse O_TMPFILE; the error is ignored and the named file below is tried
  // instead.
  fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return S_OK_CODE;
#endif
  // Without unnamed files: a unique name, removed at once.
  std::string pattern = folder + "/TSRXXXXXX";
  // mkstemp writes the chosen name over the X characters, so it needs a writable, zero-terminated
  // copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = ::mkstemp(name.data());
  if (fd < 0) return LastError();
  ::unlink(name.data());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return S_OK_CODE;
}

// Unpacks in 4096-byte pieces, so memory use does not grow with the movie. A releaseStep of 0
// keeps the input pages; otherwise the stream must lie in a file mapping, whose dropped pages can
// be read in again. On failure fd may hold part of the records, and closing it is left to the
// caller.
HRESULT UnpackToTempFile(const std::uint8_t* stream, std::size_t streamLength, int fd, std::uint64_t limit,
                         std::size_t releaseStep) {
  // The decompressor never looks back at the bytes it took; the page the
  // stream starts in holds the header before it, read already.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  std::uintptr_t released = reinterpret_cast<std::uintptr_t>(stream) & ~(page - 1);
  bz_stream bz{};
  if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return E_DECOMPRESSION;
  bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(stream));
  bz.avail_in = static_cast<unsigned>(streamLength);
  char buffer[kUnpackBuffer];
  std::uint64_t total = 0;
  HRESULT result = S_OK_CODE;
  for (;;) {
    bz.next_out = buffer;
    bz.avail_out = kUnpackBuffer;
    int rc = BZ2_bzDecompress(&bz);
    // Rounded down so that the page still being read is kept. With 4096-byte pages, a stream at
    // 0x1012 and next_in at 0x5432, the range 0x1000 to 0x5000 can go.
    const std::uintptr_t taken = reinterpret_cast<std::uintptr_t>(bz.next_in) & ~(page - 1);
    if (releaseStep != 0 && taken - released >= releaseStep) {
      ::madvise(reinterpret_cast<void*>(released), static_cast<std::size_t>(taken - released), MADV_DONTNEED);
      released = taken;
    }
    if (rc < 0) {
      result = rc == BZ_MEM_ERROR ? E_OUT_OF_MEMORY : E_DECOMPRESSION;
      break;
    }
    std::size_t produced = kUnpackBuffer - bz.avail_out;
    result = S_OK_CODE;
    if (produced > 0) {
      total += produced;
      // The records may never exceed the cap, whatever the stream claims, nor
      // the ratio: a block's output only comes after all its packed bytes
      // were read, so a movie stops within the block that passes it.
      const std::uint64_t packed = (std::uint64_t{bz.total_in_hi32} << 32) | bz.total_in_lo32;
      // Tested before the write, so output past the limit does not reach the file.
      if (total > limit || total > packed * kMaxUnpackRatio) {
        result = E_DECOMPRESSION;
        break;
      }
      result = WriteAll(fd, reinterpret_cast<const std::uint8_t*>(buffer), produced);
      if (Failed(result)) break;
    }
    // Reached after the last piece is written. Bytes behind the end of the stream are ignored.
    if (rc == BZ_STREAM_END) break;
    // Running out of input is not enough to stop, as the decompressor may still hold output; a
    // round that also produces nothing shows that the end marker is missing.
    if (bz.avail_in == 0 && produced == 0) {
      result = E_DECOMPRESSION;  // the stream is cut short
      break;
    }
  }
  BZ2_bzDecompressEnd(&bz);
  return result;
}

CMovieSource::CMovieSource() : m_parser(std::make_unique<CRecordParser>()) {}

CMovieSource::~CMovieSource() { Close(); }

// Can be called repeatedly, and on a source that was not opened, because each handle is reset once
// it is released.
void CMovieSource::Close() {
  if (m_records) ::munmap(const_cast<std::uint8_t*>(m_records), m_recordsSize);
  m_records = nullptr;
  m_recordsSize = 0;
  m_released = 0;
  if (m_tempFile >= 0) ::close(m_tempFile);
  m_tempFile = -1;
}

void CMovieSource::OpenFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowHResult(LastError());
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Offsets and lengths are 32-bit here, so a file of 4 GiB or more cannot be addressed.
  if (size >= 0x100000000ull || size < MovieTrailer::kSize) ThrowHResult(E_NOT_A_MOVIE);
  OpenRegion(static_cast<std::uint32_t>(size), 0, fd);
}

// Whatever was open is closed first, and the members are set after every step has succeeded, so a
// failed open leaves the source closed. The caller's fd is not closed here.
void CMovieSource::OpenRegion(std::uint32_t length, std::uint32_t offset, int fd) {
  Close();
  if (length < MovieTrailer::kSize) ThrowHResult(E_NOT_A_MOVIE);
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowHResult(LastError());
  // A view past the end of the file would fault when read.
  if (std::uint64_t{offset} + length > static_cast<std::uint64_t>(st.st_size)) ThrowHResult(E_NOT_A_MOVIE);

  // An offset of 70000 maps from 65536, with the header 4464 bytes into the view.
  const std::uint64_t viewStart = offset & ~(kMappingGranularity - 1);
  const std::size_t headerAt = static_cast<std::size_t>(offset - viewStart);
  CMappedView view;
  ThrowIfFailed(view.Map(fd, viewStart, headerAt + length));
  const std::uint8_t* movie = view.Base() + headerAt;

  MovieHeader header;
  if (!MovieHeader::Parse(movie, header)) ThrowHResult(E_NOT_A_MOVIE);

  // From here until m_tempFile takes it over, this descriptor has no owner to close it, so errors
  // are gathered in result rather than thrown at once.
  int temp = -1;
  ThrowIfFailed(CreateUnpackTempFile(temp));
  HRESULT result = UnpackToTempFile(movie + MovieHeader::kSize, length - MovieHeader::kSize, temp,
                                    kMaxUnpackedRecords, kMappedReleaseStep);
  struct stat tempStat {};
  const std::uint8_t* records = nullptr;
  if (Succeeded(result) && ::lseek(temp, 0, SEEK_SET) < 0) result = LastError();
  if (Succeeded(result) && ::fstat(temp, &tempStat) != 0) result = LastError();
  // Has to be caught before mapping, since mmap rejects a length of 0.
  if (Succeeded(result) && tempStat.st_size == 0) result = E_EMPTY_MOVIE;
  if (Succeeded(result)) {
    void* p = ::mmap(nullptr, static_cast<std::size_t>(tempStat.st_size), PROT_READ, MAP_SHARED, temp, 0);
    if (p == MAP_FAILED)
      result = LastError();
    else
      records = static_cast<const std::uint8_t*>(p);
  }
  if (Failed(result)) {
    ::close(temp);  // the unnamed file goes with its descriptor
    ThrowHResult(result);
  }
  m_tempFile = temp;
  m_records = records;
  m_recordsSize = static_cast<std::size_t>(tempStat.st_size);
  m_movieLength = length;
  m_readOffset = 0;
  m_released = 0;
  m_totalTicks = header.totalTicks;
  // A tick length of 0 in the header is replaced, so the stored value is at least 1.
  m_tickMilliseconds = header.tickMilliseconds == 0 ? 1 : header.tickMilliseconds;
  m_width = header.width;
  m_height = header.height;
}

std::uint64_t CMovieSource::MovieBytesRead() const {
  if (m_recordsSize == 0) return 0;
  // Scales progress through the records to the packed length: 2000 of 8000 record bytes in a movie
  // of 1000 bytes gives 250. Multiplying first, in 64 bits, keeps the fraction from being lost.
  return std::uint64_t{m_movieLength} * m_readOffset / m_recordsSize;
}

// The offset should be the start of a record, since parsing resumes there unchecked; one at or
// past the end yields no more records. The release mark moves back with a seek but not forward,
// and so does not pass the read offset, which the subtraction in ReleaseReadRecords relies on.
void CMovieSource::SetReadOffset(std::uint32_t offset) {
  m_readOffset = offset;
  // What lies from here on is read again, and given back again after that.
  if (releaseStep != 0) m_released = std::min<std::size_t>(m_released, offset - offset % releaseStep);
}

void CMovieSource::ReleaseReadRecords() {
  // The record just read is in the parser's buffer: nothing behind the read
  // offset is looked at again before a seek back.
  if (releaseStep == 0 || m_readOffset - m_released < releaseStep) return;
  // Whole steps are released, so the mark stays a multiple of releaseStep: with a step of 65536
  // and a read offset of 200000, pages up to 196608 go. The step must be a multiple of the page
  // size for madvise to accept the start address.
  const std::size_t upTo = m_readOffset - m_readOffset % releaseStep;
  ::madvise(const_cast<std::uint8_t*>(m_records) + m_released, upTo - m_released, MADV_DONTNEED);
  m_released = upTo;
}

// The returned record belongs to the parser and is overwritten by the next call. Null means there
// is nothing more to read, while a record cut off by the end of the data throws.
const MovieRecord* CMovieSource::NextRecord() {
  m_parser->Reset();
  if (m_records && m_readOffset < m_recordsSize) {
    // Goes in as the bytes available and comes back as the bytes the record took, which moves the
    // read offset on.
    auto size = static_cast<std::uint32_t>(m_recordsSize - m_readOffset);
    if (!m_parser->Parse(m_records + m_readOffset, size, true)) ThrowHResult(E_TRUNCATED_RECORD);
    m_readOffset += size;
    ReleaseReadRecords();
  }
  if (m_parser->PayloadStarted() && m_parser->Complete()) return &m_parser->Record();
  return nullptr;
}
