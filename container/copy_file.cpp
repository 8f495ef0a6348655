// The copy that is to take a file's place.
#include "container/copy_file.h"

namespace vrx {

// Creates the copy a change writes beside its container, and finds one left behind by a change cut
// off. Creation and search use the same two names, the short one second, so a copy made under
// either is found.
files::Creation CreateCopyBeside(const std::filesystem::path& path, std::filesystem::path& name) {
  name = CopyPathFor(path);
  files::Creation created = files::CreateCopy(name);
  // Only a name that is too long leads to the short one; any other failure is returned with the
  // first name.
  if (created.status != files::CreateStatus::kNameTooLong) return created;
  name = ShortCopyPathFor(path);
  return files::CreateCopy(name);
}

}  // namespace vrx

namespace vrx {

bool IsLeftoverCopy(const std::filesystem::path& container, const std::filesystem::path& copy) {
  const std::optional<files::Ownership> there = files::OwnershipOf(copy);
  if (!there || !there->regular) return false;
  if (there->known && there->user != files::ThisUser() &&
      files::FileSystemOf(container) != files::FileSystemFamily::kFat) {
    return false;
  }
  const std::optional<files::InputFile> file = files::InputFile::Open(copy);
  // A hard link to the container passes the checks above, and without IsAt would count as a
  // leftover.
  return file && !file->IsAt(container) && !file->LockedElsewhere();
}

std::optional<std::filesystem::path> LeftoverCopyBeside(const std::filesystem::path& path) {
  const std::optional<std::filesystem::path> real = files::ResolveLinks(path);
  if (!real) return std::nullopt;
  const std::optional<files::InputFile> container = files::InputFile::Open(*real);
  // While a change holds this lock, the copy may be its unfinished work.
  if (!container || container->LockedElsewhere()) return std::nullopt;
  for (const std::filesystem::path& copy : {CopyPathFor(*real), ShortCopyPathFor(*real)}) {
    if (IsLeftoverCopy(*real, copy)) return copy;
  }
  return std::nullopt;
}

}  // namespace vrx
