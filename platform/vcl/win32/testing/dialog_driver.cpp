// For window tests on Windows: finding, reading and answering the system's windows and dialogs.
#include "platform/vcl/win32/testing/dialog_driver.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace win32_testing {
namespace {

// Another program's window may be busy: a message to it waits this long at most.
constexpr UINT kAnswerMilliseconds = 10'000;

LRESULT Ask(HWND window, UINT message, WPARAM w = 0, LPARAM l = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, message, w, l, SMTO_ABORTIFHUNG, kAnswerMilliseconds, &result);
  return static_cast<LRESULT>(result);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

struct Search {
  DWORD pid;
  const std::wstring* className;
  const std::wstring* title;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != search.pid || !IsWindowVisible(window) || ClassOf(window) != *search.className) {
    return TRUE;
  }
  if (search.title && !search.title->empty() && Text(window) != *search.title) return TRUE;
  search.found.push_back(window);
  return TRUE;
}

struct ChildSearch {
  int id;
  const std::wstring* className;
  HWND found = nullptr;
};

BOOL CALLBACK FindChild(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<ChildSearch*>(data);
  if ((search.className && ClassOf(window) == *search.className) ||
      (!search.className && GetDlgCtrlID(window) == search.id)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::vector<HWND> WindowsOf(DWORD pid, const std::wstring& className) {
  Search search{pid, &className, nullptr, {}};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForWindow(DWORD pid, const std::wstring& className, const std::wstring& title,
                   int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    Search search{pid, &className, &title, {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    if (!search.found.empty()) return search.found.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return nullptr;
}

bool WaitGone(HWND window, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

HWND Item(HWND parent, int id) {
  ChildSearch search{id, nullptr};
  EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND ChildOfClass(HWND parent, const std::wstring& className) {
  ChildSearch search{0, &className};
  EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// What a window answers, read into a buffer of the length it gave: a window that changes
// meanwhile (a list filled anew) may answer with an error, which reads as nothing.
std::wstring Answered(HWND window, LRESULT length, UINT message, WPARAM w) {
  if (length < 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  if (message == WM_GETTEXT) w = text.size();
  const LRESULT copied = Ask(window, message, w, reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied < 0 ? 0 : std::min(static_cast<std::size_t>(copied), text.size() - 1));
  return text;
}

std::wstring Text(HWND window) {
  return Answered(window, Ask(window, WM_GETTEXTLENGTH), WM_GETTEXT, 0);
}

void SetText(HWND window, const std::wstring& text) {
  Ask(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::pair<int, int> Selection(HWND edit) {
  DWORD from = 0;
  DWORD to = 0;
  Ask(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  return {static_cast<int>(from), static_cast<int>(to)};
}

// The dialog's own button first: a control further down may have the same id.
void Click(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (!button) button = Item(dialog, id);
  if (button) {
    PostMessageW(button, BM_CLICK, 0, 0);
  } else {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
}

std::vector<std::wstring> ListLines(HWND list) {
  std::vector<std::wstring> lines;
  const auto count = static_cast<int>(Ask(list, LB_GETCOUNT));
  for (int i = 0; i < count; ++i) {
    lines.push_back(Answered(list, Ask(list, LB_GETTEXTLEN, i), LB_GETTEXT, i));
  }
  return lines;
}

std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  const auto count = static_cast<int>(Ask(combo, CB_GETCOUNT));
  for (int i = 0; i < count; ++i) {
    items.push_back(Answered(combo, Ask(combo, CB_GETLBTEXTLEN, i), CB_GETLBTEXT, i));
  }
  return items;
}

}  // namespace win32_testing
