// Windows implementation of the core's file calls: wide-character paths, 64-bit offsets, every
// read, write and flush checked, files renamed and removed by their handles.
#include "platform/files/files.h"

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <random>
#include <string>
#include <thread>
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
// A file being written: others may read it, and rename or remove it (as on POSIX), not write it.
constexpr DWORD kShareWritten = FILE_SHARE_READ | FILE_SHARE_DELETE;
// What a copy takes over of the attributes of the file it replaces (never read-only: the copy is
// written, and a read-only container is not replaced at all).
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// The lock's byte, far beyond the end of any file: a lock of the bytes themselves would make
// other programs' reads of them fail.
constexpr DWORD kLockOffsetHigh = 1u << 30;  // 2^62
// The most UTF-16 units that a name in a folder may have (NTFS, FAT32 and exFAT alike).
constexpr std::size_t kLongestName = 255;
// How long a named pipe may keep us waiting for its writer's first byte, or for a free end.
constexpr auto kWriterWait = std::chrono::milliseconds(500);
// How long a rename waits for another program that has the target open for a moment (a
// listing, a virus scanner) to let it go.
constexpr auto kRenamePatience = std::chrono::milliseconds(2000);
constexpr auto kRenameSpin = std::chrono::milliseconds(50);
// SetFileInformationByHandle's rename that replaces an open target (Windows 10 1607 and later,
// NTFS): the headers name it only for newer target versions than this build asks for.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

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

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && FileIndex(a) == FileIndex(b);
}

// Whether `handle` is an ordinary file: on a disk (no console, printer, pipe or device such as
// NUL), no folder, and no volume or disk opened whole (those answer no file facts).
bool IsRegularFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Whether `path` is in the namespace of named pipes, which are no files of a folder: opening
// one as a file would take the end that its reader waits for.
bool IsPipePath(const fs::path& path) {
  std::wstring start = path.native().substr(0, 9);
  for (wchar_t& c : start) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
  return start == L"\\\\.\\pipe\\" || start == L"\\\\?\\pipe\\";
}

// A handle on what `path` names, for its facts only (no sharing is denied to anyone): links
// followed, or with `ownName` the link itself.
HANDLE OpenForFacts(const fs::path& path, bool ownName) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (ownName ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags,
                     nullptr);
}

bool FactsAt(const fs::path& path, BY_HANDLE_FILE_INFORMATION& info, bool ownName = false) {
  if (IsPipePath(path)) return false;
  const HANDLE handle = OpenForFacts(path, ownName);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  return ok;
}

// A file time in 100-nanosecond ticks, split as POSIX times are.
void SplitTime(std::uint64_t ticks, std::int64_t& seconds, long& nanoseconds) {
  seconds = static_cast<std::int64_t>(ticks / 10'000'000);
  nanoseconds = static_cast<long>(ticks % 10'000'000) * 100;
}

std::uint64_t Ticks(const LARGE_INTEGER& time) {
  return static_cast<std::uint64_t>(time.QuadPart);
}

std::optional<FILE_STANDARD_INFO> StandardInfo(HANDLE handle) {
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    return std::nullopt;
  }
  return standard;
}

std::optional<FILE_BASIC_INFO> BasicInfo(HANDLE handle) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return std::nullopt;
  }
  return basic;
}

// What a regular file's handle tells of it: which file, its length and its times.
struct RegularFacts {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_STANDARD_INFO standard{};
  FILE_BASIC_INFO basic{};
};

std::optional<RegularFacts> RegularFactsOf(HANDLE handle) {
  RegularFacts facts;
  if (!IsRegularFile(handle, facts.info)) return std::nullopt;
  const std::optional<FILE_STANDARD_INFO> standard = StandardInfo(handle);
  const std::optional<FILE_BASIC_INFO> basic = BasicInfo(handle);
  if (!standard || !basic) return std::nullopt;
  facts.standard = *standard;
  facts.basic = *basic;
  return facts;
}

FileStamp StampOf(const RegularFacts& facts) {
  FileStamp stamp;
  stamp.device = facts.info.dwVolumeSerialNumber;
  stamp.inode = FileIndex(facts.info);
  stamp.size = static_cast<std::uint64_t>(facts.standard.EndOfFile.QuadPart);
  SplitTime(Ticks(facts.basic.LastWriteTime), stamp.modifiedSeconds, stamp.modifiedNanoseconds);
  SplitTime(Ticks(facts.basic.ChangeTime), stamp.changedSeconds, stamp.changedNanoseconds);
  return stamp;
}

