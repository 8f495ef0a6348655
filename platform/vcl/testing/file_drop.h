// For window tests: a drop of files on a form, delivered as the window system delivers it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"

namespace vcl::testing {

// Drags `files` (local files; `remote` adds URLs of files elsewhere, "https://...", that a drop
// from a browser carries) over the form's window and drops them there, then delivers the posted
// WM_DROPFILES, so that the form's Dispatch has run when this returns. True when the window took
// the drop (some of it was a local file and the form accepts drops).
bool SimulateFileDrop(TForm& form, const std::vector<std::filesystem::path>& files,
                      const std::vector<std::string>& remote = {});

}  // namespace vcl::testing
