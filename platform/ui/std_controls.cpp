// The standard controls on Qt's widgets.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QCoreApplication>

#include <algorithm>

#include "platform/ui/internal.h"
#include "platform/ui/std_controls.h"

namespace platform::ui {

namespace {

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

std::u16string WithCrLf(const QString& text) {
  QString t = text;
  t.replace(QChar(0x2029), QChar(u'\n'));
  t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return detail::FromQ(t);
}

}  // namespace

// --- TNativeControl -------------------------------------------------------------

TNativeControl::TNativeControl(TComponent* AOwner, detail::WidgetMaker maker, bool clientEdge)
    : TWinControl(AOwner, maker), clientEdge_(clientEdge) {
  SetColor(clientEdge ? 0x80000005 : 0x8000000F);  // window or button face
  SetTabStop(true);
  WantArrows = true;
  ApplyLook();
}

void TNativeControl::Change() {
  if (OnChange) OnChange(this);
}

void TNativeControl::ApplyLook() { TWinControl::ApplyLook(); }

int TNativeControl::TextHeight() { return gfx::GetFontMetrics(Font()).Height; }

// --- TEdit ----------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TNativeControl(AOwner, &MakeEdit, true) {
  auto* w = static_cast<QLineEdit*>(Widget());
  QObject::connect(w, &QLineEdit::textChanged, w, [this] { Notify(this, &TEdit::Change); });
  w->setFrame(true);
  SetBounds(0, 0, 121, Height());
  ApplyLook();
}

void TEdit::ApplyLook() {
  TNativeControl::ApplyLook();
  if (AutoSize) SetHeight(TextHeight() + 8);
}

std::u16string TEdit::Text() const { return detail::FromQ(static_cast<QLineEdit*>(Widget())->text()); }

void TEdit::SetText(std::u16string_view text) {
  auto* w = static_cast<QLineEdit*>(Widget());
  QString t = detail::ToQ(text);
  if (maxLength_ > 0 && t.size() > maxLength_) t.truncate(maxLength_);
  w->setText(t);
}

void TEdit::SetMaxLength(int n) {
  maxLength_ = std::max(0, n);
  static_cast<QLineEdit*>(Widget())->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TEdit::SetPasswordChar(char16_t ch) {
  passwordChar_ = ch;
  auto* w = static_cast<QLineEdit*>(Widget());
  w->setEchoMode(ch ? QLineEdit::Password : QLineEdit::Normal);
  w->setStyleSheet(ch ? QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(static_cast<int>(ch))
                      : QString());
}

bool TEdit::ReadOnly() const { return static_cast<QLineEdit*>(Widget())->isReadOnly(); }
void TEdit::SetReadOnly(bool v) { static_cast<QLineEdit*>(Widget())->setReadOnly(v); }
int TEdit::SelStart() const {
  auto* w = static_cast<QLineEdit*>(Widget());
  return w->hasSelectedText() ? w->selectionStart() : w->cursorPosition();
}
void TEdit::SetSelStart(int pos) { static_cast<QLineEdit*>(Widget())->setCursorPosition(pos); }
int TEdit::SelLength() const { return static_cast<int>(static_cast<QLineEdit*>(Widget())->selectedText().size()); }
void TEdit::SelectAll() { static_cast<QLineEdit*>(Widget())->selectAll(); }

// --- TMemo ----------------------------------------------------------------------

TMemo::TMemo(TComponent* AOwner) : TNativeControl(AOwner, &MakeMemo, true) {
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  QObject::connect(w, &QPlainTextEdit::textChanged, w, [this] { Notify(this, &TMemo::Change); });
  w->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  w->setTabChangesFocus(true);
  SetBounds(0, 0, 185, 89);
  SetWordWrap(true);
  SetScrollBars(TScrollStyle::ssNone);
}

std::u16string TMemo::Text() const { return WithCrLf(static_cast<QPlainTextEdit*>(Widget())->toPlainText()); }

void TMemo::SetText(std::u16string_view text) {
  QString t = detail::ToQ(text);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QChar(u'\r'), QChar(u'\n'));
  static_cast<QPlainTextEdit*>(Widget())->setPlainText(t);
}

std::vector<std::u16string> TMemo::Lines() const {
  std::vector<std::u16string> out;
  const QString t = static_cast<QPlainTextEdit*>(Widget())->toPlainText();
  if (t.isEmpty()) return out;
  for (const QString& line : t.split(QChar(u'\n'))) out.push_back(detail::FromQ(line));
  return out;
}

