// For window tests: a drop of files on a form as the shell delivers it, a WM_DROPFILES posted
// with a drop handle (the drag out's own making), and a drag over the form as OLE tells its drop
// target of one, with the drag out's data object.
#include "platform/vcl/testing/file_drop.h"

#include "platform/vcl/win32/peers.h"

namespace vcl::testing {

// The shell drops only files, and only on a window that accepts them: a URL of a file elsewhere
// never reaches a window as a name.
bool SimulateFileDrop(TForm& form, const std::vector<std::filesystem::path>& files,
                      const std::vector<std::string>& /*remote*/) {
  if (files.empty() || !AcceptsDroppedFiles(&form)) return false;
  const RECT client = form.GetPeer().window.ClientRect();
  const HGLOBAL memory = win32::DropFilesOf(files, {client.right / 2, client.bottom / 2});
  PostMessageW(form.GetPeer().window.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  win32::HandlePendingMessages();
  return true;
}

// Through the form's own OLE drop target, as OLE calls it during the shell's drag.
bool DragFilesOverLine(TForm& form, TListBox& list, int line,
                       const std::vector<std::filesystem::path>& files) {
  IDropTarget* target = form.GetPeer().dropTarget;
  const ::HWND box = list.GetPeer().window.Handle();
  RECT item{};
  if (!target || SendMessageW(box, LB_GETITEMRECT, static_cast<WPARAM>(line),
                              reinterpret_cast<LPARAM>(&item)) == LB_ERR) {
    return false;
  }
  POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ClientToScreen(box, &at);
  IDataObject* data = win32::NewFileData(files);
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(data, MK_LBUTTON, {at.x, at.y}, &effect);
  effect = DROPEFFECT_COPY;
  target->DragOver(MK_LBUTTON, {at.x, at.y}, &effect);
  data->Release();
  win32::HandlePendingMessages();
  return effect == DROPEFFECT_COPY;
}

void LeaveDrag(TForm& form) {
  if (IDropTarget* target = form.GetPeer().dropTarget) target->DragLeave();
}

}  // namespace vcl::testing
