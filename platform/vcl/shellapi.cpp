// The shell's drag and drop: drop handles over the dropped paths, and their delivery to a form.
#include "platform/vcl/shellapi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/vcl/form_window.h"
#include "platform/vcl/qtext.h"

namespace vcl {

struct DropFiles {
  struct Name {
    QString full;
    std::optional<AnsiString> cp1250;  // none when Windows-1250 cannot represent it
  };
  std::vector<Name> names;
};

namespace {

// The live handles. A handle that was finished, or never made, is refused instead of read, so
// a second DragFinish or a late DragQueryFileA is harmless.
std::set<HDROP>& LiveDrops() {
  static std::set<HDROP> live;
  return live;
}

}  // namespace

void DragAcceptFiles(HWND window, bool accept) {
  if (window) window->window_->setAcceptDrops(accept);
}

unsigned int DragQueryFileA(HDROP drop, unsigned int index, char* buffer, unsigned int size) {
  if (!LiveDrops().contains(drop)) return 0;
  const auto count = static_cast<unsigned int>(drop->names.size());
  if (index == 0xFFFFFFFFu) return count;
  if (index >= count) return 0;
  const AnsiString name = drop->names[index].cp1250.value_or(AnsiString());
  if (!buffer) return static_cast<unsigned int>(name.size());
  if (size == 0) return 0;
  const std::size_t copied = std::min<std::size_t>(size - 1, name.size());
  std::memcpy(buffer, name.data(), copied);
  buffer[copied] = '\0';
  return static_cast<unsigned int>(copied);
}

QString DragQueryFileName(HDROP drop, unsigned int index) {
  if (!LiveDrops().contains(drop) || index >= drop->names.size()) return QString();
  return drop->names[index].full;
}

void DragFinish(HDROP drop) {
  if (LiveDrops().erase(drop) != 0) delete drop;
}

// The handle lives for the length of Dispatch: the drop frees it afterwards unless Dispatch
// called DragFinish, so a form that never finishes it leaks nothing.
void DeliverDrop(TForm& form, const QStringList& localPaths) {
  Application->HandleMessage([&] {
    auto files = std::make_unique<DropFiles>();
    // A name Windows-1250 cannot represent stays in the drop, without a Windows-1250 form: the
    // form tells the user about it and takes the others.
    for (const QString& path : localPaths) files->names.push_back({path, FromQString(path)});
    const HDROP drop = files.release();
    LiveDrops().insert(drop);
    struct Finish {
      HDROP drop;
      ~Finish() { DragFinish(drop); }
    } finish{drop};
    TMessage message;
    message.Msg = WM_DROPFILES;
    message.WParam = reinterpret_cast<WPARAM>(drop);
    form.Dispatch(message);
  });
}

}  // namespace vcl
