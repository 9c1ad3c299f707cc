// Orders drawn again and again allocate nothing: polylines and glyph runs work
// in room the decoder keeps. Allocations are counted on the test's own thread,
// through the sanitizers' allocation hooks in their builds and through a
// replaced operator new in the others.

#include <cstdlib>
#include <new>

#include "player/movie/tests/support/order_test_fixture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MOVIE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MOVIE_TEST_SANITIZED 1
#endif
#endif

namespace {

thread_local bool t_counting = false;
thread_local long t_allocations = 0;

void CountAllocation() {
  if (t_counting) ++t_allocations;
}

}  // namespace

#ifdef MOVIE_TEST_SANITIZED
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                          void (*onFree)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, std::size_t) { CountAllocation(); }
void OnFree(const volatile void*) {}
const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
}  // namespace
#else
namespace {
const bool g_hooked = true;
}  // namespace
void* operator new(std::size_t size) {
  CountAllocation();
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace movie_test {
namespace {

// Allocations made by the action on this thread.
template <typename F>
long AllocationsOf(F&& action) {
  t_allocations = 0;
  t_counting = true;
  action();
  t_counting = false;
  return t_allocations;
}

NewGlyph Square() {
  NewGlyph g;
  g.originY = -3;
  g.width = 3;
  g.height = 3;
  g.bits.assign(3, 0xE0);
  return g;
}

class OrderAllocations : public OrderTest {};

TEST_F(OrderAllocations, TheCounterSeesAllocations) {
  ASSERT_TRUE(g_hooked);
  EXPECT_GT(AllocationsOf([] {
              int* volatile kept = new int(1);  // volatile: the allocation cannot be left out
              delete kept;
            }),
            0);
}

TEST_F(OrderAllocations, PolylinesAndGlyphRunsAllocateNothingPerOrder) {
  // The most points a polyline has: its start and 255 more, going to and fro.
  std::vector<Point> zigzag;
  for (int i = 0; i < 255; ++i) zigzag.push_back({static_cast<std::int16_t>(i / 4 % 2 ? 6 : 2), 2});
  const TextBox box{0, 0, 64, 40};
  // Glyph 0 three times, kept as fragment 4 and used again, then glyph 1:
  // seven squares, four pixels apart.
  const Bytes run{0, 4, 0, 4, 0, 4, 0xFF, 4, 6, 0xFE, 4, 5, 1, 4};
  const Bytes orders = FastPathOrders({
      PolylineOrder({2, 2}, zigzag, 13, 6),
      PolylineOrder({40, 2}, {{44, 2}}, 13, 7),
      PolylineOrder({2, 30}, {}, 13, 8),
      FastIndexOrder(1, 0, 0x03, 9, 1, box, {}, 0, 20, run),
      GlyphIndexOrder(1, 0, 0, false, 10, 1, box, {}, 30, 30, run),
      FastIndexOrder(1, 0, 0x03, 11, 1, box, {}, 2, 35, {0xFE, 4}),
  });
  Orders({CacheGlyphOrder(1, {{0, Square()}, {1, Square()}})});
  Play(orders);  // the order states and the fragment come into being
  for (int round = 0; round < 3; ++round) EXPECT_EQ(AllocationsOf([&] { Play(orders); }), 0) << round;
  EXPECT_EQ(Count(6), 5);
  EXPECT_EQ(Count(7), 4);
  EXPECT_EQ(Count(9), 7 * 9);
  EXPECT_EQ(Count(10), 7 * 9);
  EXPECT_EQ(Count(11), 3 * 9);
}

}  // namespace
}  // namespace movie_test
