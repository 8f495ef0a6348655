// For window tests: a drop of files on a form as the shell delivers it, a WM_DROPFILES posted
// with a drop handle of its own making (DROPFILES and the names, in memory it owns), and a drag
// over the form as OLE tells its drop target of one.
#include "platform/vcl/testing/file_drop.h"

#include "platform/vcl/win32/peers.h"

#include <shlobj.h>

namespace vcl::testing {
namespace {

// The drop handle of `files`: DROPFILES and the names, in memory of its own.
HGLOBAL DropHandle(const std::vector<std::filesystem::path>& files, POINT at) {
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
  drop->pt = at;
  std::copy(names.begin(), names.end(),
            reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES)));
  GlobalUnlock(memory);
  return memory;
}

// What an OLE drag of files from the shell carries: CF_HDROP, and nothing else.
class FilesData final : public IDataObject {
 public:
  explicit FilesData(std::vector<std::filesystem::path> files) : files_(std::move(files)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *out = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // on the test's stack
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = DropHandle(files_, {0, 0});
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL)
               ? S_OK
               : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  std::vector<std::filesystem::path> files_;
  ULONG references_ = 1;
};

}  // namespace

// The shell drops only files, and only on a window that accepts them: a URL of a file elsewhere
// never reaches a window as a name.
bool SimulateFileDrop(TForm& form, const std::vector<std::filesystem::path>& files,
                      const std::vector<std::string>& /*remote*/) {
  if (files.empty() || !AcceptsDroppedFiles(&form)) return false;
  const RECT client = form.GetPeer().window.ClientRect();
  const HGLOBAL memory = DropHandle(files, {client.right / 2, client.bottom / 2});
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
  FilesData data(files);
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(&data, MK_LBUTTON, {at.x, at.y}, &effect);
  effect = DROPEFFECT_COPY;
  target->DragOver(MK_LBUTTON, {at.x, at.y}, &effect);
  win32::HandlePendingMessages();
  return effect == DROPEFFECT_COPY;
}

void LeaveDrag(TForm& form) {
  if (IDropTarget* target = form.GetPeer().dropTarget) target->DragLeave();
}

}  // namespace vcl::testing
