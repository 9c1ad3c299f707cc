#pragma once
// The base of every decoded drawing order and update.

#include <cstdint>

class CUpdateDecoder;
class CByteReader;

class CDrawingOrder {
 public:
  virtual ~CDrawingOrder() = default;
  // Draws on the decoder's surface (when it has one) and stores into its caches.
  virtual void Execute(CUpdateDecoder& decoder) = 0;
  // Reads the order's fields.
  virtual void Decode(CUpdateDecoder& decoder, CByteReader& reader) = 0;

  std::uint32_t fieldFlags = 0;      // primary orders only
  std::uint8_t deltaCoordinates = 0;
  std::int16_t boundsLeft = 0;
  std::int16_t boundsTop = 0;
  std::int16_t boundsRight = 0;
  std::int16_t boundsBottom = 0;
};
