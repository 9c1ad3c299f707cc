// The viewer's mouse, selection, link following, search and form-submit
// delivery.
//
// Work that a mouse or key handler starts and that may replace the page (or
// free the viewer, when a frame viewer exchanges the frame) is posted to the
// viewer and runs after the handler has returned: following a link and
// delivering a form submission. Automatic scrolling and panning step from a
// 100 ms timer; they end on a button release or press, a key, a load,
// ClearDocument or when the viewer goes.

#include <algorithm>
#include <cstdlib>

#include "htmlview/images/builtin_pictures.h"
#include "htmlview/objects/form_controls.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/text/font_runs.h"
#include "htmlview/util/wide_strings.h"
#include "htmlview/viewer/paint_panel.h"
#include "htmlview/viewer/viewer.h"
#include "platform/ui/application.h"

using namespace platform;

namespace {

// The unit of scrolling while a selection is dragged: SelectionScrollStep moves one unit (16
// pixels) or eight of them (128) at each timer step.
constexpr int kSmallChange = 16;
// Left of a link's tab stop: outside the panel, never seen.
constexpr int kTabStopLeft = -4000;

// The invisible tab stop of a link: focus and keys go to the link's run.
class TViewerLinkTabStop : public TLinkTabStop {
 public:
  // The control is created and parented on the paint panel, and its three handlers capture this
  // object, so they depend on it staying at its address while they are set.
  explicit TViewerLinkTabStop(ui::TWinControl* panel) : Control(new ThtTabcontrol(panel)) {
    Control->SetParent(panel);
    Control->SetBounds(kTabStopLeft, 0, 1, 1);
    // The run is looked up when the event fires, not stored at construction, so a Run set later is
    // found and an empty one makes the event do nothing.
    Control->OnEnter = [this](ui::TObject*) {
      if (TFontObj* run = LinkRun()) run->TabStopEnter();
    };
    Control->OnExit = [this](ui::TObject*) {
      if (TFontObj* run = LinkRun()) run->TabStopExit();
    };
    Control->OnKeyDown = [this](ui::TObject*, std::uint16_t& key, ui::TShiftState) {
      if (TFontObj* run = LinkRun()) run->TabStopKeyDown(key);
    };
  }
  void SetTabOrder(int order) override {
    if (Control) Control->SetTabOrder(order);
  }
  TFontObj* LinkRun() const { return dynamic_cast<TFontObj*>(Run); }

