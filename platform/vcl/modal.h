// The one seam through which every modal interaction passes: message boxes, the input prompt,
// file dialogs, popup menus and the progress of long operations. Production shows the window
// system's own; tests install a scripted answerer (platform/vcl/testing/scripted_modal.h). Texts
// are UTF-16, as the window system shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/vcl/keys.h"
#include "platform/vcl/sysutils.h"

namespace vcl {

class TForm;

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
  WideString text;
  WideString caption;
  int flags = MB_OK;
};

struct InputRequest {
  WideString caption;
  WideString prompt;
  WideString value;  // proposed, shown fully selected
  int maxLength = 255;
};

// One choice of a file dialog's filter: "*.*" means every file, with or without a dot.
struct FileFilter {
  WideString description;
  std::vector<WideString> masks;  // "*.d80"
  bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
  bool save = false;
  bool folder = false;  // choose a folder (an existing one, or one made in the dialog)
  WideString title;     // empty: the dialog's own
  WideString initialDir;
  WideString fileName;              // proposed name (may be a full path)
  std::vector<FileFilter> filters;  // the first one selected
  WideString defaultSuffix;         // added to a name typed without an extension
  bool fileMustExist = false;
  bool overwritePrompt = false;
  bool showHidden = false;
  bool multiple = false;  // several existing files may be chosen (FileDialogFiles)
};

// A popup menu as it comes up: its items' texts and states.
struct PopupItem {
  WideString caption;  // empty for a separator
  bool separator = false;
  bool enabled = true;
  bool checkable = false;
  bool checked = false;
  WideString hint;  // the tooltip
  TShortCut shortcut = scNone;
};

struct PopupRequest {
  std::vector<PopupItem> items;
  int x = 0;  // the screen point it comes up at
  int y = 0;
};

// A question answered by one of buttons of its own ("Replace", "Skip", "Replace all", "Skip
// all"): the first is the default; Esc and closing choose none.
struct ChoiceRequest {
  WideString text;
  WideString caption;
  int flags = MB_ICONWARNING;  // the icon
  std::vector<WideString> buttons;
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
  virtual std::optional<WideString> InputQuery(const InputRequest& request) = 0;
  // The chosen file's full path; nothing when cancelled.
  virtual std::optional<WideString> FileDialog(const FileDialogRequest& request) = 0;
  // The chosen files' full paths, for a request with `multiple`; nothing when cancelled. Where
  // a seam offers no choice of several, the one file FileDialog chooses.
  virtual std::optional<std::vector<WideString>> FileDialogFiles(const FileDialogRequest& request) {
    std::optional<WideString> one = FileDialog(request);
    if (!one) return std::nullopt;
    return std::vector<WideString>{*one};
  }
  // The index of the chosen item (an enabled one); nothing when the menu was left.
  virtual std::optional<int> PopupMenu(const PopupRequest& request) = 0;
  // `title` and `label` say what is being written. The dialog is gone when the session is.
  virtual std::unique_ptr<ProgressSession> BeginProgress(const WideString& title,
                                                         const WideString& label) = 0;
  // The index of the button chosen; nothing on Esc or closing.
  virtual std::optional<int> Choose(const ChoiceRequest& request) = 0;
};

// The seam in force: the real dialogs unless a test installed another.
ModalSeam& Modal();
// Installs `seam` (not owned); nullptr restores the real dialogs.
void SetModal(ModalSeam* seam);
// The window system's own dialogs (each wing has them).
ModalSeam& SystemModal();

// The form a dialog shown now opens over: the one a DialogOwner names, else the main form.
// (A dialog asked for while another is open opens over that one.)
TForm* DialogParent();

// While it lives, dialogs open over `form` (a form of the program other than the main form,
// whose command asks).
class DialogOwner {
 public:
  explicit DialogOwner(TForm* form);
  ~DialogOwner();
  DialogOwner(const DialogOwner&) = delete;
  DialogOwner& operator=(const DialogOwner&) = delete;

 private:
  TWeakRef<TForm> previous_;
};

}  // namespace vcl
