// The container's own files, named where the journal and the copy are named.
#include "container/own_files.h"

#include "container/copy_file.h"
#include "container/journal.h"
#include "platform/files/files.h"

namespace vrx {

std::vector<std::filesystem::path> OwnFilesOf(const std::filesystem::path& container) {
  std::vector<std::filesystem::path> names = {container};
  const std::filesystem::path real = files::ResolveLinks(container).value_or(container);
  if (real != container) names.push_back(real);
  names.push_back(JournalPathFor(real));
  names.push_back(CopyPathFor(real));
  names.push_back(ShortCopyPathFor(real));
  return names;
}

}  // namespace vrx