  ui::TControlPtr<ThtTabcontrol> Control;
};

// The document position under a point of the paint panel, -1 for none.
int CaretAtPoint(THTMLViewer& viewer, int x, int y, bool& insideText) {
  // FindCaretAt also reports the caret's place and line height, which are not needed here. Adding
  // YOffset turns the panel's y into a document y; x is passed on as it is.
  int caretX = 0, caretY = 0, lineHeight = 0;
  insideText = false;
  TSectionList* doc = viewer.Document();
  return doc->FindCaretAt(viewer.PaintPanel()->MeasureCanvas(), x, y + doc->YOffset, caretX, caretY, lineHeight,
                          insideText);
}

// The picture under a point of the paint panel, with the point inside it.
TImageObj* ImageAtPoint(THTMLViewer& viewer, int x, int y, int& xInImage, int& yInImage) {
  TFloatingObj* object = nullptr;
  // A floating object that is not a picture also gives null, though the two coordinates may then
  // have been filled in, so callers must test the returned pointer before using them.
  if (!viewer.Document()->FindObjectAt(x, y + viewer.Document()->YOffset, object, xInImage, yInImage)) return nullptr;
  return dynamic_cast<TImageObj*>(object);
}

// Automatic scrolling or panning has nothing more to do: the steps stop;
// panning that is still on shows its resting cursor again.
void EndScrollSteps(THTMLViewer& viewer) {
  // Unlike StopAutoScroll, this leaves Panning set. The next mouse move more than 20 pixels from
  // the starting point can therefore start the steps again through PanelMouseMove.
  viewer.ScrollTimer->SetEnabled(false);
  viewer.AutoScrolling = false;
  if (viewer.Panning) viewer.PaintPanel()->SetCursor(kPanCursor);
}

// The extension of a file name, upper-cased and cut to 5 characters.
std::string UpperExtension(const std::string& name) {
  // Path separators and the colon are searched for together with the dot, so a dot in a folder
  // name is not mistaken for an extension: "a.b/c" stops at the slash and gives an empty string.
  const std::size_t dot = name.find_last_of(".\\/:");
  if (dot == std::string::npos || name[dot] != '.') return {};
  // The five characters include the dot: ".jpeg" fits whole, while ".xhtml" becomes ".XHTM" after
  // upper-casing. Comparisons in FollowLink must stay within that length.
  std::string ext = name.substr(dot, 5);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

// The step of automatic scrolling while a selection is dragged to Y
// (viewer coordinates) outside a viewer of the given height.
int SelectionScrollStep(int y, int height) {
  // With a height of 300, y = -20 gives -128, y = -5 gives -16, y = 310 gives 16 and y = 320 gives
  // 128. The last line also catches a y inside the view, so the caller must check first that the
  // mouse is outside.
  if (y < -15) return -8 * kSmallChange;
  if (y <= 0) return -kSmallChange;
  if (y > height + 15) return 8 * kSmallChange;
  return kSmallChange;
}

// The step of panning with the mouse `distance` pixels below (above, when
// negative) the point where panning started.
int PanningScrollStep(int distance) {
  // The larger distances are tested first, otherwise the 20-pixel tests would catch them too. A
  // distance of 20 gives 0, 21 gives 8 and 61 gives 32.
  if (distance < -60) return -32;
  if (distance < -20) return -8;
  if (distance > 60) return 32;
  if (distance > 20) return 8;
  return 0;
}

}  // namespace

void InstallViewerCursors() {
  static bool installed = false;
  // Mouse handlers call this on ordinary moves and presses, so a repeated call must cost no more
  // than this test.
  if (installed) return;
  installed = true;
  // Each cursor is drawn when the screen first shows it: most runs show
  // only the text cursor, and some none but the arrow.
  for (int number = kLinkCursor; number <= kPanDownCursor; ++number)
    ui::Screen().SetCursorImage(number, [number] {
      // The number is captured by value because this runs when the cursor is wanted, after the
      // loop variable is gone.
      ViewerCursor c = MakeViewerCursor(number);
      return ui::CursorImage{std::move(c.AndMask), std::move(c.XorMask), c.HotX, c.HotY};
    });
}

// Every code unit from 192 up counts, which takes in accented letters and other scripts but also
// signs such as the multiplication sign (215). Underscore, hyphen and the plain apostrophe end a
// word, so "don't" is read as two.
bool THTMLViewer::IsWordChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 192;
}

// --- mouse ----------------------------------------------------------------------

void THTMLViewer::PanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The second press of a double click belongs to DoubleClick.
  if (Button == TMouseButton::mbLeft && (Shift & ui::ssDouble)) return;
  // Event handlers may free the viewer. The reference is tested after each call that can run one,
  // and no member may be touched once it is empty.
  ui::TComponentRef<THTMLViewer> self(this);
  ui::TWinControl::MouseDown(Button, Shift, X, Y);
  if (!self) return;
  if (CanFocus() && !Focused()) SetFocus();
  // Cleared on a first press only, since the second press of a double click has already returned
  // above. DoubleClick can thus still see that the first click followed a link.
  LinkJustClicked = false;
  // A press of any button that gets this far ends panning and is used up by it: no selection
  // starts and LeftDown stays as it was.
  if (Panning) {
    StopAutoScroll();
    return;
  }
  InstallViewerCursors();
  if (Button == TMouseButton::mbMiddle) {
    Panning = true;
    PanStartY = Y;
    PaintPanel_->SetCursor(kPanCursor);
    return;
  }
  if (Button != TMouseButton::mbLeft) return;
  LeftDown = true;
  Selecting = true;
  TSectionList& doc = *SectionList;
  bool insideText = false;
  // With no text position at the point this is -1, and ExtendSelection then ignores the whole
  // drag.
  SelAnchor = CaretAtPoint(*this, X, Y, insideText);
  if (SelAnchor >= 0) {
    // A plain press needs a repaint only when an old selection is about to vanish; a press with
    // Shift changes the selection itself.
    if (doc.SelStart < doc.SelEnd || (Shift & ui::ssShift)) PaintPanel_->Invalidate();
    if (Shift & ui::ssShift) {
      // Shift selects from the caret to the pressed point, in either direction: caret 40 and a
      // press at 25 give 25 to 40.
      doc.SelStart = std::min(CaretPos, SelAnchor);
      doc.SelEnd = std::max(CaretPos, SelAnchor);
    } else {
      doc.SelStart = doc.SelEnd = SelAnchor;
      CaretPos = SelAnchor;
    }
  }
  doc.SetImageHoverState(true);
}

