// POSIX implementation of the core's file calls.
#include "platform/files/files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

// A container over 2 GiB needs 64-bit offsets on 32-bit targets too.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");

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

// Opens without waiting: opening a named pipe would otherwise block until the other side came.
// Regular files and devices go back to blocking reads and writes.
int OpenNotWaiting(const char* path, int flags, mode_t mode = 0) {
  const int fd = OpenRetrying(path, flags | O_NONBLOCK, mode);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// An open-file-description write lock of the whole file: it needs a descriptor opened for
// writing, belongs to the open file (not the process), and goes when that closes.
LockStatus LockExclusively(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return LockStatus::kLocked;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return LockStatus::kHeld;
    return errno == EBADF ? LockStatus::kNotWritable : LockStatus::kUnsupported;
  }
}

// Whether opening for writing failed because this user may not write the file.
bool RefusedWriting(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsDevice(mode_t mode) {
  return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode);
}

// Ranges of the file for sync_file_range; errors that only say the call does not apply here
// (a file system or file without write-back) are no failure.
bool SyncRange(int fd, std::uint64_t from, std::uint64_t to, unsigned flags) {
  if (to <= from) return true;
  int rc;
  do {
    rc = ::sync_file_range(fd, static_cast<off64_t>(from), static_cast<off64_t>(to - from), flags);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || errno == EINVAL || errno == ESPIPE || errno == ENOSYS || errno == EOPNOTSUPP;
}

}  // namespace

namespace {

// Whether `error` says that a file system is full (or a quota used up).
bool NoSpace(int error) {
  return error == ENOSPC || error == EDQUOT;
}

// Reads up to out.size() bytes from `offset`, fewer only where the file ends.
std::optional<std::size_t> ReadAllAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;  // end of file
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool WriteAllAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes, int& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (n == 0) {
      error = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

namespace {

// The kernel's rule for links in shared folders (fs.protected_symlinks): a link in a sticky folder
// that anyone may write is followed only by its owner, or when it is the folder owner's.
bool MayFollow(const struct stat& link, const struct stat& folder) {
  if (link.st_uid == ::geteuid()) return true;
  if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return folder.st_uid == link.st_uid;
}

// Past this many links a chain counts as a circle, as the kernel counts it (MAXSYMLINKS).
constexpr int kMostLinks = 40;

// The parts of `path` after its root, in order.
void PushParts(const std::filesystem::path& path, std::deque<std::filesystem::path>& parts) {
  const std::filesystem::path relative = path.relative_path();
  parts.insert(parts.begin(), relative.begin(), relative.end());
}

// Whether the folder that would hold `path` may be reached: no link of another user's on the way.
bool FolderReachable(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  return folder.empty() || FollowLinks(folder).status != LinkStatus::kNotFollowed;
}

}  // namespace

std::optional<InputFile> InputFile::Open(const std::filesystem::path& path) {
  const int fd = OpenNotWaiting(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  InputFile file(fd, 0, {});
  if (!file.Refresh()) return std::nullopt;
  return file;
}

bool InputFile::Refresh() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  identity_.device = st.st_dev;
  identity_.inode = st.st_ino;
  identity_.modifiedSeconds = st.st_mtim.tv_sec;
  identity_.modifiedNanoseconds = st.st_mtim.tv_nsec;
  identity_.changedSeconds = st.st_ctim.tv_sec;
  identity_.changedNanoseconds = st.st_ctim.tv_nsec;
  identity_.sparse =
      static_cast<std::uint64_t>(st.st_blocks) * 512 < static_cast<std::uint64_t>(st.st_size);
  size_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

InputFile::~InputFile() {
  if (lockFd_ >= 0) ::close(lockFd_);
  if (fd_ >= 0) ::close(fd_);
}

std::optional<InputFile> InputFile::OpenAgain() const {
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  return InputFile(fd, size_, identity_);
}

std::optional<std::size_t> InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  return ReadAllAt(fd_, offset, out);
}

LockStatus InputFile::TryLock(const std::filesystem::path& path) {
  if (lockFd_ >= 0) return LockStatus::kLocked;
  const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return RefusedWriting(errno) ? LockStatus::kNotWritable : LockStatus::kHeld;
  struct stat opened {};
  struct stat reading {};
  if (::fstat(fd, &opened) != 0 || ::fstat(fd_, &reading) != 0 || !SameFile(opened, reading)) {
    ::close(fd);
    return LockStatus::kHeld;  // another file at the path now: the caller looks again
  }
  const LockStatus status = LockExclusively(fd);
  if (status == LockStatus::kLocked) {
    lockFd_ = fd;
  } else {
    ::close(fd);
  }
  return status;
}

bool InputFile::LockedElsewhere() const {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int rc;
  do {
    rc = ::fcntl(fd_, F_OFD_GETLK, &lock);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 && lock.l_type != F_UNLCK;
}

std::optional<FileStamp> InputFile::CurrentStamp() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_dev),
                   static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size),
                   st.st_mtim.tv_sec,
                   st.st_mtim.tv_nsec,
                   st.st_ctim.tv_sec,
                   st.st_ctim.tv_nsec};
}