// Whether a failed call's error says that the disk is full.
bool NoSpace(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// Reads up to out.size() bytes from `offset`, fewer only where the file ends.
std::optional<std::size_t> ReadAllAt(HANDLE handle, std::uint64_t offset,
                                     std::span<std::uint8_t> out) {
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

// Writes all of `bytes` at `offset` (a file shorter than that grows first); on failure `error`
// says why.
bool WriteAllAt(HANDLE handle, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                DWORD& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto want = static_cast<DWORD>(std::min(bytes.size() - done, kMostPerCall));
    OVERLAPPED at = At(offset + done);
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, want, &written, &at)) {
      error = GetLastError();
      return false;
    }
    if (written == 0) {
      error = ERROR_WRITE_FAULT;
      return false;
    }
    done += written;
  }
  return true;
}

// Flushes a file to its device. A drive or file system that cannot flush at all is no failure
// of the data; `error` says why anything else failed.
bool FlushFile(HANDLE handle, DWORD& error) {
  if (FlushFileBuffers(handle)) return true;
  error = GetLastError();
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

bool Released(int fd);

LockStatus LockExclusively(int fd) {
  // An InputFile let go of for a rename (see ReleaseOpenInputs) stands for a file another change
  // has replaced: whoever wants the lock must look again.
  if (Released(fd)) return LockStatus::kHeld;
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return LockStatus::kLocked;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION ? LockStatus::kHeld : LockStatus::kUnsupported;
}

bool MarkSparse(HANDLE handle) {
  DWORD returned = 0;
  return DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
}

bool AllZero(std::span<const std::uint8_t> bytes) {
  return bytes.empty() ||
         (bytes[0] == 0 && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

// Calls that some file systems or devices refuse outright (a folder flush, a flush of a
// device): the file system cannot do it at all, which is no failure of the data.
bool RefusedOutright(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_PARAMETER;
}

// After a call on `path` failed: whether for a name too long for its folder. Told by the name
// itself, since the systems answer it with different errors (Wine: "not found").
bool NameTooLong(const fs::path& path, DWORD error) {
  return error == ERROR_FILENAME_EXCED_RANGE || path.filename().native().size() > kLongestName;
}

fs::path FolderOrHere(const fs::path& folder) {
  return folder.empty() ? fs::path(L".") : folder;
}

// The open InputFiles of this process, by descriptor. Where a rename cannot replace a file that
// is open (FAT32, exFAT, Windows before 10, Wine), RenameOver first lets go of this process's
// own handles on it: see ReleaseOpenInputs.
std::mutex inputsMutex;
std::vector<int> openInputs;
std::vector<int> releasedInputs;  // those of them with NUL under them

void RegisterInput(int fd) {
  const std::lock_guard<std::mutex> guard(inputsMutex);
  openInputs.push_back(fd);
}

void CloseInput(int fd) {
  if (fd < 0) return;
  {
    const std::lock_guard<std::mutex> guard(inputsMutex);
    std::erase(openInputs, fd);
    std::erase(releasedInputs, fd);
  }
  _close(fd);
}

bool Released(int fd) {
  const std::lock_guard<std::mutex> guard(inputsMutex);
  return std::find(releasedInputs.begin(), releasedInputs.end(), fd) != releasedInputs.end();
}

// Puts NUL under every descriptor of an InputFile on the file `target`, which closes their
// handles (and drops their locks): from now on they read nothing, are at no path and find the
// lock held, until their objects go. Only for a rename that is to replace that file at once.
void ReleaseOpenInputs(const BY_HANDLE_FILE_INFORMATION& target) {
  const std::lock_guard<std::mutex> guard(inputsMutex);
  for (const int fd : openInputs) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(HandleOf(fd), &info) || !SameFile(info, target)) continue;
    const int nul = _wopen(L"NUL", _O_RDONLY | _O_BINARY);
    if (nul < 0) continue;
    if (_dup2(nul, fd) == 0) releasedInputs.push_back(fd);
    _close(nul);
  }
}

// The rename of the file open as `handle` to `target`, replacing what is there. With `posix`,
// a target that is open (with FILE_SHARE_DELETE) is replaced as on POSIX.
bool RenameByHandle(HANDLE handle, const fs::path& target, bool posix) {
  const std::wstring& name = target.native();
  const std::size_t nameBytes = name.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  if (posix) {
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  } else {
    info->ReplaceIfExists = TRUE;
  }
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, name.data(), nameBytes);
  return SetFileInformationByHandle(handle, posix ? kFileRenameInfoEx : FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size()));
}

