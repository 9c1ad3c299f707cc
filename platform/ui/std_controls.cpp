// The standard controls on Qt's widgets.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QCoreApplication>

#include <algorithm>

#include "platform/gfx/colors.h"
#include "platform/ui/internal.h"
#include "platform/ui/std_controls.h"

namespace platform::ui {

namespace {

// Puts the edit, memo, button, check box, radio button, list box and drop-down list on Qt widgets
// that may come and go during a control's life. While there is no widget, the fields hold the
// state; WidgetMade loads them into a new widget and connects its signals last, and WidgetGoing of
// the text and list controls reads back what the user may have changed. Setters therefore serve
// both cases, and getters ask the widget first where it holds the newer state. Signals reach the
// control's own Click and Change through Notify, and the list controls use quiet_ to tell the
// program's changes from the user's.
template <typename W, typename... A>
QWidget* MakeNative(TWinControl* c, A... args) {
  c->Impl()->native = true;
  return new detail::Host<W>(c, args...);
}

QWidget* MakeEdit(TWinControl* c) { return MakeNative<QLineEdit>(c); }
QWidget* MakeMemo(TWinControl* c) { return MakeNative<QPlainTextEdit>(c); }
QWidget* MakeButton(TWinControl* c) { return MakeNative<QPushButton>(c); }
QWidget* MakeCheckBox(TWinControl* c) { return MakeNative<QCheckBox>(c); }
QWidget* MakeRadioButton(TWinControl* c) { return MakeNative<QRadioButton>(c); }
QWidget* MakeListBox(TWinControl* c) { return MakeNative<QListWidget>(c); }
QWidget* MakeComboBox(TWinControl* c) { return MakeNative<QComboBox>(c); }

// Runs a notification of a control in the guard, unless the control is
// being changed by the program itself.
template <typename C, typename F>
void Notify(C* c, F f) {
  detail::Run(c, [c, f] { (c->*f)(); });
}

// Qt's paragraph separators become LF first, so that one replacement then covers both kinds of
// line end. The text must hold no CR LF yet: its LF would get a second CR.
std::u16string WithCrLf(const QString& text) {
  QString t = text;
  t.replace(QChar(0x2029), QChar(u'\n'));
  t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return detail::FromQ(t);
}

}  // namespace

// --- TNativeControl -------------------------------------------------------------

TNativeControl::TNativeControl(TComponent* AOwner, detail::WidgetMaker maker, bool clientEdge)
    : TWinControl(AOwner, maker, true), clientEdge_(clientEdge) {
  Impl()->native = true;
  SetColor(clientEdge ? 0x80000005 : 0x8000000F);  // window or button face
  SetTabStop(true);
  WantArrows = true;
  // During construction this is the version of this class; what TCheckBox and TListBox add to
  // ApplyLook does not run yet.
  ApplyLook();
}

void TNativeControl::Change() {
  if (OnChange) OnChange(this);
}

void TNativeControl::ApplyLook() { TWinControl::ApplyLook(); }

// The font's line height, from which the edit and the drop-down list take their height and the
// list box its rows.
int TNativeControl::TextHeight() { return gfx::GetFontMetrics(Font()).Height; }

// --- TEdit ----------------------------------------------------------------------

namespace {
// Gives null while the control has no widget, which callers use as their test. The cast is
// unchecked, so the control must be one whose widget came from MakeEdit.
QLineEdit* EditOf(const TWinControl* c) { return static_cast<QLineEdit*>(c->Widget()); }
}  // namespace

TEdit::TEdit(TComponent* AOwner) : TNativeControl(AOwner, &MakeEdit, true) {
  SetBounds(0, 0, 121, Height());
  FontChanged();
}

// Loads the kept state into a new line edit. The signal is connected at the end, so that loading
// the text does not raise Change.
void TEdit::WidgetMade() {
  auto* w = EditOf(this);
  w->setFrame(true);
  // A maxLength_ of 0 means the program set no limit, and kLengthLimit applies.
  w->setMaxLength(maxLength_ > 0 ? maxLength_ : kLengthLimit);
  w->setReadOnly(readOnly_);
  if (passwordChar_) SetPasswordChar(passwordChar_);
  w->setText(detail::ToQ(text_));
  // This has to follow setText, which drops the selection and moves the cursor to the end.
  if (selLength_ > 0)
    w->setSelection(selStart_, selLength_);
  else
    w->setCursorPosition(selStart_);
  QObject::connect(w, &QLineEdit::textChanged, w, [this] { Notify(this, &TEdit::Change); });
}

// While the widget lives, text_ and the selection fields may lag behind it; here they are brought
// up to date for Text, SelStart and the next WidgetMade.
void TEdit::WidgetGoing() {
  auto* w = EditOf(this);
  text_ = detail::FromQ(w->text());
  selStart_ = SelStart();
  selLength_ = SelLength();
}

void TEdit::FontChanged() {
  // A text height of 13 gives a control 21 high; with AutoSize off the program's height stays.
  if (AutoSize) SetHeight(TextHeight() + 8);
}

std::u16string TEdit::Text() const { return HandleAllocated() ? detail::FromQ(EditOf(this)->text()) : text_; }

void TEdit::SetText(std::u16string_view text) {
  std::u16string t(text);
  // The limit counts UTF-16 units: with a limit of 5, "abcdefg" is kept as "abcde".
  if (maxLength_ > 0 && t.size() > static_cast<std::size_t>(maxLength_)) t.resize(static_cast<std::size_t>(maxLength_));
  // With a widget, its textChanged signal raises Change, and text_ is left for WidgetGoing to
  // refresh.
  if (auto* w = EditOf(this)) {
    w->setText(detail::ToQ(t));
    return;
  }
  // Without a widget there is no signal, so the comparison is made here, and the cursor goes to
  // the end as QLineEdit puts it after setText.
  const bool changed = t != text_;
  text_ = std::move(t);
  selStart_ = static_cast<int>(text_.size());
  selLength_ = 0;
  if (changed) Notify(this, &TEdit::Change);
}

void TEdit::SetMaxLength(int n) {
  // Negative limits become 0, which stands for no limit of the program's own.
  maxLength_ = std::clamp(n, 0, kLengthLimit);
  if (auto* w = EditOf(this)) w->setMaxLength(maxLength_ > 0 ? maxLength_ : kLengthLimit);
  if (maxLength_ > 0 && text_.size() > static_cast<std::size_t>(maxLength_)) text_.resize(static_cast<std::size_t>(maxLength_));
}

void TEdit::SetPasswordChar(char16_t ch) {
  passwordChar_ = ch;
  auto* w = EditOf(this);
  if (!w) return;
  // The echo mode hides the text, and the style sheet picks the sign shown for each character by
  // its code, so '*' is passed as 42. A zero character undoes both.
  w->setEchoMode(ch ? QLineEdit::Password : QLineEdit::Normal);
  w->setStyleSheet(ch ? QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(static_cast<int>(ch))
                      : QString());
}

bool TEdit::ReadOnly() const { return readOnly_; }
void TEdit::SetReadOnly(bool v) {
  readOnly_ = v;
  if (auto* w = EditOf(this)) w->setReadOnly(v);
}
int TEdit::SelStart() const {
  auto* w = EditOf(this);
  if (!w) return selStart_;
  // QLineEdit answers -1 for the start when nothing is selected, so the cursor's place is given
  // instead.
  return w->hasSelectedText() ? w->selectionStart() : w->cursorPosition();
}
void TEdit::SetSelStart(int pos) {
  selStart_ = std::clamp(pos, 0, static_cast<int>(Text().size()));
  selLength_ = 0;
  if (auto* w = EditOf(this)) w->setCursorPosition(pos);
}
int TEdit::SelLength() const {
  auto* w = EditOf(this);
  return w ? static_cast<int>(w->selectedText().size()) : selLength_;
}
void TEdit::SelectAll() {
  selStart_ = 0;
  selLength_ = static_cast<int>(text_.size());
  if (auto* w = EditOf(this)) w->selectAll();
}

// --- TMemo ----------------------------------------------------------------------

namespace {
QPlainTextEdit* MemoOf(const TWinControl* c) { return static_cast<QPlainTextEdit*>(c->Widget()); }

// Line ends as the text of a multi-line edit keeps them: LF.
std::u16string WithLf(std::u16string_view text) {
  // CR LF and a lone CR each become one LF, so "a\r\nb\rc" turns into "a\nb\nc". The test of i + 1
  // keeps a CR at the very end from reading past the text.
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out += u'\n';
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Expects text that WithLf or the widget has already brought to LF. "a\nb" grows from 3 units to
// 4, so the reserved size is a lower bound.
std::u16string LfToCrLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\n') out += u'\r';
    out += c;
  }
  return out;
}
}  // namespace

