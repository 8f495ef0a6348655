// Inside the Win32 wing only: a window handle, and the system's own controls as thin classes over
// it, each member one message of the control.
#pragma once

#include <windows.h>
// windows.h first: the others need its types.
#include <commctrl.h>

// The framework's own name (TApplication::MessageBox, the modal seam's), not the system's macro
// for MessageBoxA or MessageBoxW.
#undef MessageBox

#include <string>

#include "platform/vcl/sysutils.h"

namespace vcl::win32 {

// The system's window handle: the framework names a form's HWND too.
using HWND = ::HWND;

// UTF-16 as the system's wide calls take it, and back (wchar_t is 16 bits here).
inline const wchar_t* Wide(const WideString& text) {
  // No copy is made: the pointer is good only while the string lives unchanged. From a temporary
  // it may be used within the same full expression, but not stored.
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
// Null gives an empty string, so a result of the system's can be passed in without a check.
inline WideString FromWide(const wchar_t* text) {
  return text ? WideString(reinterpret_cast<const char16_t*>(text)) : WideString();
}
// Takes exactly this many characters, zeros included, and needs no closing zero. Null is not
// checked for here.
inline WideString FromWide(const wchar_t* text, std::size_t length) {
  return WideString(reinterpret_cast<const char16_t*>(text), length);
}

// Only borrows the handle: copies mean the same window, and the end of this object does not
// destroy it. The members are const because they change the window and not the handle.
class Window {
 public:
  Window() = default;
  explicit Window(HWND window) : hwnd_(window) {}

  HWND Handle() const { return hwnd_; }
  explicit operator bool() const { return hwnd_ != nullptr; }
  // Clears the handle and leaves the window alone.
  void Forget() { hwnd_ = nullptr; }

  // Returns after the window has handled the message, so what `l` points to need only live during
  // the call.
  LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) const {
    return SendMessageW(hwnd_, message, w, l);
  }
  // Returns before the message is handled, so `l` must not point to a local. The result says only
  // whether the message was queued.
  bool Post(UINT message, WPARAM w = 0, LPARAM l = 0) const {
    return PostMessageW(hwnd_, message, w, l) != 0;
  }
  void SetText(const WideString& text) const { SetWindowTextW(hwnd_, Wide(text)); }
  WideString Text() const {
    // One more than the length, for the closing zero. The reported length can be larger than the
    // real one, so the string is then cut to the number of characters copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return FromWide(text.c_str(), text.size());
  }
  // The window does not take over the font: it must outlive its use here, and whoever made it
  // deletes it.
  void SetFont(HFONT font) const { Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }
  HFONT Font() const { return reinterpret_cast<HFONT>(Send(WM_GETFONT)); }

  // Where it stands in its parent's client area, and its own client area.
  RECT Bounds() const {
    // The rectangle is mapped as two points. With the parent's client area at (100, 200) on the
    // screen, a corner at (110, 220) becomes (10, 20). Move takes a child's place in the same
    // coordinates, so the two can be paired.
    RECT r = ScreenRect();
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  RECT ClientRect() const {
    RECT r{};
    GetClientRect(hwnd_, &r);
    return r;
  }
  RECT ScreenRect() const {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return r;
  }
  void Move(const RECT& r) const {
    MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  HWND Parent() const { return GetParent(hwnd_); }

  void Show(bool shown) const { ShowWindow(hwnd_, shown ? SW_SHOW : SW_HIDE); }
  // False also when a parent is hidden, even if this window itself is set to be shown.
  bool Visible() const { return IsWindowVisible(hwnd_) != 0; }
  void Enable(bool enabled) const { EnableWindow(hwnd_, enabled); }
  bool Enabled() const { return IsWindowEnabled(hwnd_) != 0; }
  void Focus() const { SetFocus(hwnd_); }
  // Sees only the focus of the calling thread.
  bool HasFocus() const { return GetFocus() == hwnd_; }
  // After turning it on again, call Invalidate to have the changes made in between painted.
  void Redraw(bool on) const { Send(WM_SETREDRAW, on); }
  void Invalidate() const { InvalidateRect(hwnd_, nullptr, TRUE); }
  LONG_PTR Style() const { return GetWindowLongPtrW(hwnd_, GWL_STYLE); }
  // Replaces the whole style, so start from Style() and change single bits.
  void SetStyle(LONG_PTR style) const { SetWindowLongPtrW(hwnd_, GWL_STYLE, style); }
  UINT Dpi() const { return GetDpiForWindow(hwnd_); }

 protected:
  HWND hwnd_ = nullptr;
};

class ListBoxWindow : public Window {
 public:
  using Window::Window;
  // The counts and indexes of the list box are -1 when the message fails.
  int Count() const { return static_cast<int>(Send(LB_GETCOUNT)); }
  // Returns the line's index, which in a sorted list box need not be the last.
  int Add(const WideString& line) const {
    return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(line))));
  }
  void Reset() const { Send(LB_RESETCONTENT); }
  // -1 when no line is selected; giving -1 to Select clears the selection.
  int Selected() const { return static_cast<int>(Send(LB_GETCURSEL)); }
  void Select(int line) const { Send(LB_SETCURSEL, static_cast<WPARAM>(line)); }
  int Top() const { return static_cast<int>(Send(LB_GETTOPINDEX)); }
  void SetTop(int line) const { Send(LB_SETTOPINDEX, static_cast<WPARAM>(line)); }
  // The 0 is ignored unless the lines have heights of their own; otherwise the height holds for
  // all of them.
  void SetItemHeight(int pixels) const { Send(LB_SETITEMHEIGHT, 0, pixels); }
  int ItemHeight() const { return static_cast<int>(Send(LB_GETITEMHEIGHT)); }
  RECT ItemRect(int line) const {
    RECT r{};
    Send(LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // The line at a point of the client area, and whether the point is outside every line.
  DWORD ItemFromPoint(POINT at) const {
    // The low word is the nearest line's index, the high word is 1 when the point lies outside.
    return static_cast<DWORD>(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y)));
  }
  // Only sets memory aside before many lines are added; it adds none. The bytes are for the text
  // of all the lines together.
  void Reserve(int lines, int bytes) const { Send(LB_INITSTORAGE, lines, bytes); }
};

