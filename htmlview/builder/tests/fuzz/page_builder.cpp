// Fuzz harness: a page built into a document, laid out at two widths (the
// second pass reuses what the first one cached, as tables do) and painted.
//
// Input: one byte that picks the layout width and the scroll position of
// the paint, then the page.

#include <cstddef>
#include <cstdint>
#include <string>

#include "htmlview/builder/builder.h"
#include "htmlview/tree/document.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/application.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Form controls are real widgets: the control layer's application first.
  static const bool applicationMade = (platform::ui::Application(), true);
  (void)applicationMade;
  if (size == 0) return 0;
  const int width = 100 + (data[0] % 16) * 64;
  const int scroll = (data[0] / 16) * 40;
  TSectionList doc(nullptr);
  doc.SetDefaults("Times New Roman", "Courier New", 12, 0, 0xFF0000, 0x800080, 0x0000FF, 0xFFFFFF, false, true, 1, 5,
                  10);
  TBuildHost host;
  host.OnScript = [](void*, const std::string&, const std::string&, const std::string&) {};
  ParseHtmlDocument(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), doc, nullptr, nullptr, nullptr,
                    nullptr, &host);
  platform::gfx::Canvas canvas;
  int maxWidth = 0;
  int position = 0;
  doc.LayOut(canvas, 0, width, 600, maxWidth, position);
  position = 0;
  doc.LayOut(canvas, 0, width / 2 + 1, 600, maxWidth, position);
  platform::gfx::Bitmap bitmap(160, 120);
  bitmap.Fill(0xFFFFFF);
  doc.ScrollTo(scroll);
  doc.PaintContent(bitmap.GetCanvas(), platform::gfx::Rect{0, 0, 160, 120}, 6000, 0, 0, 0, 0);
  return 0;
}
