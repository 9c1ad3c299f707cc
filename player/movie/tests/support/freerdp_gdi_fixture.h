#pragma once
// The same orders drawn by the player on its surface and by FreeRDP's GDI
// (8 bits per pixel, grey palette: its blue channel equals our index), over a
// background of coloured blocks.

#include <freerdp/freerdp.h>
#include <freerdp/gdi/gdi.h>

#include <cstring>

#include "player/movie/tests/support/freerdp_peer.h"
#include "player/movie/tests/support/order_test_fixture.h"

namespace movie_test {

constexpr int kWidth = 64, kHeight = 48;

class FreeRdpGdi : public OrderTest {
 protected:
  void SetUp() override {
    Share(MakeSharePdu(2, MakeUpdateBody(2, GreyPalette())));
    Background();
    ASSERT_EQ(Differences(), 0);
  }

  void Background() {
    // A background of 8 x 6 blocks in many colours, so that raster
    // operations that read the destination have something to read.
    for (int by = 0; by < kHeight; by += 6)
      for (int bx = 0; bx < kWidth; bx += 8) {
        auto colour = static_cast<std::uint8_t>(bx * 7 + by * 13 + 5);
        Opaque(bx, by, 8, 6, colour);
      }
  }

  rdpContext* Peer() const { return m_peer.Context(); }
  rdpPrimaryUpdate* Primary() const { return Peer()->update->primary; }

  void Opaque(int left, int top, int width, int height, std::uint8_t colour) {
    Orders({OpaqueRectOrder(static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                            static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), colour)});
    OPAQUE_RECT_ORDER o{};
    o.nLeftRect = left;
    o.nTopRect = top;
    o.nWidth = width;
    o.nHeight = height;
    o.color = colour;
    Primary()->OpaqueRect(Peer(), &o);
  }

  // FreeRDP's PatBlt; rows (top row first) for a pattern brush.
  void PeerPatBlt(int left, int top, int width, int height, std::uint8_t rop3, std::uint8_t back,
                  std::uint8_t fore, std::uint8_t style, std::uint8_t hatch, const std::uint8_t* rows = nullptr) {
    PATBLT_ORDER p{};
    p.nLeftRect = left;
    p.nTopRect = top;
    p.nWidth = width;
    p.nHeight = height;
    p.bRop = rop3;
    p.backColor = back;
    p.foreColor = fore;
    p.brush.style = style;
    p.brush.hatch = hatch;
    if (rows) {
      std::memcpy(p.brush.p8x8, rows, 8);
      p.brush.data = p.brush.p8x8;
      p.brush.bpp = 1;
    }
    Primary()->PatBlt(Peer(), &p);
  }

  int Differences(SurfaceRect area = {0, 0, kWidth, kHeight}) const {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        n += At(x, y) != m_peer.IndexAt(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return n;
  }

  CFreeRdpGdi m_peer{kWidth, kHeight};
};

}  // namespace movie_test
