// The few operating-system file calls the core needs: reading a regular file, writing a copy
// that is removed unless it is kept, atomic replace, writing a file where it stands, a scratch
// file, an advisory lock that needs write access, who owns a name, links resolved by the rule of
// shared folders, free space and the kind of file system. One header for every system:
// files.cpp is the POSIX implementation, files_windows.cpp the Windows one, files_common.cpp
// what they share. Where a contract names a POSIX call, the Win32 call that does the same job is
// named beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

namespace files {

// The outcome of trying to take an exclusive lock without waiting.
enum class LockStatus {
  kLocked,       // this open file holds the lock now, until it is closed
  kHeld,         // another open file holds it (another program, or another open in this one)
  kUnsupported,  // the file system keeps no locks; the caller decides whether to go on
  kNotWritable,  // this user may not write the file (or the file or its medium is read-only)
};

// What a file was when it was opened: which file, its length, its last-write and change times.
// Equal stamps of one path mean that nothing was noticed to change it in between; a file system
// that keeps times coarsely (FAT: 2 seconds, and no change time) can miss a change of the same
// length within that time.
struct FileStamp {
  std::uint64_t device = 0;  // POSIX st_dev; Win32 the volume serial number
  std::uint64_t inode = 0;   // POSIX st_ino; Win32 the file index
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0;  // POSIX st_ctim; Win32 ChangeTime, or 0
  long changedNanoseconds = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A regular file opened for reading. Folders, devices and other non-regular paths do not open.
// While it is open, other programs may still read, write, rename and remove it (Win32:
// FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE), and a file renamed over its path
// (OutputFile::RenameOver) replaces it there.
class InputFile {
 public:
  // Returns nothing when the path cannot be opened for reading or is no regular file. Never
  // waits: a named pipe does not open.
  static std::optional<InputFile> Open(const std::filesystem::path& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // The length of the file when it was opened (or last refreshed).
  std::uint64_t Size() const { return size_; }

  // The file as it was when it was opened (or last refreshed).
  FileStamp Stamp() const;

  // Takes the file's length and times as they are now for those it was opened with, after this
  // process changed it in place (POSIX fstat; Win32 GetFileInformationByHandle). False when they
  // cannot be had.
  bool Refresh();

  // Reads up to out.size() bytes from `offset`; fewer only where the file ends. Returns the
  // number of bytes read, or nothing when a read fails.
  std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> out);

  int Descriptor() const { return fd_; }

  // A second InputFile of this very file, reached through this one and never by its name, whose
  // reads may run on another thread beside this one's: POSIX dup (preads of one descriptor run
  // side by side anyway); Win32 ReOpenFile with GENERIC_READ and every share mode, since the
  // reads of one synchronous handle are taken one at a time. Nothing when it cannot be had.
  std::optional<InputFile> OpenAgain() const;

  // Whether the file may have holes (fewer bytes stored than its length), which a copy can keep.
  bool Sparse() const { return identity_.sparse; }

  // Takes an exclusive advisory lock on this open file, without waiting, through a second
  // descriptor of it opened for writing by `path` (which must still name this very file, else
  // kHeld: look again), so that only a user who may write the file can hold the lock; readers
  // cannot. The lock belongs to the file, not to its name: it stays with the file when another
  // file is renamed over the path, and it goes when this object closes the file or the process
  // ends, however it ends. It only excludes other lockers: nobody's reads or writes of the bytes
  // are stopped. POSIX: open(path, O_WRONLY | O_NOFOLLOW), then an open-file-description write
  // lock of the whole file (F_OFD_SETLK, F_WRLCK). Win32: ReOpenFile of this handle with
  // GENERIC_READ | GENERIC_WRITE (never for a read-only file), then LockFileEx(
  // LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY) of one byte far beyond any file's end
  // (offset 2^62), since a Win32 lock of the bytes themselves would make other programs' reads
  // of them fail.
  LockStatus TryLock(const std::filesystem::path& path);

  // Whether another open file holds the lock of TryLock now, asked without taking it (POSIX
  // F_OFD_GETLK; Win32 has no such question: the lock is tried and at once let go). False
  // where the file system keeps no locks.
  bool LockedElsewhere() const;