TMemo::TMemo(TComponent* AOwner) : TNativeControl(AOwner, &MakeMemo, true) {
  SetBounds(0, 0, 185, 89);
  SetWordWrap(true);
  SetScrollBars(TScrollStyle::ssNone);
}

void TMemo::WidgetMade() {
  auto* w = MemoOf(this);
  w->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  w->setTabChangesFocus(true);
  w->setReadOnly(readOnly_);
  // These two setters store the value they already hold; the call is made for its other half,
  // which needs the widget.
  SetWordWrap(wordWrap_);
  SetScrollBars(scrollBars_);
  w->setPlainText(detail::ToQ(text_));
  // Comes after the text, because setPlainText puts the cursor at the start and the place is found
  // by walking the document's lines.
  SetSelStart(selStart_);
  QObject::connect(w, &QPlainTextEdit::textChanged, w, [this] { Notify(this, &TMemo::Change); });
}

void TMemo::WidgetGoing() {
  selStart_ = SelStart();
  text_ = detail::FromQ(MemoOf(this)->toPlainText());
}

std::u16string TMemo::Text() const {
  if (auto* w = MemoOf(this)) return WithCrLf(w->toPlainText());
  return LfToCrLf(text_);
}

void TMemo::SetText(std::u16string_view text) {
  // text_ is kept with LF, the form the widget uses; Text turns it into CR LF for the caller.
  text_ = WithLf(text);
  selStart_ = 0;
  if (auto* w = MemoOf(this)) w->setPlainText(detail::ToQ(text_));
}

