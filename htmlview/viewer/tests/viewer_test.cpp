#include "htmlview/viewer/viewer.h"

#include <gtest/gtest.h>

#include "htmlview/viewer/paint_panel.h"
#include "platform/ui/application.h"

TEST(ViewerControl, MadeWithItsPanelsAndBars) {
  platform::ui::Application();
  THTMLViewer viewer(nullptr);
  EXPECT_EQ(viewer.Width(), 150);
  EXPECT_EQ(viewer.Height(), 150);
  ASSERT_NE(viewer.PaintPanel(), nullptr);
  EXPECT_EQ(viewer.VBarWidth, viewer.VScrollBar()->Width());
  EXPECT_FALSE(viewer.VScrollBar()->Visible());
  EXPECT_FALSE(viewer.HScrollBar()->Visible());
}
