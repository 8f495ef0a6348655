// Windows implementation of the core's file calls: wide-character paths, 64-bit offsets, every
// read, write and flush checked.
#include "platform/files/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winioctl.h>

// windows.h names its own ReplaceFile function through a macro.
#undef ReplaceFile

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace files {
namespace {

namespace fs = std::filesystem;

// Large enough to stream at the device's speed, small enough to stay cheap.
constexpr std::size_t kCopyBlock = 1 << 20;
// ReadFile and WriteFile count in 32 bits.
constexpr std::size_t kMostPerCall = 1u << 30;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A file being read may be read and written by others (InputFile::Unchanged tells whether it
// changed meanwhile), but not removed or renamed: while a container is copied, nobody can
// delete it or put another file in its place only to have the copy replace that.
constexpr DWORD kShareForReading = FILE_SHARE_READ | FILE_SHARE_WRITE;
// What a copy keeps of the container's attributes (never read-only: the copy is written).
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The files are held as C run-time descriptors, as on POSIX; each stands for one handle.
HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Hands `handle` to the C run time. Returns -1, the handle closed, when it cannot take it.
int DescriptorFor(HANDLE handle, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

std::uint64_t FileIndex(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Whether `handle` is an ordinary file: on a disk (no console, printer, pipe or device such as
// NUL), no folder, and no volume or disk opened whole (those answer no file facts).
bool IsRegularFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// The facts of what `path` names, a link followed (or, with `ownName`, the link itself).
bool FactsAt(const fs::path& path, BY_HANDLE_FILE_INFORMATION& info, bool ownName = false) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (ownName ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  return ok;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& info, std::uint64_t volume, std::uint64_t index) {
  return info.dwVolumeSerialNumber == volume && FileIndex(info) == index;
}

// Last write time in 100-nanosecond ticks, split as POSIX times are.
void SetModified(const FILETIME& time, std::int64_t& seconds, long& nanoseconds) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  seconds = static_cast<std::int64_t>(ticks / 10'000'000);
  nanoseconds = static_cast<long>(ticks % 10'000'000) * 100;
}

std::optional<FILE_STANDARD_INFO> StandardInfo(HANDLE handle) {
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    return std::nullopt;
  }
  return standard;
}

// Makes room for a fresh copy at `path`. A leftover copy, another name of some other file or a
// link (to anything, or to nothing) is removed, never written through. Returns false, touching
// nothing, where the path is a folder or another name of the container itself.
bool ClearCopyPath(const fs::path& path, std::uint64_t volume, std::uint64_t index) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;   // nothing there; creating decides
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;  // a folder, or a link to one
  BY_HANDLE_FILE_INFORMATION target{};
  if (FactsAt(path, target) && SameFile(target, volume, index)) return false;
  return DeleteFileW(path.c_str()) != 0;  // a link goes, not what it leads to
}

bool MarkSparse(HANDLE handle) {
  DWORD returned = 0;
  return DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
}

bool AllZero(std::span<const std::uint8_t> bytes) {
  return bytes.empty() ||
         (bytes[0] == 0 && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

// Windows refuses some calls on some file systems outright; for a folder flush that only means
// the file system cannot do it, and the rename was written through anyway.
bool RefusedOutright(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_PARAMETER;
}

fs::path FolderOrHere(const fs::path& folder) {
  return folder.empty() ? fs::path(L".") : folder;
}

}  // namespace

std::optional<InputFile> InputFile::Open(const std::filesystem::path& path) {
  // Opening never waits: a pipe with no free end fails at once, and only files on a disk pass.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, kShareForReading, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const std::optional<FILE_STANDARD_INFO> standard =
      IsRegularFile(handle, info) ? StandardInfo(handle) : std::nullopt;
  if (!standard) {
    CloseHandle(handle);
    return std::nullopt;
  }
  const int fd = DescriptorFor(handle, _O_RDONLY);
  if (fd < 0) return std::nullopt;
  Identity identity;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = FileIndex(info);
  SetModified(info.ftLastWriteTime, identity.modifiedSeconds, identity.modifiedNanoseconds);
  identity.sparse = (info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE) != 0 ||
                    standard->AllocationSize.QuadPart < standard->EndOfFile.QuadPart;
  return InputFile(fd, static_cast<std::uint64_t>(standard->EndOfFile.QuadPart), identity);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), identity_(other.identity_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) _close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    identity_ = other.identity_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) _close(fd_);
}

std::optional<std::size_t> InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  const HANDLE handle = HandleOf(fd_);
  std::size_t done = 0;
  while (done < out.size()) {
    const auto want = static_cast<DWORD>(std::min(out.size() - done, kMostPerCall));
    OVERLAPPED at = At(offset + done);
    DWORD got = 0;
    if (!ReadFile(handle, out.data() + done, want, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;  // how a positioned read meets the end
      return std::nullopt;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool InputFile::Unchanged(const std::filesystem::path& path) const {
  const HANDLE handle = HandleOf(fd_);
  BY_HANDLE_FILE_INFORMATION opened{};
  BY_HANDLE_FILE_INFORMATION named{};
  if (!GetFileInformationByHandle(handle, &opened) || !FactsAt(path, named)) return false;
  const std::optional<FILE_STANDARD_INFO> standard = StandardInfo(handle);
  std::int64_t seconds = 0;
  long nanoseconds = 0;
  SetModified(opened.ftLastWriteTime, seconds, nanoseconds);
  return standard && !standard->DeletePending && opened.nNumberOfLinks > 0 &&
         static_cast<std::uint64_t>(standard->EndOfFile.QuadPart) == size_ &&
         seconds == identity_.modifiedSeconds && nanoseconds == identity_.modifiedNanoseconds &&
         SameFile(named, identity_.device, identity_.inode);
}

std::optional<OutputFile> OutputFile::Create(const std::filesystem::path& path) {
  // An existing file is opened and emptied (a device such as a floppy drive or NUL is written
  // as it stands), else a new one is made. Unlike CREATE_ALWAYS this also empties a hidden file.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
    handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
    CloseHandle(handle);
    return std::nullopt;
  }
  const int fd = DescriptorFor(handle, _O_WRONLY);
  if (fd < 0) return std::nullopt;
  return OutputFile(fd, path);
}

std::optional<OutputFile> OutputFile::CreateReplacement(const std::filesystem::path& path,
                                                        const InputFile& original) {
  if (!ClearCopyPath(path, original.identity_.device, original.identity_.inode)) {
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION source{};
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (GetFileInformationByHandle(HandleOf(original.fd_), &source) &&
      (source.dwFileAttributes & kCarriedAttributes) != 0) {
    attributes = source.dwFileAttributes & kCarriedAttributes;
  }
  // CREATE_NEW: should anything have taken the name since, it is refused, not written through.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const int fd = DescriptorFor(handle, _O_WRONLY);
  if (fd < 0) return std::nullopt;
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

// Closes and removes a failed output, but never a device such as a floppy drive written to.
void OutputFile::Discard() {
  if (fd_ < 0) return;
  const bool onDisk = GetFileType(HandleOf(fd_)) == FILE_TYPE_DISK;
  _close(fd_);
  fd_ = -1;
  if (onDisk) DeleteFileW(path_.c_str());
}

bool OutputFile::IsPlainFileAtPath() const {
  BY_HANDLE_FILE_INFORMATION opened{};
  BY_HANDLE_FILE_INFORMATION named{};
  return fd_ >= 0 && IsRegularFile(HandleOf(fd_), opened) && FactsAt(path_, named, true) &&
         (named.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ==
             0 &&
         SameFile(named, opened.dwVolumeSerialNumber, FileIndex(opened));
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
  const HANDLE handle = HandleOf(fd_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto want = static_cast<DWORD>(std::min(bytes.size() - done, kMostPerCall));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, want, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

bool OutputFile::WriteRepeated(std::uint8_t byte, std::uint64_t count) {
  const std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyBlock)), byte);
  for (std::uint64_t left = count; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    if (!Write(std::span(block.data(), n))) return false;
    left -= n;
  }
  return true;
}

CopyStatus OutputFile::CopyFrom(InputFile& in, std::uint64_t offset, std::uint64_t length) {
  return CopyBuffered(in, offset, length);
}

// Every byte passes through a buffer. When the source has holes and the copy can be made sparse
// (NTFS can, FAT cannot), runs of zero blocks become holes in the copy: the file systems do not
// all say where their holes are, but the bytes do.
CopyStatus OutputFile::CopyBuffered(InputFile& in, std::uint64_t offset, std::uint64_t length) {
  const bool keepHoles = in.Sparse() && MarkSparse(HandleOf(fd_));
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyBlock)));
  std::uint64_t hole = 0;
  while (length > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
    const std::span<std::uint8_t> block(buffer.data(), want);
    const auto got = in.ReadAt(offset, block);
    if (!got || *got != want) return CopyStatus::kReadError;  // failed, or the file shrank
    if (keepHoles && AllZero(block)) {
      hole += want;
    } else {
      if (hole > 0 && !SkipHole(std::exchange(hole, 0))) return CopyStatus::kWriteError;
      if (!Write(block)) return CopyStatus::kWriteError;
    }
    offset += want;
    length -= want;
  }
  if (hole > 0 && !SkipHole(hole)) return CopyStatus::kWriteError;
  return CopyStatus::kOk;
}

// Lengthens the file past the hole and moves to its new end: in a sparse file the gap reads as
// zeros and takes no space.
bool OutputFile::SkipHole(std::uint64_t length) {
  const HANDLE handle = HandleOf(fd_);
  LARGE_INTEGER by{};
  by.QuadPart = static_cast<LONGLONG>(length);
  return SetFilePointerEx(handle, by, nullptr, FILE_CURRENT) && SetEndOfFile(handle);
}

bool OutputFile::Finish() {
  if (fd_ < 0) return false;
  const HANDLE handle = HandleOf(fd_);
  // Only a file on a disk is flushed: a device takes the writes as they come, and flushing a
  // pipe would wait for its reader.
  const bool onDisk = GetFileType(handle) == FILE_TYPE_DISK;
  const bool flushed = !onDisk || FlushFileBuffers(handle);
  const bool closed = _close(fd_) == 0;
  fd_ = -1;
  if (flushed && closed) return true;
  if (onDisk) DeleteFileW(path_.c_str());
  return false;
}

// One rename over the existing name, which NTFS, FAT32 and exFAT make in a single step, written
// through before it returns. Without MOVEFILE_COPY_ALLOWED a move to another volume fails
// rather than becoming a copy and a delete.
bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool SyncFolder(const std::filesystem::path& folder) {
  const HANDLE handle =
      CreateFileW(FolderOrHere(folder).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return RefusedOutright(GetLastError());
  const bool ok = FlushFileBuffers(handle) || RefusedOutright(GetLastError());
  CloseHandle(handle);
  return ok;
}

std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder) {
  // The bytes available to this user, within any disk quota.
  ULARGE_INTEGER available{};
  std::error_code ec;
  const fs::path absolute = fs::absolute(FolderOrHere(folder), ec);
  if (ec || !GetDiskFreeSpaceExW(absolute.c_str(), &available, nullptr, nullptr)) {
    return std::nullopt;
  }
  return available.QuadPart;
}

std::uint64_t ReclaimableSize(const std::filesystem::path& path) {
  // A link counts as itself: removing it frees nothing of what it leads to.
  const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular = IsRegularFile(handle, info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                       info.nNumberOfLinks == 1;
  const std::optional<FILE_STANDARD_INFO> standard = regular ? StandardInfo(handle) : std::nullopt;
  CloseHandle(handle);
  return standard ? static_cast<std::uint64_t>(standard->AllocationSize.QuadPart) : 0;
}

}  // namespace files