void THTMLViewer::PanelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  ui::TComponentRef<THTMLViewer> self(this);
  ui::TWinControl::MouseMove(Shift, X, Y);
  if (!self) return;
  if (Panning) {
    // Movement up to 20 pixels is ignored. The flag is set before posting, so further moves do not
    // post the message again while scrolling is on.
    if (!AutoScrolling && std::abs(Y - PanStartY) > 20) {
      AutoScrolling = true;
      PostMessage(WM_MOUSESCROLL);
    }
    return;
  }
  InstallViewerCursors();
  std::string url, target, title;
  ui::TCursor cursor = ui::crArrow;
  TFormControlObj* formControl = nullptr;
  std::unique_ptr<TUrlTarget> link;
  // Bit 0 is set only together with a non-null link, which is why the link can be dereferenced
  // below without another test.
  const int found = LinkAtPoint(X, Y, title, formControl, link);
  OverTitle = title;
  if (found & 1) {
    cursor = kLinkCursor;
    url = link->Url;
    target = link->Target;
  } else if (found & 2) {
    cursor = kLinkCursor;
  }
  link.reset();
  int ix = 0, iy = 0;
  // The picture is looked up only when an event could use it, which spares a search on each move.
  TImageObj* image = (OnImageClick || OnImageOver) ? ImageAtPoint(*this, X, Y, ix, iy) : nullptr;
  if (image) {
    if (cursor != kLinkCursor) cursor = ui::crArrow;
    if (OnImageOver) {
      // The handler is copied before the call, so it stays alive if it replaces the event or frees
      // the viewer while running. The other events here are called the same way.
      const TImageOverEvent handler = OnImageOver;
      handler(this, image, Shift, ix, iy);
      if (!self) return;
    }
  } else {
    bool insideText = false;
    // The control's own cursor appears only directly over text. A position may also be found
    // beside text, and there the arrow stays.
    if (CaretAtPoint(*this, X, Y, insideText) >= 0 && insideText && cursor != kLinkCursor) cursor = Cursor();
  }
  PaintPanel_->SetCursor(cursor);
  // The panel may get no further move once the mouse has left it, so the timer watches for that
  // while there is a link or a hovered picture to reset.
  HoverTimer->SetEnabled(cursor == kLinkCursor || SectionList->HoverImage != nullptr);
  // The event fires only on a change, including the change to an empty URL when the mouse leaves a
  // link. The fields are updated first, so the handler can read the new target from the viewer.
  if (url != OverUrl || target != OverTarget) {
    OverUrl = url;
    OverTarget = target;
    if (OnHotSpotCovered) {
      const THotSpotEvent handler = OnHotSpotCovered;
      handler(this, url);
      if (!self) return;
    }
  }
  if (Shift & ui::ssLeft) {
    if (!AutoScrolling && (Y <= 0 || Y >= Height())) {
      AutoScrolling = true;
      PostMessage(WM_MOUSESCROLL);
    }
    if (!NoSelect()) ExtendSelection(X, Y);
  }
}

void THTMLViewer::HoverTimerTick() {
  // While the mouse is over the panel the timer keeps running. Once it is elsewhere, the hover
  // state is cleared a single time and the timer switches itself off.
  if (ui::Screen().ControlAtPos(ui::Screen().CursorPos()) == PaintPanel_) return;
  SectionList->ClearHoverStates();
  HoverTimer->SetEnabled(false);
  if (OverUrl.empty()) return;
  OverUrl.clear();
  OverTarget.clear();
  if (OnHotSpotCovered) {
    const THotSpotEvent handler = OnHotSpotCovered;
    handler(this, std::string());
  }
}

