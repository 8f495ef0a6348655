// Real file systems for fault tests.
#include "tests/support/file_systems.h"

#include <fcntl.h>
#include <linux/types.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tests/support/process.h"

// Mounts real file systems for tests, then fills or shuts them down. The constructors report
// failure by state, not by exception: they set target_ and leave error_ empty when the mount
// worked, which is what Mounted() reads. LoopExt4 and FuseFat first call MakeImageAndFolder, then
// RunSystemProgram once to format the image and once to mount it, stopping at the first step that
// fails. ScopedMount's destructor undoes the mount for the derived classes too.
extern char** environ;

namespace testing_support {
namespace {

// The shutdown request of ext4 (and xfs), and its flag "do not flush the journal".
constexpr unsigned long kShutdownRequest = _IOR('X', 125, __u32);
constexpr __u32 kNoLogFlush = 2;

}  // namespace

ScopedMount::ScopedMount(const char* source, const std::filesystem::path& target, const char* type,
                         unsigned long flags, const char* options)
    : target_(target) {
  if (::mount(source, target.c_str(), type, flags, options) == 0) {
    // error_ starts as "not mounted", so success has to empty it or Mounted() stays false.
    error_.clear();
  } else {
    error_ = std::strerror(errno);
  }
}

ScopedMount::~ScopedMount() {
  // After a failed mount nothing here belongs to this object, and unmounting could take down
  // another mount on the same path.
  if (!Mounted()) return;
  // A plain unmount is refused while a file there is still open; MNT_DETACH then takes the mount
  // out of the tree at once and the kernel finishes when the last user is gone.
  if (::umount2(target_.c_str(), 0) != 0) ::umount2(target_.c_str(), MNT_DETACH);
}

Tmpfs::Tmpfs(const std::filesystem::path& folder, const std::string& size) {
  std::error_code ec;
  // With an error code this does not throw; a folder that could not be made shows up as the
  // mount's own failure.
  std::filesystem::create_directories(folder, ec);
  target_ = folder;
  const std::string options = "size=" + size;
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    error_.clear();
  } else {
    error_ = std::strerror(errno);
  }
}

namespace {

// An empty image file of `megabytes` MB for a file system, and the folder it is to be mounted on.
bool MakeImageAndFolder(const std::filesystem::path& image, const std::filesystem::path& folder,
                        int megabytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Widening to off_t before the shift keeps large sizes from overflowing int: 4096 becomes
  // 4294967296 bytes. Since O_TRUNC emptied the file, it reads as zeros throughout.
  const bool sized = fd >= 0 && ::ftruncate(fd, off_t{megabytes} << 20) == 0;
  if (fd >= 0) ::close(fd);
  return sized;
}

}  // namespace

LoopExt4::LoopExt4(const std::filesystem::path& image, const std::filesystem::path& folder,
                   int megabytes)
    : image_(image) {
  target_ = folder;
  if (!MakeImageAndFolder(image, folder, megabytes)) {
    error_ = "cannot make the image file";
  } else if (RunSystemProgram({"mkfs.ext4", "-q", "-F", image.string()}) != 0) {
    // RunSystemProgram gives a nonzero value both for a failed run and for a program it cannot
    // start, so the message names both.
    error_ = "mkfs.ext4 failed or is missing";
  } else if (RunSystemProgram({"mount", "-o", "loop", image.string(), folder.string()}) != 0) {
    error_ = "cannot loop-mount an ext4 here";
  } else {
    error_.clear();
  }
}

bool LoopExt4::Remount() {
  // No lazy detach here: a file system still alive behind it could show cached data instead of
  // what reached the image.
  if (Mounted() && ::umount2(target_.c_str(), 0) != 0) {
    error_ = std::string("cannot unmount: ") + std::strerror(errno);
    return false;
  }
  // From here until the new mount succeeds the object counts as unmounted, so the destructor
  // leaves the folder alone.
  error_ = "not mounted";
  if (RunSystemProgram({"mount", "-o", "loop", image_.string(), target_.string()}) != 0) {
    error_ = "cannot loop-mount the ext4 again";
    return false;
  }
  error_.clear();
  return true;
}

FuseFat::FuseFat(const std::filesystem::path& image, const std::filesystem::path& folder,
                 int megabytes) {
  target_ = folder;
  if (!MakeImageAndFolder(image, folder, megabytes)) {
    error_ = "cannot make the image file";
  } else if (RunSystemProgram({"mkfs.fat", "-F", "16", image.string()}) != 0) {
    error_ = "mkfs.fat failed or is missing";
  } else if (RunSystemProgram({"fusefat", "-o", "rw+", image.string(), folder.string()}) != 0) {
    error_ = "cannot mount a FAT by fusefat here (is fusefat installed, /dev/fuse usable?)";
  } else {
    error_.clear();
  }
}

bool ShutDownExt4(int folderFd) {
  __u32 flags = kNoLogFlush;
  return ::ioctl(folderFd, kShutdownRequest, &flags) == 0;
}

void FillUp(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::vector<char> block(1 << 20, 'F');
  // Ever smaller writes, down to one byte, until nothing more goes in.
  for (std::size_t size = block.size(); size > 0;) {
    // A partial write keeps the size and only a refusal halves it: 1048576, 524288 and so on to 1,
    // then 0 ends the loop.
    if (::write(fd, block.data(), size) <= 0) size /= 2;
  }
  ::fsync(fd);
  ::close(fd);
}

int RunSystemProgram(const std::vector<std::string>& arguments) {
  // mkfs and mount live in the system folders, which a user's PATH may lack.
  std::vector<std::string> candidates = {arguments[0]};
  // A name with a slash is a path already and is tried only as given.
  if (arguments[0].find('/') == std::string::npos) {
    for (const char* folder : {"/usr/sbin/", "/sbin/"}) candidates.push_back(folder + arguments[0]);
  }
  for (const std::string& program : candidates) {
    std::vector<std::string> argv = arguments;
    argv[0] = program;
    try {
      // The first candidate that starts decides the result, even when its status is a failure.
      return RunProgram(argv).status;
    } catch (const std::runtime_error&) {
      // not found there: the next folder
    }
  }
  return -1;
}

}  // namespace testing_support
