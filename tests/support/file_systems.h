// Real file systems for fault tests: a small tmpfs that really fills up, a loop-mounted ext4
// that can be shut down as by a power cut, and filling a file system to its last byte.
// Mounting needs root (CAP_SYS_ADMIN); tests skip, with the reason, where it is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A mount that goes with the object.
class ScopedMount {
 public:
  ScopedMount(const char* source, const std::filesystem::path& target, const char* type,
              unsigned long flags, const char* options);
  virtual ~ScopedMount();
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  bool Mounted() const { return error_.empty(); }
  const std::string& Why() const { return error_; }

 protected:
  ScopedMount() = default;
  std::filesystem::path target_;
  std::string error_ = "not mounted";
};

// A tmpfs of `size` ("4m", "40m") on `folder`, which is made when missing.
class Tmpfs : public ScopedMount {
 public:
  Tmpfs(const std::filesystem::path& folder, const std::string& size);
};

// A fresh ext4 of `megabytes` MB in the image file `image`, loop-mounted on `folder` (made
// when missing). Needs mkfs.ext4 and mount(8) besides root.
class LoopExt4 : public ScopedMount {
 public:
  LoopExt4(const std::filesystem::path& image, const std::filesystem::path& folder, int megabytes);
  // Unmounts and mounts the image again, as after a restart: what was durable is there.
  bool Remount();

 private:
  std::filesystem::path image_;
};

// A FAT file system of `megabytes` MB made by mkfs.fat in the image file `image`, mounted on
// `folder` by fusefat (FAT in FUSE, as some systems reach a card): modification and change
// times kept to 2 seconds, and a truncate to the length a file has refused (EPERM). Needs
// fusefat, mkfs.fat and /dev/fuse besides root.
class FuseFat : public ScopedMount {
 public:
  FuseFat(const std::filesystem::path& image, const std::filesystem::path& folder, int megabytes);
};

// Stops the ext4 whose folder is open as `folderFd` at once, without writing its journal, as a
// power cut would: from then on its writes and syncs fail with EIO. False where refused.
bool ShutDownExt4(int folderFd);

// Makes `file` on a file system take every byte still free there.
void FillUp(const std::filesystem::path& file);

// Runs a system program (found on PATH, else in /usr/sbin or /sbin) with `arguments`, its output
// dropped; its exit status, or -1 when it cannot be started.
int RunSystemProgram(const std::vector<std::string>& arguments);

}  // namespace testing_support
