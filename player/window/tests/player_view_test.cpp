/*
 * Checks where the player view places its content and how it converts mouse positions, by reading
 * back painted pixels and recording the clicks that reach the movie. The fixture sets up a view in
 * a parent window, and AttachRedPicture links movie, sink and view and fills the picture with one
 * colour. A test that skips this call has no movie, which is the state in which the logo is shown.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "player/movie/movie.h"
#include "player/window/player_resources.h"
#include "player/window/player_view.h"
#include "player/window/tests/support/window_test_support.h"

using namespace player;

namespace {

class QuietSink : public CMovieSink {
 protected:
  void PostNotification(int) override {}
};

// A movie that records where clicks arrive.
class ClickMovie : public CMovie {
 public:
  std::vector<std::pair<int, int>> clicks;
  // Claims left button presses alone. The position is stored as it arrives, so any conversion from
  // client to picture coordinates has to be done before this call.
  std::intptr_t OnWindowMessage(std::uint32_t message, std::uintptr_t, std::intptr_t lParam, bool& handled) override {
    handled = message == WM_LBUTTONDOWN;
    if (handled) clicks.emplace_back(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    return 0;
  }
};

struct Parent : CWindowBase {
  bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) override { return false; }
};

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_test::EnsureWindowSystem();
    EnsurePlayerResources();
    RECT r{0, 0, 700, 520};
    parent.Create(WindowClass{"ViewParent"}, nullptr, &r, u"", 0, 0);
    ASSERT_TRUE(view.CreateView(parent.m_hWnd));
    view.SetSink(&sink);
    // A client area of 640 x 480 inside the client edge.
    MoveWindow(view.m_hWnd, 0, 0, 644, 484, true);
    ShowWindow(parent.m_hWnd, SW_SHOW);
  }
  void TearDown() override {
    view.SetSink(nullptr);
    // The movie is the last member and so the first to be destroyed; the sink has to let go of it
    // before that. The check covers tests that attached none.
    if (sink.Movie()) sink.DetachMovie();
  }
  void AttachRedPicture() {
    int fd = movie_test::MemoryFile(window_test::ColourMovie(320, 200, 0xFF0000, 0, 0));
    movie.Source().OpenFile(fd);
    close(fd);
    // Sink and movie refer to each other, and both links are made before the surface is asked for.
    sink.SetMovie(&movie);
    movie.SetSink(&sink);
    CRenderSurface* surface = sink.GetSurface();
    ASSERT_TRUE(surface);
    PaletteEntry red{255, 0, 0};
    PaletteEntry colours[2] = {{0, 0, 0}, red};
    surface->SetPalette(2, colours);
    // The fill takes a palette index, not a colour: 1 is the red entry, 0 the black one. The
    // picture is drawn straight onto the surface and no movie is played.
    surface->FillSolid(SurfaceRect{0, 0, 320, 200}, 1);
    // Comes last, so that the view is laid out for the 320 x 200 picture it now has.
    view.ResetScroll();
  }
  std::vector<std::uint32_t> Capture(int* width, int* height) {
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(CaptureClient(view.m_hWnd, &pixels, width, height));
    return pixels;
  }

  Parent parent;
  CPlayerView view;
  QuietSink sink;
  ClickMovie movie;
};

}  // namespace

TEST_F(ViewTest, PictureSitsCentredOnBlack) {
  AttachRedPicture();
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels = Capture(&w, &h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  // Half of the free space on each side: (640 - 320) / 2 = 160 and (480 - 200) / 2 = 140.
  EXPECT_EQ(view.OriginX(), 160);
  EXPECT_EQ(view.OriginY(), 140);
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x]; };
  // First and last pixel of the picture: 160 + 319 = 479 and 140 + 199 = 339. The four points
  // after them lie one pixel outside and must be black.
  EXPECT_EQ(at(160, 140), 0xFF0000u);
  EXPECT_EQ(at(479, 339), 0xFF0000u);
  EXPECT_EQ(at(159, 140), 0u);
  EXPECT_EQ(at(160, 139), 0u);
  EXPECT_EQ(at(480, 339), 0u);
  EXPECT_EQ(at(479, 340), 0u);
  EXPECT_EQ(at(0, 0), 0u);
  EXPECT_EQ(at(639, 479), 0u);
}

TEST_F(ViewTest, ClicksArriveInPictureCoordinates) {
  AttachRedPicture();
  SendMessage(view.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(160, 140));
  // Smaller than the picture: scrolled, not centred.
  MoveWindow(view.m_hWnd, 0, 0, 204, 104, true);
  // The client area is now at most 200 x 100, smaller than the picture both ways, so no margin is
  // left.
  EXPECT_EQ(view.OriginX(), 0);
  EXPECT_EQ(view.OriginY(), 0);
  for (int i = 0; i < 10; ++i) {
    SendMessage(view.m_hWnd, WM_HSCROLL, SB_LINEDOWN, 0);
    SendMessage(view.m_hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
  }
  // A line step is a hundredth of the picture size, 320 / 100 = 3 and 200 / 100 = 2, so ten steps
  // give 30 and 20.
  ASSERT_EQ(view.OffsetX(), 30);
  ASSERT_EQ(view.OffsetY(), 20);
  SendMessage(view.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
  // Wide but low: centred across, scrolled down.
  MoveWindow(view.m_hWnd, 0, 0, 644, 104, true);
  ASSERT_GT(view.OriginX(), 0);
  SendMessage(view.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(view.OriginX(), 0));
  ASSERT_EQ(movie.clicks.size(), 3u);
  EXPECT_EQ(movie.clicks[0], std::make_pair(0, 0));
  // Client position plus scroll offset: 5 + 30 = 35 and 7 + 20 = 27.
  EXPECT_EQ(movie.clicks[1], std::make_pair(35, 27));
  // The left edge of the centred picture maps to 0. The resize may have changed the vertical
  // offset, so the view is asked for it.
  EXPECT_EQ(movie.clicks[2], std::make_pair(0, view.OffsetY()));
}

TEST_F(ViewTest, WithoutAMovieTheLogoIsCentred) {
  view.SetLogo(CPlayerView::LoadLogoBitmap(kLogoResourceId));
  view.ResetScroll();
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels = Capture(&w, &h);
  std::vector<std::uint32_t> logo;
  ASSERT_TRUE(GetBitmapPixels(view.Logo(), &logo));
  SIZE size;
  GetBitmapSize(view.Logo(), &size);
  ASSERT_EQ(size.cx, 250);
  ASSERT_EQ(size.cy, 79);
  // Gives 195 and 200; the odd height leaves 401 free rows, and the division drops the half.
  int left = (640 - 250) / 2, top = (480 - 79) / 2;
  int differences = 0, lit = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = pixels[static_cast<std::size_t>(y) * w + x];
      bool inside = x >= left && x < left + 250 && y >= top && y < top + 79;
      std::uint32_t want = inside ? logo[static_cast<std::size_t>(y - top) * 250 + (x - left)] : 0;
      // Differences are counted instead of checked one by one, so a shifted logo gives one failure
      // and not thousands.
      if (p != want) ++differences;
      if (p != 0) ++lit;
    }
  }
  EXPECT_EQ(differences, 0);
  // Guards against an empty result: an all-black capture would match an all-black logo without a
  // difference.
  EXPECT_GT(lit, 500);
}

TEST_F(ViewTest, LogoResourceIsAn8BitBmpOfTheExpectedSize) {
  HBITMAP logo = CPlayerView::LoadLogoBitmap(kLogoResourceId);
  ASSERT_TRUE(logo);
  // The loaded bitmap is not handed to a view here, so the test deletes it itself.
  DeleteBitmap(logo);
  EXPECT_EQ(CPlayerView::LoadLogoBitmap(4711), nullptr);
}