  // The file's stamp as it is now (POSIX fstat; Win32 GetFileInformationByHandle), leaving
  // Size() and Stamp() as they were. Nothing when it cannot be had.
  std::optional<FileStamp> CurrentStamp() const;

  // Whether `path` still names this very file (the same file, not one of the same name): POSIX
  // compares the device and inode of stat(path) with the open file's; Win32 the volume serial
  // number and file index (GetFileInformationByHandle) of a handle opened by the name.
  bool IsAt(const std::filesystem::path& path) const;

  // IsAt(path), and the file was not removed and still has the length, the last-write time and
  // the change time it had when it was opened: a copy made meanwhile is a faithful one.
  bool Unchanged(const std::filesystem::path& path) const;

 private:
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    long changedNanoseconds = 0;
    bool sparse = false;
  };
  InputFile(int fd, std::uint64_t size, Identity identity)
      : fd_(fd), size_(size), identity_(identity) {}
  friend class OutputFile;
  friend class FileInPlace;
  int fd_ = -1;
  int lockFd_ = -1;  // the descriptor opened for writing that holds TryLock's lock
  std::uint64_t size_ = 0;
  Identity identity_;
};

// A regular file written where it stands, at chosen offsets: a container changed in place. The
// destructor only closes it.
class FileInPlace {
 public:
  // Opens for writing the file that `file` has open, by its path `path`, and only while `path`
  // still names that very file. POSIX: open(path, O_WRONLY | O_NOFOLLOW), then the device and
  // inode compared with the open file's; Win32: ReOpenFile of the handle of `file` with
  // GENERIC_WRITE and every share mode. Nothing when it cannot be opened for writing (no
  // permission, a read-only file or medium) or `path` names another file now.
  static std::optional<FileInPlace> Open(const InputFile& file, const std::filesystem::path& path);

  FileInPlace(FileInPlace&& other) noexcept;
  FileInPlace& operator=(FileInPlace&& other) noexcept;
  FileInPlace(const FileInPlace&) = delete;
  FileInPlace& operator=(const FileInPlace&) = delete;
  ~FileInPlace();

  // Write at `offset`, a file shorter than that growing up to it first (POSIX pwrite; Win32
  // WriteFile with the offset in an OVERLAPPED). False when a write fails (see OutOfSpace).
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  bool WriteRepeatedAt(std::uint64_t offset, std::uint8_t byte, std::uint64_t count);

  // Makes the file `length` bytes long, cutting or lengthening it (POSIX ftruncate; Win32
  // SetFileInformationByHandle with FileEndOfFileInfo).
  bool Resize(std::uint64_t length);

  // The file's length now (POSIX fstat; Win32 GetFileSizeEx); nothing when it cannot be had.
  std::optional<std::uint64_t> Size() const;

  // As OutputFile::WriteBack, for the bytes written since the previous call, wherever they lie.
  bool WriteBack();

  // Flushes the file to stable storage (POSIX fsync, Win32 FlushFileBuffers).
  bool Sync();

  // After a write, Resize, WriteBack or Sync failed: whether for want of space.
  bool OutOfSpace() const { return outOfSpace_; }

 private:
  explicit FileInPlace(int fd) : fd_(fd) {}
  bool Failed(int error);
  void Wrote(std::uint64_t offset, std::size_t length);  // widens the span written
  int fd_ = -1;
  bool outOfSpace_ = false;
  // The span of the bytes written since the last WriteBack, and of those it sent on their way.
  std::uint64_t writtenFrom_ = 0, writtenTo_ = 0, sentFrom_ = 0, sentTo_ = 0;
};

// A file for this process's own use, to set data aside in: no name leads to it, and it goes
// when the object goes or the process ends, however it ends. POSIX: open(folder, O_TMPFILE |
// O_RDWR, 0600), or where the file system cannot, mkstemp and unlink at once; Win32: a fresh
// random name in `folder` created with CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE and
// FILE_ATTRIBUTE_TEMPORARY, and no share mode.
class ScratchFile {
 public:
  // Nothing when no such file can be made in `folder`.
  static std::optional<ScratchFile> Create(const std::filesystem::path& folder);

