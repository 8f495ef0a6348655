// The container's own files, named where the journal and the copy are named.
#include "container/own_files.h"

#include "container/own_names.h"
#include "platform/files/files.h"

namespace vrx {

std::vector<std::filesystem::path> OwnFilesOf(const std::filesystem::path& container) {
  std::vector<std::filesystem::path> names = {container};
  const std::filesystem::path real = files::ResolveLinks(container).value_or(container);
  if (real != container) names.push_back(real);
  for (std::filesystem::path& name : OwnNamesBeside(real)) names.push_back(std::move(name));
  return names;
}

}  // namespace vrx