// The target is held open by someone who will let it go (or has a read-only attribute, which
// waiting does not change: the patience runs out).
bool Busy(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

// Gives the file open as `handle` the access rights (DACL) of `target`, as ReplaceFileW does.
// Best effort: file systems without them (FAT32, exFAT) have nothing to give.
void TakeOverAccessRights(HANDLE handle, const fs::path& target) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const bool known = GetSecurityDescriptorControl(descriptor, &control, &revision);
  // The target's own entries and its choice of inheriting: what it inherits comes again from
  // the same folder.
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      (known && (control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                              : UNPROTECTED_DACL_SECURITY_INFORMATION);
  // A handle of its own for the rights: the copy's own asks for no WRITE_DAC, which a user of a
  // shared folder may lack (then the copy keeps the folder's rights, as every new file there).
  const HANDLE rights = dacl != nullptr ? ReOpenFile(handle, WRITE_DAC, kShareAll, 0) : nullptr;
  if (rights != nullptr && rights != INVALID_HANDLE_VALUE) {
    SetSecurityInfo(rights, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
    CloseHandle(rights);
  }
  LocalFree(descriptor);
}

}  // namespace

// ----- InputFile -----

std::optional<InputFile> InputFile::Open(const std::filesystem::path& path) {
  if (IsPipePath(path)) return std::nullopt;  // never waits, never takes a reader's end
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!IsRegularFile(handle, info)) {
    CloseHandle(handle);
    return std::nullopt;
  }
  const int fd = DescriptorFor(handle, _O_RDONLY);
  if (fd < 0) return std::nullopt;
  RegisterInput(fd);
  InputFile file(fd, 0, {});
  if (!file.Refresh()) return std::nullopt;
  return file;
}

bool InputFile::Refresh() {
  const std::optional<RegularFacts> facts = RegularFactsOf(HandleOf(fd_));
  if (!facts) return false;
  const FileStamp stamp = StampOf(*facts);
  identity_.device = stamp.device;
  identity_.inode = stamp.inode;
  identity_.modifiedSeconds = stamp.modifiedSeconds;
  identity_.modifiedNanoseconds = stamp.modifiedNanoseconds;
  identity_.changedSeconds = stamp.changedSeconds;
  identity_.changedNanoseconds = stamp.changedNanoseconds;
  identity_.sparse = (facts->info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE) != 0 ||
                     facts->standard.AllocationSize.QuadPart < facts->standard.EndOfFile.QuadPart;
  size_ = stamp.size;
  return true;
}

InputFile::~InputFile() {
  CloseInput(lockFd_);
  CloseInput(fd_);
}

std::optional<InputFile> InputFile::OpenAgain() const {
  const HANDLE handle = ReOpenFile(HandleOf(fd_), GENERIC_READ, kShareAll, 0);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const int fd = DescriptorFor(handle, _O_RDONLY);
  if (fd < 0) return std::nullopt;
  RegisterInput(fd);
  return InputFile(fd, size_, identity_);
}

std::optional<std::size_t> InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  return ReadAllAt(HandleOf(fd_), offset, out);
}

// The lock's handle is registered as an input of the file, so that a rename that must let go
// of this process's handles on it (ReleaseOpenInputs) lets go of the lock too.
LockStatus InputFile::TryLock(const std::filesystem::path& path) {
  if (lockFd_ >= 0) return Released(lockFd_) ? LockStatus::kHeld : LockStatus::kLocked;
  if (Released(fd_)) return LockStatus::kHeld;
  const HANDLE handle = ReOpenFile(HandleOf(fd_), GENERIC_READ | GENERIC_WRITE, kShareAll, 0);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Access is denied to a file about to go too (another change's rename replacing it): that
    // is no want of rights, and the file now at the path is to be looked at.
    const std::optional<FILE_STANDARD_INFO> standard = StandardInfo(HandleOf(fd_));
    const bool going = !standard || standard->DeletePending || !IsAt(path);
    return error == ERROR_ACCESS_DENIED && !going ? LockStatus::kNotWritable : LockStatus::kHeld;
  }
  const int fd = DescriptorFor(handle, _O_RDWR);
  if (fd < 0) return LockStatus::kHeld;
  RegisterInput(fd);
  // A read-only file is not written, as Windows opens none for writing (Wine does, for root).
  BY_HANDLE_FILE_INFORMATION info{};
  LockStatus status = LockStatus::kHeld;
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    status = LockStatus::kNotWritable;
  } else if (IsAt(path)) {
    status = LockExclusively(fd);
  }
  if (status == LockStatus::kLocked) {
    lockFd_ = fd;
  } else {
    CloseInput(fd);
  }
  return status;
}

// Win32 cannot ask: the lock is tried, and let go at once.
bool InputFile::LockedElsewhere() const {
  if (Released(fd_)) return true;
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  const HANDLE handle = HandleOf(fd_);
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    OVERLAPPED again{};
    again.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(handle, 0, 1, 0, &again);
    return false;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION;
}

std::optional<FileStamp> InputFile::CurrentStamp() const {
  const std::optional<RegularFacts> facts = RegularFactsOf(HandleOf(fd_));
  if (!facts) return std::nullopt;
  return StampOf(*facts);
}

bool InputFile::IsAt(const std::filesystem::path& path) const {
  BY_HANDLE_FILE_INFORMATION opened{};
  BY_HANDLE_FILE_INFORMATION named{};
  return GetFileInformationByHandle(HandleOf(fd_), &opened) && FactsAt(path, named) &&
         SameFile(opened, named);
}