bool InputFile::IsAt(const std::filesystem::path& path) const {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd_, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

bool InputFile::Unchanged(const std::filesystem::path& path) const {
  struct stat opened {};
  if (!IsAt(path) || ::fstat(fd_, &opened) != 0) return false;
  return opened.st_nlink > 0 && static_cast<std::uint64_t>(opened.st_size) == size_ &&
         opened.st_mtim.tv_sec == identity_.modifiedSeconds &&
         opened.st_mtim.tv_nsec == identity_.modifiedNanoseconds &&
         opened.st_ctim.tv_sec == identity_.changedSeconds &&
         opened.st_ctim.tv_nsec == identity_.changedNanoseconds;
}

namespace {

// How long a named pipe may keep us waiting for its writer. A writer started before us is
// already waiting in its open and comes at once.
constexpr int kWriterWaitMilliseconds = 500;

enum class PipeProbe { kData, kSilentWriter, kNoWriter, kError };

// One read of a pipe opened without blocking; a byte it gets is kept in `first`. A read of
// nothing means that nobody writes (yet).
PipeProbe ProbePipe(int fd, std::optional<std::uint8_t>& first) {
  std::uint8_t byte = 0;
  ssize_t n;
  do {
    n = ::read(fd, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 1) {
    first = byte;
    return PipeProbe::kData;
  }
  if (n == 0) return PipeProbe::kNoWriter;
  return errno == EAGAIN ? PipeProbe::kSilentWriter : PipeProbe::kError;
}

// Waits a moment for a pipe's writer. False when none came (or the pipe fails); a writer that
// came and went without a byte leaves an empty stream.
bool AwaitWriter(int fd, std::optional<std::uint8_t>& first) {
  PipeProbe probe = ProbePipe(fd, first);
  if (probe == PipeProbe::kNoWriter) {
    // A pipe shows "hung up" only once a writer has come and gone; until then, nothing.
    pollfd ready = {fd, POLLIN, 0};
    int rc;
    do {
      rc = ::poll(&ready, 1, kWriterWaitMilliseconds);
    } while (rc < 0 && errno == EINTR);
    probe = ProbePipe(fd, first);
    if (probe == PipeProbe::kNoWriter) return (ready.revents & POLLHUP) != 0;
  }
  return probe == PipeProbe::kData || probe == PipeProbe::kSilentWriter;
}

}  // namespace

std::optional<InputStream> InputStream::Open(const std::filesystem::path& path) {
  const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::uint8_t> first;
  // A character device (a terminal, a serial port, /dev/null, /dev/zero) holds no image.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode) ||
      (S_ISFIFO(st.st_mode) && !AwaitWriter(fd, first))) {
    ::close(fd);
    return std::nullopt;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // from here on, reads wait for data
  std::optional<std::uint64_t> length;
  if (S_ISREG(st.st_mode)) {
    length = static_cast<std::uint64_t>(st.st_size);
  } else if (S_ISBLK(st.st_mode)) {
    // A drive's length is its medium's; fstat gives none.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end >= 0 && ::lseek(fd, 0, SEEK_SET) == 0) length = static_cast<std::uint64_t>(end);
  }
  InputStream stream(fd, length);
  stream.first_ = first;
  return stream;
}

InputStream::~InputStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> InputStream::Read(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  if (first_ && !out.empty()) {
    out[0] = *std::exchange(first_, std::nullopt);
    done = 1;
  }
  while (done < out.size()) {
    const ssize_t n = ::read(fd_, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;  // end of the stream
    done += static_cast<std::size_t>(n);
  }
  position_ += done;
  return done;
}

Creation CreateCopy(const std::filesystem::path& path) {
  if (!FolderReachable(path)) return {CreateStatus::kFailed, {}};
  struct stat there {};
  if (::lstat(path.c_str(), &there) == 0) {
    // Only a name of our own is removed; the name goes, never what it leads to.
    if (S_ISDIR(there.st_mode) || there.st_uid != ::geteuid()) return {CreateStatus::kTaken, {}};
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return {CreateStatus::kFailed, {}};
  } else if (errno == ENAMETOOLONG) {
    return {CreateStatus::kNameTooLong, {}};
  }
  const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) {
    switch (errno) {
      case ENAMETOOLONG:
        return {CreateStatus::kNameTooLong, {}};
      case EEXIST:  // made by someone else meanwhile
        return {CreateStatus::kTaken, {}};
      default:
        return {CreateStatus::kFailed, {}};
    }
  }
  return {CreateStatus::kCreated, OutputFile(fd, path, true)};
}

Creation CreateExclusive(const std::filesystem::path& path, bool privateToUser) {
  if (!FolderReachable(path)) return {CreateStatus::kFailed, {}};
  const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                              privateToUser ? 0600 : 0666);
  if (fd >= 0) return {CreateStatus::kCreated, OutputFile(fd, path, true)};
  switch (errno) {
    case EEXIST:
      return {CreateStatus::kTaken, {}};
    case ENAMETOOLONG:
      return {CreateStatus::kNameTooLong, {}};
    default:
      return {CreateStatus::kFailed, {}};
  }
}

std::optional<OutputFile> CreateNew(const std::filesystem::path& path, bool privateToUser) {
  return std::move(CreateExclusive(path, privateToUser).file);
}

std::optional<OutputFile> OpenDevice(const std::filesystem::path& path) {
  if (FollowLinks(path).status == LinkStatus::kNotFollowed) return std::nullopt;
  const int fd = OpenNotWaiting(path.c_str(), O_WRONLY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !IsDevice(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return OutputFile(fd, path, false);
}

void OutputFile::Discard() {
  if (fd_ < 0) return;
  const bool remove = created_ && !kept_ && StillAtPath();
  ::close(fd_);
  fd_ = -1;
  if (remove) ::unlink(path_.c_str());
}

bool OutputFile::StillAtPath() const {
  struct stat opened {};
  struct stat named {};
  return fd_ >= 0 && ::fstat(fd_, &opened) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode) && SameFile(opened, named);
}

bool OutputFile::Failed(int error) {
  outOfSpace_ = NoSpace(error);
  return false;
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(errno);
    }
    if (n == 0) return Failed(EIO);
    done += static_cast<std::size_t>(n);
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
      if (::fstat(in.Descriptor(), &st) != 0) return CopyStatus::kReadError;
      if (static_cast<std::uint64_t>(st.st_size) < offset + hole) return CopyStatus::kSourceEnded;
      if (!SkipHole(hole)) return outOfSpace_ ? CopyStatus::kNoSpace : CopyStatus::kWriteError;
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
    if (!got) return CopyStatus::kReadError;
    if (*got != want) return CopyStatus::kSourceEnded;
    if (!Write(std::span<const std::uint8_t>(buffer.data.get(), want))) {
      return outOfSpace_ ? CopyStatus::kNoSpace : CopyStatus::kWriteError;
    }
    offset += want;
    length -= want;
  }
  return CopyStatus::kOk;
}

