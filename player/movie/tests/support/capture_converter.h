#pragma once
// Turns a capture of a real RDP session into a movie. The capture is the
// packet file that FreeRDP's transport log writes at TRACE level (one
// packet per PDU after TLS, behind made-up Ethernet, IPv4 and TCP headers);
// the server's Share Data updates and fast-path update lists become timed
// records, the packet times their delays.

#include <cstdint>
#include <map>
#include <string>

#include "player/movie/tests/support/movie_writer.h"

namespace movie_test {

struct CaptureSummary {
  std::size_t packets = 0;
  std::size_t serverPdus = 0;
  std::size_t records = 0;
  std::map<std::string, std::size_t> kinds;  // "share 2", "fast 1", ... and what was left out
};

// The records of the server's updates. Throws std::runtime_error for a
// capture it cannot read (compressed or encrypted data included).
CRecordWriter ConvertCapture(const Bytes& capture, std::uint16_t tickMilliseconds, CaptureSummary& summary);

}  // namespace movie_test