  ScratchFile(ScratchFile&& other) noexcept;
  ScratchFile& operator=(ScratchFile&& other) noexcept;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile();

  // Adds `bytes` at the end. False when a write fails (see OutOfSpace).
  bool Append(std::span<const std::uint8_t> bytes);
  bool OutOfSpace() const { return outOfSpace_; }
  // The bytes appended so far.
  std::uint64_t Size() const { return size_; }

  // As InputFile::ReadAt.
  std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const;

 private:
  explicit ScratchFile(int fd) : fd_(fd) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool outOfSpace_ = false;
};

// A file read once from its start on: a regular file, a drive (a floppy drive) or a pipe.
// Opening never waits long for a writer; a folder does not open, nor does a character device
// (a terminal, a serial port, NUL, /dev/zero), whose bytes are no file's.
class InputStream {
 public:
  // Returns nothing when the path cannot be opened for reading or is a folder or a character
  // device, and for a named pipe that nobody has begun to write within half a second.
  static std::optional<InputStream> Open(const std::filesystem::path& path);

  InputStream(InputStream&& other) noexcept;
  InputStream& operator=(InputStream&& other) noexcept;
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  ~InputStream();

  // Reads up to out.size() bytes from where the last read ended; fewer only where the stream
  // ends. Returns the number of bytes read, or nothing when a read fails.
  std::optional<std::size_t> Read(std::span<std::uint8_t> out);

  // How many bytes follow those read so far. Where the length is known (a regular file, a block
  // device) nothing more is read; otherwise the rest is read and counted, but only until the
  // count passes `limit`, so a result above `limit` means "more than `limit`". Nothing when a
  // read fails.
  std::optional<std::uint64_t> Remaining(std::uint64_t limit);

 private:
  InputStream(int fd, std::optional<std::uint64_t> length) : fd_(fd), length_(length) {}
  int fd_ = -1;
  std::optional<std::uint64_t> length_;  // where the stream knows it
  std::uint64_t position_ = 0;           // bytes read so far
  std::optional<std::uint8_t> first_;    // read while waiting for a pipe's writer, not yet given
};

enum class CopyStatus {
  kOk,
  kReadError,    // a read of the source failed
  kSourceEnded,  // the source ended before `length` bytes (it was shortened meanwhile)
  kWriteError,   // a write failed
  kNoSpace,      // a write failed for want of space (a full file system, a quota)
};

// What opening a path would find, symbolic links followed.
enum class PathKind {
  kNothing,  // no such file, or a link that leads nowhere
  kFile,     // a regular file
  kFolder,
  kDevice,       // a character or block device (a floppy drive), or a named pipe
  kOther,        // anything else (a socket)
  kNameTooLong,  // the name is too long for its file system, so nothing can stand there
};

enum class CreateStatus {
  kCreated,
  kTaken,        // something stands at the path that is not ours to remove (see CreateCopy)
  kNameTooLong,  // the name is too long for its file system
  kFailed,       // cannot be created (no such folder, no permission, a read-only medium)
};

enum class RenameStatus {
  kRenamed,
  kNotOurs,  // the file's path names another file now, or none: nothing was renamed
  kFailed,   // the rename failed: the target stays as it was, and the file is kept
};

struct Creation;

// Which file a name leads to: POSIX the device and inode; Win32 the volume serial number and the
// file index. Every name of one file (a link, another case, a short name) gives the same.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// A file being written. Unless it is kept (Finish or RenameOver), the destructor closes it and
// removes the file it created, and only while its path still names that very file: it never
// removes a file of that name that is not its own. A device it writes in place is only closed.
class OutputFile {
 public:
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Each returns false when a write fails (a full disk included: see OutOfSpace).
  bool Write(std::span<const std::uint8_t> bytes);
  bool WriteRepeated(std::uint8_t byte, std::uint64_t count);

