// The file watch over FindFirstChangeNotificationW on the file's folder (a copy renamed over the
// file, or its bytes or length changed), waited for on a thread of its own.
#include "platform/vcl/shellctrls.h"

#include <atomic>
#include <thread>

#include "platform/vcl/win32/peers.h"

namespace vcl {

struct TShellChangeNotifier::Peer {
  ~Peer() { Stop(); }
  void Stop() {
    if (!thread.joinable()) return;
    SetEvent(stop);
    thread.join();
    CloseHandle(stop);
    stop = nullptr;
  }

  HANDLE stop = nullptr;
  std::thread thread;
  std::atomic<bool> posted = false;  // one call on its way at a time
};

TShellChangeNotifier::TShellChangeNotifier(TForm* owner)
    : TComponent(owner), peer_(std::make_unique<Peer>()) {}

TShellChangeNotifier::~TShellChangeNotifier() = default;

void TShellChangeNotifier::SetFile(const std::filesystem::path& path) {
  peer_->Stop();
  if (path.empty()) return;
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const HANDLE change = FindFirstChangeNotificationW(
      folder.c_str(), FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
  if (change == INVALID_HANDLE_VALUE) return;  // the activation's look still sees a change
  peer_->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!peer_->stop) {
    FindCloseChangeNotification(change);
    return;
  }
  peer_->thread =
      std::thread([this, self = TWeakRef<TShellChangeNotifier>(this), change, stop = peer_->stop] {
        const HANDLE waits[2] = {stop, change};
        while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
          if (!peer_->posted.exchange(true)) {
            wing::PostToWindowThread([self] {
              TShellChangeNotifier* notifier = self.get();
              if (!notifier) return;
              notifier->peer_->posted = false;
              if (notifier->OnChange) notifier->OnChange(notifier);
            });
          }
          if (!FindNextChangeNotification(change)) break;
        }
        FindCloseChangeNotification(change);
      });
}

}  // namespace vcl