bool InputFile::Unchanged(const std::filesystem::path& path) const {
  if (!IsAt(path)) return false;
  const std::optional<RegularFacts> now = RegularFactsOf(HandleOf(fd_));
  return now && !now->standard.DeletePending && now->info.nNumberOfLinks != 0 &&
         StampOf(*now) == Stamp();
}

// ----- InputStream -----

namespace {

// The length of a drive or volume opened whole (a floppy drive: its medium's), where it says.
std::optional<std::uint64_t> DeviceLength(HANDLE handle) {
  GET_LENGTH_INFORMATION length{};
  DWORD returned = 0;
  if (!DeviceIoControl(handle, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length,
                       &returned, nullptr)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length.Length.QuadPart);
}

// Waits a moment for the first byte of a pipe. True when one came or the writer has gone (an
// empty stream); false when it stayed silent, as a pipe that nobody writes to does.
bool AwaitWriter(HANDLE pipe) {
  const auto deadline = std::chrono::steady_clock::now() + kWriterWait;
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
      return GetLastError() == ERROR_BROKEN_PIPE;
    }
    if (available > 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

std::optional<InputStream> InputStream::Open(const std::filesystem::path& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
  const auto open = [&] {
    return CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE handle = open();
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY &&
      WaitNamedPipeW(path.c_str(), static_cast<DWORD>(kWriterWait.count()))) {
    handle = open();
  }
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::uint64_t> length;
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info{};
      const std::optional<FILE_STANDARD_INFO> standard =
          IsRegularFile(handle, info) ? StandardInfo(handle) : std::nullopt;
      length = standard ? std::optional(static_cast<std::uint64_t>(standard->EndOfFile.QuadPart))
                        : DeviceLength(handle);
      break;
    }
    case FILE_TYPE_PIPE:
      if (!AwaitWriter(handle)) {
        CloseHandle(handle);
        return std::nullopt;
      }
      break;
    default:  // a character device (NUL, a serial port, a console) holds no image
      CloseHandle(handle);
      return std::nullopt;
  }
  const int fd = DescriptorFor(handle, _O_RDONLY);
  if (fd < 0) return std::nullopt;
  return InputStream(fd, length);
}

InputStream::~InputStream() {
  if (fd_ >= 0) _close(fd_);
}

std::optional<std::size_t> InputStream::Read(std::span<std::uint8_t> out) {
  const HANDLE handle = HandleOf(fd_);
  std::size_t done = 0;
  while (done < out.size()) {
    const auto want = static_cast<DWORD>(std::min(out.size() - done, kMostPerCall));
    DWORD got = 0;
    if (!ReadFile(handle, out.data() + done, want, &got, nullptr)) {
      const DWORD error = GetLastError();
      // The writer of a pipe closed its end: the end of the stream.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (got == 0) break;  // the end of the stream
    done += got;
  }
  position_ += done;
  return done;
}

// ----- Creating files -----

namespace {

// A new file at `path`, never through a link that stands there (CREATE_NEW with
// FILE_FLAG_OPEN_REPARSE_POINT fails on anything at the name), open for what OutputFile does
// with it: write, flush, lock, and rename and remove it by its handle.
HANDLE CreateExclusively(const fs::path& path) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareWritten, nullptr,
                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

// The copy gets the folder's inherited access rights, as every new file there does (Windows
// has no private mode bits to start with); RenameOver then gives it the target's.
Creation CreateCopy(const std::filesystem::path& path) {
  if (IsPipePath(path)) return {CreateStatus::kTaken, {}};
  const DWORD there = GetFileAttributesW(path.c_str());  // of a link itself, not its target
  if (there != INVALID_FILE_ATTRIBUTES) {
    if (there & FILE_ATTRIBUTE_DIRECTORY) return {CreateStatus::kTaken, {}};
    // A name this user may remove is ours: a leftover copy, a link (which goes, never what it
    // leads to). What the system keeps us from removing is not.
    if (!DeleteFileW(path.c_str())) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED) return {CreateStatus::kTaken, {}};
      if (error != ERROR_FILE_NOT_FOUND) return {CreateStatus::kFailed, {}};
    }
  } else if (NameTooLong(path, GetLastError())) {
    return {CreateStatus::kNameTooLong, {}};
  }
  const HANDLE handle = CreateExclusively(path);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (NameTooLong(path, error)) return {CreateStatus::kNameTooLong, {}};
    // Made by someone else meanwhile.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return {CreateStatus::kTaken, {}};
    }
    return {CreateStatus::kFailed, {}};
  }
  const int fd = DescriptorFor(handle, _O_WRONLY);
  if (fd < 0) return {CreateStatus::kFailed, {}};
  return {CreateStatus::kCreated, OutputFile(fd, path, true)};
}

