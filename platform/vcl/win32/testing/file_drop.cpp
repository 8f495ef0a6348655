// For window tests: a drop of files on a form as the shell delivers it, a WM_DROPFILES posted
// with a drop handle of its own making (DROPFILES and the names, in memory it owns).
#include "platform/vcl/testing/file_drop.h"

#include "platform/vcl/win32/peers.h"

#include <shlobj.h>

namespace vcl::testing {

// The shell drops only files, and only on a window that accepts them: a URL of a file elsewhere
// never reaches a window as a name.
bool SimulateFileDrop(TForm& form, const std::vector<std::filesystem::path>& files,
                      const std::vector<std::string>& /*remote*/) {
  if (files.empty() || !AcceptsDroppedFiles(&form)) return false;
  std::wstring names;
  for (const std::filesystem::path& file : files) {
    names += file.wstring();
    names += L'\0';
  }
  names += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  const HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  const RECT client = form.GetPeer().window.ClientRect();
  drop->pt = {client.right / 2, client.bottom / 2};
  std::copy(names.begin(), names.end(),
            reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES)));
  GlobalUnlock(memory);
  PostMessageW(form.GetPeer().window.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  win32::HandlePendingMessages();
  return true;
}

}  // namespace vcl::testing
