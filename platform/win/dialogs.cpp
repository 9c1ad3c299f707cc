// Message boxes, the open-file dialog, template dialogs and the desktop's
// "open" action.

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include "platform/win/dialogs.h"
#include "platform/win/internal.h"

namespace platform::win {

namespace {

// Shows modal message boxes, file pickers and template dialogs on Qt, and passes beeps and open
// requests to the desktop. The three modal calls share one pattern: a hook, when set, supplies the
// answer; otherwise a ModalScope is held around exec() so that queued messages are still
// dispatched. Widgets are kept in QPointers because a handler running in that time can destroy
// them. Template dialogs are also registered as windows, so their controls talk to the message map
// through SendMessage and EndDialog hands the result back to DialogBoxParam.
MessageBoxHook g_boxHook;
OpenFileHook g_openHook;
DialogHook g_dialogHook;

// A dialog window answers with its QDialog, so a box opened from a dialog sits on top of that
// dialog. An unknown handle gives null, which makes the new box a top-level window.
QWidget* OwnerWidget(HWND owner) {
  Window* w = FromHandle(owner);
  if (!w) return nullptr;
  return w->dialog ? static_cast<QWidget*>(w->dialog.data()) : w->host.data();
}

class LinkLabel : public QLabel {
 public:
  LinkLabel(const QString& text, HWND dialog, UINT id, QWidget* parent) : QLabel(parent), dialog_(dialog), id_(id) {
    // The text is escaped so that characters such as & and < show literally inside the anchor.
    // Qt's own link handling is off, so a left-button release anywhere on the label counts as the
    // click.
    setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    setTextInteractionFlags(Qt::NoTextInteraction);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) SendMessage(dialog_, WM_COMMAND, MAKEWPARAM(static_cast<int>(id_), 0), 0);
  }

 private:
  HWND dialog_;
  UINT id_;
};

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { g_boxHook = std::move(hook); }
void SetOpenFileHook(OpenFileHook hook) { g_openHook = std::move(hook); }
void SetDialogHook(DialogHook hook) { g_dialogHook = std::move(hook); }

int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) {
  std::u16string t(text), c(caption);
  if (g_boxHook) return g_boxHook(owner, t, c, type);
  // Without an application object no widget can be made, so the call answers IDOK at once, even
  // for a yes/no box.
  if (!QApplication::instance()) return IDOK;
  ModalScope modal;
  // The box is a child of its owner: when a message dispatched while it is
  // open destroys the owner, the box goes with it (never freed twice).
  QPointer<QMessageBox> box = new QMessageBox(OwnerWidget(owner));
  box->setWindowTitle(ToQString(c));
  box->setText(ToQString(t));
  box->setIcon((type & 0xF0) == MB_ICONERROR ? QMessageBox::Critical : QMessageBox::Information);
  bool yesNo = (type & 0xF) == MB_YESNO;
  box->setStandardButtons(yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
  int answer = box->exec();
  // A null box means it was destroyed during exec(), which counts as "no". So does any way of
  // closing a yes/no box other than the Yes button.
  bool yes = box && answer == QMessageBox::Yes;
  delete box.data();
  if (yesNo) return yes ? IDYES : IDNO;
  return IDOK;
}

bool GetOpenFileName(OPENFILENAME* ofn) {
  if (!ofn) return false;
  if (g_openHook) return g_openHook(ofn);
  if (!QApplication::instance()) return false;
  ModalScope modal;
  // Goes with its owner like a message box does.
  QPointer<QFileDialog> owned = new QFileDialog(OwnerWidget(ofn->hwndOwner));
  QFileDialog& dialog = *owned;
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ReadOnly, (ofn->flags & OFN_HIDEREADONLY) != 0);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  QStringList patterns;
  for (const std::string& p : ofn->patterns) patterns << QString::fromStdString(p);
  QString name = ToQString(ofn->filterName);
  int paren = name.indexOf(u'(');
  // The wildcard part of the name is cut off and rebuilt from patterns: "Quillmot movies (*.qmv)"
  // with "*.qmv" and "*.QMV" becomes "Quillmot movies (*.qmv *.QMV)".
  if (paren > 0) name = name.left(paren).trimmed();
  dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(name, patterns.join(u' ')));
  if (!ofn->file.empty()) dialog.selectFile(QString::fromStdString(ofn->file));
  int code = dialog.exec();
  // The reference dialog dangles once the owner is gone, so after exec() only the QPointer may be
  // used. ofn->file is written only when a file was chosen.
  if (!owned) return false;  // its owner went while it was open
  QStringList chosen = code == QDialog::Accepted ? owned->selectedFiles() : QStringList();
  delete owned.data();
  if (chosen.isEmpty()) return false;
  ofn->file = chosen.first().toStdString();
  return true;
}