// Splits at LF, so a trailing line end gives one more, empty line: "a\n" has the lines "a" and "".
// An empty text has no lines.
std::vector<std::u16string> TMemo::Lines() const {
  std::vector<std::u16string> out;
  const std::u16string t = MemoOf(this) ? detail::FromQ(MemoOf(this)->toPlainText()) : text_;
  if (t.empty()) return out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = t.find(u'\n', from);
    out.push_back(t.substr(from, end == std::u16string::npos ? std::u16string::npos : end - from));
    if (end == std::u16string::npos) break;
    from = end + 1;
  }
  return out;
}

std::vector<std::u16string> TMemo::DisplayLines() const {
  if (!wordWrap_) return Lines();
  // The widget's own line breaking at its current width: a control without
  // a widget makes one for the question and gives it up again after.
  auto* self = const_cast<TMemo*>(this);
  // Remembered so that a widget that was there before is not given up at the end.
  const bool made = !HandleAllocated();
  self->HandleNeeded();
  auto* w = MemoOf(this);
  // A hidden widget, or one with a resize still waiting, may not have laid out its viewport yet.
  // The event is sent at once, as the width below is taken from the viewport.
  if (w->testAttribute(Qt::WA_PendingResizeEvent) || !w->isVisible()) {
    QResizeEvent resize(w->size(), QSize());
    QCoreApplication::sendEvent(w, &resize);
  }
  const QTextDocument* doc = w->document();
  // What is left for text after both document margins and the cursor: a viewport of 200 with a
  // margin of 4 and a cursor of 1 leaves 191.
  const qreal width = w->viewport()->width() - 2 * doc->documentMargin() - w->cursorWidth();
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  std::vector<std::u16string> out;
  // A text document has a block even when it is empty; without this test an empty memo would give
  // one line here and none in Lines.
  if (!w->toPlainText().isEmpty()) {
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
      const QString text = block.text();
      // Each block is broken in a layout of its own, with the wrap mode and font of the widget, so
      // the widget's own layout is not touched.
      QTextLayout layout(text, w->font());
      layout.setTextOption(option);
      layout.beginLayout();
      bool any = false;
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // On a very narrow control the width can drop to zero or below; 1 keeps it positive for
        // the line breaking.
        line.setLineWidth(std::max<qreal>(1, width));
        out.push_back(detail::FromQ(text.mid(line.textStart(), line.textLength())));
        any = true;
      }
      layout.endLayout();
      // A block for which the layout made no line still takes up a line of its own.
      if (!any) out.emplace_back();
    }
  }
  if (made) self->UpdateWidgetPresence();
  return out;
}

void TMemo::AppendLine(std::u16string_view line) {
  if (auto* w = MemoOf(this)) {
    w->appendPlainText(detail::ToQ(line));
    return;
  }
  // The first line gets no line end before it, just as appendPlainText starts no new paragraph in
  // an empty document.
  if (!text_.empty()) text_ += u'\n';
  text_ += WithLf(line);
}

