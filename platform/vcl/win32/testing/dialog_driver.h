// For window tests on Windows: the system's own windows and dialogs found and answered as a user
// would, from another thread of the program or from another program: found by their process and
// title (other programs' windows are seen too), read (WM_GETTEXT, EM_GETSEL) and answered
// (WM_SETTEXT, a click posted to the button, which the dialog's own loop takes). Include it after
// the framework's headers; its namespace is outside the framework's, where HWND names a form.
#pragma once

#include <windows.h>
// windows.h first: the common controls' messages need its types.
#include <commctrl.h>
// The framework's own name (TApplication::MessageBox), not the system's macro.
#undef MessageBox

#include <string>
#include <utility>
#include <vector>

namespace win32_testing {

// The visible top-level window of process `pid` of `className` ("#32770": a dialog) titled
// `title` (any title when empty), once it is there; nullptr when none came within
// `milliseconds`.
HWND WaitForWindow(DWORD pid, const std::wstring& className, const std::wstring& title,
                   int milliseconds = 20'000);
inline HWND WaitForDialog(DWORD pid, const std::wstring& title, int milliseconds = 20'000) {
  return WaitForWindow(pid, L"#32770", title, milliseconds);
}
// Whether the window has gone within `milliseconds`.
bool WaitGone(HWND window, int milliseconds = 20'000);

// Every visible top-level window of the process of that class.
std::vector<HWND> WindowsOf(DWORD pid, const std::wstring& className);

// The control with `id` anywhere below `parent` (a file dialog's name field is inside a
// combo box), or nullptr.
HWND Item(HWND parent, int id);
// The first window of `className` below `parent`, or nullptr.
HWND ChildOfClass(HWND parent, const std::wstring& className);

std::wstring Text(HWND window);
void SetText(HWND window, const std::wstring& text);
// The selection of an edit field, from its first character to past its last.
std::pair<int, int> Selection(HWND edit);
// A click on the button `id` of `dialog`, posted: it runs in the dialog's loop.
void Click(HWND dialog, int id);

// The lines of a list box, and the items of a combo box.
std::vector<std::wstring> ListLines(HWND list);
std::vector<std::wstring> ComboItems(HWND combo);

}  // namespace win32_testing