class EditWindow : public Window {
 public:
  using Window::Window;
  // From 0 to -1 means the whole text, whatever its length.
  void SelectAll() const { Send(EM_SETSEL, 0, -1); }
  // Holds for what the user types or pastes; SetText can still put in a longer text.
  void Limit(int characters) const { Send(EM_SETLIMITTEXT, static_cast<WPARAM>(characters)); }
  void SetCue(const WideString& hint) const {
    // FALSE makes the hint vanish as soon as the field has the focus, even while it is empty.
    Send(EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(Wide(hint)));
  }
};

class StatusBarWindow : public Window {
 public:
  using Window::Window;
  void SetSimple(bool simple) const { Send(SB_SIMPLE, simple); }
  // Seen only while the bar is in simple mode; the texts of the parts are kept separately.
  void SetSimpleText(const WideString& text) const {
    Send(SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Wide(text)));
  }
  // Two parts: the first up to `rightOfFirst`, the second to the end.
  void SetTwoParts(int rightOfFirst) const {
    // Each number is the right edge of a part, and -1 stands for the bar's own right end.
    int rights[2] = {rightOfFirst, -1};
    Send(SB_SETPARTS, 2, reinterpret_cast<LPARAM>(rights));
  }
  void SetPartText(int part, const WideString& text) const {
    Send(SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(Wide(text)));
  }
};

