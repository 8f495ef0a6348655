// The file dialogs and the input prompt; all shown through the modal seam.
#pragma once

#include <set>

#include "platform/vcl/classes.h"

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
  explicit TOpenDialog(TForm* owner) : owner_(owner) {}
  AnsiString InitialDir;
  AnsiString FileName;    // the proposed name before Execute, the chosen full path after it
  AnsiString Filter;      // "description|mask|description|mask..."; the first choice selected
  AnsiString DefaultExt;  // without the dot
  TOpenOptions Options;

  // Shows the dialog. True when the user chose a file (FileName then holds its full path).
  // Throws EUnusableFileName (qtext.h) when the chosen name cannot be represented in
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

// A modal prompt with one edit field holding `Value` (at most 255 characters). True on OK,
// with `Value` the edited text; false on Cancel, Esc or closing.
bool InputQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& Value);

}  // namespace vcl
