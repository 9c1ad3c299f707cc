#pragma once
// Shared by the viewer tests: a viewer in a shown form, a folder of page
// files made by the test, and off-screen rendering of the paint panel.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "htmlview/viewer/paint_panel.h"
#include "htmlview/viewer/viewer.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/form.h"

namespace viewer_test {

// A folder under the temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Writes a file; gives its name from the catalog root ("\\name"), the
  // root being this folder while a ViewerTest runs.
  std::string Write(const std::string& name, const std::string& content) const;
  std::string Name(const std::string& name) const { return "\\" + name; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void Pump();
  // The paint panel rendered off-screen (the whole panel).
  platform::gfx::Bitmap Render();

  platform::ui::TCustomForm* form = nullptr;
  THTMLViewer* viewer = nullptr;  // owned by the form
  TempFolder folder;
  std::filesystem::path oldRoot;
};

// A page of `lines` lines of text, each `height` pixels tall (a block of that
// height per line).
std::string TallPage(int lines, int height);

// A 24-bit BMP file of w x h pixels in one colour (0x00BBGGRR), or with a
// colour per pixel.
std::string BmpFile(int w, int h, const std::vector<std::uint32_t>& pixels);

}  // namespace viewer_test
