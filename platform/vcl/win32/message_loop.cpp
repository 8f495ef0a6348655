// The window's thread: its message loop with the forms' accelerators and keyboard moves, the
// calls posted to it from any thread, and the timers, over one message-only window.
#include <deque>
#include <map>
#include <mutex>

#include "platform/vcl/win32/peers.h"

namespace vcl {
namespace win32 {
namespace {

constexpr UINT kPostedCall = WM_APP + 1;

struct PostedCalls {
  std::mutex mutex;
  std::deque<std::function<void()>> calls;
  bool woken = false;  // a kPostedCall is on its way
  HWND window = nullptr;
};

PostedCalls& Posted() {
  static PostedCalls posted;
  return posted;
}

std::map<UINT_PTR, TTimer*>& Timers() {
  static std::map<UINT_PTR, TTimer*> timers;
  return timers;
}

// One call per message, so that a call which opens a dialog lets the next ones run in its loop,
// in their order.
void RunOnePostedCall() {
  std::function<void()> call;
  {
    PostedCalls& posted = Posted();
    const std::lock_guard lock(posted.mutex);
    if (posted.calls.empty()) {
      posted.woken = false;
      return;
    }
    call = std::move(posted.calls.front());
    posted.calls.pop_front();
    posted.woken = !posted.calls.empty() && PostMessageW(posted.window, kPostedCall, 0, 0);
  }
  call();
}

LRESULT CALLBACK ThreadWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == kPostedCall) {
    RunOnePostedCall();
    return 0;
  }
  if (message == WM_TIMER) {
    const auto found = Timers().find(w);
    if (found != Timers().end()) {
      TTimer* timer = found->second;
      if (timer->OnTimer) Application->HandleMessage([timer] { timer->OnTimer(timer); });
    }
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

void CreateThreadWindow() {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = ThreadWindowProc;
  type.hInstance = Instance();
  type.lpszClassName = L"VrekThread";
  RegisterClassExW(&type);
  PostedCalls& posted = Posted();
  const std::lock_guard lock(posted.mutex);
  posted.window = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  Instance(), nullptr);
  // Calls posted before there was a window to carry them.
  if (!posted.calls.empty()) posted.woken = PostMessageW(posted.window, kPostedCall, 0, 0);
}

HWND ThreadWindow() {
  PostedCalls& posted = Posted();
  const std::lock_guard lock(posted.mutex);
  return posted.window;
}

void DestroyThreadWindow() {
  PostedCalls& posted = Posted();
  HWND window = nullptr;
  {
    const std::lock_guard lock(posted.mutex);
    window = posted.window;
    posted.window = nullptr;
    posted.woken = false;
  }
  if (window) DestroyWindow(window);
}

void HandleThreadMessage(MSG& message) {
  const HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root && message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) {
    if (TForm* form = FormOf(root)) {
      const HACCEL keys = AcceleratorsOf(*form);
      if (keys && TranslateAcceleratorW(root, keys, &message)) return;
      if (IsDialogMessageW(root, &message)) return;
    } else if (IsDialog(root) && IsDialogMessageW(root, &message)) {
      return;  // a dialog of ours without a loop of its own: the progress
    }
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void HandlePendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that waits for it
      return;
    }
    HandleThreadMessage(message);
  }
}

}  // namespace win32

void wing::PostToWindowThread(std::function<void()> call) {
  win32::PostedCalls& posted = win32::Posted();
  const std::lock_guard lock(posted.mutex);
  posted.calls.push_back(std::move(call));
  if (!posted.woken && posted.window) {
    posted.woken = PostMessageW(posted.window, win32::kPostedCall, 0, 0) != 0;
  }
}

void wing::ProcessEvents() {
  win32::HandlePendingMessages();
}

// ---- TTimer

TTimer::TTimer(TForm* owner) : TComponent(owner), peer_(std::make_unique<Peer>()) {
  static UINT_PTR lastId = 0;
  peer_->id = ++lastId;
  win32::Timers()[peer_->id] = this;
  Restart();
}

TTimer::~TTimer() {
  KillTimer(win32::ThreadWindow(), peer_->id);
  win32::Timers().erase(peer_->id);
}

void TTimer::Restart() {
  if (enabled_ && interval_ > 0) {
    SetTimer(win32::ThreadWindow(), peer_->id, static_cast<UINT>(interval_), nullptr);
  } else {
    KillTimer(win32::ThreadWindow(), peer_->id);
  }
}

}  // namespace vcl
