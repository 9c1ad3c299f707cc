/*
 * Sets up what a viewer test runs on: a temporary folder that serves as the catalog root, a shown
 * form with a viewer in it, and generated page and BMP content to load. The folder is a member of
 * the fixture, so it exists before SetUp points the catalog root at it and goes only after
 * TearDown has put the old root back. Message boxes are answered with OK during a test, so none
 * waits for a user. Render paints the panel into a bitmap instead of onto the screen.
 */
#include "htmlview/viewer/tests/support/viewer_test_support.h"

#include <fstream>
#include <random>

#include "platform/files/files.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/application.h"

namespace viewer_test {

TempFolder::TempFolder() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("viewer-test-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The overload with an error code does not throw, which matters in a destructor: a file still in
  // use leaves the folder behind instead of ending the program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::Write(const std::string& name, const std::string& content) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << content;
  return Name(name);
}

void ViewerTest::SetUp() {
  platform::ui::Application();
  oldRoot = platform::files::CatalogRoot();
  platform::files::SetCatalogRoot(folder.Path());
  platform::ui::SetMessageBoxHook([](platform::ui::TWinControl*, const std::u16string&, const std::u16string&,
                                     unsigned) { return platform::ui::IDOK; });
  form = new platform::ui::TCustomForm(nullptr);
  form->SetBounds(10, 10, 500, 400);
  viewer = new THTMLViewer(form);
  viewer->SetParent(form);
  viewer->SetBounds(0, 0, 400, 300);
  form->Show();
  Pump();
}

void ViewerTest::TearDown() {
  // Frees the viewer too, as the form owns it. The pump then handles what is still queued while
  // the hook and the catalog root are in place.
  delete form;
  Pump();
  platform::ui::SetMessageBoxHook(nullptr);
  platform::files::SetCatalogRoot(oldRoot);
}

void ViewerTest::Pump() {
  // Handling a message may post another one; the later rounds pick those up.
  for (int i = 0; i < 3; ++i) platform::ui::Application().ProcessMessages();
}

platform::gfx::Bitmap ViewerTest::Render() {
  TPaintPanel* panel = viewer->PaintPanel();
  platform::gfx::Bitmap bitmap(panel->Width(), panel->Height());
  platform::gfx::Canvas canvas(bitmap);
  panel->PaintInto(canvas, platform::gfx::Rect{0, 0, panel->Width(), panel->Height()});
  canvas.FlushWorkingCopy();
  return bitmap;
}

std::string TallPage(int lines, int height) {
  std::string page = "<html><body style=\"margin:0\">";
  for (int i = 0; i < lines; ++i) {
    page += "<div id=\"l" + std::to_string(i) + "\" style=\"height:" + std::to_string(height) +
            "px;margin:0\">line " + std::to_string(i) + "</div>";
  }
  return page + "</body></html>";
}

std::string BmpFile(int w, int h, const std::vector<std::uint32_t>& pixels) {
  // Rows are padded to a multiple of 4 bytes: w = 3 needs 9 bytes of pixels and takes a row of 12.
  const int row = (w * 3 + 3) & ~3;
  const int size = 54 + row * h;
  std::string b(static_cast<std::size_t>(size), '\0');
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(size));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  put32(34, static_cast<std::uint32_t>(row * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = pixels.size() == 1 ? pixels[0] : pixels[static_cast<std::size_t>(y * w + x)];
      // Rows are stored bottom up: with h = 2, pixel row 0 goes to 54 + row, behind row 1.
      const std::size_t at = static_cast<std::size_t>(54 + (h - 1 - y) * row + x * 3);
      b[at] = static_cast<char>((c >> 16) & 0xFF);  // blue
      b[at + 1] = static_cast<char>((c >> 8) & 0xFF);
      b[at + 2] = static_cast<char>(c & 0xFF);
    }
  }
  return b;
}

}  // namespace viewer_test
