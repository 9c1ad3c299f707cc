// The find dialog on a Qt dialog.

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui/find_dialog.h"
#include "platform/ui/internal.h"

namespace platform::ui {

namespace detail {

// Runs a modeless search window built from Qt widgets and passes its events to the program's
// handlers. The window is built on the first Execute and hidden on closing, so a later Execute
// shows the same one again. Text and option flags have two homes: the stored copies answer while
// no window exists, the widgets once it does. Setters write to both, and FindNext and CloseDialog
// copy the widgets back into the store before a handler runs.
struct FindDialogImpl {
  // Turns null by itself when the owner's window deletes the dialog; the raw widget pointers below
  // may be used only while this is set.
  QPointer<QDialog> dialog;
  QLineEdit* text = nullptr;
  QCheckBox* wholeWord = nullptr;
  QCheckBox* matchCase = nullptr;
  QRadioButton* up = nullptr;
  QRadioButton* down = nullptr;
  QPushButton* findNext = nullptr;
  std::u16string findText;
  TFindOptions options = frDown;
};

}  // namespace detail

namespace {

// Climbs the owner chain to the nearest control that already has a widget. Null leaves the dialog
// without a parent window.
QWidget* OwnerWindow(TComponent* owner) {
  for (TComponent* c = owner; c; c = c->Owner()) {
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      if (QWidget* widget = w->Widget()) return widget->window();
    }
  }
  return nullptr;
}

}  // namespace

TFindDialog::TFindDialog(TComponent* AOwner)
    : TComponent(AOwner), impl_(std::make_unique<detail::FindDialogImpl>()) {
  detail::EnsureApplication();
}

TFindDialog::~TFindDialog() {
  BeginDestroy();
  // Null here when the owner's window went first, which delete accepts. Deleting the dialog also
  // cuts the connections whose lambdas hold this object.
  delete impl_->dialog.data();
}

std::u16string TFindDialog::FindText() const {
  if (impl_->dialog) return detail::FromQ(impl_->text->text());
  return impl_->findText;
}

void TFindDialog::SetFindText(std::u16string_view text) {
  impl_->findText = std::u16string(text);
  if (impl_->dialog) impl_->text->setText(detail::ToQ(text));
}

TFindOptions TFindDialog::Options() const {
  TFindOptions o = impl_->options;
  if (impl_->dialog) {
    // Only the three flags with a widget are read afresh, the others keep their stored value:
    // stored 0x10001 with Up chosen and match case ticked gives 0x10004.
    o &= ~(frDown | frMatchCase | frWholeWord);
    if (impl_->down->isChecked()) o |= frDown;
    if (impl_->matchCase->isChecked()) o |= frMatchCase;
    if (impl_->wholeWord->isChecked()) o |= frWholeWord;
  }
  return o;
}

void TFindDialog::SetOptions(TFindOptions options) {
  impl_->options = options;
  if (!impl_->dialog) return;
  // Qt does not let the chosen radio button of a group be unchecked directly, so it is the call
  // with true that switches the pair.
  impl_->down->setChecked((options & frDown) != 0);
  impl_->up->setChecked((options & frDown) == 0);
  impl_->matchCase->setChecked((options & frMatchCase) != 0);
  impl_->wholeWord->setChecked((options & frWholeWord) != 0);
  impl_->matchCase->setVisible((options & frHideMatchCase) == 0);
  impl_->wholeWord->setVisible((options & frHideWholeWord) == 0);
  impl_->up->parentWidget()->setVisible((options & frHideUpDown) == 0);
}

bool TFindDialog::Execute() {
  detail::FindDialogImpl& d = *impl_;
  if (!d.dialog) {
    // The dialog is a child window of its owner: it goes with the owner.
    auto* dialog = new QDialog(OwnerWindow(Owner()));
    d.dialog = dialog;
    dialog->setWindowTitle(QStringLiteral("Найти"));
    dialog->setModal(false);
    auto* label = new QLabel(QStringLiteral("&Что:"), dialog);
    d.text = new QLineEdit(dialog);
    label->setBuddy(d.text);
    d.wholeWord = new QCheckBox(QStringLiteral("Только &слово целиком"), dialog);
    d.matchCase = new QCheckBox(QStringLiteral("C &учетом регистра"), dialog);
    auto* direction = new QGroupBox(QStringLiteral("Направление"), dialog);
    d.up = new QRadioButton(QStringLiteral("&Вверх"), direction);
    d.down = new QRadioButton(QStringLiteral("Вн&из"), direction);
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(d.up);
    dirLayout->addWidget(d.down);
    d.findNext = new QPushButton(QStringLiteral("&Найти далее"), dialog);
    d.findNext->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    auto* grid = new QGridLayout(dialog);
    grid->addWidget(label, 0, 0);
    grid->addWidget(d.text, 0, 1, 1, 2);
    grid->addWidget(d.findNext, 0, 3);
    grid->addWidget(d.wholeWord, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2, 2, 1);
    grid->addWidget(cancel, 1, 3);
    grid->addWidget(d.matchCase, 2, 0, 1, 2);
    d.text->setText(detail::ToQ(d.findText));
    auto updateButton = [&d] { d.findNext->setEnabled(!d.text->text().isEmpty()); };
    QObject::connect(d.text, &QLineEdit::textChanged, dialog, updateButton);
    // Run once by hand: the text was set before the connection, so no signal has set the button's
    // state yet.
    updateButton();
    QObject::connect(d.findNext, &QPushButton::clicked, dialog, [this] { FindNext(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [this] { CloseDialog(); });
    // Escape and the title bar's close button also end in rejected, so OnClose runs for them as
    // for Cancel.
    QObject::connect(dialog, &QDialog::rejected, dialog, [this] {
      TComponentRef<TFindDialog> self(this);
      if (OnClose) Application().Guard(this, [this] { OnClose(this); });
    });
    SetOptions(d.options);
  }
  d.dialog->show();
  d.dialog->raise();
  d.dialog->activateWindow();
  d.text->setFocus();
  d.text->selectAll();
  return true;
}

void TFindDialog::FindNext() {
  impl_->options = Options() | frFindNext;
  if (impl_->dialog) impl_->findText = detail::FromQ(impl_->text->text());
  if (OnFind) {
    // A copy, so the handler may assign OnFind anew without destroying the function that is
    // running.
    TNotifyEvent handler = OnFind;
    Application().Guard(this, [this, &handler] { handler(this); });
  }
}

void TFindDialog::CloseDialog() {
  if (impl_->dialog) {
    // Stored before reject, because reject runs OnClose at once.
    impl_->findText = detail::FromQ(impl_->text->text());
    impl_->options = Options();
    impl_->dialog->reject();
  }
}

bool TFindDialog::Visible() const { return impl_->dialog && impl_->dialog->isVisible(); }

}  // namespace platform::ui
