// The file watch over QFileSystemWatcher: the file and its folder (a copy renamed over the file
// is a change of the folder, and the watch of the file is then taken up anew).
#include "platform/vcl/shellctrls.h"

#include <QFileSystemWatcher>

#include "platform/vcl/qt/peers.h"

namespace vcl {

struct TShellChangeNotifier::Peer {
  QFileSystemWatcher watcher;
  QString file;
  QString folder;
};

TShellChangeNotifier::TShellChangeNotifier(TForm* owner)
    : TComponent(owner), peer_(std::make_unique<Peer>()) {
  const auto changed = [this] {
    // The file renamed over loses its watch: the new one at the name is watched.
    if (!peer_->file.isEmpty() && !peer_->watcher.files().contains(peer_->file)) {
      peer_->watcher.addPath(peer_->file);
    }
    if (OnChange) OnChange(this);
  };
  QObject::connect(&peer_->watcher, &QFileSystemWatcher::fileChanged, &peer_->watcher, changed);
  QObject::connect(&peer_->watcher, &QFileSystemWatcher::directoryChanged, &peer_->watcher,
                   changed);
}

TShellChangeNotifier::~TShellChangeNotifier() = default;

void TShellChangeNotifier::SetFile(const std::filesystem::path& path) {
  if (!peer_->watcher.files().isEmpty()) peer_->watcher.removePaths(peer_->watcher.files());
  if (!peer_->watcher.directories().isEmpty()) {
    peer_->watcher.removePaths(peer_->watcher.directories());
  }
  peer_->file.clear();
  peer_->folder.clear();
  if (path.empty()) return;
  const std::u8string file = path.u8string();
  const std::u8string folder = path.parent_path().u8string();
  peer_->file = QString::fromUtf8(reinterpret_cast<const char*>(file.data()),
                                  static_cast<qsizetype>(file.size()));
  peer_->folder = QString::fromUtf8(reinterpret_cast<const char*>(folder.data()),
                                    static_cast<qsizetype>(folder.size()));
  peer_->watcher.addPath(peer_->file);
  if (!peer_->folder.isEmpty()) peer_->watcher.addPath(peer_->folder);
}

}  // namespace vcl