void THTMLViewer::PanelMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Panning) {
    // A middle click without moving leaves panning on until the next click.
    if (Button != TMouseButton::mbMiddle || Y != PanStartY) StopAutoScroll();
    return;
  }
  ui::TComponentRef<THTMLViewer> self(this);
  ui::TWinControl::MouseUp(Button, Shift, X, Y);
  if (!self) return;
  TImageObj* image = nullptr;
  int ix = 0, iy = 0;
  if (OnImageClick || OnRightClick) image = ImageAtPoint(*this, X, Y, ix, iy);
  if (image && OnImageClick) {
    const TImageClickEvent handler = OnImageClick;
    handler(this, image, Button, Shift, ix, iy);
    if (!self) return;
  }
  if (Button == TMouseButton::mbRight && OnRightClick) {
    TRightClickParameters parameters;
    if (image) {
      parameters.PictureObj = image;
      parameters.PictureX = ix;
      parameters.PictureY = iy;
    }
    std::string title;
    TFormControlObj* formControl = nullptr;
    std::unique_ptr<TUrlTarget> link;
    if (LinkAtPoint(X, Y, title, formControl, link) & 1) {
      parameters.Url = link->Url;
      parameters.Target = link->Target;
    }
    std::u16string word;
    int after = 0, before = 0;
    if (WordAtPoint(X, Y, word, after, before)) parameters.WordText = word;
    // The timer is off while the handler has control, so a tick cannot reset the hovered link
    // meanwhile. It is switched on again afterwards, and the tick stops it if the mouse has gone
    // elsewhere.
    HoverTimer->SetEnabled(false);
    const TRightClickEvent handler = OnRightClick;
    handler(this, parameters);
    if (!self) return;
    HoverTimer->SetEnabled(true);
  }
  if (Button != TMouseButton::mbLeft || (Shift & ui::ssShift)) return;
  EndScrollSteps(*this);
  // This last extension must come before Selecting is cleared, because ExtendSelection does
  // nothing without that flag.
  ExtendSelection(X, Y);
  Selecting = false;
  SectionList->SetImageHoverState(false);
  const bool wasDown = LeftDown;
  LeftDown = false;
  // A release counts as a click only if the press was seen here and left nothing selected; a
  // non-empty selection means a drag.
  if (!wasDown || SectionList->SelStart < SectionList->SelEnd) return;
  // A click, not a drag.
  std::string title;
  TFormControlObj* formControl = nullptr;
  std::unique_ptr<TUrlTarget> link;
  const int found = LinkAtPoint(X, Y, title, formControl, link);
  // A form's picture button wins over a link at the same point.
  if (found & 2) {
    if (auto* button = dynamic_cast<TImageFormControlObj*>(formControl)) button->ImageButtonClick();
    return;
  }
  if (!(found & 1)) return;
  OverUrl = link->Url;
  OverTarget = link->Target;
  // The link's tab stop takes the focus without scrolling the page.
  for (TLinkRunBase* entry : SectionList->Links) {
    // Several runs can be passed over before one with a usable tab stop is found; the loop ends at
    // the first such run, whether or not it can take the focus.
    if (entry->LinkIdOf() != link->LinkId) continue;
    auto* run = dynamic_cast<TFontObj*>(entry);
    auto* stop = run ? dynamic_cast<TViewerLinkTabStop*>(run->TabControl.get()) : nullptr;
    if (!stop || !stop->Control) continue;
    if (stop->Control->CanFocus()) {
      // EnsureVisible returns early for links while this flag is set. It must cover the SetFocus
      // call, whose enter handler runs the link run's TabStopEnter.
      FocusingLink = true;
      stop->Control->SetFocus();
      if (!self) return;
      FocusingLink = false;
    }
    break;
  }
  // Tells DoubleClick to leave the word alone if a second press follows.
  LinkJustClicked = true;
  PostLinkFollow();
}

void THTMLViewer::ExtendSelection(int X, int Y) {
  if (!Selecting || SelAnchor < 0) return;
  // A mouse outside the view is treated as being at its edge, so dragging beyond it still finds
  // text. The inner max keeps the clamp's bounds in order for a negative height.
  Y = std::clamp(Y, 0, std::max(0, Height()));
  bool insideText = false;
  const int pos = CaretAtPoint(*this, X, Y, insideText);
  if (pos >= 0 && !NoSelect()) {
    // The anchor stays fixed while the other end follows the mouse: anchor 50 and position 30
    // select 30 to 50. AutoScrollTick calls this as well, so the selection grows even with the
    // mouse at rest.
    SectionList->SelStart = std::min(SelAnchor, pos);
    SectionList->SelEnd = std::max(SelAnchor, pos);
    PaintPanel_->Invalidate();
  }
  SetCaretIndex(pos);
}

