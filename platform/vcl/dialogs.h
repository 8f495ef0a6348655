// The file dialogs and the input prompt; all shown through the modal seam.
#pragma once

#include <set>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/modal.h"

namespace vcl {

class TForm;

enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofPathMustExist,
  ofFileMustExist,
  ofEnableSizing,
  ofForceShowHidden,
};
using TOpenOptions = std::set<TOpenOption>;

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TForm* owner);
  AnsiString InitialDir;
  AnsiString FileName;    // the proposed name before Execute, the chosen full path after it
  AnsiString Filter;      // "description|mask;mask|description|mask..."; the first choice selected
  AnsiString DefaultExt;  // without the dot
  TOpenOptions Options;

  // Shows the dialog. True when the user chose a file (FileName then holds its full path).
  // Throws EUnusableFileName (sysutils.h) when the chosen name cannot be represented in
  // Windows-1250; FileName is then unchanged.
  virtual bool Execute();

 protected:
  bool Run(bool save);
  TForm* owner_;
};

class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;
  bool Execute() override;
};

// "description|mask;mask|..." as the choices of a dialog's filter. A trailing description without
// a mask is left out.
std::vector<FileFilter> FileFilters(const AnsiString& filter);

// A modal prompt with one edit field holding `Value` (at most 255 characters). True on OK,
// with `Value` the edited text; false on Cancel, Esc or closing.
bool InputQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& Value);

}  // namespace vcl
