// POSIX implementation of the core's file calls.
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace files {
namespace {

// Large enough to stream at the device's speed, small enough to stay cheap.
constexpr std::size_t kCopyBlock = 1 << 20;

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A page-aligned buffer: unaligned buffers copy markedly slower.
struct AlignedBuffer {
  explicit AlignedBuffer(std::size_t size) {
    void* p = nullptr;
    if (posix_memalign(&p, 4096, size) != 0) throw std::bad_alloc();
    data.reset(static_cast<std::uint8_t*>(p));
    length = size;
  }
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data;
  std::size_t length = 0;
};

// Removes a failed output's name: a file, a link or a pipe, but never a device node such as a
// floppy drive the user wrote to.
void RemoveUnlessDevice(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) return;
  ::unlink(path.c_str());
}

// Opens without waiting: opening a named pipe would otherwise block until a writer came. Regular
// files and devices go back to blocking reads and writes.
int OpenNotWaiting(const char* path, int flags, mode_t mode = 0) {
  const int fd = OpenRetrying(path, flags | O_NONBLOCK, mode);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Where a copy that replaces a container may be written: a fresh file, or (only so that tests
// can make writes fail with /dev/full) a character device or pipe the name leads to. Anything
// else there under our ".new" name is dropped first, never written through.
enum class CopyTarget { kFresh, kFollow, kRefuse };

CopyTarget PrepareCopyPath(const std::filesystem::path& path, dev_t device, ino_t inode) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) return CopyTarget::kFresh;
  struct stat target {};
  const bool resolves = ::stat(path.c_str(), &target) == 0;
  if (resolves && target.st_dev == device && target.st_ino == inode) {
    return CopyTarget::kRefuse;  // another name of the container itself
  }
  if (S_ISDIR(named.st_mode) || S_ISBLK(named.st_mode)) return CopyTarget::kRefuse;
  if (resolves && (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode))) return CopyTarget::kFollow;
  // A leftover copy, a hard link to some other file, or a link to one (or to nothing).
  return ::unlink(path.c_str()) == 0 ? CopyTarget::kFresh : CopyTarget::kRefuse;
}

}  // namespace

std::optional<InputFile> InputFile::Open(const std::filesystem::path& path) {
  const int fd = OpenNotWaiting(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  Identity identity;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.modifiedSeconds = st.st_mtim.tv_sec;
  identity.modifiedNanoseconds = st.st_mtim.tv_nsec;
  identity.sparse =
      static_cast<std::uint64_t>(st.st_blocks) * 512 < static_cast<std::uint64_t>(st.st_size);
  return InputFile(fd, static_cast<std::uint64_t>(st.st_size), identity);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), identity_(other.identity_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    identity_ = other.identity_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;  // end of file
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool InputFile::Unchanged(const std::filesystem::path& path) const {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd_, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return opened.st_nlink > 0 && static_cast<std::uint64_t>(opened.st_size) == size_ &&
         opened.st_mtim.tv_sec == identity_.modifiedSeconds &&
         opened.st_mtim.tv_nsec == identity_.modifiedNanoseconds &&
         named.st_dev == identity_.device && named.st_ino == identity_.inode;
}

std::optional<OutputFile> OutputFile::Create(const std::filesystem::path& path) {
  const int fd = OpenNotWaiting(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return std::nullopt;
  return OutputFile(fd, path);
}

std::optional<OutputFile> OutputFile::CreateNew(const std::filesystem::path& path) {
  const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) return std::nullopt;
  return OutputFile(fd, path);
}

std::optional<OutputFile> OutputFile::CreateReplacement(const std::filesystem::path& path,
                                                        const InputFile& original) {
  int fd = -1;
  switch (PrepareCopyPath(path, original.identity_.device, original.identity_.inode)) {
    case CopyTarget::kRefuse:
      return std::nullopt;
    case CopyTarget::kFresh:
      fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
      break;
    case CopyTarget::kFollow:
      fd = OpenNotWaiting(path.c_str(), O_WRONLY);
      break;
  }
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  struct stat source {};
  if (S_ISREG(st.st_mode) && ::fstat(original.fd_, &source) == 0) {
    (void)::fchmod(fd, source.st_mode & 0777);  // a nicety: file systems without modes refuse it
  }
  return OutputFile(fd, path);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

OutputFile::~OutputFile() {
  Discard();
}

void OutputFile::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  RemoveUnlessDevice(path_);
}

bool OutputFile::IsPlainFileAtPath() const {
  struct stat opened {};
  struct stat named {};
  return fd_ >= 0 && ::fstat(fd_, &opened) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode) && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::WriteRepeated(std::uint8_t byte, std::uint64_t count) {
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyBlock)), byte);
  while (count > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size()));
    if (!Write(std::span(block.data(), n))) return false;
    count -= n;
  }
  return true;
}