void THTMLViewer::DoubleClick(TShiftState Shift, int X, int Y) {
  SectionList->SetImageHoverState(true);
  if (Busy || LinkJustClicked) return;
  std::u16string word;
  int after = 0, before = 0;
  if (!NoSelect() && WordAtPoint(X, Y, word, after, before)) {
    // WordAtPoint gives the positions just outside the word, and SelEnd is exclusive. A word at
    // positions 10 to 12 comes back as before 9 and after 13, and is selected as 10 to 13.
    SectionList->SelStart = before + 1;
    SectionList->SelEnd = after;
    CaretPos = before + 1;
    PaintPanel_->Invalidate();
  }
  if (OnMouseDouble) {
    const ui::TMouseEvent handler = OnMouseDouble;
    handler(this, TMouseButton::mbLeft, Shift, X, Y);
  }
}

int THTMLViewer::LinkAtPoint(int X, int Y, std::string& title, TFormControlObj*& formControl,
                             std::unique_ptr<TUrlTarget>& link) {
  title.clear();
  formControl = nullptr;
  link.reset();
  const int flags = SectionList->LinkAt(PaintPanel_->MeasureCanvas(), X, Y + SectionList->YOffset, link,
                                        formControl, title);
  // Each bit needs both the document's flag and a non-null object, so callers can rely on the bit
  // alone.
  int result = 0;
  if ((flags & kLinkFound) && link) result |= 1;
  if ((flags & kFormControlFound) && formControl) result |= 2;
  return result;
}

bool THTMLViewer::WordAtPoint(int X, int Y, std::u16string& word, int& after, int& before) {
  word.clear();
  bool insideText = false;
  const int pos = CaretAtPoint(*this, X, Y, insideText);
  // Asking for the word also moves the caret to the point, even when no word is found there.
  SetCaretIndex(pos);
  if (pos < 0 || !insideText) return false;
  after = pos;
  before = pos - 1;
  TSectionList& doc = *SectionList;
  char16_t ch = 0;
  TSectionBase* home = nullptr;
  // On this return the word is empty but after and before are already set, so callers must use
  // them only when the result is true.
  if (!doc.FindCharAtPos(pos, ch, home) || !IsWordChar(ch)) return false;
  // A character of another section counts as a blank, so the word is read
  // from the section at the point alone.
  auto wordCharAt = [&](int p, char16_t& c) {
    TSectionBase* owner = nullptr;
    return p >= 0 && home->CharAtDocPos(p, c, owner) && owner == home && IsWordChar(c);
  };
  word.assign(1, ch);
  // The character at the point starts the word, then both ends grow until a character fails the
  // test. For "cat" at 10 to 12 with the point at 11, after stops at 13 and before at 9; each
  // successful test leaves the character to add in ch.
  for (++after; wordCharAt(after, ch); ++after) word.push_back(ch);
  for (; wordCharAt(before, ch); --before) word.insert(word.begin(), ch);
  return true;
}

// --- links ----------------------------------------------------------------------

bool THTMLViewer::AskLinkHandled() {
  // With no handler the link counts as not handled, and FollowLink goes on to follow it itself.
  if (!OnHotSpotClick) return false;
  // The handler may free this viewer: nothing of it is used afterwards.
  const THotSpotClickEvent handler = OnHotSpotClick;
  const std::string url = OverUrl;
  bool handled = false;
  handler(this, url, handled);
  return handled;
}

