// The watch on a file that tells when another program has changed it.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/vcl/forms.h"

namespace vcl {

// Tells when the file it watches may have changed: its bytes, its length, or another file put
// at its name (a copy renamed over it). Several changes may come as one; a change of another
// file in the same folder may come too, so the handler looks for itself.
class TShellChangeNotifier : public TComponent {
 public:
  struct Peer;
  explicit TShellChangeNotifier(TForm* owner);
  ~TShellChangeNotifier() override;
  // Watches the file at `path` (a native path) and its folder; an empty path watches nothing.
  void SetFile(const std::filesystem::path& path);
  // On the window's thread, even while a command runs (so the handler only takes note of it).
  TNotifyEvent OnChange;

 private:
  std::unique_ptr<Peer> peer_;
};

}  // namespace vcl
