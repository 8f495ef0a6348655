// The shell's drag and drop: drop handles over the dropped paths, and their delivery to a form.
#include "platform/vcl/shellapi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/vcl/wing.h"

namespace vcl {

struct DropFiles {
  struct Name {
    WideString full;
    std::optional<AnsiString> cp1250;  // none when Windows-1250 cannot represent it
  };
  std::vector<Name> names;
};

namespace {

// The live handles. A handle that was finished, or never made, is refused instead of read, so
// a second DragFinish or a late DragQueryFile is harmless.
std::set<HDROP>& LiveDrops() {
  static std::set<HDROP> live;
  return live;
}

// The DragQueryFile protocol over one of the two forms of the names.
template <typename Char, typename Text>
unsigned int QueryName(HDROP drop, unsigned int index, Char* buffer, unsigned int size,
                       Text (*form)(const DropFiles::Name&)) {
  if (!LiveDrops().contains(drop)) return 0;
  const auto count = static_cast<unsigned int>(drop->names.size());
  if (index == 0xFFFFFFFFu) return count;
  if (index >= count) return 0;
  const Text name = form(drop->names[index]);
  if (!buffer) return static_cast<unsigned int>(name.size());
  if (size == 0) return 0;
  const std::size_t copied = std::min<std::size_t>(size - 1, name.size());
  std::copy_n(name.data(), copied, buffer);
  buffer[copied] = Char(0);
  return static_cast<unsigned int>(copied);
}

AnsiString Cp1250Form(const DropFiles::Name& name) {
  return name.cp1250.value_or(AnsiString());
}

WideString FullForm(const DropFiles::Name& name) {
  return name.full;
}

}  // namespace

unsigned int DragQueryFileA(HDROP drop, unsigned int index, char* buffer, unsigned int size) {
  return QueryName(drop, index, buffer, size, Cp1250Form);
}

unsigned int DragQueryFileW(HDROP drop, unsigned int index, char16_t* buffer, unsigned int size) {
  return QueryName(drop, index, buffer, size, FullForm);
}

void DragFinish(HDROP drop) {
  if (LiveDrops().erase(drop) != 0) delete drop;
}

// The handle lives for the length of Dispatch: the drop frees it afterwards unless Dispatch
// called DragFinish, so a form that never finishes it leaks nothing.
void wing::DeliverDrop(TForm& form, const std::vector<WideString>& paths) {
  Application->HandleMessage([&] {
    auto files = std::make_unique<DropFiles>();
    // A name Windows-1250 cannot represent stays in the drop, without a Windows-1250 form: the
    // form tells the user about it and takes the others.
    for (const WideString& path : paths) files->names.push_back({path, FromWide(path)});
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