void THTMLViewer::FollowLink() {
  ui::TComponentRef<THTMLViewer> self(this);
  const bool handled = AskLinkHandled();
  if (!self || handled) return;
  // Taken before JumpToAnchor can scroll, so the history entry leads back to where the reader was.
  const TViewPosition position = GetViewPosition();
  const std::string url = OverUrl;
  if (!url.empty() && url[0] == '#') {
    // History and visited links change only when the anchor was found.
    if (JumpToAnchor(url)) {
      AddHistory(DocFileName, DocTitle, DocKind, nullptr, position);
      AddVisited(DocFileName + url);
    }
    return;
  }
  const std::size_t hash = url.find('#');
  // "page.htm#top" splits into the name "page.htm" and the destination "#top". Without a '#', the
  // destination is empty and the whole URL is the name.
  const std::string destination = hash == std::string::npos ? std::string() : url.substr(hash);
  const std::string name = ExpandName(url.substr(0, hash));
  const std::string ext = UpperExtension(name);
  if (ext == ".HTM" || ext == ".HTML") {
    if (name != DocFileName) {
      OpenHtmlFile(name + destination);
      // The link is marked visited after the load, so a load that throws leaves no entry.
      AddVisited(name + destination);
    } else if (JumpToAnchor(destination)) {
      AddHistory(DocFileName, DocTitle, TDocKind::Html, nullptr, position);
      AddVisited(name + destination);
    }
  } else if (ext == ".BMP" || ext == ".GIF" || ext == ".JPG" || ext == ".JPEG" || ext == ".PNG") {
    // A picture is opened without the part after '#'. Links with other extensions are not followed
    // here and are left to OnHotSpotClick.
    OpenPictureFile(name);
  }
}

void THTMLViewer::PostLinkFollow() {
  // One message serves all requests made before it runs, and the latest link replaces the earlier
  // one.
  PendingLinkUrl = OverUrl;
  PendingLinkTarget = OverTarget;
  if (LinkFollowPosted) return;
  LinkFollowPosted = true;
  PostMessage(WM_LINKFOLLOW);
}

void THTMLViewer::LinkFollowMessage() {
  if (!LinkFollowPosted) return;
  // Cleared before the link is followed, so a request made during that work posts a new message.
  LinkFollowPosted = false;
  // Mouse moves between the click and this message may have changed OverUrl, so the saved link is
  // put back first.
  OverUrl = PendingLinkUrl;
  OverTarget = PendingLinkTarget;
  FollowLink();
}

void THTMLViewer::FollowLink(const std::string& url, const std::string& target) {
  OverUrl = url;
  OverTarget = target;
  PostLinkFollow();
}

std::unique_ptr<TLinkTabStop> THTMLViewer::CreateLinkTabStop() {
  return std::make_unique<TViewerLinkTabStop>(PaintPanel_);
}

// --- automatic scrolling and panning ------------------------------------------------

void THTMLViewer::AutoScrollStart() {
  if (!AutoScrolling) return;  // ended before the message arrived
  // The first step is made at once instead of 100 ms later. It may find nothing to do and end the
  // scrolling, hence the second test before the timer starts.
  AutoScrollTick();
  if (AutoScrolling) ScrollTimer->SetEnabled(true);
}

void THTMLViewer::AutoScrollTick() {
  // A timer step brings no mouse coordinates, so the current position is read from the screen.
  const gfx::Point mouse = ScreenToClient(ui::Screen().CursorPos());
  const int distance = mouse.Y - PanStartY;
  const bool dragOutside = AutoScrolling && LeftDown && (mouse.Y <= 0 || mouse.Y > Height());
  const bool panning = Panning && std::abs(distance) > 20;
  if (!dragOutside && !panning) {
    EndScrollSteps(*this);
    return;
  }
  int step = 0;
  if (Panning) {
    step = PanningScrollStep(distance);
    InstallViewerCursors();
    PaintPanel_->SetCursor(step < 0 ? kPanUpCursor : kPanDownCursor);
  } else {
    step = SelectionScrollStep(mouse.Y, Height());
  }
  // The lowest allowed top: a document of 1000 pixels in a panel of 300 stops at 700, and one
  // shorter than the panel stays at 0.
  const int limit = std::max(0, DocHeight - PaintPanel_->Height());
  SetDocTop(std::clamp(DocTop() + step, 0, limit));
  // Called after the scroll, so the position is searched with the new offset and the selection
  // takes in the text just brought into view.
  ExtendSelection(mouse.X, mouse.Y);
  PaintPanel_->Invalidate();
}

void THTMLViewer::StopAutoScroll() {
  ScrollTimer->SetEnabled(false);
  AutoScrolling = false;
  // The cursor is restored only if panning was on; ending a selection's scrolling leaves it alone.
  if (!Panning) return;
  Panning = false;
  PaintPanel_->SetCursor(Cursor());
}

