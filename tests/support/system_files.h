// Files that the operating system makes specially, for tests of what the core does with them:
// devices, named pipes, links, and files whose reads or writes really fail. Where a system has
// no such file, the helper says so and the test skips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace testing_support {

// A device that reads as endless zeros (/dev/zero), or nothing where there is none: Windows has
// none, but Wine passes Linux's through its drive Z:.
std::optional<std::filesystem::path> EndlessDevice();

// A device that reads as empty and takes every write: /dev/null, NUL on Windows.
std::filesystem::path NullDevice();

// A device on which every write fails as on a full disk (/dev/full), or nothing where there is
// none: Windows has none, but Wine passes Linux's through its drive Z:.
std::optional<std::filesystem::path> FullDevice();

// A regular file whose reads fail (/proc/self/mem: nothing is mapped at address 0), or nothing
// where there is none (Windows; Wine passes Linux's through its drive Z:).
std::optional<std::filesystem::path> UnreadableFile();

// Whether a read of UnreadableFile() at `offset` fails (nothing is mapped there).
bool ReadFailsAt(std::uint64_t offset);

// Makes the reads of `path`, which this process holds open, fail from now on, as on a failing
// card: the descriptor is swapped for one of UnreadableFile(). Returns false when it cannot.
bool BreakOpenFile(const std::filesystem::path& path);

// Makes the writes of `path`, which this process holds open, fail from now on as on a card that
// has filled up or gone: every descriptor on it is swapped for one of FullDevice(). Returns false
// when it cannot.
bool FillOpenFile(const std::filesystem::path& path);

// Makes a named pipe (a FIFO) at `path`. False where pipes are no files of a folder (Windows).
bool MakeNamedPipeAt(const std::filesystem::path& path);

// A named pipe that nobody writes to, removed when the object goes: a FIFO in `folder`, or on
// Windows a pipe of this process (Windows keeps pipes apart from folders).
class NamedPipe {
 public:
  explicit NamedPipe(const std::filesystem::path& folder);
  ~NamedPipe();
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  void* server_ = nullptr;  // Windows: the pipe's own end
};

// Makes `link` a symbolic link to `target`. Returns false where this process may not make one
// (Windows without developer mode or administrator rights; Wine, which only pretends to).
bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& link);

// The bytes a file takes on its volume: fewer than its length where it has holes.
std::uint64_t StoredBytes(const std::filesystem::path& path);

// Which file `path` names on its volume (POSIX: the inode; Windows: the file index), so that a
// test sees whether a name still leads to the same file; 0 when nothing is there.
std::uint64_t FileNumberOf(const std::filesystem::path& path);

// Whether this Windows program runs under Wine, which emulates some calls only in part (a file
// removed while open does not say so). Always false on POSIX.
bool UnderWine();

// Why a test that needs a symbolic link skips where MakeSymlink fails.
inline constexpr const char* kNoSymlinks =
    "this process can make no symbolic link here (Windows without developer mode or "
    "administrator rights; Wine only pretends to): the Linux run makes the link";

}  // namespace testing_support
