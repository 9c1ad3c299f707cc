#pragma once
// Little-endian numbers appended to a growing byte buffer: the other side of
// the bounded reader, for the few places that build a file in memory (a
// Windows bitmap file from a bitmap or from a device-independent copy).

#include <cstdint>
#include <vector>

namespace platform::bytes {

inline void AppendU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  AppendU16(out, v & 0xFFFF);
  AppendU16(out, v >> 16);
}

}  // namespace platform::bytes