void TMemo::SetWordWrap(bool v) {
  wordWrap_ = v;
  if (auto* w = MemoOf(this)) w->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle s) {
  scrollBars_ = s;
  auto* w = MemoOf(this);
  if (!w) return;
  const bool v = s == TScrollStyle::ssVertical || s == TScrollStyle::ssBoth;
  const bool h = s == TScrollStyle::ssHorizontal || s == TScrollStyle::ssBoth;
  // The bars are either always there or always gone, whatever the length of the text.
  w->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  w->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TMemo::ReadOnly() const { return readOnly_; }
void TMemo::SetReadOnly(bool v) {
  readOnly_ = v;
  if (auto* w = MemoOf(this)) w->setReadOnly(v);
}

int TMemo::SelStart() const {
  // Counted in the CR LF text, as the class library counts it.
  auto* w = MemoOf(this);
  if (!w) return selStart_;
  const QTextCursor cursor = w->textCursor();
  const int pos = cursor.selectionStart();
  // The document counts a line end as one character and the CR LF text as two, so one is added for
  // each line before the position. In "ab\ncd" the c is at 3 in the document, in block 1, which
  // gives 4.
  return pos + cursor.document()->findBlock(pos).blockNumber();
}

void TMemo::SetSelStart(int pos) {
  selStart_ = std::max(0, pos);
  auto* w = MemoOf(this);
  if (!w) return;
  QTextCursor cursor = w->textCursor();
  // From the CR LF count back to the document's.
  int remaining = std::max(0, pos), docPos = 0;
  for (QTextBlock b = w->document()->begin(); b.isValid(); b = b.next()) {
    // Each line uses up its length and two for CR LF. In "ab", "cd", position 4 leaves 0 after the
    // first line and lands on document position 3, before the c. Position 3, between CR and LF,
    // leaves -1 and lands on 2, the end of the first line.
    const int len = static_cast<int>(b.text().size());
    if (remaining <= len) {
      docPos = b.position() + remaining;
      break;
    }
    remaining -= len + 2;
    // Holds the end of the last line passed, so a position beyond the text ends up at the end of
    // the text.
    docPos = b.position() + len;
  }
  cursor.setPosition(docPos);
  w->setTextCursor(cursor);
}

void TMemo::ScrollCaret() {
  if (auto* w = MemoOf(this)) w->ensureCursorVisible();
}

// --- TButton --------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TNativeControl(AOwner, &MakeButton, false) {
  // Undoes the base constructor's choice for the controls that use the arrow keys themselves.
  WantArrows = false;
  SetBounds(0, 0, 75, 25);
}

void TButton::WidgetMade() {
  auto* w = static_cast<QPushButton*>(Widget());
  // In a dialog Qt would otherwise let the button become the default one that Enter presses.
  w->setAutoDefault(false);
  w->setText(detail::ToQ(Caption()));
  QObject::connect(w, &QPushButton::clicked, w, [this] { Notify(this, &TButton::Click); });
}

void TButton::SetCaption(std::u16string_view text) {
  TNativeControl::SetCaption(text);
  if (QWidget* w = Widget()) static_cast<QPushButton*>(w)->setText(detail::ToQ(text));
}

// --- TCheckBox and TRadioButton -------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TCheckBox(AOwner, &MakeCheckBox) {}

// Lets TRadioButton share this class with a widget maker of its own.
TCheckBox::TCheckBox(TComponent* AOwner, detail::WidgetMaker maker) : TNativeControl(AOwner, maker, false) {
  WantArrows = false;
  SetBounds(0, 0, 97, 17);
}

namespace {

// The style's box of a check box or radio button, no larger than the
// control: a page's check box is 13 pixels square, and a larger box would
// lose its right and bottom edges.
class FittedIndicatorStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    // Without a widget there is nothing to fit the box to, and the style's size stands.
    if (!widget) return size;
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_ExclusiveIndicatorWidth:
        // Width and height are limited apart: a box of 20 by 20 in a control of 97 by 17 becomes
        // 20 by 17.
        return std::min(size, widget->width());
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorHeight:
        return std::min(size, widget->height());
      default:
        return size;
    }
  }
};

// One style serves all check boxes and radio buttons, as setStyle does not take ownership. The
// QPointer turns null when the application deletes the style, so a later call makes a new one and
// never returns a dangling pointer. There must be an application object by then.
QStyle* FittedIndicators() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new FittedIndicatorStyle;
    style->setParent(qApp);  // goes with the application
  }
  return style;
}

}  // namespace