bool OutputFile::SkipHole(std::uint64_t length) {
  // Lengthen the file and move past the new end: the gap reads as zeros and takes no space.
  // Where that is not possible (a file system without holes), the zeros are written.
  const off_t here = ::lseek(fd_, 0, SEEK_CUR);
  const auto end = static_cast<off_t>(static_cast<std::uint64_t>(here) + length);
  if (here >= 0 && ::ftruncate(fd_, end) == 0 && ::lseek(fd_, end, SEEK_SET) == end) return true;
  return WriteRepeated(0, length);
}

bool OutputFile::WriteBack() {
  const off_t here = ::lseek(fd_, 0, SEEK_CUR);
  if (here < 0) return true;  // no position (a pipe): nothing to write back
  const auto written = static_cast<std::uint64_t>(here);
  // Send what came since the last call on its way, then wait for what came before it: the
  // device stays busy while at most two calls' worth of bytes is waiting.
  if (!SyncRange(fd_, sentBack_, written, SYNC_FILE_RANGE_WRITE) ||
      !SyncRange(
          fd_, waitedFor_, sentBack_,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)) {
    return Failed(errno);
  }
  waitedFor_ = sentBack_;
  sentBack_ = std::max(sentBack_, written);
  return true;
}

bool OutputFile::Sync() {
  if (fd_ < 0) return false;
  int rc;
  do {
    rc = ::fsync(fd_);
  } while (rc != 0 && errno == EINTR);
  // Devices such as a pipe cannot be synced; for them only the writes count.
  if (rc == 0 || errno == EINVAL || errno == EROFS) return true;
  return Failed(errno);
}