  // Copies `length` bytes of `in` from `offset` to the end of this file, with the kernel's
  // copy_file_range where it can, else through a buffer. Holes of a sparse source stay holes.
  CopyStatus CopyFrom(InputFile& in, std::uint64_t offset, std::uint64_t length);

  // After Write, WriteRepeated, WriteBack or Sync failed: whether for want of space (ENOSPC,
  // EDQUOT; Win32 ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL).
  bool OutOfSpace() const { return outOfSpace_; }

  // Keeps few written bytes waiting for the device: those written since the previous call are
  // sent on their way to the device without waiting, and those written before the previous
  // call are waited for (POSIX: sync_file_range, SYNC_FILE_RANGE_WRITE, then
  // SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER). Called
  // every few tens of MB, it keeps the final Sync short. Where the system has no such call it
  // may flush the whole file (Win32: FlushFileBuffers) or do nothing. Returns false when the
  // writing back failed (a failing or full device).
  bool WriteBack();

  // Flushes the file to stable storage (POSIX fsync, Win32 FlushFileBuffers); it stays open.
  // Returns false when that fails.
  bool Sync();

  // Syncs and closes the file, and keeps it: for a file written where it is to stay (a new
  // file, a device). On failure a file it created is removed, and false is returned.
  bool Finish();

  // The same lock as InputFile::TryLock, on this file (open for writing already).
  LockStatus TryLock();

  // Gives this file the owner and group of `file` where the process may (root may; POSIX
  // fchown), keeping its permission bits. Win32 has nothing to do: a new file gets the rights
  // its folder hands down.
  void TakeOwnerOf(const InputFile& file);

  // Renames this file over `target` in one atomic step, so that at every moment `target` names
  // either its old file or this one (the caller syncs the file first). It first
  // takes over what the system keeps of the target's access rights (POSIX: the permission bits,
  // and the owner and group where the process may change them, with fchown; Win32: the
  // target's security descriptor and attributes, as ReplaceFileW keeps them), then renames
  // it only if its own path still names this very file, checked immediately before. Must work
  // while `target` is open, and locked, in this process. After kRenamed and kFailed the file
  // is kept; it stays open (with its lock) until this object goes. Win32:
  // SetFileInformationByHandle(FileRenameInfoEx, FILE_RENAME_FLAG_REPLACE_IF_EXISTS |
  // FILE_RENAME_FLAG_POSIX_SEMANTICS) renames this very file by its handle.
  RenameStatus RenameOver(const std::filesystem::path& target);

  // Closes and keeps the file without flushing it to stable storage first: for copies whose
  // original stays where it was (files taken out of a disk). On failure the file is removed and
  // false is returned.
  bool Close();

  // Sets the file's modification time to `seconds` since 1970-01-01 UTC, through the open file
  // (POSIX futimens; Win32 SetFileTime), so that the name is never followed again. False when
  // the system refuses it.
  bool SetModified(std::int64_t seconds);

  const std::filesystem::path& Path() const { return path_; }

  // Which file this is (POSIX fstat; Win32 GetFileInformationByHandle). Nothing once closed.
  std::optional<FileIdentity> Identity() const;

  // Closes the file and removes the file this object created, kept or not (a copy whose rename
  // failed), but only while its path still names that very file.
  void Remove();

