// Files dragged out of the tree onto another window, as OLE carries them to a file manager: the
// mouse of a user on another thread presses on a row, drags and lets go over a drop target of
// the test's own, which reads what it was handed: the files, by their full names.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/testing/user_input.h"
#include "tests/support/test_files.h"

#include "platform/vcl/win32/peers.h"

#include <ole2.h>
#include <shellapi.h>

namespace win32_drag_test {
namespace {

namespace fs = std::filesystem;

// A window of another program that takes dropped files: what each drop handed it.
class Target final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IDropTarget) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    offered = data->QueryGetData(&files) == S_OK;
    *effect = offered ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = offered ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&files, &medium) == S_OK) {
      const auto drop = static_cast<HDROP>(medium.hGlobal);
      for (UINT i = 0; i < DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        dropped.push_back(name);
      }
      ReleaseStgMedium(&medium);
    }
    *effect = DROPEFFECT_COPY;
    done = true;
    return S_OK;
  }

  bool offered = false;
  std::vector<std::wstring> dropped;
  std::atomic<bool> done = false;
};

// The mouse as a user moves it: to a point of the screen, pressed, dragged, let go.
void MouseTo(POINT at) {
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  move.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &move, sizeof move);
}

void Button(DWORD flags) {
  INPUT press{};
  press.type = INPUT_MOUSE;
  press.mi.dwFlags = flags;
  SendInput(1, &press, sizeof press);
}

POINT Middle(HWND window, RECT r) {
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(window, &at);
  return at;
}

TEST(DragOut, TheTargetIsHandedTheFilesOfTheDragByTheirNames) {
  testing_support::TempDir dir;
  const std::vector<fs::path> files = {dir / "README.TXT", dir / "Návod ke hrám.txt"};
  for (const fs::path& file : files) testing_support::WriteBytes(file, {1, 2, 3});

  vcl::TForm form;
  form.SetClientSize(300, 200);
  vcl::TTreeView tree(&form);
  tree.SetAlign(vcl::alClient);
  tree.SetColumns({{u"Name", 200, {}, vcl::taLeftJustify}});
  tree.Add(nullptr)->SetText(0, u"README.TXT");
  tree.Add(nullptr)->SetText(0, u"Návod ke hrám.txt");
  std::atomic<int> asked = 0;
  tree.OnDragFiles = [&] {
    ++asked;
    return files;
  };
  ASSERT_TRUE(vcl::testing::ShowActive(form));

  // The target: a window beside the form (of a class of its own: a static control lets the mouse
  // through to what is behind it).
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = DefWindowProcW;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"VrekDropTarget";
  RegisterClassExW(&type);
  const RECT shown = form.GetPeer().window.ScreenRect();
  const HWND window = CreateWindowExW(0, type.lpszClassName, L"drop here",
                                      WS_POPUP | WS_VISIBLE | WS_BORDER, shown.right + 20,
                                      shown.top, 200, 200, nullptr, nullptr, type.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  Target target;
  ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);

  const HWND view = tree.GetPeer().window.Handle();
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageW(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  const POINT from = Middle(view, row);
  RECT area{};
  GetClientRect(window, &area);
  const POINT to = Middle(window, area);
  // Pressed on the row and moved a little, the list starts the drag; then on to the target once
  // the drag is under way, and let go there.
  std::thread user([&] {
    MouseTo(from);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Button(MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 100 && asked == 0; ++step) {
      MouseTo({from.x + step % 10 + 5, from.y});
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int step = 1; step <= 20; ++step) {
      MouseTo({from.x + (to.x - from.x) * step / 20, from.y + (to.y - from.y) * step / 20});
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Button(MOUSEEVENTF_LEFTUP);
  });
  const bool dropped = vcl::testing::WaitUntil([&] { return target.done.load(); }, 20'000);
  user.join();
  RevokeDragDrop(window);
  DestroyWindow(window);

  ASSERT_TRUE(dropped) << "no drop came to the target";
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(target.offered);
  EXPECT_EQ(target.dropped, (std::vector<std::wstring>{files[0].wstring(), files[1].wstring()}));
}

}  // namespace
}  // namespace win32_drag_test