bool OutputFile::Finish() {
  if (fd_ < 0) return false;
  const bool synced = Sync();
  const bool ours = created_ && StillAtPath();
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (synced && closed) {
    kept_ = true;
    return true;
  }
  if (ours) ::unlink(path_.c_str());
  return false;
}

bool OutputFile::SetModified(std::int64_t seconds) {
  if (fd_ < 0) return false;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  return ::futimens(fd_, times) == 0;
}

bool OutputFile::Close() {
  if (fd_ < 0) return false;
  const bool ours = created_ && StillAtPath();
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (closed) {
    kept_ = true;
    return true;
  }
  if (ours) ::unlink(path_.c_str());
  return false;
}

LockStatus OutputFile::TryLock() {
  return LockExclusively(fd_);
}

void OutputFile::TakeOwnerOf(const InputFile& file) {
  struct stat st {};
  // Not essential: where the process may not, the file stays ours.
  if (fd_ < 0 || ::fstat(file.fd_, &st) != 0) return;
  const bool owned = ::fchown(fd_, st.st_uid, st.st_gid) == 0;
  static_cast<void>(owned);
}

RenameStatus OutputFile::RenameOver(const std::filesystem::path& target) {
  if (fd_ < 0) return RenameStatus::kFailed;
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    // Owner and group where we may (root may both; a user may give a group of their own),
    // then the permission bits, which a change of owner may have cleared.
    const bool owned = ::fchown(fd_, old.st_uid, old.st_gid) == 0 ||
                       ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) == 0;
    static_cast<void>(owned);                 // neither is essential: the file stays ours otherwise
    (void)::fchmod(fd_, old.st_mode & 0777);  // file systems without modes refuse it
  }
  if (!StillAtPath()) return RenameStatus::kNotOurs;
  kept_ = true;  // renamed or not, a complete file is not thrown away
  if (std::rename(path_.c_str(), target.c_str()) != 0) return RenameStatus::kFailed;
  path_ = target;
  return RenameStatus::kRenamed;
}

std::optional<FileIdentity> OutputFile::Identity() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<NameFacts> WhatStandsAt(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  NameFacts facts;
  facts.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  facts.link = S_ISLNK(st.st_mode);
  facts.kind = S_ISREG(st.st_mode)    ? PathKind::kFile
               : S_ISDIR(st.st_mode)  ? PathKind::kFolder
               : IsDevice(st.st_mode) ? PathKind::kDevice
                                      : PathKind::kOther;
  return facts;
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::filesystem::path SystemPath(const std::filesystem::path& path) {
  return path;
}

PathKind KindOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENAMETOOLONG) return PathKind::kNameTooLong;
    return errno == ENOENT || errno == ENOTDIR ? PathKind::kNothing : PathKind::kOther;
  }
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  return IsDevice(st.st_mode) ? PathKind::kDevice : PathKind::kOther;
}

Resolution FollowLinks(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path start =
      path.is_absolute() ? path : std::filesystem::current_path(ec) / path;
  if (ec) return {LinkStatus::kNowhere, {}};
  // `done` holds no link: a ".." after it is the folder it names.
  std::filesystem::path done = start.root_path();
  std::deque<std::filesystem::path> rest;
  PushParts(start, rest);
  int links = 0;
  while (!rest.empty()) {
    const std::filesystem::path part = rest.front();
    rest.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      done = done.parent_path();
      continue;
    }
    const std::filesystem::path next = done / part;
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      // Nothing there: the rest names what does not exist yet.
      done = next;
      for (const auto& later : rest) done /= later;
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      done = next;
      continue;
    }
    struct stat folder {};
    if (::lstat(done.c_str(), &folder) != 0) return {LinkStatus::kNowhere, {}};
    if (!MayFollow(st, folder)) return {LinkStatus::kNotFollowed, next};
    if (++links > kMostLinks) return {LinkStatus::kNowhere, {}};
    std::error_code readError;
    const std::filesystem::path target = std::filesystem::read_symlink(next, readError);
    if (readError) return {LinkStatus::kNowhere, {}};
    if (target.is_absolute()) done = target.root_path();
    PushParts(target.is_absolute() ? target : std::filesystem::path("/") / target, rest);
  }
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
    return {LinkStatus::kResolved, path};
  }
  // A link must lead to something, as opening it would.
  struct stat named {};
  if (::lstat(done.c_str(), &named) != 0) return {LinkStatus::kNowhere, {}};
  return {LinkStatus::kResolved, done};
}