void TCheckBox::WidgetMade() {
  auto* w = static_cast<QAbstractButton*>(Widget());
  w->setStyle(FittedIndicators());
  // Qt's radio buttons switch their siblings off by themselves and refuse to be unchecked.
  // TRadioButton::SetChecked looks after the group, so Qt's own rule has to be off.
  w->setAutoExclusive(false);
  w->setText(detail::ToQ(Caption()));
  ShowState();
  // Qt sends clicked for a press and not for setChecked, so ShowState cannot come back through
  // here.
  QObject::connect(w, &QAbstractButton::clicked, w, [this] { Notify(this, &TCheckBox::UserClicked); });
}

void TCheckBox::ApplyLook() {
  TNativeControl::ApplyLook();
  // The box is filled as the platform's style fills it, enabled or
  // disabled: the control's colour is its background only (a grey box looks
  // disabled).
  if (QWidget* w = Widget()) {
    QPalette palette = w->palette();
    // The application's palette for this kind of widget, which the control's own colours have not
    // changed.
    const QPalette& style = QApplication::palette(w);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      palette.setColor(group, QPalette::Base, style.color(group, QPalette::Base));
    w->setPalette(palette);
  }
}

void TCheckBox::SetCaption(std::u16string_view text) {
  TNativeControl::SetCaption(text);
  if (QWidget* w = Widget()) static_cast<QAbstractButton*>(w)->setText(detail::ToQ(text));
}

void TCheckBox::ShowState() {
  auto* w = static_cast<QAbstractButton*>(Widget());
  if (!w) return;
  const QSignalBlocker block(w);
  w->setChecked(checked_);
}

void TCheckBox::UserClicked() {
  // The widget has toggled itself; the control decides.
  const bool wanted = dynamic_cast<TRadioButton*>(this) ? true : !checked_;
  // The widget is put back first, so the change goes through SetChecked like one made by the
  // program. A click on an unchecked box shows it unchecked, then checked with one Click; a click
  // on a radio button that is already on ends with no Click.
  ShowState();
  SetChecked(wanted);
}

void TCheckBox::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  ShowState();
  // Click is raised for changes by the program as well, unless ClicksDisabled is set.
  if (!ClicksDisabled) Click();
}

TRadioButton::TRadioButton(TComponent* AOwner) : TCheckBox(AOwner, &MakeRadioButton) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  // Tab then stops at the checked button of a group and passes over the others.
  SetTabStop(v);
  ShowState();
  // A button going off stops here: it raises no Click and leaves its siblings alone, which also
  // keeps the loop below from calling back and forth.
  if (!v) return;
  TComponentRef<TRadioButton> self(this);
  if (TurnSiblingsOff && Parent()) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
      if (other && other != this) other->SetChecked(false);
    }
  }
  // Comes last, so that the handler of Click finds the other buttons of the group already off.
  if (self && !ClicksDisabled) Click();
}

// --- list box and drop-down list ---------------------------------------------------

