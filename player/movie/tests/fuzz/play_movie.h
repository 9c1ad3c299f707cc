#pragma once
// The body of the movie fuzz harness, shared with the tests of its saved
// inputs: a movie opened and played to its end the way the player does it
// (header, bzip2 stream unpacked into the temporary file, every record and
// pointer move executed on the render surface), then a corner and the
// pointer's place copied out as the window would.
//
// Input: a movie file as it is (the 18-byte header, then a stream starting
// "BZh"); or the header followed by the unpacked records, which are packed
// with bzip2 first, so that mutations reach the records.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "player/movie/movie.h"
#include "player/movie/tests/support/movie_writer.h"

namespace movie_fuzz {

class TNullSink : public CMovieSink {
 protected:
  void PostNotification(int) override {}
};

inline void PlayMovieFile(const std::uint8_t* data, std::size_t size) {
  if (size < MovieHeader::kSize) return;
  movie_test::Bytes file(data, data + size);
  if (size < MovieHeader::kSize + 3 || std::memcmp(data + MovieHeader::kSize, "BZh", 3) != 0) {
    movie_test::Bytes records(data + MovieHeader::kSize, data + size);
    file.resize(MovieHeader::kSize);
    movie_test::Append(file, movie_test::Bzip2(records, 1));
  }
  const int fd = movie_test::MemoryFile(file);
  TNullSink sink;
  {
    CMovie movie;
    movie.SetSink(&sink);
    sink.SetMovie(&movie);
    try {
      movie.Source().OpenFile(fd);
      movie.Create();
      std::uint32_t delay = 0;
      while (movie.StepRecord(delay)) {
      }
    } catch (const std::exception&) {
      // A broken movie or record stops playback with its error, as the
      // playback thread reports every exception.
    }
    if (CRenderSurface* surface = movie.Decoder() ? movie.Decoder()->surface : nullptr) {
      std::vector<std::uint32_t> pixels(64 * 64);
      const PixelBuffer32 target{pixels.data(), 64, 64, 64 * 4};
      surface->Blit(target, 0, 0, 64, 64, 0, 0);
      const std::uint16_t x = movie.Reader()->PointerX(), y = movie.Reader()->PointerY();
      surface->Blit(target, 0, 0, 64, 64, x - 32, y - 32);
    }
    sink.DetachMovie();
  }
  ::close(fd);
}

}  // namespace movie_fuzz