 private:
  friend Creation CreateExclusive(const std::filesystem::path& path, bool privateToUser);
  OutputFile(int fd, std::filesystem::path path, bool created)
      : fd_(fd), path_(std::move(path)), created_(created) {}
  friend Creation CreateCopy(const std::filesystem::path& path);
  friend std::optional<OutputFile> CreateNew(const std::filesystem::path& path, bool privateToUser);
  friend std::optional<OutputFile> OpenDevice(const std::filesystem::path& path);
  void Discard();
  bool StillAtPath() const;
  bool Failed(int error);
  CopyStatus CopyData(InputFile& in, std::uint64_t offset, std::uint64_t length);
  CopyStatus CopyBuffered(InputFile& in, std::uint64_t offset, std::uint64_t length);
  bool SkipHole(std::uint64_t length);
  int fd_ = -1;
  std::filesystem::path path_;
  bool created_ = false;  // this object made the file (else it writes a device in place)
  bool kept_ = false;
  bool outOfSpace_ = false;
  std::uint64_t sentBack_ = 0;   // bytes before this offset were sent on their way to the device
  std::uint64_t waitedFor_ = 0;  // bytes before this offset have reached it
};

struct Creation {
  CreateStatus status = CreateStatus::kFailed;
  std::optional<OutputFile> file;  // set for kCreated
};

// Creates a file at `path` that is to take another file's place (a copy, then renamed over
// it), readable and writable by this user alone until RenameOver. Nothing at the path is ever
// followed or written through: what stands there is removed first when it is ours to remove,
// that is, owned by this user and no folder (a leftover copy, a link or a pipe of our own: the
// name is removed, never what it leads to); anything else (another user's file, link, pipe or
// device node, or a folder) gives kTaken and is left alone. The file is then made anew and
// exclusively (POSIX: O_CREAT | O_EXCL | O_NOFOLLOW; Win32: CREATE_NEW, with
// FILE_FLAG_OPEN_REPARSE_POINT where an old name is removed, and FILE_SHARE_DELETE so that it
// can be renamed while open). kFailed where the way to its folder passes another user's link in
// a shared folder (FollowLinks).
Creation CreateCopy(const std::filesystem::path& path);

// Creates a new file where nothing stands (O_CREAT | O_EXCL | O_NOFOLLOW; Win32 CREATE_NEW),
// with the permissions a new file gets, or, `privateToUser`, readable and writable by this user
// alone (POSIX mode 0600; Win32 the rights the folder hands down). Returns nothing when that
// fails, or something is there, or the way to its folder passes another user's link in a shared
// folder (FollowLinks).
std::optional<OutputFile> CreateNew(const std::filesystem::path& path, bool privateToUser = false);

// Removes the name `path` of a file (never a folder; a link goes, not what it leads to): POSIX
// unlink, Win32 DeleteFileW. True when the name is gone, or was not there.
bool RemoveFile(const std::filesystem::path& path);

// Opens the device or named pipe at `path` (links followed, by FollowLinks' rule) for writing in
// place: a floppy drive, or standard output. Never waits for a pipe's reader: a pipe nobody reads
// does not open. Nothing on failure, or when `path` is no device or pipe; a device is never
// removed.
std::optional<OutputFile> OpenDevice(const std::filesystem::path& path);

// What opening `path` would find (POSIX stat; Win32 GetFileAttributesW of the file a reparse
// point leads to).
PathKind KindOf(const std::filesystem::path& path);

// Who the name `path` belongs to, as the file system keeps it: the name itself, a link not
// followed (POSIX lstat). Nothing when nothing stands there.
struct Ownership {
  bool regular = false;  // a regular file (no link, folder, pipe or device)
  // The system keeps an owner and permission bits for each file (POSIX); Win32 tells none here.
  bool known = false;
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;  // the permission bits (07777)
};
std::optional<Ownership> OwnershipOf(const std::filesystem::path& path);

// The user this process acts as (POSIX geteuid; Win32 none: 0).
std::uint32_t ThisUser();

// Whether this user may write the file at `path` (links followed): POSIX faccessat(W_OK,
// AT_EACCESS), which a read-only file system or an immutable file refuse too; Win32 no
// read-only attribute, and a handle with GENERIC_WRITE opens.
bool MayWrite(const std::filesystem::path& path);

enum class LinkStatus {
  kResolved,
  kNowhere,      // a link leads nowhere, or in a circle
  kNotFollowed,  // a link in a sticky folder that anyone may write, of another user (see below)
};

struct Resolution {
  LinkStatus status = LinkStatus::kNowhere;
  std::filesystem::path path;  // kResolved: the file named; kNotFollowed: the link not followed
};

// When `path` is a symbolic link (or a chain of them): the absolute path of the file it finally
// names; otherwise `path` as it is. The links are resolved here, one by one, by the rule the
// kernel keeps for shared folders (fs.protected_symlinks), whether or not this machine keeps it:
// a link that stands in a sticky folder that anyone may write (/tmp, a card several users share)
// is followed only when it belongs to this user or to the folder's owner; another user could put
// it there to make us write through it. Win32, which has no such folders, resolves the chain by
// opening it (GetFinalPathNameByHandleW).
Resolution FollowLinks(const std::filesystem::path& path);

// FollowLinks' path when it resolved; nothing otherwise.
std::optional<std::filesystem::path> ResolveLinks(const std::filesystem::path& path);

// Makes a rename in `folder` durable (POSIX: fsync of the folder; Win32 has nothing to do once
// the rename was made with MOVEFILE_WRITE_THROUGH or on a handle that was flushed). Returns
// false when the folder cannot be synced (a file system that cannot sync folders at all counts
// as success).
bool SyncFolder(const std::filesystem::path& folder);

enum class FolderStatus { kMade, kExisted, kFailed };

// Makes the folder `path`; its parent must exist. kExisted when a folder (not a link to one) is
// there already; kFailed when anything else is there, the folder cannot be made, or the way to
// its parent passes another user's link in a shared folder (FollowLinks). With `privateToUser`
// only this user may enter it (POSIX mode 0700; Win32 the rights the folder hands down).
FolderStatus MakeFolder(const std::filesystem::path& path, bool privateToUser = false);

// Writes `bytes` unchanged (no line ends translated, on any system) to the process's standard
// output. Returns false when a write fails.
bool WriteStandardOutput(std::span<const std::uint8_t> bytes);

// Bytes that an unprivileged writer may still use on the file system holding `folder`.
std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder);