namespace {

// Counts up for its lifetime and down again at each way out. A counter and not a flag, because
// calls nest: SetSelection holds one while SetItemIndex takes a second, and the first must still
// hold after that one ends.
struct Quiet {
  explicit Quiet(int& n) : n(n) { ++n; }
  ~Quiet() { --n; }
  int& n;
};

// The checked cast tells the list box from the drop-down list in the code of TListControl that
// serves both. It gives null for the other kind and for a control without a widget.
QListWidget* ListOf(const TWinControl* c) { return dynamic_cast<QListWidget*>(c->Widget()); }
QComboBox* ComboOf(const TWinControl* c) { return dynamic_cast<QComboBox*>(c->Widget()); }

// Appends a row of the given height. The item gets its text and height
// before it joins the list: an item made with its list looks for itself
// among the rows already there, and so each row would cost as many steps as
// the rows before it.
void AddRow(QListWidget* l, const std::u16string& text, int height) {
  auto* item = new QListWidgetItem(detail::ToQ(text));
  item->setSizeHint(QSize(0, height));
  // The list owns the item from here on.
  l->addItem(item);
}

// Selects the rows whose flag is set and no other, in one update of the
// selection: one range for each run of selected rows. (Selecting row by row
// costs each row a merge with every range before it and a notification.)
void SelectRows(QListWidget* l, const std::vector<char>& flags) {
  QItemSelection selection;
  // Flags beyond the rows are ignored, and rows without a flag stay unselected.
  const int count = std::min(l->count(), static_cast<int>(flags.size()));
  for (int first = 0; first < count; ++first) {
    if (!flags[static_cast<std::size_t>(first)]) continue;
    int last = first;
    while (last + 1 < count && flags[static_cast<std::size_t>(last + 1)]) ++last;
    // Rows first to last form one run, and the search goes on after it: the flags 1, 1, 0, 1 give
    // the ranges 0 to 1 and 3 to 3.
    selection.append(QItemSelectionRange(l->model()->index(first, 0), l->model()->index(last, 0)));
    first = last;
  }
  // With no flag set the selection is empty, and this clears the list.
  l->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace

TListControl::~TListControl() = default;

int TListControl::Count() const { return static_cast<int>(items_.size()); }

std::u16string TListControl::Item(int i) const {
  if (i < 0 || i >= Count()) return {};
  return items_[static_cast<std::size_t>(i)];
}

void TListControl::Add(std::u16string_view text) {
  Quiet q(quiet_);
  // items_ is the master copy, and the widget's rows follow it in the same order, so one index
  // serves both. Changes have to reach both.
  items_.emplace_back(text);
  if (auto* l = ListOf(this)) {
    AddRow(l, items_.back(), TextHeight());
  } else if (auto* c = ComboOf(this)) {
    c->addItem(detail::ToQ(text));
  }
  ItemsChanged();
}

void TListControl::Clear() {
  Quiet q(quiet_);
  items_.clear();
  if (auto* l = ListOf(this)) l->clear();
  else if (auto* c = ComboOf(this)) c->clear();
  // Comes after items_ is emptied, because TListBox resets its selection and top row when it finds
  // no items.
  ItemsChanged();
}

void TListControl::SetItems(const std::vector<std::u16string>& items) {
  Clear();
  for (const auto& i : items) Add(i);
}

TListBox::TListBox(TComponent* AOwner) : TListControl(AOwner, &MakeListBox, true) { SetBounds(0, 0, 121, 97); }

void TListBox::WidgetMade() {
  auto* l = ListOf(this);
  Quiet q(quiet_);
  // Lets Qt take the size of one row for all of them; AddRow and ApplyLook give the rows equal
  // heights.
  l->setUniformItemSizes(true);
  // Items as tall as the text. A style sheet for the items draws them
  // itself, selected ones too: they get the system's highlight colours, with
  // the focus and without, as the platform's list boxes show a selection.
  const QString highlight = detail::ToQColor(gfx::SystemColor(gfx::kColorHighlight)).name();
  const QString highlightText = detail::ToQColor(gfx::SystemColor(gfx::kColorHighlightText)).name();
  l->setStyleSheet(QStringLiteral("QListWidget::item { padding: 0px; margin: 0px; border: 0px; }"
                                  "QListWidget::item:selected { background-color: %1; color: %2; }")
                       .arg(highlight, highlightText));
  // The mode goes first, since single selection would not take several rows, and the rows must be
  // there before the selection and the top row.
  ApplySelectionMode();
  const int h = TextHeight();
  for (const std::u16string& text : items_) AddRow(l, text, h);
  ShowSelection();
  SetTopIndex(top_);
  // Any change of selection, by the user or the program, makes the flags in selected_ out of date.
  // They are read again when next asked for.
  QObject::connect(l->selectionModel(), &QItemSelectionModel::selectionChanged, l, [this] { flagsRead_ = false; });
  flagsRead_ = false;
  QObject::connect(l, &QListWidget::itemSelectionChanged, l, [this] {
    // Changes made under a Quiet are the program's own and raise no Click.
    if (quiet_ == 0) Notify(this, &TListBox::UserSelected);
  });
}

// The selection kept without a widget, given to the widget.
void TListBox::ShowSelection() {
  auto* l = ListOf(this);
  // Add does not lengthen selected_, so it may be shorter than the items; the new places count as
  // not selected.
  selected_.resize(items_.size());
  if (multiSelect_) {
    SelectRows(l, selected_);
    // NoUpdate moves the current row without touching the selection just made.
    if (current_ >= 0 && current_ < l->count())
      l->selectionModel()->setCurrentIndex(l->model()->index(current_, 0), QItemSelectionModel::NoUpdate);
    return;
  }
  const auto chosen = std::find(selected_.begin(), selected_.end(), 1);
  if (chosen != selected_.end())
    l->setCurrentRow(static_cast<int>(chosen - selected_.begin()), QItemSelectionModel::ClearAndSelect);
}

void TListBox::WidgetGoing() {
  auto* l = ListOf(this);
  // Called for its effect: it reads the widget's selection into selected_, which has to happen
  // while the widget is still there.
  SelectionFlags();
  selected_.resize(items_.size());
  current_ = l->currentRow();
  top_ = TopIndex();
}

void TListBox::ItemsChanged() {
  // New rows leave the old flags in need of a fresh reading; an emptied list also loses its
  // selection, current row and top row.
  flagsRead_ = false;
  if (!items_.empty()) return;
  selected_.clear();
  current_ = -1;
  top_ = 0;
}

const std::vector<char>& TListBox::SelectionFlags() const {
  auto* l = ListOf(this);
  // Without a widget selected_ is the selection itself; with one it is a copy, good for as long as
  // flagsRead_ is set. Asking for each item in turn thus reads the widget once.
  if (!l || flagsRead_) return selected_;
  selected_.assign(items_.size(), 0);
  const int count = static_cast<int>(selected_.size());
  for (const QItemSelectionRange& range : l->selectionModel()->selection())
    for (int row = std::max(0, range.top()); row <= range.bottom() && row < count; ++row)
      selected_[static_cast<std::size_t>(row)] = 1;
  flagsRead_ = true;
  return selected_;
}

void TListBox::UserSelected() { Click(); }

void TListBox::ApplyLook() {
  TListControl::ApplyLook();
  if (auto* l = ListOf(this)) {
    // A row keeps the height it was added with, so each one is set again in case the font has
    // changed.
    const int h = TextHeight();
    for (int i = 0; i < l->count(); ++i) l->item(i)->setSizeHint(QSize(0, h));
  }
}

void TListBox::SetMultiSelect(bool v) {
  multiSelect_ = v;
  ApplySelectionMode();
}
void TListBox::SetExtendedSelect(bool v) {
  extendedSelect_ = v;
  ApplySelectionMode();
}

void TListBox::ApplySelectionMode() {
  auto* l = ListOf(this);
  if (!l) return;
  // extendedSelect_ counts only together with multiSelect_: then Shift and Ctrl extend the
  // selection, while without it each click switches one row.
  l->setSelectionMode(!multiSelect_    ? QAbstractItemView::SingleSelection
                      : extendedSelect_ ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::MultiSelection);
}

bool TListBox::Selected(int i) const {
  if (i < 0 || i >= Count()) return false;
  const std::vector<char>& flags = SelectionFlags();
  // Without a widget the flags may be shorter than the items, and a missing flag means not
  // selected.
  return static_cast<std::size_t>(i) < flags.size() && flags[static_cast<std::size_t>(i)] != 0;
}

void TListBox::SetSelected(int i, bool v) {
  if (i < 0 || i >= Count()) return;
  Quiet q(quiet_);
  if (auto* l = ListOf(this)) {
    if (!multiSelect_ && v) {
      // The chosen row also has to become the current one, which setSelected alone would not do.
      l->setCurrentRow(i);
      return;
    }
    l->item(i)->setSelected(v);
    return;
  }
  selected_.resize(items_.size());
  if (!multiSelect_ && v) {
    // One item at a time: it becomes the current one.
    std::fill(selected_.begin(), selected_.end(), 0);
    current_ = i;
  }
  selected_[static_cast<std::size_t>(i)] = v ? 1 : 0;
}

void TListBox::SetSelection(const std::vector<char>& selected) {
  Quiet q(quiet_);
  // Brought to the number of items: flags too many are dropped, missing ones are 0.
  std::vector<char> flags(items_.size(), 0);
  std::copy_n(selected.begin(), std::min(selected.size(), flags.size()), flags.begin());
  if (!multiSelect_) {
    // One item at a time: the last one flagged.
    const auto last = std::find(flags.rbegin(), flags.rend(), 1);
    // Turns the reverse iterator into an index: with the flags 0, 1, 0, 1, 0 the distance to rend
    // is 4, which gives row 3. With no flag set, -1 clears the selection.
    SetItemIndex(last == flags.rend() ? -1 : static_cast<int>(flags.rend() - last) - 1);
    return;
  }
  if (auto* l = ListOf(this)) {
    SelectRows(l, flags);
    return;
  }
  selected_ = std::move(flags);
}

int TListBox::SelCount() const {
  if (!multiSelect_) return -1;  // as the class library answers a single-select list
  const std::vector<char>& flags = SelectionFlags();
  const auto end = flags.begin() + std::min(flags.size(), items_.size());
  return static_cast<int>(std::count(flags.begin(), end, 1));
}

int TListBox::ItemIndex() const {
  if (auto* l = ListOf(this)) {
    if (!multiSelect_) {
      // A row can be current without being selected, so a single-select list is asked for its
      // selection. A multi-select list answers with its caret, selected or not.
      auto items = l->selectedItems();
      return items.isEmpty() ? -1 : l->row(items.first());
    }
    return l->currentRow();
  }
  if (!multiSelect_) {
    const int count = std::min(Count(), static_cast<int>(selected_.size()));
    for (int i = 0; i < count; ++i)
      if (selected_[static_cast<std::size_t>(i)]) return i;
    return -1;
  }
  return current_ < Count() ? current_ : -1;
}

void TListBox::SetItemIndex(int i) {
  Quiet q(quiet_);
  if (auto* l = ListOf(this)) {
    if (i < 0 || i >= l->count()) {
      // An index out of range means no item: a single-select list loses its selection, while a
      // multi-select list loses just its caret.
      if (!multiSelect_) l->clearSelection();
      l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
      return;
    }
    if (multiSelect_) {
      // The caret moves; the selection stays.
      l->selectionModel()->setCurrentIndex(l->model()->index(i, 0), QItemSelectionModel::NoUpdate);
    } else {
      l->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
    }
    return;
  }
  // The same rules without a widget, so that WidgetMade finds flags and current row in agreement.
  selected_.resize(items_.size());
  if (i < 0 || i >= Count()) {
    if (!multiSelect_) std::fill(selected_.begin(), selected_.end(), 0);
    current_ = -1;
    return;
  }
  current_ = i;
  if (!multiSelect_) {
    std::fill(selected_.begin(), selected_.end(), 0);
    selected_[static_cast<std::size_t>(i)] = 1;
  }
}

int TListBox::TopIndex() const {
  auto* l = ListOf(this);
  if (!l) return top_;
  // The row just inside the top left corner is the first one in view, even if partly scrolled out;
  // an empty list gives 0.
  QListWidgetItem* item = l->itemAt(QPoint(1, 1));
  return item ? l->row(item) : 0;
}

void TListBox::SetTopIndex(int i) {
  if (i < 0 || i >= Count()) return;
  // Kept as well as applied, because WidgetMade scrolls a new list to this row.
  top_ = i;
  if (auto* l = ListOf(this)) l->scrollToItem(l->item(i), QAbstractItemView::PositionAtTop);
}

int TListBox::ItemHeight() { return TextHeight(); }

TComboBox::TComboBox(TComponent* AOwner) : TListControl(AOwner, &MakeComboBox, false) {
  SetBounds(0, 0, 145, Height());
  FontChanged();
}

void TComboBox::WidgetMade() {
  auto* c = ComboOf(this);
  Quiet q(quiet_);
  c->setEditable(false);
  // DropDownCount is the program's to set, and less than one row is raised to 1.
  c->setMaxVisibleItems(std::max(1, DropDownCount));
  for (const std::u16string& text : items_) c->addItem(detail::ToQ(text));
  // Set after the items are in, since QComboBox makes the first item added to an empty box the
  // current one. With -1 the box shows no choice.
  c->setCurrentIndex(current_ >= 0 && current_ < c->count() ? current_ : -1);
  QObject::connect(c, &QComboBox::activated, c, [this] {
    if (quiet_ != 0) return;
    // The handler of Click may destroy the control, so Change follows only if it is still there.
    TComponentRef<TComboBox> self(this);
    Notify(this, &TComboBox::Click);
    if (self) Notify(this, &TComboBox::Change);
  });
}

void TComboBox::WidgetGoing() { current_ = ComboOf(this)->currentIndex(); }

void TComboBox::FontChanged() { SetHeight(TextHeight() + 8); }

void TComboBox::ApplyLook() {
  TListControl::ApplyLook();
  // Read again here, so a DropDownCount changed since the widget was made takes effect.
  if (auto* c = ComboOf(this)) c->setMaxVisibleItems(std::max(1, DropDownCount));
}

int TComboBox::ItemIndex() const {
  if (auto* c = ComboOf(this)) return c->currentIndex();
  // A kept index that no longer has an item counts as no choice.
  return current_ < Count() ? current_ : -1;
}

void TComboBox::SetItemIndex(int i) {
  Quiet q(quiet_);
  // An index out of range becomes -1, in the field and in the widget alike.
  current_ = i >= 0 && i < Count() ? i : -1;
  if (auto* c = ComboOf(this)) c->setCurrentIndex(current_);
}

bool TComboBox::DroppedDown() const {
  auto* c = ComboOf(this);
  // The view is the pop-up list, so its visibility tells whether the box is open; without a widget
  // the answer is false.
  return c && c->view() && c->view()->isVisible();
}

}  // namespace platform::ui