std::optional<std::filesystem::path> ResolveLinks(const std::filesystem::path& path) {
  Resolution resolution = FollowLinks(path);
  if (resolution.status != LinkStatus::kResolved) return std::nullopt;
  return std::move(resolution.path);
}

std::optional<Ownership> OwnershipOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return Ownership{S_ISREG(st.st_mode), true, st.st_uid, st.st_gid,
                   static_cast<std::uint32_t>(st.st_mode & 07777)};
}

std::uint32_t ThisUser() {
  return ::geteuid();
}

bool MayWrite(const std::filesystem::path& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool SyncFolder(const std::filesystem::path& folder) {
  const int fd = OpenRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  const bool ok = rc == 0 || errno == EINVAL || errno == ENOTSUP;
  ::close(fd);
  return ok;
}

FolderStatus MakeFolder(const std::filesystem::path& path, bool privateToUser) {
  if (!FolderReachable(path)) return FolderStatus::kFailed;
  if (::mkdir(path.c_str(), privateToUser ? 0700 : 0777) == 0) return FolderStatus::kMade;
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

FileSystemFamily FileSystemOf(const std::filesystem::path& path) {
  struct statfs st {};
  if (::statfs(path.empty() ? "." : path.c_str(), &st) != 0) return FileSystemFamily::kUnknown;
  // exFAT's magic number, for kernels whose headers predate its driver.
  constexpr std::uint64_t kExfatMagic = 0x2011BAB0;
  const auto type = static_cast<std::uint64_t>(st.f_type);
  return type == MSDOS_SUPER_MAGIC || type == kExfatMagic ? FileSystemFamily::kFat
                                                          : FileSystemFamily::kOther;
}

bool RemoveFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::optional<FileInPlace> FileInPlace::Open(const InputFile& file,
                                             const std::filesystem::path& path) {
  const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat opened {};
  struct stat reading {};
  if (::fstat(fd, &opened) != 0 || ::fstat(file.fd_, &reading) != 0 || !SameFile(opened, reading)) {
    ::close(fd);
    return std::nullopt;
  }
  return FileInPlace(fd);
}

FileInPlace::~FileInPlace() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileInPlace::Failed(int error) {
  outOfSpace_ = NoSpace(error);
  return false;
}

bool FileInPlace::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  int error = 0;
  if (!WriteAllAt(fd_, offset, bytes, error)) return Failed(error);
  Wrote(offset, bytes.size());
  return true;
}

bool FileInPlace::Resize(std::uint64_t length) {
  int rc;
  do {
    rc = ::ftruncate(fd_, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || Failed(errno);
}

std::optional<std::uint64_t> FileInPlace::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool FileInPlace::WriteBack() {
  // As OutputFile::WriteBack: send on their way the bytes written since the last call, and wait
  // for those it sent.
  if (!SyncRange(fd_, writtenFrom_, writtenTo_, SYNC_FILE_RANGE_WRITE) ||
      !SyncRange(
          fd_, sentFrom_, sentTo_,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)) {
    return Failed(errno);
  }
  sentFrom_ = writtenFrom_;
  sentTo_ = writtenTo_;
  writtenFrom_ = writtenTo_ = 0;
  return true;
}

bool FileInPlace::Sync() {
  int rc;
  do {
    rc = ::fsync(fd_);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || errno == EINVAL || Failed(errno);
}

std::optional<ScratchFile> ScratchFile::Create(const std::filesystem::path& folder) {
  int fd = OpenRetrying(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd < 0) {
    // A file system without unnamed files: a fresh name, gone again at once.
    std::string name = (folder / "vrek-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::unlink(name.c_str());
  }
  return ScratchFile(fd);
}

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ScratchFile::Append(std::span<const std::uint8_t> bytes) {
  int error = 0;
  if (!WriteAllAt(fd_, size_, bytes, error)) {
    outOfSpace_ = NoSpace(error);
    return false;
  }
  size_ += bytes.size();
  return true;
}

std::optional<std::size_t> ScratchFile::ReadAt(std::uint64_t offset,
                                               std::span<std::uint8_t> out) const {
  return ReadAllAt(fd_, offset, out);
}

}  // namespace files
