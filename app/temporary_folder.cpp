// The program's own temporary folder: a fresh name, made by this user for this user alone.
#include "app/temporary_folder.h"

#include <random>
#include <system_error>

#include "platform/files/files.h"

namespace {

// Under C++20 u8string() yields char8_t, so the bytes are copied one by one into a plain string
// for `why`.
std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace

std::unique_ptr<TemporaryFolder> TemporaryFolder::Make(std::string& why) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    why = "the system has no temporary folder (" + error.message() + ")";
    return nullptr;
  }
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  // Both bounds are inclusive. sizeof counts the closing NUL: 62 letters give 63, and 63 - 2 = 61
  // is the index of the last letter.
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  // A name someone else took (a folder or anything else) is passed over, never used.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "vrek-";
    for (int i = 0; i < 6; ++i) name += kLetters[letter(pick)];
    const std::filesystem::path path = base / name;
    switch (files::MakeFolder(path, true)) {
      case files::FolderStatus::kMade:
        // The constructor is private, so make_unique could not call it.
        return std::unique_ptr<TemporaryFolder>(new TemporaryFolder(path));
      case files::FolderStatus::kExisted:
        continue;
      case files::FolderStatus::kFailed:
        // A failure with something already at the path counts as a taken name. symlink_status does
        // not follow links, so a dangling link counts too. With nothing there, another name would
        // not help, and the search ends.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) continue;
        why = "no folder can be made in " + Utf8Of(base);
        return nullptr;
    }
  }
  why = "every name tried in " + Utf8Of(base) + " is taken";
  return nullptr;
}

TemporaryFolder::~TemporaryFolder() {
  // Taking an error code keeps remove_all from throwing out of the destructor; what cannot be
  // removed stays.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