std::vector<std::u16string> TMemo::DisplayLines() const {
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  if (!wordWrap_) return Lines();
  // The widget's own line breaking at its current width.
  if (w->testAttribute(Qt::WA_PendingResizeEvent) || !w->isVisible()) {
    QResizeEvent resize(w->size(), QSize());
    QCoreApplication::sendEvent(w, &resize);
  }
  const QTextDocument* doc = w->document();
  const qreal width = w->viewport()->width() - 2 * doc->documentMargin() - w->cursorWidth();
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  std::vector<std::u16string> out;
  if (w->toPlainText().isEmpty()) return out;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    QTextLayout layout(text, w->font());
    layout.setTextOption(option);
    layout.beginLayout();
    bool any = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(std::max<qreal>(1, width));
      out.push_back(detail::FromQ(text.mid(line.textStart(), line.textLength())));
      any = true;
    }
    layout.endLayout();
    if (!any) out.emplace_back();
  }
  return out;
}

void TMemo::AppendLine(std::u16string_view line) {
  static_cast<QPlainTextEdit*>(Widget())->appendPlainText(detail::ToQ(line));
}

void TMemo::SetWordWrap(bool v) {
  wordWrap_ = v;
  static_cast<QPlainTextEdit*>(Widget())->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle s) {
  scrollBars_ = s;
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  const bool v = s == TScrollStyle::ssVertical || s == TScrollStyle::ssBoth;
  const bool h = s == TScrollStyle::ssHorizontal || s == TScrollStyle::ssBoth;
  w->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  w->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TMemo::ReadOnly() const { return static_cast<QPlainTextEdit*>(Widget())->isReadOnly(); }
void TMemo::SetReadOnly(bool v) { static_cast<QPlainTextEdit*>(Widget())->setReadOnly(v); }

int TMemo::SelStart() const {
  // Counted in the CR LF text, as the class library counts it.
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  const QTextCursor cursor = w->textCursor();
  const int pos = cursor.selectionStart();
  return pos + cursor.document()->findBlock(pos).blockNumber();
}

void TMemo::SetSelStart(int pos) {
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  QTextCursor cursor = w->textCursor();
  // From the CR LF count back to the document's.
  int remaining = std::max(0, pos), docPos = 0;
  for (QTextBlock b = w->document()->begin(); b.isValid(); b = b.next()) {
    const int len = static_cast<int>(b.text().size());
    if (remaining <= len) {
      docPos = b.position() + remaining;
      break;
    }
    remaining -= len + 2;
    docPos = b.position() + len;
  }
  cursor.setPosition(docPos);
  w->setTextCursor(cursor);
}

void TMemo::ScrollCaret() { static_cast<QPlainTextEdit*>(Widget())->ensureCursorVisible(); }

// --- TButton --------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TNativeControl(AOwner, &MakeButton, false) {
  auto* w = static_cast<QPushButton*>(Widget());
  QObject::connect(w, &QPushButton::clicked, w, [this] { Notify(this, &TButton::Click); });
  w->setAutoDefault(false);
  WantArrows = false;
  SetBounds(0, 0, 75, 25);
}

std::u16string TButton::Caption() const { return detail::FromQ(static_cast<QPushButton*>(Widget())->text()); }
void TButton::SetCaption(std::u16string_view text) { static_cast<QPushButton*>(Widget())->setText(detail::ToQ(text)); }

// --- TCheckBox and TRadioButton -------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TCheckBox(AOwner, &MakeCheckBox) {}

TCheckBox::TCheckBox(TComponent* AOwner, detail::WidgetMaker maker) : TNativeControl(AOwner, maker, false) {
  auto* w = static_cast<QAbstractButton*>(Widget());
  w->setAutoExclusive(false);
  QObject::connect(w, &QAbstractButton::clicked, w, [this] { Notify(this, &TCheckBox::UserClicked); });
  WantArrows = false;
  SetBounds(0, 0, 97, 17);
}

std::u16string TCheckBox::Caption() const {
  return detail::FromQ(static_cast<QAbstractButton*>(Widget())->text());
}
void TCheckBox::SetCaption(std::u16string_view text) {
  static_cast<QAbstractButton*>(Widget())->setText(detail::ToQ(text));
}

void TCheckBox::ShowState() {
  auto* w = static_cast<QAbstractButton*>(Widget());
  const QSignalBlocker block(w);
  w->setChecked(checked_);
}

void TCheckBox::UserClicked() {
  // The widget has toggled itself; the control decides.
  const bool wanted = dynamic_cast<TRadioButton*>(this) ? true : !checked_;
  ShowState();
  SetChecked(wanted);
}

void TCheckBox::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  ShowState();
  if (!ClicksDisabled) Click();
}

TRadioButton::TRadioButton(TComponent* AOwner) : TCheckBox(AOwner, &MakeRadioButton) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  SetTabStop(v);
  ShowState();
  if (!v) return;
  TComponentRef<TRadioButton> self(this);
  if (TurnSiblingsOff && Parent()) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
      if (other && other != this) other->SetChecked(false);
    }
  }
  if (self && !ClicksDisabled) Click();
}

// --- list box and drop-down list ---------------------------------------------------

