// The viewer's painting and scrolling: the paint panel, the background, the
// scroll bars, keys and the wheel.

#include "htmlview/viewer/paint_panel.h"
#include "htmlview/viewer/viewer.h"
#include "platform/ui/application.h"

using namespace platform;

TPaintPanel::TPaintPanel(ui::TComponent* AOwner, THTMLViewer* viewer) : ui::TCustomPanel(AOwner), Viewer(viewer) {
  SetBevelOuter(ui::TBevelCut::bvNone);
}
void TPaintPanel::PaintBackgroundLayer(gfx::Canvas& canvas, const gfx::Rect& R) {}
void TPaintPanel::PaintInto(gfx::Canvas& target, const gfx::Rect& R) {}
void TPaintPanel::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
  Viewer->PanelMouseDown(this, Button, Shift, X, Y);
}
void TPaintPanel::MouseMove(ui::TShiftState Shift, int X, int Y) { Viewer->PanelMouseMove(this, Shift, X, Y); }
void TPaintPanel::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
  Viewer->PanelMouseUp(this, Button, Shift, X, Y);
}
void TPaintPanel::DblClick() {
  const gfx::Point p = ScreenToClient(ui::Screen().CursorPos());
  Viewer->DoubleClick(ui::ssLeft | ui::ssDouble, p.X, p.Y);
}
void TPaintPanel::Paint() {}

T32ScrollBar::T32ScrollBar(ui::TComponent* AOwner, THTMLViewer* viewer) : ui::TScrollBar(AOwner), Viewer(viewer) {}
void T32ScrollBar::SetParams32(int position, int page, int min, int max) {}
void T32ScrollBar::SetPosition32(int position) {}
void T32ScrollBar::SetMax32(int max) {}
void T32ScrollBar::DoScroll(ui::TScrollCode code) {}

void THTMLViewer::PaintDocument(gfx::Canvas& canvas) {}
void THTMLViewer::ArrangeScrollBars() {}
void THTMLViewer::ScrollToY(int y) {}
void THTMLViewer::HScrollChanged(TObject* Sender, ui::TScrollCode code, int& position) {}
void THTMLViewer::WheelScroll(int delta) {}
void THTMLViewer::UpdateFocusBorder() {}
void THTMLViewer::Repaint() { ui::TWinControl::Repaint(); }
void THTMLViewer::KeyDown(std::uint16_t& Key, TShiftState Shift) { ui::TWinControl::KeyDown(Key, Shift); }
bool THTMLViewer::DoMouseWheel(TShiftState Shift, int WheelDelta, gfx::Point MousePos) {
  return ui::TWinControl::DoMouseWheel(Shift, WheelDelta, MousePos);
}
void THTMLViewer::DoEnter() { ui::TWinControl::DoEnter(); }
void THTMLViewer::DoExit() { ui::TWinControl::DoExit(); }
void THTMLViewer::Resize() { ui::TWinControl::Resize(); }
void THTMLViewer::WndProc(ui::TMessage& message) {
  switch (message.Msg) {
    case WM_FORMSUBMIT: DeliverFormSubmit(); break;
    case WM_MOUSESCROLL: AutoScrollStart(); break;
    case WM_LINKFOLLOW: LinkFollowMessage(); break;
    default: ui::TWinControl::WndProc(message);
  }
}
void THTMLViewer::VScrollChanged(ui::TScrollCode code) {}
void THTMLViewer::ScrollPanelBy(int oldTop, int newTop, bool oneLine) {}