// Windows has no private mode bits to start with: a new file there, private or not, gets the
// rights its folder hands down, as every new file there does.
Creation CreateExclusive(const std::filesystem::path& path, bool /*privateToUser*/) {
  if (IsPipePath(path)) return {CreateStatus::kTaken, {}};
  const HANDLE handle = CreateExclusively(path);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return {CreateStatus::kTaken, {}};
    }
    if (NameTooLong(path, error)) return {CreateStatus::kNameTooLong, {}};
    // A folder at the name answers "access denied".
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return {CreateStatus::kTaken, {}};
    }
    return {CreateStatus::kFailed, {}};
  }
  const int fd = DescriptorFor(handle, _O_WRONLY);
  if (fd < 0) return {CreateStatus::kFailed, {}};
  return {CreateStatus::kCreated, OutputFile(fd, path, true)};
}

std::optional<OutputFile> CreateNew(const std::filesystem::path& path, bool privateToUser) {
  return std::move(CreateExclusive(path, privateToUser).file);
}

std::optional<OutputFile> OpenDevice(const std::filesystem::path& path) {
  // A pipe without a free end (nobody reads it) fails at once: no WaitNamedPipeW.
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) == FILE_TYPE_UNKNOWN || IsRegularFile(handle, info)) {
    CloseHandle(handle);
    return std::nullopt;
  }
  const int fd = DescriptorFor(handle, _O_WRONLY);
  if (fd < 0) return std::nullopt;
  return OutputFile(fd, path, false);
}

// ----- OutputFile -----

namespace {

// Removes the file open as `handle` by the handle itself, so that no other file of its name
// can be hit; the name goes once the handle is closed.
bool RemoveByHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

void OutputFile::Discard() {
  if (fd_ < 0) return;
  if (created_ && !kept_ && StillAtPath()) RemoveByHandle(HandleOf(fd_));
  _close(fd_);
  fd_ = -1;
}

bool OutputFile::StillAtPath() const {
  BY_HANDLE_FILE_INFORMATION opened{};
  BY_HANDLE_FILE_INFORMATION named{};
  if (fd_ < 0 || !IsRegularFile(HandleOf(fd_), opened)) return false;
  // Removed by someone while open: the name goes when the last handle closes.
  const std::optional<FILE_STANDARD_INFO> standard = StandardInfo(HandleOf(fd_));
  return standard && !standard->DeletePending && FactsAt(path_, named, true) &&
         (named.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ==
             0 &&
         SameFile(opened, named);
}

bool OutputFile::Failed(int error) {
  outOfSpace_ = NoSpace(static_cast<DWORD>(error));
  return false;
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
  const HANDLE handle = HandleOf(fd_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto want = static_cast<DWORD>(std::min(bytes.size() - done, kMostPerCall));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, want, &written, nullptr)) {
      return Failed(static_cast<int>(GetLastError()));
    }
    if (written == 0) return Failed(ERROR_WRITE_FAULT);
    done += written;
  }
  return true;
}

// Windows has no copy_file_range: every byte passes through a buffer.
CopyStatus OutputFile::CopyFrom(InputFile& in, std::uint64_t offset, std::uint64_t length) {
  return CopyBuffered(in, offset, length);
}

CopyStatus OutputFile::CopyData(InputFile& in, std::uint64_t offset, std::uint64_t length) {
  return CopyBuffered(in, offset, length);
}

// When the source has holes and the copy can be made sparse (NTFS can, FAT cannot), runs of
// zero blocks become holes in the copy: the file systems do not all say where their holes are,
// but the bytes do.
CopyStatus OutputFile::CopyBuffered(InputFile& in, std::uint64_t offset, std::uint64_t length) {
  const bool keepHoles = in.Sparse() && MarkSparse(HandleOf(fd_));
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyBlock)));
  std::uint64_t hole = 0;
  const auto writeFailure = [this] {
    return outOfSpace_ ? CopyStatus::kNoSpace : CopyStatus::kWriteError;
  };
  while (length > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
    const std::span<std::uint8_t> block(buffer.data(), want);
    const auto got = in.ReadAt(offset, block);
    if (!got) return CopyStatus::kReadError;
    if (*got != want) return CopyStatus::kSourceEnded;
    if (keepHoles && AllZero(block)) {
      hole += want;
    } else {
      if (hole > 0 && !SkipHole(std::exchange(hole, 0))) return writeFailure();
      if (!Write(block)) return writeFailure();
    }
    offset += want;
    length -= want;
  }
  if (hole > 0 && !SkipHole(hole)) return writeFailure();
  return CopyStatus::kOk;
}

// Lengthens the file past the hole and moves to its new end: in a sparse file the gap reads as
// zeros and takes no space.
bool OutputFile::SkipHole(std::uint64_t length) {
  const HANDLE handle = HandleOf(fd_);
  LARGE_INTEGER by{};
  by.QuadPart = static_cast<LONGLONG>(length);
  if (SetFilePointerEx(handle, by, nullptr, FILE_CURRENT) && SetEndOfFile(handle)) return true;
  return Failed(static_cast<int>(GetLastError()));
}