namespace {

struct Quiet {
  explicit Quiet(int& n) : n(n) { ++n; }
  ~Quiet() { --n; }
  int& n;
};

QListWidget* ListOf(const TWinControl* c) { return dynamic_cast<QListWidget*>(c->Widget()); }
QComboBox* ComboOf(const TWinControl* c) { return dynamic_cast<QComboBox*>(c->Widget()); }

}  // namespace

TListControl::~TListControl() = default;

int TListControl::Count() const {
  if (auto* l = ListOf(this)) return l->count();
  return ComboOf(this)->count();
}

std::u16string TListControl::Item(int i) const {
  if (i < 0 || i >= Count()) return {};
  if (auto* l = ListOf(this)) return detail::FromQ(l->item(i)->text());
  return detail::FromQ(ComboOf(this)->itemText(i));
}

void TListControl::Add(std::u16string_view text) {
  Quiet q(quiet_);
  if (auto* l = ListOf(this)) {
    auto* item = new QListWidgetItem(detail::ToQ(text), l);
    item->setSizeHint(QSize(0, TextHeight()));
    return;
  }
  ComboOf(this)->addItem(detail::ToQ(text));
}

void TListControl::Clear() {
  Quiet q(quiet_);
  if (auto* l = ListOf(this)) {
    l->clear();
  } else {
    ComboOf(this)->clear();
  }
}

void TListControl::SetItems(const std::vector<std::u16string>& items) {
  Clear();
  for (const auto& i : items) Add(i);
}

TListBox::TListBox(TComponent* AOwner) : TListControl(AOwner, &MakeListBox, true) {
  auto* l = ListOf(this);
  l->setUniformItemSizes(true);
  l->setStyleSheet(QStringLiteral("QListWidget::item { padding: 0px; margin: 0px; border: 0px; }"));
  QObject::connect(l, &QListWidget::itemSelectionChanged, l, [this] {
    if (quiet_ == 0) Notify(this, &TListBox::UserSelected);
  });
  ApplySelectionMode();
  SetBounds(0, 0, 121, 97);
}

void TListBox::UserSelected() { Click(); }

void TListBox::ApplyLook() {
  TListControl::ApplyLook();
  if (auto* l = ListOf(this)) {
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
  l->setSelectionMode(!multiSelect_    ? QAbstractItemView::SingleSelection
                      : extendedSelect_ ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::MultiSelection);
}

bool TListBox::Selected(int i) const {
  auto* l = ListOf(this);
  return i >= 0 && i < l->count() && l->item(i)->isSelected();
}

void TListBox::SetSelected(int i, bool v) {
  auto* l = ListOf(this);
  if (i < 0 || i >= l->count()) return;
  Quiet q(quiet_);
  if (!multiSelect_ && v) {
    l->setCurrentRow(i);
    return;
  }
  l->item(i)->setSelected(v);
}

int TListBox::SelCount() const {
  auto* l = ListOf(this);
  if (!multiSelect_) return -1;  // as the class library answers a single-select list
  return static_cast<int>(l->selectedItems().size());
}

int TListBox::ItemIndex() const {
  auto* l = ListOf(this);
  if (!multiSelect_) {
    auto items = l->selectedItems();
    return items.isEmpty() ? -1 : l->row(items.first());
  }
  return l->currentRow();
}

void TListBox::SetItemIndex(int i) {
  auto* l = ListOf(this);
  Quiet q(quiet_);
  if (i < 0 || i >= l->count()) {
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
}

int TListBox::TopIndex() const {
  auto* l = ListOf(this);
  QListWidgetItem* item = l->itemAt(QPoint(1, 1));
  return item ? l->row(item) : 0;
}

void TListBox::SetTopIndex(int i) {
  auto* l = ListOf(this);
  if (i < 0 || i >= l->count()) return;
  l->scrollToItem(l->item(i), QAbstractItemView::PositionAtTop);
}

int TListBox::ItemHeight() { return TextHeight(); }

TComboBox::TComboBox(TComponent* AOwner) : TListControl(AOwner, &MakeComboBox, false) {
  auto* c = ComboOf(this);
  c->setEditable(false);
  QObject::connect(c, &QComboBox::activated, c, [this] {
    if (quiet_ != 0) return;
    TComponentRef<TComboBox> self(this);
    Notify(this, &TComboBox::Click);
    if (self) Notify(this, &TComboBox::Change);
  });
  SetBounds(0, 0, 145, Height());
  ApplyLook();
}

void TComboBox::ApplyLook() {
  TListControl::ApplyLook();
  SetHeight(TextHeight() + 8);
  if (auto* c = ComboOf(this)) c->setMaxVisibleItems(std::max(1, DropDownCount));
}

int TComboBox::ItemIndex() const { return ComboOf(this)->currentIndex(); }

void TComboBox::SetItemIndex(int i) {
  Quiet q(quiet_);
  auto* c = ComboOf(this);
  c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1);
}

bool TComboBox::DroppedDown() const {
  auto* c = ComboOf(this);
  return c->view() && c->view()->isVisible();
}

}  // namespace platform::ui