class ProgressWindow : public Window {
 public:
  using Window::Window;
  // The 32-bit form of the message; the older one packs both limits into 16 bits each.
  void SetRange(int min, int max) const { Send(PBM_SETRANGE32, static_cast<WPARAM>(min), max); }
  // TRUE asks for the lower limit, FALSE for the upper one.
  int Min() const { return static_cast<int>(Send(PBM_GETRANGE, TRUE)); }
  int Max() const { return static_cast<int>(Send(PBM_GETRANGE, FALSE)); }
  void SetPosition(int position) const { Send(PBM_SETPOS, static_cast<WPARAM>(position)); }
  int Position() const { return static_cast<int>(Send(PBM_GETPOS)); }
  // Has an effect only on a bar with the PBS_MARQUEE style.
  void SetMarquee(bool on) const { Send(PBM_SETMARQUEE, on, 0); }
};

class ListViewWindow : public Window {
 public:
  using Window::Window;
  int Count() const { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }
  // Returns the new row's index, which sorting can make differ from the one asked for, or -1 on
  // failure.
  int Insert(const LVITEMW& item) const {
    return static_cast<int>(Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  }
  bool Set(const LVITEMW& item) const {
    return Send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
  }
  // The caller sets the mask, the row and, for text, the buffer and its size before the call.
  bool Get(LVITEMW& item) const {
    return Send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
  }
  void Delete(int row) const { Send(LVM_DELETEITEM, static_cast<WPARAM>(row)); }
  void DeleteAll() const { Send(LVM_DELETEALLITEMS); }
  int InsertColumn(int column, const LVCOLUMNW& c) const {
    return static_cast<int>(
        Send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c)));
  }
  void DeleteColumn(int column) const { Send(LVM_DELETECOLUMN, static_cast<WPARAM>(column)); }
  void SetColumnWidth(int column, int width) const {
    Send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), width);
  }
  int StringWidth(const WideString& text) const {
    return static_cast<int>(Send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(Wide(text))));
  }
  UINT State(int row, UINT mask) const {
    return static_cast<UINT>(Send(LVM_GETITEMSTATE, static_cast<WPARAM>(row), mask));
  }
  // Changes only the bits in `mask`: with the selected bit in the mask and a state of 0, the row
  // is deselected and keeps the rest.
  void SetState(int row, UINT state, UINT mask) const {
    LVITEMW item{};
    item.stateMask = mask;
    item.state = state;
    Send(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  // The search starts after the given row, so -1 includes the first one; -1 comes back when no
  // further row matches.
  int NextItem(int after, UINT flags) const {
    return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(after), flags));
  }
  // The style is its own mask, so this turns the given bits on and can turn none off.
  void SetExtendedStyle(DWORD style) const { Send(LVM_SETEXTENDEDLISTVIEWSTYLE, style, style); }
  // The control destroys the list along with itself unless it has the LVS_SHAREIMAGELISTS style.
  void SetImageList(HIMAGELIST list) const {
    Send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(list));
  }
  RECT ItemRect(int row) const {
    RECT r{};
    // The message reads from `left` which part of the row is wanted, then overwrites it with the
    // result.
    r.left = LVIR_BOUNDS;
    Send(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // The caller fills in the point; the row and the flags come back in `info`, and the result is -1
  // off every row.
  int HitTest(LVHITTESTINFO& info) const {
    return static_cast<int>(Send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  }
  void EnsureVisible(int row) const { Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE); }
  HWND Header() const { return reinterpret_cast<HWND>(Send(LVM_GETHEADER)); }
};

class HeaderWindow : public Window {
 public:
  using Window::Window;
  int Count() const { return static_cast<int>(Send(HDM_GETITEMCOUNT)); }
  // The mask in `item` must say which fields are wanted.
  bool Get(int column, HDITEMW& item) const {
    return Send(HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item)) != 0;
  }
};

class ToolTipWindow : public Window {
 public:
  using Window::Window;
  // The tool's window and id together name it, and Remove and SetText must be given the same pair.
  void Add(TOOLINFOW& tool) const { Send(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)); }
  void Remove(TOOLINFOW& tool) const { Send(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool)); }
  void SetText(TOOLINFOW& tool) const {
    Send(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  // Setting a width also lets the tip's text run over several lines.
  void SetMaxWidth(int pixels) const { Send(TTM_SETMAXTIPWIDTH, 0, pixels); }
};

}  // namespace vcl::win32