CopyStatus OutputFile::CopyFrom(InputFile& in, std::uint64_t offset, std::uint64_t length) {
  if (!in.Sparse()) return CopyData(in, offset, length);
  // Only the stored extents are copied; the holes between them are skipped in the copy too.
  while (length > 0) {
    const off_t data = ::lseek(in.Descriptor(), static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0 && errno != ENXIO) return CopyData(in, offset, length);  // holes unknown here
    const std::uint64_t hole =
        data < 0 ? length
                 : std::min<std::uint64_t>(static_cast<std::uint64_t>(data) - offset, length);
    if (hole > 0) {
      struct stat st {};
      if (::fstat(in.Descriptor(), &st) != 0 ||
          static_cast<std::uint64_t>(st.st_size) < offset + hole) {
        return CopyStatus::kReadError;  // ended early
      }
      if (!SkipHole(hole)) return CopyStatus::kWriteError;
      offset += hole;
      length -= hole;
      if (length == 0) break;
    }
    const off_t end = ::lseek(in.Descriptor(), static_cast<off_t>(offset), SEEK_HOLE);
    const std::uint64_t extent =
        end > static_cast<off_t>(offset)
            ? std::min<std::uint64_t>(static_cast<std::uint64_t>(end) - offset, length)
            : length;
    if (const CopyStatus status = CopyData(in, offset, extent); status != CopyStatus::kOk) {
      return status;
    }
    offset += extent;
    length -= extent;
  }
  return CopyStatus::kOk;
}

CopyStatus OutputFile::CopyData(InputFile& in, std::uint64_t offset, std::uint64_t length) {
  // The kernel copies without passing the bytes through user space, where it can.
  while (length > 0) {
    auto inOffset = static_cast<off64_t>(offset);
    const ssize_t n =
        ::copy_file_range(in.Descriptor(), &inOffset, fd_, nullptr,
                          static_cast<std::size_t>(std::min<std::uint64_t>(length, 1ULL << 30)), 0);
    if (n > 0) {
      offset += static_cast<std::uint64_t>(n);
      length -= static_cast<std::uint64_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // 0 (an early end), or an error that may be the kernel's (EXDEV, EINVAL, ENOSYS) or a
      // real one: the buffered loop tells a read error from a write error.
      return CopyBuffered(in, offset, length);
    }
  }
  return CopyStatus::kOk;
}

CopyStatus OutputFile::CopyBuffered(InputFile& in, std::uint64_t offset, std::uint64_t length) {
  AlignedBuffer buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyBlock)));
  while (length > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.length));
    const auto got = in.ReadAt(offset, std::span(buffer.data.get(), want));
    if (!got || *got != want) return CopyStatus::kReadError;
    if (!Write(std::span<const std::uint8_t>(buffer.data.get(), want))) {
      return CopyStatus::kWriteError;
    }
    offset += want;
    length -= want;
  }
  return CopyStatus::kOk;
}

bool OutputFile::SkipHole(std::uint64_t length) {
  // Lengthen the file and move past the new end: the gap reads as zeros and takes no space.
  // Where that is not possible (a device), the zeros are written.
  const off_t here = ::lseek(fd_, 0, SEEK_CUR);
  const auto end = static_cast<off_t>(static_cast<std::uint64_t>(here) + length);
  if (here >= 0 && ::ftruncate(fd_, end) == 0 && ::lseek(fd_, end, SEEK_SET) == end) return true;
  return WriteRepeated(0, length);
}

bool OutputFile::Finish() {
  if (fd_ < 0) return false;
  int rc;
  do {
    rc = ::fsync(fd_);
  } while (rc != 0 && errno == EINTR);
  // Devices such as /dev/full cannot be synced; for them only the writes count.
  const bool synced = rc == 0 || errno == EINVAL || errno == EROFS;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (synced && closed) return true;
  RemoveUnlessDevice(path_);
  return false;
}

bool OutputFile::Close() {
  if (fd_ < 0) return false;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed) RemoveUnlessDevice(path_);
  return closed;
}

bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool SyncFolder(const std::filesystem::path& folder) {
  const int fd = OpenRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const int rc = ::fsync(fd);
  const bool ok = rc == 0 || errno == EINVAL || errno == ENOTSUP;
  ::close(fd);
  return ok;
}

FolderStatus MakeFolder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return FolderStatus::kMade;
  if (errno != EEXIST) return FolderStatus::kFailed;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? FolderStatus::kExisted
                                                                : FolderStatus::kFailed;
}

bool WriteStandardOutput(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

std::uint64_t ReclaimableSize(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return 0;
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

}  // namespace files
