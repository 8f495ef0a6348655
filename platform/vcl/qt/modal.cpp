// The window system's own modal seam on Qt: message boxes, the input prompt, file dialogs,
// popup menus and progress.
#include "platform/vcl/modal.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>

#include "platform/vcl/forms.h"
#include "platform/vcl/qt/peers.h"
#include "platform/vcl/qt/qtext.h"

namespace vcl {
namespace {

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

// A caption is shown as written: '&' is no mnemonic marker here.
QString ActionText(const WideString& caption) {
  QString text = ToQString(caption);
  text.replace(QLatin1Char('&'), QLatin1String("&&"));
  return text;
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
  QtProgress(const WideString& title, const WideString& label)
      : dialog_(ToQString(label), QProgressDialog::tr("Cancel"), 0, kSteps, QtDialogParent()) {
    dialog_.setWindowTitle(ToQString(title));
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
        IconFor(request.flags), ToQString(request.caption), ToQString(request.text),
        yesNoCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Ok,
        QtDialogParent());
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

  std::optional<int> Choose(const ChoiceRequest& request) override {
    QMessageBox box(IconFor(request.flags), ToQString(request.caption), ToQString(request.text),
                    QMessageBox::NoButton, QtDialogParent());
    box.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton*> buttons;
    for (const WideString& text : request.buttons) {
      buttons.push_back(box.addButton(ToQString(text), QMessageBox::ActionRole));
    }
    if (!buttons.empty()) box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    // Esc and the title bar's close button choose none.
    QAbstractButton* none = box.addButton(QMessageBox::Cancel);
    none->hide();
    box.setEscapeButton(none);
    box.exec();
    const auto chosen = std::ranges::find(buttons, box.clickedButton());
    if (chosen == buttons.end()) return std::nullopt;
    return static_cast<int>(chosen - buttons.begin());
  }

  std::optional<WideString> InputQuery(const InputRequest& request) override {
    QInputDialog dialog(QtDialogParent());
    dialog.setWindowTitle(ToQString(request.caption));
    dialog.setLabelText(ToQString(request.prompt));
    dialog.setInputMode(QInputDialog::TextInput);  // creates the line edit
    // The dialog offers no maximum of its own (it defaults to 32767).
    auto* edit = dialog.findChild<QLineEdit*>();
    if (edit) edit->setMaxLength(request.maxLength);
    dialog.setTextValue(ToQString(request.value));
    FitTitle(dialog, edit);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ToWide(dialog.textValue());
  }

  std::optional<WideString> FileDialog(const FileDialogRequest& request) override {
    const std::optional<std::vector<WideString>> chosen = FileDialogFiles(request);
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen->front();
  }

  std::optional<std::vector<WideString>> FileDialogFiles(
      const FileDialogRequest& request) override {
    QFileDialog dialog(QtDialogParent());
    // Qt's own dialog: the same on every desktop, and drivable by the end-to-end tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!request.title.empty()) dialog.setWindowTitle(ToQString(request.title));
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
      dialog.setFileMode(request.multiple        ? QFileDialog::ExistingFiles
                         : request.fileMustExist ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
    }
    if (!request.defaultSuffix.empty()) dialog.setDefaultSuffix(ToQString(request.defaultSuffix));
    if (!request.initialDir.empty()) dialog.setDirectory(ToQString(request.initialDir));
    const QStringList filters = NameFilters(request.filters);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      dialog.selectNameFilter(filters.front());
    }
    if (request.showHidden) dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (!request.fileName.empty()) dialog.selectFile(ToQString(request.fileName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    std::vector<WideString> files;
    for (const QString& file : chosen) files.push_back(ToWide(file));
    return files;
  }

  std::optional<int> PopupMenu(const PopupRequest& request) override {
    QMenu menu(QtDialogParent());
    menu.setToolTipsVisible(true);
    std::vector<QAction*> actions;
    for (const PopupItem& item : request.items) {
      QAction* action =
          item.separator ? menu.addSeparator() : menu.addAction(ActionText(item.caption));
      action->setEnabled(item.enabled);
      action->setCheckable(item.checkable);
      action->setChecked(item.checked);
      action->setToolTip(item.hint.empty() ? action->text() : ToQString(item.hint));
      action->setShortcut(KeySequenceOf(item.shortcut));
      actions.push_back(action);
    }
    QAction* chosen = menu.exec(QPoint(request.x, request.y));
    const auto found = std::ranges::find(actions, chosen);
    if (!chosen || found == actions.end()) return std::nullopt;
    return static_cast<int>(found - actions.begin());
  }

  std::unique_ptr<ProgressSession> BeginProgress(const WideString& title,
                                                 const WideString& label) override {
    return std::make_unique<QtProgress>(title, label);
  }
};

}  // namespace

QStringList NameFilters(const std::vector<FileFilter>& filters) {
  QStringList result;
  for (const FileFilter& filter : filters) {
    QStringList masks;
    for (const WideString& mask : filter.masks) {
      masks << (mask == u"*.*" ? QStringLiteral("*") : ToQString(mask));
    }
    result << ToQString(filter.description) + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) +
                  QLatin1Char(')');
  }
  return result;
}

// Dialogs open over the program's window, whether it is active or not (after files were dropped
// from another program it is not), or over a dialog of the program that is open; top-level in a
// test that has no form.
QWidget* QtDialogParent() {
  if (QWidget* dialog = QApplication::activeModalWidget()) return dialog;
  if (TForm* form = DialogParent()) return &WindowOf(*form);
  return QApplication::activeWindow();
}

ModalSeam& SystemModal() {
  static QtModal production;
  return production;
}

}  // namespace vcl
