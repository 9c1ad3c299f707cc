// Raster-operation codes, glyph bits and pointer shapes against FreeRDP.
#include <freerdp/codec/color.h>
#include <freerdp/gdi/gdi.h>
#include <winpr/crt.h>

#include <random>
#include <vector>

#include "player/movie/cache_orders.h"
#include "player/movie/raster_ops.h"
#include "player/movie/tests/support/order_test_fixture.h"

namespace movie_test {
namespace {

TEST(FreeRdpFormats, Rop3TableEqualsFreeRdp) {
  for (unsigned rop3 = 0; rop3 < 256; ++rop3)
    EXPECT_EQ(Rop3ToCode(static_cast<std::uint8_t>(rop3)), gdi_rop3_code(static_cast<BYTE>(rop3))) << rop3;
}

TEST(FreeRdpFormats, GlyphBitsEqualFreeRdp) {
  std::mt19937 random(11);
  for (std::uint32_t width : {1u, 7u, 8u, 9u, 17u, 31u, 32u, 33u, 70u}) {
    const std::uint32_t height = 1 + random() % 20;
    Bytes wire(GlyphWireBytes(width, height));
    for (auto& b : wire) b = static_cast<std::uint8_t>(random());
    auto glyph = MakeGlyphEntry(0, 0, width, height, wire.data(), static_cast<std::uint32_t>(wire.size()));
    BYTE* theirs = freerdp_glyph_convert(width, height, wire.data());
    ASSERT_NE(theirs, nullptr);
    const std::uint32_t row = GlyphCacheEntry::RowBytes(glyph->width);
    int differences = 0;
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        const bool ours = (glyph->bits[y * row + x / 8] >> (x % 8)) & 1;
        differences += ours != (theirs[y * width + x] != 0);
      }
    _aligned_free(theirs);
    EXPECT_EQ(differences, 0) << width << "x" << height;
  }
}

class FreeRdpPointers : public OrderTest {};

// Pointer shapes of each depth with random masks, drawn by the surface over a
// black and over a white picture, against FreeRDP's conversion to a picture
// with alpha. Known difference: where the AND bit is set and the colour is
// not black, the player combines the colour with the screen (XOR, as the
// system draws cursors) while FreeRDP, which has no screen to combine with,
// paints it opaque (a black and white checker for white). Over black both
// show the same colour except for that checker.
TEST_F(FreeRdpPointers, ShapesEqualFreeRdp) {
  std::mt19937 random(5);
  PaletteEntry palette[256];
  gdiPalette theirPalette{};
  theirPalette.format = PIXEL_FORMAT_BGRA32;
  for (int i = 0; i < 256; ++i) {
    palette[i] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                  static_cast<std::uint8_t>(random())};
    if (i == 0) palette[i] = {0, 0, 0};
    if (i == 255) palette[i] = {255, 255, 255};
    theirPalette.palette[i] =
        FreeRDPGetColor(PIXEL_FORMAT_BGRA32, palette[i].red, palette[i].green, palette[i].blue, 0xFF);
  }
  surface.SetPalette(256, palette);
  surface.SetDrawPointer(true);

  int checked = 0, screenCombined = 0;
  for (std::uint16_t depth : {1, 8, 24}) {
    for (auto [width, height] : {std::pair<std::uint16_t, std::uint16_t>{16, 16}, {7, 5}, {32, 32}, {10, 3}}) {
      SCOPED_TRACE(::testing::Message() << depth << " " << width << "x" << height);
      const std::size_t xorStride = (width * depth + 15u) / 16u * 2u, andStride = (width + 15u) / 16u * 2u;
      Bytes xorData(xorStride * height), andData(andStride * height);
      for (auto& b : xorData) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0xFF : random());
      for (auto& b : andData) b = static_cast<std::uint8_t>(random());
      Bytes update;
      AppendU16(update, depth);
      Append(update, PointerAttribute(0, 0, 0, width, height, xorData, andData));
      Play(MakeFastPathUpdate(11, update));
      surface.MovePointer(0, 0);

      std::vector<std::uint32_t> theirs(static_cast<std::size_t>(width) * height);
      ASSERT_TRUE(freerdp_image_copy_from_pointer_data(
          reinterpret_cast<BYTE*>(theirs.data()), PIXEL_FORMAT_BGRA32, width * 4u, 0, 0, width, height,
          xorData.data(), static_cast<UINT32>(xorData.size()), andData.data(), static_cast<UINT32>(andData.size()),
          depth, &theirPalette));
      std::vector<std::uint32_t> overBlack(theirs.size()), overWhite(theirs.size());
      for (auto [picture, index] : {std::pair{&overBlack, std::uint8_t{0}}, {&overWhite, std::uint8_t{255}}}) {
        surface.FillSolid({0, 0, 64, 48}, index);
        PixelBuffer32 target{picture->data(), width, height, width * 4};
        surface.Blit(target, 0, 0, width, height, 0, 0);
      }
      for (std::size_t i = 0; i < theirs.size(); ++i) {
        const std::uint32_t alpha = theirs[i] >> 24, colour = theirs[i] & 0xFFFFFF;
        const std::uint32_t black = overBlack[i] & 0xFFFFFF, white = overWhite[i] & 0xFFFFFF;
        ++checked;
        if (alpha == 0) {
          EXPECT_EQ(black, 0u) << i;
          EXPECT_EQ(white, 0xFFFFFFu) << i;
        } else if (black != white) {
          ++screenCombined;
          EXPECT_EQ(white, black ^ 0xFFFFFFu) << i;
          if (black != 0xFFFFFF) {
            EXPECT_EQ(black, colour) << i;
          }
        } else {
          EXPECT_EQ(black, colour) << i;
        }
        if (HasFailure()) return;
      }
    }
  }
  EXPECT_GT(screenCombined, 0);
  EXPECT_GT(checked - screenCombined, checked / 4);
}

}  // namespace
}  // namespace movie_test