// Windows has no sync_file_range: the whole file is flushed, which waits for the bytes written
// since the last call (the cache manager has been writing them meanwhile).
bool OutputFile::WriteBack() {
  return Sync();
}

bool OutputFile::Sync() {
  if (fd_ < 0) return false;
  const HANDLE handle = HandleOf(fd_);
  // Only a file or drive is flushed: a character device takes the writes as they come, and
  // flushing a pipe would wait for its reader.
  DWORD error = 0;
  return GetFileType(handle) != FILE_TYPE_DISK || FlushFile(handle, error) ||
         Failed(static_cast<int>(error));
}

bool OutputFile::Finish() {
  if (fd_ < 0) return false;
  const bool synced = Sync();
  if (!synced && created_ && StillAtPath()) RemoveByHandle(HandleOf(fd_));
  const bool closed = _close(fd_) == 0;
  fd_ = -1;
  kept_ = synced && closed;
  return kept_;
}

bool OutputFile::SetModified(std::int64_t seconds) {
  if (fd_ < 0) return false;
  // FILETIME counts 100 ns from 1601-01-01.
  constexpr std::int64_t kFrom1601 = 11'644'473'600;
  const auto ticks = static_cast<std::uint64_t>(seconds + kFrom1601) * 10'000'000u;
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  return SetFileTime(HandleOf(fd_), nullptr, nullptr, &time) != 0;
}

bool OutputFile::Close() {
  if (fd_ < 0) return false;
  // Closing a handle reports nothing of the data (the writes were checked): it is kept.
  const bool closed = _close(fd_) == 0;
  fd_ = -1;
  kept_ = closed;
  return closed;
}

LockStatus OutputFile::TryLock() {
  return LockExclusively(fd_);
}

void OutputFile::TakeOwnerOf(const InputFile& /*file*/) {}

// This very file is renamed by its handle. Where the file system replaces an open file (NTFS
// on Windows 10), the POSIX semantics do it and this process's readers of the old file read on;
// elsewhere (FAT32, exFAT, older Windows, Wine) the classic rename needs the target closed, so
// this process lets go of its own InputFiles on it first (their locks go with them: the copy
// holds one of its own by now) and another program that has it open for a moment is waited for.
// The rename is then flushed with the file, as MOVEFILE_WRITE_THROUGH would.
RenameStatus OutputFile::RenameOver(const std::filesystem::path& target) {
  if (fd_ < 0) return RenameStatus::kFailed;
  const HANDLE handle = HandleOf(fd_);
  BY_HANDLE_FILE_INFORMATION old{};
  const bool targetThere = FactsAt(target, old);
  // A read-only file is not replaced, as Windows' own rename refuses it (Wine does not).
  if (targetThere && (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    kept_ = true;
    return RenameStatus::kFailed;
  }
  if (targetThere) {
    if (const std::optional<FILE_BASIC_INFO> basic = BasicInfo(handle)) {
      FILE_BASIC_INFO attributes{};  // zero times: left as they are
      attributes.FileAttributes = (old.dwFileAttributes & kCarriedAttributes) != 0
                                      ? old.dwFileAttributes & kCarriedAttributes
                                      : FILE_ATTRIBUTE_NORMAL;
      if (attributes.FileAttributes != basic->FileAttributes) {
        SetFileInformationByHandle(handle, FileBasicInfo, &attributes, sizeof attributes);
      }
    }
    TakeOverAccessRights(handle, target);
  }
  if (!StillAtPath()) return RenameStatus::kNotOurs;
  kept_ = true;  // renamed or not, a complete file is not thrown away
  bool renamed = RenameByHandle(handle, target, true);
  if (!renamed && targetThere) ReleaseOpenInputs(old);
  const auto start = std::chrono::steady_clock::now();
  while (!renamed) {
    // Only the file this copy was made to replace is replaced: not one that another program
    // removed (gone with our last handle), nor the result of another change that got in.
    BY_HANDLE_FILE_INFORMATION now{};
    if (targetThere && (!FactsAt(target, now) || !SameFile(now, old))) break;
    renamed = RenameByHandle(handle, target, false);
    const auto waited = std::chrono::steady_clock::now() - start;
    if (renamed || !Busy(GetLastError()) || waited >= kRenamePatience) break;
    // Someone opens it for a moment (a changer that looks whether it may begin): at once again.
    if (waited < kRenameSpin) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!renamed) return RenameStatus::kFailed;
  path_ = target;
  FlushFileBuffers(handle);
  return RenameStatus::kRenamed;
}

std::optional<FileIdentity> OutputFile::Identity() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (fd_ < 0 || !GetFileInformationByHandle(HandleOf(fd_), &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, FileIndex(info)};
}

// ----- Paths -----

std::optional<NameFacts> WhatStandsAt(const std::filesystem::path& path) {
  NameFacts facts;
  if (IsPipePath(path)) {  // opening it for its facts would take the end its reader waits for
    facts.kind = PathKind::kDevice;
    return facts;
  }
  const HANDLE handle = OpenForFacts(path, true);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    facts.kind = PathKind::kDevice;  // NUL, a serial port, a console
  } else if (GetFileInformationByHandle(handle, &info)) {
    facts.identity = {info.dwVolumeSerialNumber, FileIndex(info)};
    const DWORD attributes = info.dwFileAttributes;
    facts.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts.kind = facts.link                                ? PathKind::kOther
                 : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder
                 : (attributes & FILE_ATTRIBUTE_DEVICE)    ? PathKind::kDevice
                                                           : PathKind::kFile;
  } else {
    facts.kind = PathKind::kDevice;  // a drive or volume opened whole
  }
  CloseHandle(handle);
  return facts;
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!FactsAt(path, info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, FileIndex(info)};
}

