// The one seam through which every modal interaction passes: message boxes, the input prompt,
// file dialogs and the progress of long operations. Production shows real Qt dialogs; tests
// install a scripted answerer (platform/vcl/testing/scripted_modal.h).
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace vcl {

// Message-box flags and answers, with their platform values.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
  QString text;
  QString caption;
  int flags = MB_OK;
};

struct InputRequest {
  QString caption;
  QString prompt;
  QString value;  // proposed, shown fully selected
  int maxLength = 255;
};

struct FileDialogRequest {
  bool save = false;
  bool folder = false;  // choose a folder (an existing one, or one made in the dialog)
  QString title;        // empty: the dialog's own
  QString initialDir;
  QString fileName;         // proposed name (may be a full path)
  QStringList nameFilters;  // Qt form, e.g. "*.d80 (*.d80)"; "all files" is "*"
  QString defaultSuffix;    // added to a name typed without an extension
  bool fileMustExist = false;
  bool overwritePrompt = false;
  bool showHidden = false;
};

// One long operation's progress dialog (shown only when it runs for more than about 0.5 s, and
// never once the session has ended: end it before anything else is shown).
class ProgressSession {
 public:
  virtual ~ProgressSession() = default;
  // Reports progress and lets the dialog repaint. Returns false once the user cancelled.
  virtual bool Update(std::uint64_t done, std::uint64_t total) = 0;
};

class ModalSeam {
 public:
  virtual ~ModalSeam() = default;
  // Returns IDOK, IDYES, IDNO or IDCANCEL (closing or Esc counts as Cancel, or OK for MB_OK).
  virtual int MessageBox(const MessageBoxRequest& request) = 0;
  // The edited text on OK; nothing on Cancel, Esc or closing.
  virtual std::optional<QString> InputQuery(const InputRequest& request) = 0;
  // The chosen file's full path; nothing when cancelled.
  virtual std::optional<QString> FileDialog(const FileDialogRequest& request) = 0;
  // `title` and `label` say what is being written. The dialog is gone when the session is.
  virtual std::unique_ptr<ProgressSession> BeginProgress(const QString& title,
                                                         const QString& label) = 0;
};

// The seam in force: the real dialogs unless a test installed another.
ModalSeam& Modal();
// Installs `seam` (not owned); nullptr restores the real dialogs.
void SetModal(ModalSeam* seam);

// The window a dialog shown now opens over: an open dialog of the program, else the window
// that a DialogOwner names, else the main form.
QWidget* DialogParent();

// While it lives, dialogs open over `window` (a window of the program other than the main form,
// whose command asks), unless another dialog is open.
class DialogOwner {
 public:
  explicit DialogOwner(QWidget* window);
  ~DialogOwner();
  DialogOwner(const DialogOwner&) = delete;
  DialogOwner& operator=(const DialogOwner&) = delete;

 private:
  QPointer<QWidget> previous_;
};

}  // namespace vcl