// --- search and focus -----------------------------------------------------------------

bool THTMLViewer::SearchDocument(const std::u16string& text, bool matchCase, bool backwards) {
  if (text.empty()) return false;
  // When case is ignored the pattern is handed over already in lower case, along with the
  // matchCase flag.
  const std::u16string pattern = matchCase ? text : WideLowerCase(text);
  TSectionList& doc = *SectionList;
  const int pos = backwards ? doc.FindTextBackward(CaretPos, pattern, matchCase)
                            : doc.FindTextForward(CaretPos, pattern, matchCase);
  if (pos < 0) return false;
  doc.SelStart = pos;
  doc.SelEnd = pos + static_cast<int>(text.size());
  // The caret goes to the far end of the match in the search direction, so a repeated search moves
  // on. For four characters found at 100, it is 104 going forward and 100 going backward.
  CaretPos = backwards ? doc.SelStart : doc.SelEnd;
  int x = 0, y = 0;
  if (doc.CaretPoint(&PaintPanel_->MeasureCanvas(), pos, x, y)) {
    // The view moves only if the match is above it or within 20 pixels of its bottom, and then
    // centres it: y = 1000 in a height of 400 sets the top to 800.
    if (y < DocTop() || y > DocTop() + ClientHeight() - 20) SetDocTop(y - ClientHeight() / 2);
    if (x < DocLeft() || x > DocLeft() + ClientWidth() - 50) SetDocLeft(x - ClientWidth() / 2);
  }
  PaintPanel_->Invalidate();
  return true;
}

void THTMLViewer::EnsureVisible(TTabStopEntry* object) {
  if (auto* control = dynamic_cast<TFormControlObj*>(object)) {
    const int top = control->LayoutY;
    if (top < DocTop() || top > DocTop() + ClientHeight() - 20) {
      SetDocTop(top - ClientHeight() / 2);
      PaintPanel_->Invalidate();
    }
    return;
  }
  auto* run = dynamic_cast<TFontObj*>(object);
  // A link focused by a click is already under the mouse, and scrolling the page would move it
  // away.
  if (!run || FocusingLink) return;
  const int top = run->LinkY;
  // A link above the view is brought to its top edge, while one below is centred.
  if (top < DocTop()) SetDocTop(top);
  else if (top > DocTop() + ClientHeight() - 30) SetDocTop(top - ClientHeight() / 2);
  PaintPanel_->Invalidate();
}

void THTMLViewer::SetCaretIndex(int position) {
  // Callers pass search results unchecked; -1 for "no text here" leaves the caret where it was.
  if (position >= 0) CaretPos = position;
}

// --- form submission ------------------------------------------------------------------

void THTMLViewer::FormSubmit(const std::string& action, const std::string& target, const std::string& encType,
                             const std::string& method, std::vector<std::string> results) {
  QueueFormSubmit(action, target, encType, method, std::make_unique<std::vector<std::string>>(std::move(results)));
}

void THTMLViewer::QueueFormSubmit(const std::string& action, const std::string& target, const std::string& encType,
                                  const std::string& method, std::unique_ptr<std::vector<std::string>> results) {
  // Without a handler the results are freed here and no message is posted.
  if (!FOnFormSubmit) return;
  PendingSubmits.push_back(TPendingSubmit{action, target, encType, method, std::move(results)});
  // Each submission posts its own message and each delivery takes one from the front, so none
  // replaces another and they arrive in order.
  PostMessage(WM_FORMSUBMIT);
}

void THTMLViewer::DeliverFormSubmit() {
  if (PendingSubmits.empty()) return;
  TPendingSubmit submit = std::move(PendingSubmits.front());
  // Removed before the handler runs, so a delivery started from inside it takes the next
  // submission, not this one again.
  PendingSubmits.pop_front();
  // The handler may have been removed since the submission was queued; the submission is then
  // dropped.
  if (!FOnFormSubmit) return;
  // The handler may free this viewer; the submission is a local here.
  const TFormSubmitEvent handler = FOnFormSubmit;
  handler(this, submit.Action, submit.Target, submit.EncType, submit.Method, submit.Results);
}