enum class FileSystemFamily {
  kFat,      // FAT12, FAT16, FAT32 or exFAT: the SD cards of floppy emulators
  kOther,    // any other
  kUnknown,  // it cannot be told
};

// The family of the file system that holds `path` (a file or a folder). POSIX: statfs's f_type
// (MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC); Win32: the file system name that
// GetVolumeInformationByHandleW gives for a handle of `path` ("FAT", "FAT32", "exFAT").
FileSystemFamily FileSystemOf(const std::filesystem::path& path);

// What stands at a name itself, a link not followed.
struct NameFacts {
  FileIdentity identity;             // the name's own file: a link's, never what it leads to
  PathKind kind = PathKind::kOther;  // kFile, kFolder, kDevice (a named pipe too); else kOther
  bool link = false;                 // a symbolic link (Win32: any reparse point); kind kOther
  // Win32's read-only attribute, which keeps a rename from replacing the file. Never on POSIX,
  // where a rename asks only the folder.
  bool readOnly = false;
};

// What stands at `path` (POSIX lstat; Win32 the name opened with FILE_FLAG_OPEN_REPARSE_POINT:
// a device's name such as NUL is kDevice). Nothing when nothing stands there, or it cannot be
// told (Wine shows no link that leads nowhere).
std::optional<NameFacts> WhatStandsAt(const std::filesystem::path& path);

// Which file `path` leads to, links followed (POSIX stat). Nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// Creates a new file at `path` where nothing stands, as the file system itself matches names
// (another case of the name where the folder ignores case, a short name's alias): never through
// a link and never over anything (POSIX: O_CREAT | O_EXCL | O_NOFOLLOW; Win32: CREATE_NEW with
// FILE_FLAG_OPEN_REPARSE_POINT). Permissions as CreateNew gives them. kTaken when something
// stands there, a link that leads nowhere included.
Creation CreateExclusive(const std::filesystem::path& path, bool privateToUser = false);

// `path` as every call of this header should be given it, so that the system reads it the way
// its own programs do: POSIX the path as it is; Win32 made absolute by the system's own rules
// (GetFullPathNameW: '/' as '\', "." and ".." taken out, the trailing dots and blanks of the
// last name dropped, "Z:" as the current folder of drive Z:) in the "\\?\" form, which goes past
// MAX_PATH; a name that is a device ("NUL", "COM1", "aux.txt") as "\\.\NAME", still the device.
std::filesystem::path SystemPath(const std::filesystem::path& path);

}  // namespace files