std::filesystem::path SystemPath(const std::filesystem::path& path) {
  const std::wstring& given = path.native();
  if (IsPipePath(path) || given.starts_with(L"\\\\?\\")) return path;
  const std::wstring relative = given.empty() ? std::wstring(L".") : given;
  std::wstring full(MAX_PATH, L'\0');
  DWORD n =
      GetFullPathNameW(relative.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = GetFullPathNameW(relative.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\")) return fs::path(full);
  if (full.starts_with(L"\\\\")) return fs::path(L"\\\\?\\UNC\\" + full.substr(2));
  return fs::path(L"\\\\?\\" + full);
}

PathKind KindOf(const std::filesystem::path& path) {
  if (IsPipePath(path)) return PathKind::kDevice;
  const HANDLE handle = OpenForFacts(path, false);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (NameTooLong(path, error)) return PathKind::kNameTooLong;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME) {
      return PathKind::kNothing;
    }
    return PathKind::kOther;
  }
  PathKind kind = PathKind::kDevice;  // a character device, or a drive opened whole
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info)) {
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      kind = PathKind::kFolder;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0) {
      kind = PathKind::kFile;
    }
  }
  CloseHandle(handle);
  return kind;
}

std::optional<std::filesystem::path> ResolveLinks(const std::filesystem::path& path) {
  Resolution resolution = FollowLinks(path);
  if (resolution.status != LinkStatus::kResolved) return std::nullopt;
  return std::move(resolution.path);
}

std::optional<Ownership> OwnershipOf(const std::filesystem::path& path) {
  if (IsPipePath(path)) return Ownership{};
  const DWORD attributes = GetFileAttributesW(path.c_str());  // of a link itself
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  Ownership ownership;
  ownership.regular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                     FILE_ATTRIBUTE_DEVICE)) == 0;
  return ownership;
}

std::uint32_t ThisUser() {
  return 0;
}

// A read-only file, or rights that refuse writing: access denied, and not for a moment only (a
// file that another change's rename is replacing is refused so too). A file another program
// holds open letting nobody write it may be written once it is let go.
bool MayWrite(const std::filesystem::path& path) {
  constexpr int kTries = 3;
  for (int attempt = 1;; ++attempt) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return false;
    }
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      return true;
    }
    if (GetLastError() != ERROR_ACCESS_DENIED) return true;
    if (attempt == kTries) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Windows has no sticky folders: the chain is resolved by opening it.
