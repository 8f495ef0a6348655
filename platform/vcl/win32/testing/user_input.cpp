// For window tests: keys and clicks as the system's messages, posted to the window they are for
// with the modifiers set in this thread's keyboard state, then handled by the message loop as the
// system's own input is (accelerators, keyboard moves, the controls); and what the system's
// menus and windows show, read back from them. Nothing depends on which program has the screen's
// focus: other tests run beside this one.
#include "platform/vcl/testing/user_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/vcl/win32/peers.h"

namespace vcl::testing {

using HWND = ::HWND;  // the system's, not the framework's name for a form

namespace {

using win32::HandlePendingMessages;

HWND WindowOf(const TControl& control) {
  return control.GetPeer().window.Handle();
}

HWND WindowOf(const TForm& form) {
  return form.GetPeer().window.Handle();
}

bool Extended(UINT key) {
  switch (key) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_APPS:
      return true;
    default:
      return false;
  }
}

// The modifiers of `key` held down in this thread's keyboard state while it lasts.
class HeldModifiers {
 public:
  explicit HeldModifiers(TShortCut key) {
    GetKeyboardState(saved_);
    BYTE state[256];
    std::copy(std::begin(saved_), std::end(saved_), state);
    const auto hold = [&state](bool down, std::initializer_list<int> keys) {
      for (const int k : keys) state[k] = down ? 0x80 : 0;
    };
    hold(key & scShift, {VK_SHIFT, VK_LSHIFT});
    hold(key & scCtrl, {VK_CONTROL, VK_LCONTROL});
    hold(key & scAlt, {VK_MENU, VK_LMENU});
    SetKeyboardState(state);
  }
  ~HeldModifiers() { SetKeyboardState(saved_); }
  HeldModifiers(const HeldModifiers&) = delete;
  HeldModifiers& operator=(const HeldModifiers&) = delete;

 private:
  BYTE saved_[256] = {};
};

void Send(HWND target, TShortCut key) {
  ASSERT_NE(target, nullptr) << "no window to press a key in";
  const UINT code = key & 0xFF;
  const bool alt = key & scAlt;
  const HeldModifiers held(key);
  LPARAM data = 1 | static_cast<LPARAM>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC)) << 16;
  if (Extended(code)) data |= 1 << 24;
  if (alt) data |= 1 << 29;
  PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, code, data);
  HandlePendingMessages();
  PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, code, data | static_cast<LPARAM>(3u << 30));
  HandlePendingMessages();
}

// The middle of `line` in the list's client area, or a point below the last line for -1.
POINT LinePoint(TListBox& list, int line) {
  const win32::ListBoxWindow box(WindowOf(list));
  if (line >= 0) {
    const RECT r = box.ItemRect(line);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  const int count = box.Count();
  const RECT last = count > 0 ? box.ItemRect(count - 1) : RECT{};
  const POINT below{20, (count > 0 ? last.bottom : 0) + 40};
  const RECT client = box.ClientRect();
  EXPECT_TRUE(PtInRect(&client, below)) << "the list has no room below its last line";
  return below;
}

void Mouse(HWND window, UINT message, WPARAM buttons, POINT at) {
  PostMessageW(window, message, buttons, MAKELPARAM(at.x, at.y));
  HandlePendingMessages();
}

ShownItem ShownOf(HMENU menu, int position) {
  wchar_t text[512] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU | MIIM_DATA;
  info.dwTypeData = text;
  info.cch = 511;
  GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
  ShownItem shown;
  if (info.fType & MFT_SEPARATOR) {
    shown.caption = "-";
  } else {
    // As the menu draws it: "&&" is an '&', the shortcut's text stands after the tab.
    std::wstring drawn;
    std::wstring keys;
    for (const wchar_t* c = text; *c; ++c) {
      if (*c == L'\t') {
        keys = c + 1;
        break;
      }
      if (*c == L'&' && *++c == L'\0') break;
      drawn += *c;
    }
    shown.caption = FromWideLossy(win32::FromWide(drawn.c_str()));
    shown.shortcut = TextToShortCut(WideToUtf8(win32::FromWide(keys.c_str())).c_str());
  }
  shown.enabled = !(info.fState & (MFS_GRAYED | MFS_DISABLED));
  shown.checkable = info.dwItemData != 0;
  shown.checked = info.fState & MFS_CHECKED;
  if (info.hSubMenu) {
    for (int i = 0; i < GetMenuItemCount(info.hSubMenu); ++i) {
      shown.items.push_back(ShownOf(info.hSubMenu, i));
    }
  }
  return shown;
}

// Whether a click can reach the item in the open menus: every menu above it open to clicks.
bool Clickable(const TMenuItem& item) {
  for (const TMenuItem* at = &item; at; at = at->Parent()) {
    const HMENU container = at->GetPeer().container;
    if (!container) return at->Gated();
    const UINT state = GetMenuState(container, at->GetPeer().command, MF_BYCOMMAND);
    if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED))) return false;
  }
  return true;
}

}  // namespace

