// Forms: top-level windows.

#include <QCloseEvent>
#include <QScreen>

#include "platform/ui/actions.h"
#include "platform/ui/form.h"
#include "platform/ui/internal.h"

namespace platform::ui {

namespace {

class FormWidget : public detail::Host<QWidget> {
 public:
  explicit FormWidget(TWinControl* c) : Host<QWidget>(c, nullptr, Qt::Window) {
    // The form paints every pixel of what is invalid (PaintCustom): the
    // toolkit need not clear the window first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
  }

  // Before the window is shown: its picture, painted off the screen, is
  // what it shows until it has painted itself.
  void PrepareFirstPicture() { pictureShown_ = detail::GiveFirstPicture(this); }

 protected:
  bool event(QEvent* e) override {
    const bool result = Host<QWidget>::event(e);
    // The window has painted itself (and the toolkit puts that on the
    // screen before it takes the next event): the picture it brought is
    // let go.
    if (e->type() == QEvent::Paint && pictureShown_) {
      pictureShown_ = false;
      QMetaObject::invokeMethod(this, [this] { detail::DropFirstPicture(this); }, Qt::QueuedConnection);
    }
    return result;
  }

  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (auto* form = dynamic_cast<TCustomForm*>(control_)) {
      TComponentRef<TCustomForm> ref(form);
      detail::Run(form, [form] { form->Close(); });
    }
  }

 private:
  bool pictureShown_ = false;
};

QWidget* MakeForm(TWinControl* c) { return new FormWidget(c); }

}  // namespace

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner, &MakeForm) {
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() { BeginDestroy(); }

void TCustomForm::SetCaption(std::u16string_view text) {
  TWinControl::SetCaption(text);
  if (QWidget* w = Widget()) w->setWindowTitle(detail::ToQ(text));
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  QWidget* w = Widget();
  if (w && formBorderStyle_ != TFormBorderStyle::bsSizeable) w->setFixedSize(Width(), Height());
}

void TCustomForm::SetFormBorderStyle(TFormBorderStyle s) {
  formBorderStyle_ = s;
  ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle s) {
  formStyle_ = s;
  ApplyWindowFlags();
}

void TCustomForm::SetPosition(TPosition p) {
  position_ = p;
  Center();
}

void TCustomForm::Center() {
  if (position_ != TPosition::poScreenCenter) return;
  const int w = Screen().Width(), h = Screen().Height();
  SetBounds((w - Width()) / 2, (h - Height()) / 2, Width(), Height());
}

void TCustomForm::Show() {
  // Centred for the size it has when it shows.
  if (!Visible()) {
    Center();
    if (auto* form = dynamic_cast<FormWidget*>(Widget())) form->PrepareFirstPicture();
  }
  SetVisible(true);
  if (OnShow) OnShow(this);
}

void TCustomForm::ApplyWindowFlags() {
  QWidget* w = Widget();
  if (!w) return;
  const bool shown = w->isVisible();
  Qt::WindowFlags f = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  switch (formBorderStyle_) {
    case TFormBorderStyle::bsSizeable: f |= Qt::WindowMinMaxButtonsHint; break;
    case TFormBorderStyle::bsNone: f = Qt::Window | Qt::FramelessWindowHint; break;
    default: f |= Qt::MSWindowsFixedSizeDialogHint; break;
  }
  if (formStyle_ == TFormStyle::fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  w->setWindowFlags(f);
  if (formBorderStyle_ == TFormBorderStyle::bsSizeable) {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    w->setFixedSize(Width(), Height());
  }
  if (shown) w->show();
}

TWinControl* TCustomForm::ActiveControl() const { return Impl()->activeControl.get(); }

bool TCustomForm::IsShortCut(std::uint16_t Key, TShiftState Shift) {
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* list = dynamic_cast<TActionList*>(Components(i))) {
      TComponentRef<TCustomForm> self(this);
      if (list->IsShortCut(Key, Shift)) return true;
      if (!self) return true;
    }
  }
  return false;
}

void TCustomForm::Close() {
  TComponentRef<TCustomForm> self(this);
  if (OnClose) OnClose(this);
  if (!self) return;
  Hide();
  if (MainForm) Application().Terminate();
}

}  // namespace platform::ui
