// The production modal seam: real Qt message boxes, input prompt, file dialogs and progress.
#include "platform/vcl/modal.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStyle>

#include "platform/vcl/forms.h"

namespace vcl {
namespace {

QPointer<QWidget> owner;  // the window a DialogOwner names

// Room beside the title for a title bar's icon and buttons.
constexpr int kTitleBarRoom = 160;

// Wide enough that the window manager shows the whole title, the only sign of which command
// asks: measured in the desktop's title font, bold as most title bars draw it. Where a layout
// sets the dialog's size, its widest control `content` is widened instead.
void FitTitle(QDialog& dialog, QWidget* content = nullptr) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  int needed = QFontMetrics(font).horizontalAdvance(dialog.windowTitle()) + kTitleBarRoom;
  QWidget* widened = &dialog;
  if (content) {
    const QStyle* style = dialog.style();
    needed -= style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &dialog) +
              style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &dialog);
    widened = content;
  }
  if (widened->minimumWidth() < needed) widened->setMinimumWidth(needed);
}

QMessageBox::Icon IconFor(int flags) {
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    default:
      return QMessageBox::NoIcon;
  }
}

class QtProgress : public ProgressSession {
 public:
  QtProgress(const QString& title, const QString& label)
      : dialog_(label, QProgressDialog::tr("Cancel"), 0, kSteps, DialogParent()) {
    dialog_.setWindowTitle(title);
    FitTitle(dialog_);
    dialog_.setWindowModality(Qt::ApplicationModal);
    dialog_.setMinimumDuration(500);  // a short operation never flashes a dialog
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setValue(0);
  }

  bool Update(std::uint64_t done, std::uint64_t total) override {
    // Scaled to a fixed range: the dialog's range is int, a container's size is not.
    const int step = total == 0 || done >= total ? kSteps : static_cast<int>(done * kSteps / total);
    if (step != dialog_.value()) dialog_.setValue(step);
    QCoreApplication::processEvents();
    return !dialog_.wasCanceled();
  }

 private:
  static constexpr int kSteps = 1000;
  QProgressDialog dialog_;
};

class QtModal : public ModalSeam {
 public:
  int MessageBox(const MessageBoxRequest& request) override {
    const bool yesNoCancel = (request.flags & 0xF) == MB_YESNOCANCEL;
    QMessageBox box(
        IconFor(request.flags), request.caption, request.text,
        yesNoCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Ok,
        DialogParent());
    box.setTextFormat(Qt::PlainText);  // list lines hold '<' and '>'
    if (yesNoCancel) {
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::Cancel);
    }
    switch (box.exec()) {
      case QMessageBox::Yes:
        return IDYES;
      case QMessageBox::No:
        return IDNO;
      case QMessageBox::Ok:
        return IDOK;
      case QMessageBox::Cancel:
        return IDCANCEL;
      default:
        return yesNoCancel ? IDCANCEL : IDOK;
    }
  }

  std::optional<QString> InputQuery(const InputRequest& request) override {
    QInputDialog dialog(DialogParent());
    dialog.setWindowTitle(request.caption);
    dialog.setLabelText(request.prompt);
    dialog.setInputMode(QInputDialog::TextInput);  // creates the line edit
    // The dialog offers no maximum of its own (it defaults to 32767).
    auto* edit = dialog.findChild<QLineEdit*>();
    if (edit) edit->setMaxLength(request.maxLength);
    dialog.setTextValue(request.value);
    FitTitle(dialog, edit);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
  }

  std::optional<QString> FileDialog(const FileDialogRequest& request) override {
    QFileDialog dialog(DialogParent());
    // Qt's own dialog: the same on every desktop, and drivable by the end-to-end tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
    if (request.folder) {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
    } else if (request.save) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.initialDir.isEmpty()) dialog.setDirectory(request.initialDir);
    if (!request.nameFilters.isEmpty()) {
      dialog.setNameFilters(request.nameFilters);
      dialog.selectNameFilter(request.nameFilters.front());
    }
    if (request.showHidden) dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
  }

  std::unique_ptr<ProgressSession> BeginProgress(const QString& title,
                                                 const QString& label) override {
    return std::make_unique<QtProgress>(title, label);
  }
};

ModalSeam* installed = nullptr;

}  // namespace

// Dialogs open over the program's window, whether it is active or not (after files were dropped
// from another program it is not), or over a dialog of the program that is open; top-level in a
// test that has no form.
QWidget* DialogParent() {
  if (QWidget* dialog = QApplication::activeModalWidget()) return dialog;
  if (owner) return owner;
  if (TForm* main = Application->MainForm()) return main->Widget();
  return QApplication::activeWindow();
}

DialogOwner::DialogOwner(QWidget* window) : previous_(owner) {
  owner = window;
}

DialogOwner::~DialogOwner() {
  owner = previous_;
}

ModalSeam& Modal() {
  static QtModal production;
  return installed ? *installed : production;
}

void SetModal(ModalSeam* seam) {
  installed = seam;
}

}  // namespace vcl