bool ShowActive(TForm& form) {
  form.Show();
  const HWND window = WindowOf(form);
  SetActiveWindow(window);  // this thread's active window, whatever has the screen's focus
  return WaitUntil([window] { return GetActiveWindow() == window; }, 20'000);
}

bool ShowExposed(TForm& form) {
  form.Show();
  const HWND window = WindowOf(form);
  return WaitUntil([window] { return IsWindowVisible(window) != 0; }, 20'000);
}

void PressKey(TShortCut key) {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  ASSERT_NE(target, nullptr) << "no window is active";
  Send(target, key);
}

void PressKey(TControl& control, TShortCut key) {
  Send(WindowOf(control), key);
}

void TypeText(TControl& control, const WideString& text) {
  for (const char16_t c : text) {
    PostMessageW(WindowOf(control), WM_CHAR, c, 1);
    HandlePendingMessages();
  }
}

void ClickLine(TListBox& list, int line) {
  const POINT at = LinePoint(list, line);
  Mouse(WindowOf(list), WM_LBUTTONDOWN, MK_LBUTTON, at);
  Mouse(WindowOf(list), WM_LBUTTONUP, 0, at);
}

// As the system delivers it: the second press comes as the double click.
void DoubleClickLine(TListBox& list, int line) {
  const POINT at = LinePoint(list, line);
  ClickLine(list, line);
  Mouse(WindowOf(list), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  Mouse(WindowOf(list), WM_LBUTTONUP, 0, at);
}

void RightClickLine(TListBox& list, int line) {
  const POINT at = LinePoint(list, line);
  Mouse(WindowOf(list), WM_RBUTTONDOWN, MK_RBUTTON, at);
  Mouse(WindowOf(list), WM_RBUTTONUP, 0, at);
}

void DragBelowLastLine(TListBox& list, int line) {
  const POINT from = LinePoint(list, line);
  const POINT below = LinePoint(list, -1);
  Mouse(WindowOf(list), WM_LBUTTONDOWN, MK_LBUTTON, from);
  Mouse(WindowOf(list), WM_MOUSEMOVE, MK_LBUTTON, below);
  Mouse(WindowOf(list), WM_LBUTTONUP, 0, below);
}

namespace {

// The middle of the node's row in the list view's client area.
POINT NodePoint(TTreeView& tree, TTreeNode& node) {
  const win32::ListViewWindow view(WindowOf(tree));
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = reinterpret_cast<LPARAM>(&node);
  const int row = static_cast<int>(
      view.Send(LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
  EXPECT_GE(row, 0) << "the node has no row: a folder above it is closed";
  view.EnsureVisible(row);
  const RECT r = view.ItemRect(row);
  return {r.left + 40, (r.top + r.bottom) / 2};
}

}  // namespace

void ClickNode(TTreeView& tree, TTreeNode& node) {
  const POINT at = NodePoint(tree, node);
  Mouse(WindowOf(tree), WM_LBUTTONDOWN, MK_LBUTTON, at);
  Mouse(WindowOf(tree), WM_LBUTTONUP, 0, at);
}

void DoubleClickNode(TTreeView& tree, TTreeNode& node) {
  const POINT at = NodePoint(tree, node);
  ClickNode(tree, node);
  Mouse(WindowOf(tree), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  Mouse(WindowOf(tree), WM_LBUTTONUP, 0, at);
}

void ClickHeader(TTreeView& tree, int column) {
  const HWND header = win32::ListViewWindow(WindowOf(tree)).Header();
  RECT r{};
  SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r));
  const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  Mouse(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
  Mouse(header, WM_LBUTTONUP, 0, at);
}

// A click in a menu sends the form its command; the system sends none for a grayed item.
void ChooseFromMenu(TMenuItem& item) {
  if (!Clickable(item)) return;
  SendMessageW(WindowOf(*item.GetPeer().owner), WM_COMMAND, MAKEWPARAM(item.GetPeer().command, 0),
               0);
  HandlePendingMessages();
}

void PressMenuKey(TControl& control) {
  SendMessageW(WindowOf(control), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(WindowOf(control)), -1);
  HandlePendingMessages();
}

TPoint LineCentreOnScreen(TListBox& list, int line) {
  POINT at = LinePoint(list, line);
  ClientToScreen(WindowOf(list), &at);
  return {at.x, at.y};
}

TRect WorkArea() {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return {win32::Unscaled(nullptr, area.left), win32::Unscaled(nullptr, area.top),
          win32::Unscaled(nullptr, area.right), win32::Unscaled(nullptr, area.bottom)};
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    HandlePendingMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void Wait(int milliseconds) {
  WaitUntil([] { return false; }, milliseconds);
}

std::vector<ShownItem> MenuBarShown(TForm& form) {
  std::vector<ShownItem> menus;
  const HMENU bar = GetMenu(WindowOf(form));
  if (!bar) return menus;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) menus.push_back(ShownOf(bar, i));
  return menus;
}

std::vector<ShownShortCut> ShortCutsShown(TForm& form) {
  std::vector<ShownShortCut> keys;
  for (const win32::CommandKey& key : win32::CommandKeysOf(form)) {
    keys.push_back({key.key, key.inMenu});
  }
  return keys;
}

}  // namespace vcl::testing
