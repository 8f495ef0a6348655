// A folder of the program's own in the system's temporary folder, for the files a drag carries
// out: only this user may enter it, and it goes with all it holds.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

class TemporaryFolder {
 public:
  // A new folder "vrek-XXXXXX" in the system's temporary folder ($TMPDIR, else /tmp; on Windows
  // the user's). Nothing, with `why` (UTF-8) set, when none can be made.
  static std::unique_ptr<TemporaryFolder> Make(std::string& why);
  // Removes the folder and everything in it.
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  explicit TemporaryFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};
