#include "player/movie/primary_orders.h"

#include <atomic>

#include "player/movie/tests/support/order_test_fixture.h"

namespace movie_test {
namespace {

using PrimaryOrders = OrderTest;

TEST(PrimaryOrderHeader, FieldFlagBytesPerType) {
  const std::pair<std::uint8_t, unsigned> table[] = {{0, 1},  {1, 2},  {2, 1},  {9, 2},  {10, 1}, {11, 1}, {13, 2},
                                                     {14, 3}, {18, 2}, {19, 2}, {22, 1}, {24, 2}, {27, 3}};
  for (auto [type, bytes] : table) {
    EXPECT_GE(PrimaryOrderSlot(type), 0) << int(type);
    EXPECT_EQ(FieldFlagBytes(type), bytes) << int(type);
  }
  for (std::uint8_t unsupported : {3, 7, 8, 12, 15, 16, 17, 20, 21, 23, 25, 26, 28, 255})
    EXPECT_EQ(PrimaryOrderSlot(unsupported), -1) << int(unsupported);
}

TEST_F(PrimaryOrders, OpaqueRectFillsExactlyItsRectangle) {
  Orders({OpaqueRectOrder(10, 20, 5, 3, 9)});
  EXPECT_EQ(Count(9), 15);
  EXPECT_EQ(Count(9, {10, 20, 15, 23}), 15);
}

TEST_F(PrimaryOrders, ZeroFieldBytesRepeatTheLastFields) {
  PrimaryOrder repeat;
  repeat.type = ORDER_OPAQUERECT;
  repeat.zeroFieldBytes = 1;  // no field-flag byte: every field as before
  Orders({OpaqueRectOrder(0, 0, 2, 2, 5), DstBltOrder(0, 0, 2, 2, 0x00), repeat.Encode()});
  EXPECT_EQ(Count(5), 4);
  // A count above the field-flag bytes counts as 0: the flag byte is read.
  PrimaryOrder tooMany;
  tooMany.type = ORDER_OPAQUERECT;
  tooMany.zeroFieldBytes = 3;
  tooMany.fieldFlags = 0x10;
  tooMany.fields = {6};
  Orders({tooMany.Encode()});
  EXPECT_EQ(Count(6), 4);
}

TEST_F(PrimaryOrders, FirstOrderAfterResetIsDstBlt) {
  Orders({OpaqueRectOrder(0, 0, 4, 4, 3)});
  decoder.ResetOrderState();
  PrimaryOrder order;
  order.type = ORDER_DSTBLT;
  order.typeChange = false;
  order.fieldFlags = 0x1F;
  order.fields = {0, 0, 0, 0, 2, 0, 2, 0, 0xFF};
  Orders({order.Encode()});
  EXPECT_EQ(Count(0xFF), 4);
}

TEST_F(PrimaryOrders, BoundsDeltaWinsOverAbsoluteAndClipOnlyWhileTheOrderRuns) {
  PrimaryOrder first;
  first.type = ORDER_OPAQUERECT;
  first.fieldFlags = 0x1F;
  first.fields = {0, 0, 0, 0, 20, 0, 10, 0, 7};
  first.bounds = OrderBounds{0x0F, {2, 0, 9, 9}};
  PrimaryOrder second = first;
  second.bounds = OrderBounds{0x11, {3}};  // left: delta +3, the absolute bit ignored
  second.fields.back() = 8;
  Orders({first.Encode(), second.Encode()});
  EXPECT_EQ(At(1, 0), 0);
  EXPECT_EQ(At(2, 0), 7);
  EXPECT_EQ(At(5, 0), 8);
  EXPECT_EQ(At(9, 9), 8);
  EXPECT_EQ(At(10, 0), 0);
  EXPECT_EQ(surface.Clip(), (SurfaceRect{0, 0, 64, 48}));
  // The last bounds are kept for an order with zero bounds deltas.
  PrimaryOrder third = first;
  third.bounds.reset();
  third.zeroBoundsDeltas = true;
  third.fields.back() = 4;
  Orders({third.Encode()});
  EXPECT_EQ(Count(4), 5 * 10);
}

TEST_F(PrimaryOrders, ClipIsResetWhenABoundedOrderFails) {
  PrimaryOrder bad;
  bad.type = ORDER_PATBLT;
  bad.fieldFlags = 0x21F;  // rectangle, rop3, style
  bad.fields = {0, 0, 0, 0, 4, 0, 4, 0, 0xF0, 1};
  bad.bounds = OrderBounds{0x0F, {1, 1, 2, 2}};
  EXPECT_EQ(OrdersOutcome({bad.Encode()}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(surface.Clip(), (SurfaceRect{0, 0, 64, 48}));
}

TEST_F(PrimaryOrders, DeltaCoordinates) {
  PrimaryOrder order;
  order.type = ORDER_OPAQUERECT;
  order.fieldFlags = 0x1F;
  order.fields = {4, 0, 4, 0, 2, 0, 2, 0, 1};
  PrimaryOrder delta;
  delta.type = ORDER_OPAQUERECT;
  delta.deltaCoordinates = true;
  delta.fieldFlags = 0x13;
  delta.fields = {0xFE, 3, 2};  // left -2, top +3, colour 2
  Orders({order.Encode(), delta.Encode()});
  EXPECT_EQ(Count(1), 4);
  EXPECT_EQ(Count(2, {2, 7, 4, 9}), 4);
}

struct RopCase {
  std::uint8_t rop3;
  std::uint8_t expected;
};

TEST_F(PrimaryOrders, RasterOperations) {
  // Destination 0x3C everywhere; solid brush 0x0F; source (a copy) 0x3C.
  const RopCase cases[] = {{0xCC, 0x3C}, {0xF0, 0x0F}, {0x5A, 0x0F ^ 0x3C}, {0x00, 0x00}, {0xFF, 0xFF}};
  for (const RopCase& c : cases) {
    Orders({OpaqueRectOrder(0, 0, 64, 48, 0x3C), PatBltOrder(0, 0, 4, 4, c.rop3, 0, 0x0F, BrushFields{}),
            ScrBltOrder(8, 0, 4, 4, c.rop3 == 0xCC ? 0xCC : 0xAA, 40, 40)});
    EXPECT_EQ(At(1, 1), c.expected) << std::hex << int(c.rop3);
    EXPECT_EQ(At(9, 1), 0x3C);
  }
  Orders({OpaqueRectOrder(0, 0, 64, 48, 0x3C), DstBltOrder(0, 0, 2, 2, 0x55)});  // NOT destination
  EXPECT_EQ(At(0, 0), static_cast<std::uint8_t>(~0x3C));
}

TEST_F(PrimaryOrders, ScreenCopyOverlapping) {
  Orders({OpaqueRectOrder(0, 0, 1, 1, 1), OpaqueRectOrder(1, 0, 1, 1, 2), OpaqueRectOrder(2, 0, 1, 1, 3),
          ScrBltOrder(1, 0, 3, 1, 0xCC, 0, 0)});
  EXPECT_EQ(At(0, 0), 1);
  EXPECT_EQ(At(1, 0), 1);
  EXPECT_EQ(At(2, 0), 2);
  EXPECT_EQ(At(3, 0), 3);
}

TEST_F(PrimaryOrders, BrushesOfPatBlt) {
  BrushFields hatch;
  hatch.style = 2;
  hatch.hatch = 1;  // vertical
  Orders({PatBltOrder(0, 0, 16, 8, 0xF0, 4, 9, hatch)});
  EXPECT_EQ(Count(9, {0, 0, 16, 8}), 16);   // one line per 8 columns
  EXPECT_EQ(Count(4, {0, 0, 16, 8}), 112);  // the gaps take the back colour
  BrushFields pattern;
  pattern.style = 3;
  pattern.hatch = 0x80;  // bottom row: the leftmost pixel set
  Orders({PatBltOrder(0, 0, 8, 8, 0xF0, 2, 3, pattern)});
  EXPECT_EQ(At(0, 7), 3);  // set bits in the fore colour
  EXPECT_EQ(At(1, 7), 2);
  EXPECT_EQ(At(0, 0), 2);
}

TEST_F(PrimaryOrders, BadBrushesFail) {
  BrushFields null;
  null.style = 1;
  EXPECT_EQ(OrdersOutcome({PatBltOrder(0, 0, 4, 4, 0xF0, 0, 1, null)}), E_BAD_UPDATE_DATA);
  BrushFields hatch6;
  hatch6.style = 2;
  hatch6.hatch = 6;
  EXPECT_EQ(OrdersOutcome({PatBltOrder(0, 0, 4, 4, 0xF0, 0, 1, hatch6)}), E_BAD_UPDATE_DATA);
  BrushFields cached;
  cached.style = 0x81;
  cached.hatch = 0;
  EXPECT_EQ(OrdersOutcome({PatBltOrder(0, 0, 4, 4, 0xF0, 0, 1, cached)}), 2);  // past the end of the cache
}

TEST_F(PrimaryOrders, CachedBrushes) {
  const std::uint8_t rows[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};  // bottom row, leftmost pixel
  std::uint8_t colour[64];
  for (int i = 0; i < 64; ++i) colour[i] = static_cast<std::uint8_t>(i < 8 ? 0x11 : 0x22);  // top row 0x11
  BrushFields mono;
  mono.style = 0x81;
  mono.hatch = 3;
  BrushFields indexed;
  indexed.style = 0x83;
  indexed.hatch = 1;
  Orders({CacheBrushMonoOrder(3, rows), CacheBrushColourOrder(1, colour), PatBltOrder(0, 0, 8, 8, 0xF0, 5, 6, mono),
          PatBltOrder(8, 0, 8, 8, 0xF0, 0, 0, indexed)});
  EXPECT_EQ(At(0, 7), 6);
  EXPECT_EQ(At(1, 7), 5);
  EXPECT_EQ(Count(0x11, {8, 0, 16, 8}), 8);
  EXPECT_EQ(Count(0x11, {8, 0, 16, 1}), 8);
  // An empty slot draws nothing.
  mono.hatch = 1;
  Orders({OpaqueRectOrder(0, 0, 8, 8, 0), PatBltOrder(0, 0, 8, 8, 0xF0, 5, 6, mono)});
  EXPECT_EQ(Count(0, {0, 0, 8, 8}), 64);
}

TEST_F(PrimaryOrders, MemBltAndMem3Blt) {
  Bytes pixels(16);
  for (int i = 0; i < 16; ++i) pixels[i] = static_cast<std::uint8_t>(0x40 + i);
  Orders({CacheBitmapOrder(1, 2, 4, 4, pixels, true), MemBltOrder(1, 2, 10, 10, 2, 2, 0xCC, 1, 1)});
  EXPECT_EQ(At(10, 10), 0x45);
  EXPECT_EQ(At(11, 11), 0x4A);
  EXPECT_EQ(Count(0, {9, 9, 13, 13}), 16 - 4);
  // An empty slot: MemBlt draws nothing, Mem3Blt fails.
  EXPECT_EQ(OrdersOutcome({MemBltOrder(1, 0, 0, 0, 4, 4, 0xCC, 0, 0)}), S_OK_CODE);
  EXPECT_EQ(Count(0, {0, 0, 4, 4}), 16);
  EXPECT_EQ(OrdersOutcome({Mem3BltOrder(1, 0, 0, 0, 4, 4, 0xCC, 0, 0, 0, 0, BrushFields{})}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(OrdersOutcome({MemBltOrder(1, 9, 0, 0, 4, 4, 0xCC, 0, 0)}), 2);
  EXPECT_EQ(OrdersOutcome({MemBltOrder(3, 0, 0, 0, 4, 4, 0xCC, 0, 0)}), E_BAD_UPDATE_DATA);
  // Mem3Blt with a solid brush: 0xC0 is source AND pattern.
  Orders({Mem3BltOrder(1, 2, 20, 20, 4, 4, 0xC0, 0, 0, 0, 0x0F, BrushFields{})});
  EXPECT_EQ(At(20, 20), 0x40 & 0x0F);
  // Negative destinations and sources are clipped.
  EXPECT_EQ(OrdersOutcome({MemBltOrder(1, 2, -3, -3, 4, 4, 0xCC, -2, 0)}), S_OK_CODE);
}

TEST_F(PrimaryOrders, LineToExcludesItsEndPoint) {
  Orders({LineToOrder(2, 5, 8, 5, 13, 1, 7)});
  EXPECT_EQ(Count(7), 6);
  EXPECT_EQ(At(2, 5), 7);
  EXPECT_EQ(At(8, 5), 0);
  // Pen style other than solid fails.
  PrimaryOrder dashed;
  dashed.type = ORDER_LINETO;
  dashed.fieldFlags = 0x80;
  dashed.fields = {1};
  EXPECT_EQ(OrdersOutcome({dashed.Encode()}), E_BAD_UPDATE_DATA);
}

TEST_F(PrimaryOrders, LineToDrawsEveryPenWidthOnePixelWide) {
  for (std::uint8_t width : {0, 1, 2, 5, 255}) {
    SCOPED_TRACE(int(width));
    Orders({OpaqueRectOrder(0, 0, 64, 48, 0), LineToOrder(2, 20, 40, 20, 13, width, 7),
            LineToOrder(30, 2, 30, 40, 13, width, 7)});
    EXPECT_EQ(Count(7), 38 + 38 - 1);
    EXPECT_EQ(Count(7, {0, 20, 64, 21}), 38);
  }
}

TEST_F(PrimaryOrders, MultiOpaqueRectTakesUpToFortyFiveRectangles) {
  // 45 rectangles whose deltas take two bytes: a coded list past 256 bytes.
  // The even ones are one row each at (i, i); the odd ones lie below the picture.
  std::vector<DeltaRect> rects;
  for (int i = 0; i < 45; ++i)
    rects.push_back(i % 2 ? DeltaRect{i, i + 100, 71, 2} : DeltaRect{i, i, 70, 1});
  const Bytes order = MultiOpaqueRectOrder(4, rects);
  ASSERT_GT(order.size(), 256u + 10u);
  Orders({order});
  EXPECT_EQ(At(44, 44), 4);
  EXPECT_EQ(At(43, 44), 0);
  EXPECT_EQ(Count(4, {0, 43, 64, 44}), 0);
  EXPECT_EQ(Count(4, {0, 0, 64, 1}), 64);
  // A 46th rectangle is refused, even with a short list.
  EXPECT_EQ(OrdersOutcome({MultiOpaqueRectOrder(5, std::vector<DeltaRect>(46, DeltaRect{1, 1, 1, 1}))}),
            E_BAD_UPDATE_DATA);
  EXPECT_EQ(Count(5), 0);
}

TEST_F(PrimaryOrders, MultiOpaqueRectWithDeltas) {
  Orders({MultiOpaqueRectOrder(3, {{2, 2, 3, 2}, {10, 2, 3, 2}, {10, 30, 100, 2}})});
  EXPECT_EQ(Count(3, {2, 2, 5, 4}), 6);
  EXPECT_EQ(Count(3, {10, 2, 13, 4}), 6);
  EXPECT_EQ(Count(3, {10, 30, 64, 32}), 54 * 2);
  EXPECT_EQ(Count(3), 6 + 6 + 108);
}

TEST_F(PrimaryOrders, PublishedMultiOpaqueRectExample) {
  const Bytes example = {0x09, 0x12, 0xbf, 0x01, 0x87, 0x01, 0x1c, 0x01, 0xf1, 0x00, 0x12, 0x00, 0x5c,
                         0xef, 0x04, 0x16, 0x00, 0x08, 0x40, 0x81, 0x87, 0x81, 0x1c, 0x80, 0xf1, 0x01,
                         0x01, 0x01, 0x10, 0x80, 0xf0, 0x01, 0x10, 0xff, 0x10, 0x10, 0x80, 0xf1, 0x01};
  CRenderSurface big(700, 400);
  CUpdateDecoder d(nullptr, &big);
  Bytes payload = FastPathOrders({example});
  CByteReader reader(payload.data(), static_cast<std::uint32_t>(payload.size()));
  DecodeFastPath(d, reader);
  EXPECT_EQ(big.PixelAt(391, 284), 0x5c);
  EXPECT_EQ(big.PixelAt(631, 284), 0x5c);
  EXPECT_EQ(big.PixelAt(632, 284), 0);
  EXPECT_EQ(big.PixelAt(391, 300), 0x5c);
  EXPECT_EQ(big.PixelAt(631, 300), 0x5c);
  EXPECT_EQ(big.PixelAt(500, 300), 0);
  EXPECT_EQ(big.PixelAt(500, 301), 0x5c);
  EXPECT_EQ(big.PixelAt(500, 302), 0);
}

TEST_F(PrimaryOrders, PolylineDeltasAndEmptyList) {
  Orders({PolylineOrder({1, 1}, {{5, 1}, {5, 4}}, 13, 6)});
  EXPECT_EQ(Count(6), 4 + 3);
  EXPECT_EQ(At(5, 4), 0);
  // Count 0: a one-point line draws nothing.
  Orders({OpaqueRectOrder(0, 0, 64, 48, 0), PolylineOrder({1, 1}, {}, 13, 6)});
  EXPECT_EQ(Count(6), 0);
}

TEST_F(PrimaryOrders, SaveAndRestoreBitmap) {
  Orders({OpaqueRectOrder(0, 0, 4, 4, 8), SaveBitmapOrder(100, 0, 0, 3, 3, 0), OpaqueRectOrder(0, 0, 4, 4, 1),
          SaveBitmapOrder(100, 0, 0, 3, 3, 1)});
  EXPECT_EQ(Count(8), 16);
}

TEST_F(PrimaryOrders, MalformedOrdersFailCleanly) {
  // Unsupported type, huge save position, coded lists past their room.
  PrimaryOrder unknown;
  unknown.type = 15;
  EXPECT_EQ(OrdersOutcome({unknown.Encode()}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(OrdersOutcome({SaveBitmapOrder(0xFFFFFFF0u, 0, 0, 63, 47, 0)}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(OrdersOutcome({SaveBitmapOrder(0xFFFFFFF0u, 0, 0, 63, 47, 1)}), S_OK_CODE);
  PrimaryOrder longList;
  longList.type = ORDER_MULTI_OPAQUERECT;
  longList.fieldFlags = 0x180;
  longList.fields = {45};
  AppendU16(longList.fields, 384);
  longList.fields.resize(longList.fields.size() + 384, 0);
  EXPECT_EQ(OrdersOutcome({longList.Encode()}), E_BAD_UPDATE_DATA);
  // A count larger than its list: the list's own reader runs out.
  PrimaryOrder shortList;
  shortList.type = ORDER_MULTI_OPAQUERECT;
  shortList.fieldFlags = 0x180;
  shortList.fields = {40, 2, 0, 0, 0};
  EXPECT_EQ(OrdersOutcome({shortList.Encode()}), 1);
  PrimaryOrder shortPoints;
  shortPoints.type = ORDER_POLYLINE;
  shortPoints.fieldFlags = 0x60;
  shortPoints.fields = {255, 1, 0};
  EXPECT_EQ(OrdersOutcome({shortPoints.Encode()}), 1);
  // Orders cut short.
  Bytes cut = OpaqueRectOrder(0, 0, 4, 4, 1);
  cut.pop_back();
  EXPECT_EQ(OrdersOutcome({cut}), 1);
  // Negative origins are clipped.
  EXPECT_EQ(OrdersOutcome({OpaqueRectOrder(-10, -10, 50, 12, 2)}), S_OK_CODE);
  EXPECT_EQ(Count(2, {0, 0, 64, 2}), 40 * 2);
  EXPECT_EQ(OrdersOutcome({ScrBltOrder(-5, -5, 20, 20, 0xCC, -30000, 30000)}), S_OK_CODE);
}

// Every pixel an order touches (and every step of a line, drawn or not)
// counts against the record's budget; a record past it is refused.
TEST_F(PrimaryOrders, EveryOrderChargesTheRecordsBudget) {
  Orders({CacheBitmapOrder(1, 2, 32, 32, Bytes(32 * 32, 0x40), false)});
  decoder.budget.limit = 4000;  // the picture is 64 x 48 = 3072 pixels
  BrushFields solid;
  struct Case {
    const char* name;
    Bytes order;
    int fits, fails;  // how many copies of the order one record holds and does not
  } cases[] = {
      {"OpaqueRect", OpaqueRectOrder(0, 0, 64, 48, 1), 1, 2},
      {"DstBlt", DstBltOrder(0, 0, 64, 48, 0x55), 1, 2},
      {"PatBlt", PatBltOrder(0, 0, 64, 48, 0xF0, 0, 3, solid), 1, 2},
      {"ScrBlt", ScrBltOrder(0, 0, 64, 30, 0xCC, 0, 10), 1, 2},  // read and written
      {"MemBlt", MemBltOrder(1, 2, 0, 0, 32, 32, 0xCC, 0, 0), 3, 4},
      {"LineTo", LineToOrder(0, 0, 63, 0, 13, 1, 5), 60, 64},
      {"LineTo off the picture", LineToOrder(-32768, -200, 32767, 200, 13, 1, 5), 0, 1},
      {"Polyline", PolylineOrder({0, 0}, {{63, 0}, {0, 0}, {63, 0}, {0, 0}}, 13, 6), 15, 16},
      {"MultiOpaqueRect", MultiOpaqueRectOrder(3, {{0, 0, 64, 40}, {0, 8, 64, 40}}), 0, 1},
      {"SaveBitmap", SaveBitmapOrder(0, 0, 0, 63, 47, 0), 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fits > 0) {
      EXPECT_EQ(OrdersOutcome(std::vector<Bytes>(static_cast<std::size_t>(c.fits), c.order)), S_OK_CODE);
      EXPECT_GT(decoder.budget.Used(), 2500u);
    }
    EXPECT_EQ(OrdersOutcome(std::vector<Bytes>(static_cast<std::size_t>(c.fails), c.order)), E_BAD_UPDATE_DATA);
  }
  // Each record starts with the whole budget; an order that draws nothing costs 1.
  EXPECT_EQ(OrdersOutcome({OpaqueRectOrder(0, 0, 64, 48, 1)}), S_OK_CODE);
  EXPECT_EQ(decoder.budget.Used(), 3072u + 1u);
  EXPECT_EQ(OrdersOutcome({OpaqueRectOrder(100, 100, 64, 48, 1)}), S_OK_CODE);
  EXPECT_EQ(decoder.budget.Used(), 1u);
}

TEST_F(PrimaryOrders, ARecordStopsAtItsNextPieceOfWorkOnceInterrupted) {
  std::atomic<bool> interrupt{true};
  decoder.budget.interrupt = &interrupt;
  EXPECT_THROW(Orders({OpaqueRectOrder(0, 0, 64, 48, 1)}), CRecordInterrupted);
  EXPECT_EQ(Count(1), 0);
  EXPECT_EQ(surface.Clip(), (SurfaceRect{0, 0, 64, 48}));
  interrupt = false;
  Orders({OpaqueRectOrder(0, 0, 64, 48, 1)});
  EXPECT_EQ(Count(1), 64 * 48);
}

TEST(PrimaryOrdersWithoutSurface, DecodeButDrawNothing) {
  // The same orders decoded with and without a surface: both read them to
  // the end and keep the same order states (later delta-coded orders build
  // on them); only the one with a surface draws.
  const Bytes payload = FastPathOrders({OpaqueRectOrder(0, 0, 4, 4, 1), LineToOrder(0, 0, 5, 5, 13, 1, 1),
                                        MultiOpaqueRectOrder(3, {{2, 2, 3, 2}}), PolylineOrder({1, 1}, {{5, 1}}, 13, 6)});
  CRenderSurface surface(16, 16);
  CUpdateDecoder drawing(nullptr, &surface);
  CUpdateDecoder decoding(nullptr, nullptr);
  for (CUpdateDecoder* decoder : {&drawing, &decoding}) {
    CByteReader reader(payload.data(), static_cast<std::uint32_t>(payload.size()));
    ASSERT_NO_THROW(DecodeFastPath(*decoder, reader));
    EXPECT_EQ(reader.Remaining(), 0u);
  }
  EXPECT_NE(decoding.lastOrderType, 0);
  EXPECT_EQ(decoding.lastOrderType, drawing.lastOrderType);
  for (std::size_t slot = 0; slot < decoding.orderStates.size(); ++slot)
    EXPECT_EQ(decoding.orderStates[slot] != nullptr, drawing.orderStates[slot] != nullptr) << "slot " << slot;
  EXPECT_EQ(surface.PixelAt(0, 3), 1);
}

}  // namespace
}  // namespace movie_test
