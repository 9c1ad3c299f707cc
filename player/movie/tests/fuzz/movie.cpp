// Fuzz harness: a movie played to its end as the player plays it (see
// play_movie.h).

#include "player/movie/tests/fuzz/play_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  movie_fuzz::PlayMovieFile(data, size);
  return 0;
}