Resolution FollowLinks(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return {LinkStatus::kResolved, path};
  }
  // Opening follows the whole chain; one that leads nowhere, or in a circle, does not open.
  const HANDLE handle = OpenForFacts(path, false);
  if (handle == INVALID_HANDLE_VALUE) return {LinkStatus::kNowhere, {}};
  std::wstring final(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= final.size()) {
    final.resize(n + 1);
    n = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(handle);
  if (n == 0 || n >= final.size()) return {LinkStatus::kNowhere, {}};
  final.resize(n);
  // "\\?\C:\..." for a drive, "\\?\UNC\server\..." for a share.
  if (final.starts_with(L"\\\\?\\UNC\\")) {
    final = L"\\\\" + final.substr(8);
  } else if (final.starts_with(L"\\\\?\\")) {
    final = final.substr(4);
  }
  return {LinkStatus::kResolved, fs::path(final)};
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

FolderStatus MakeFolder(const std::filesystem::path& path, bool /*privateToUser*/) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return FolderStatus::kMade;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return FolderStatus::kFailed;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                 (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0
             ? FolderStatus::kExisted
             : FolderStatus::kFailed;
}

bool WriteStandardOutput(std::span<const std::uint8_t> bytes) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto want = static_cast<DWORD>(std::min(bytes.size() - done, kMostPerCall));
    DWORD written = 0;
    if (!WriteFile(out, bytes.data() + done, want, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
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

bool RemoveFile(const std::filesystem::path& path) {
  if (IsPipePath(path)) return false;
  // Of a link itself: a folder's name, or a link to a folder, stays.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  if (DeleteFileW(path.c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Asked of a handle on the path itself, not of the root its name begins with: the volume a
// folder is mounted on or a link leads to is the one that counts, and Wine answers a question
// by the root of its drive Z: with a complaint on the program's standard error.
FileSystemFamily FileSystemOf(const std::filesystem::path& path) {
  if (IsPipePath(path)) return FileSystemFamily::kUnknown;
  const HANDLE handle = OpenForFacts(FolderOrHere(path), false);
  if (handle == INVALID_HANDLE_VALUE) return FileSystemFamily::kUnknown;
  std::array<wchar_t, MAX_PATH + 1> name{};
  const bool known = GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr,
                                                   name.data(), static_cast<DWORD>(name.size()));
  CloseHandle(handle);
  if (!known) return FileSystemFamily::kUnknown;
  for (const wchar_t* fat : {L"FAT", L"FAT12", L"FAT16", L"FAT32", L"exFAT"}) {
    if (_wcsicmp(name.data(), fat) == 0) return FileSystemFamily::kFat;
  }
  return FileSystemFamily::kOther;
}

// ----- FileInPlace -----

// The handle of `file` opened once more, for writing, so that no other file of its name can be
// hit; then its name checked, as the POSIX side compares the file it opened by the name.
std::optional<FileInPlace> FileInPlace::Open(const InputFile& file,
                                             const std::filesystem::path& path) {
  if (Released(file.fd_)) return std::nullopt;
  const HANDLE handle = ReOpenFile(HandleOf(file.fd_), GENERIC_WRITE, kShareAll, 0);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const int fd = DescriptorFor(handle, _O_WRONLY);
  if (fd < 0) return std::nullopt;
  FileInPlace opened(fd);
  // A read-only file is not written, as Windows opens none for writing (Wine does, for root).
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 || !file.IsAt(path)) {
    return std::nullopt;
  }
  return opened;
}

FileInPlace::~FileInPlace() {
  if (fd_ >= 0) _close(fd_);
}

bool FileInPlace::Failed(int error) {
  outOfSpace_ = NoSpace(static_cast<DWORD>(error));
  return false;
}

bool FileInPlace::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  DWORD error = 0;
  if (!WriteAllAt(HandleOf(fd_), offset, bytes, error)) return Failed(static_cast<int>(error));
  Wrote(offset, bytes.size());
  return true;
}

std::optional<std::uint64_t> FileInPlace::Size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(HandleOf(fd_), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool FileInPlace::Resize(std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(HandleOf(fd_), FileEndOfFileInfo, &end, sizeof end) ||
         Failed(static_cast<int>(GetLastError()));
}

// Windows has no sync_file_range: as OutputFile::WriteBack, the whole file is flushed, once
// something was written since the last call.
bool FileInPlace::WriteBack() {
  if (writtenFrom_ == writtenTo_) return true;
  if (!Sync()) return false;
  writtenFrom_ = writtenTo_ = 0;
  return true;
}

bool FileInPlace::Sync() {
  DWORD error = 0;
  return FlushFile(HandleOf(fd_), error) || Failed(static_cast<int>(error));
}

// ----- ScratchFile -----

namespace {

// How many fresh names a scratch file tries, each taken already by another file, before it
// gives up.
constexpr int kScratchTries = 100;

// A name no file of this folder is likely to have: this process's and a random number's.
std::wstring ScratchName(std::mt19937_64& random) {
  wchar_t name[64];
  std::swprintf(name, std::size(name), L"vrek-%lx-%016llx.tmp", GetCurrentProcessId(),
                static_cast<unsigned long long>(random()));
  return name;
}

}  // namespace

// Made anew (CREATE_NEW, never an existing file), shared with nobody, removed by the system
// when its last handle closes: the process's end, however it ends, closes it.
std::optional<ScratchFile> ScratchFile::Create(const std::filesystem::path& folder) {
  std::mt19937_64 random(std::random_device{}() ^
                         (static_cast<std::uint64_t>(GetTickCount64()) << 20));
  for (int attempt = 0; attempt < kScratchTries; ++attempt) {
    const fs::path path = FolderOrHere(folder) / ScratchName(random);
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      const int fd = DescriptorFor(handle, _O_RDWR);
      if (fd < 0) return std::nullopt;
      return ScratchFile(fd);
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) _close(fd_);
}

bool ScratchFile::Append(std::span<const std::uint8_t> bytes) {
  DWORD error = 0;
  if (!WriteAllAt(HandleOf(fd_), size_, bytes, error)) {
    outOfSpace_ = NoSpace(error);
    return false;
  }
  size_ += bytes.size();
  return true;
}

std::optional<std::size_t> ScratchFile::ReadAt(std::uint64_t offset,
                                               std::span<std::uint8_t> out) const {
  return ReadAllAt(HandleOf(fd_), offset, out);
}

}  // namespace files
