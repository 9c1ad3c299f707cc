#pragma once
// A decoder over a small surface with a grey palette, for the order tests.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "player/movie/byte_reader.h"
#include "player/movie/errors.h"
#include "player/movie/render_surface.h"
#include "player/movie/tests/support/order_writer.h"
#include "player/movie/update_decoder.h"

namespace movie_test {

class OrderTest : public ::testing::Test {
 protected:
  OrderTest() : surface(64, 48), decoder(nullptr, &surface) {}

  // Decodes a fast-path payload.
  void Play(const Bytes& payload) {
    CByteReader reader(payload.data(), static_cast<std::uint32_t>(payload.size()));
    DecodeFastPath(decoder, reader);
  }
  void Orders(const std::vector<Bytes>& orders) { Play(FastPathOrders(orders)); }
  void Share(const Bytes& payload) {
    CByteReader reader(payload.data(), static_cast<std::uint32_t>(payload.size()));
    DecodeSharePdu(reader, decoder);
  }

  // The failure code of an action, S_OK_CODE when it succeeds, 1 for a buffer
  // overflow and 2 for an out-of-range cache index.
  static HRESULT Outcome(const std::function<void()>& action) {
    try {
      action();
    } catch (const CWin32Exception& e) {
      return e.Code();
    } catch (const CBufferOverflowException&) {
      return 1;
    } catch (const std::out_of_range&) {
      return 2;
    }
    return S_OK_CODE;
  }
  HRESULT OrdersOutcome(const std::vector<Bytes>& orders) {
    return Outcome([&] { Orders(orders); });
  }

  std::uint8_t At(int x, int y) const { return surface.PixelAt(x, y); }
  // Number of pixels of the index inside the rectangle.
  int Count(std::uint8_t index, SurfaceRect r = {0, 0, 64, 48}) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == index;
    return n;
  }

  CRenderSurface surface;
  CUpdateDecoder decoder;
};

}  // namespace movie_test
