// The recording script's last step (record.sh, beside this file): turns the
// packet capture of a recorded session into a test movie.
//
//   convert_capture <capture.pcap> <movie.qmv> <width>x<height>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "player/movie/tests/support/capture_converter.h"
#include "player/movie/tests/support/movie_writer.h"

// Loads the whole capture into memory, converts it to records and wraps them in a movie whose
// header takes its size from the command line and its tick total from the records. Returns 2 for
// bad arguments and 1 for a file that cannot be read or written.
int main(int argc, char** argv) {
  using namespace movie_test;
  unsigned width = 0, height = 0;
  // Sizes above 0xFFFF are refused because the casts below would wrap them: 65536 would become 0.
  if (argc != 4 || std::sscanf(argv[3], "%ux%u", &width, &height) != 2 || width == 0 || height == 0 ||
      width > 0xFFFF || height > 0xFFFF) {
    std::fprintf(stderr, "usage: convert_capture <capture.pcap> <movie.qmv> <width>x<height>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "convert_capture: cannot read %s\n", argv[1]);
    return 1;
  }
  // The extra parentheses keep this from parsing as a function declaration.
  const Bytes capture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CaptureSummary summary;
  // Converter and header must share this tick, or delays would play at the wrong speed.
  constexpr std::uint16_t kTick = 10;
  CRecordWriter records = ConvertCapture(capture, kTick, summary);
  const Bytes movie = MakeMovie(records.Data(), {static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                                                 records.TotalTicks(), kTick});
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
  // A failed open or write leaves the stream failed, so this one check after flushing catches
  // both.
  if (!out.flush()) {
    std::fprintf(stderr, "convert_capture: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("packets %zu, server PDUs %zu, records %zu, %u ticks, %zu bytes of records, movie %zu bytes\n",
              summary.packets, summary.serverPdus, summary.records, records.TotalTicks(), records.Data().size(),
              movie.size());
  for (const auto& [kind, count] : summary.kinds) std::printf("  %s: %zu\n", kind.c_str(), count);
  return 0;
}
