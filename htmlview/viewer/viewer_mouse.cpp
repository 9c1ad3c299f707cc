// The viewer's mouse, selection, link following, search and form-submit
// delivery.

#include "htmlview/viewer/viewer.h"

void THTMLViewer::ExtendSelection(int X, int Y) {}
void THTMLViewer::PanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {}
void THTMLViewer::PanelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {}
void THTMLViewer::PanelMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {}
void THTMLViewer::DoubleClick(TShiftState Shift, int X, int Y) {}
int THTMLViewer::LinkAtPoint(int X, int Y, std::string& title, TFormControlObj*& formControl,
                             std::unique_ptr<TUrlTarget>& link) {
  return 0;
}
bool THTMLViewer::WordAtPoint(int X, int Y, std::u16string& word, int& after, int& before) { return false; }
bool THTMLViewer::AskLinkHandled() { return false; }
void THTMLViewer::FollowLink() {}
void THTMLViewer::PostLinkFollow() {}
void THTMLViewer::LinkFollowMessage() {}
bool THTMLViewer::SearchDocument(const std::u16string& text, bool matchCase, bool backwards) { return false; }
void THTMLViewer::EnsureVisible(TTabStopEntry* object) {}
void THTMLViewer::SetCaretIndex(int position) {
  if (position >= 0) CaretPos = position;
}
void THTMLViewer::QueueFormSubmit(const std::string& action, const std::string& target, const std::string& encType,
                                  const std::string& method, std::unique_ptr<std::vector<std::string>> results) {}
void THTMLViewer::DeliverFormSubmit() {}
void THTMLViewer::HoverTimerTick() {}
void THTMLViewer::AutoScrollStart() {}
void THTMLViewer::AutoScrollTick() {}
void THTMLViewer::StopAutoScroll() {}
bool THTMLViewer::IsWordChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 192;
}
std::unique_ptr<TLinkTabStop> THTMLViewer::CreateLinkTabStop() { return nullptr; }
void THTMLViewer::FollowLink(const std::string& url, const std::string& target) {}
void THTMLViewer::FormSubmit(const std::string& action, const std::string& target, const std::string& encType,
                             const std::string& method, std::vector<std::string> results) {}
