// For window tests: a drop of files on a form, delivered as the window system delivers it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace vcl::testing {

// Drags `files` (local files; `remote` adds URLs of files elsewhere, "https://...", that a drop
// from a browser carries) over the form's window and drops them there, then delivers the posted
// WM_DROPFILES, so that the form's Dispatch has run when this returns. True when the window took
// the drop (some of it was a local file and the form accepts drops).
bool SimulateFileDrop(TForm& form, const std::vector<std::filesystem::path>& files,
                      const std::vector<std::string>& remote = {});

// Drags `files` over the middle of line `line` of `list` (a list of `form`), as the window system
// tells of a drag there, and leaves them there undropped. True when the window would take them.
bool DragFilesOverLine(TForm& form, TListBox& list, int line,
                       const std::vector<std::filesystem::path>& files);
// The drag leaves the window without a drop.
void LeaveDrag(TForm& form);

}  // namespace vcl::testing