std::intptr_t DialogBoxParam(UINT templateId, HWND parent, CMessageMap* map) {
  const DialogTemplate* tmpl = FindDialogTemplate(templateId);
  if (!tmpl || !QApplication::instance()) return -1;
  Window* w = NewWindow();
  w->kind = WindowKind::Dialog;
  w->map = map;
  w->parent = parent;
  w->text = tmpl->caption;
  HWND h = w->handle;
  QPointer<QDialog> dialog = new QDialog(OwnerWidget(parent));
  w->dialog = dialog;
  w->client = dialog.data();
  dialog->setProperty("platformWindow", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(h)));
  dialog->setWindowTitle(ToQString(tmpl->caption));
  dialog->setFixedSize(tmpl->width, tmpl->height);
  for (const DialogItemTemplate& item : tmpl->items) {
    QWidget* control = nullptr;
    UINT id = item.id;
    switch (item.kind) {
      case DialogItemKind::Text:
        control = new QLabel(ToQString(item.text), dialog);
        break;
      case DialogItemKind::Link:
        control = new LinkLabel(ToQString(item.text), h, id, dialog);
        break;
      case DialogItemKind::Button:
      case DialogItemKind::DefaultButton: {
        auto* button = new QPushButton(ToQString(item.text), dialog);
        button->setDefault(item.kind == DialogItemKind::DefaultButton);
        // The lambda copies the handle and id rather than the Window pointer or the template item,
        // so it holds nothing that could dangle.
        QObject::connect(button, &QPushButton::clicked, button,
                         [h, id]() { SendMessage(h, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), 0), 0); });
        control = button;
        break;
      }
    }
    control->setGeometry(item.rect.left, item.rect.top, item.rect.Width(), item.rect.Height());
  }
  std::intptr_t result = IDCANCEL;
  SendMessage(h, WM_INITDIALOG, 0, 0);
  // The hook takes the place of exec() only: the controls exist and WM_INITDIALOG has been handled
  // by then. In the other branch both pointers are tested again, since that handler may have
  // destroyed the window.
  if (g_dialogHook) {
    result = g_dialogHook(templateId, h, map);
  } else if (FromHandle(h) && dialog) {
    ModalScope modal;
    int code = dialog->exec();
    Window* x = FromHandle(h);
    result = x && code != QDialog::Rejected ? x->dialogResult : IDCANCEL;
    // Closing the dialog by its frame leaves dialogResult at 0 and gives IDCANCEL; a nonzero value
    // stored by EndDialog wins. An accepted dialog may return 0.
    if (x && code == QDialog::Rejected && x->dialogResult != 0) result = x->dialogResult;
  }
  DestroyWindow(h);
  delete dialog.data();
  return result;
}

bool EndDialog(HWND hWnd, std::intptr_t result) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->dialog) return false;
  // The result must be stored before done(), which lets exec() return and DialogBoxParam read it.
  w->dialogResult = result;
  w->dialog->done(result == IDCANCEL ? QDialog::Rejected : QDialog::Accepted);
  return true;
}

void MessageBeep() {
  if (QApplication::instance()) QApplication::beep();
}

bool ShellOpen(std::string_view target) {
  QString t = QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size()));
  // A leading slash means a local path, where characters such as # and % belong to the file name;
  // anything else is parsed as a URL.
  QUrl url = t.startsWith(u'/') ? QUrl::fromLocalFile(t) : QUrl(t);
  return QDesktopServices::openUrl(url);
}

}  // namespace platform::win
