// The few operating-system file calls the core needs: reading a regular file, writing a copy
// that is removed unless it is finished, atomic replace, free space. POSIX here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

namespace files {

// A regular file opened for reading. Folders, devices and other non-regular paths do not open.
class InputFile {
 public:
  // Returns nothing when the path cannot be opened for reading or is no regular file.
  static std::optional<InputFile> Open(const std::filesystem::path& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // The length of the file when it was opened.
  std::uint64_t Size() const { return size_; }

  // Reads up to out.size() bytes from `offset`; fewer only where the file ends. Returns the
  // number of bytes read, or nothing when a read fails.
  std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> out);

  int Descriptor() const { return fd_; }

  // Whether the file may have holes (fewer bytes stored than its length), which a copy can keep.
  bool Sparse() const { return identity_.sparse; }

  // True while `path` still names this file, not removed, with the length and modification time
  // it had when it was opened: a copy made meanwhile is a faithful one.
  bool Unchanged(const std::filesystem::path& path) const;

 private:
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool sparse = false;
  };
  InputFile(int fd, std::uint64_t size, Identity identity)
      : fd_(fd), size_(size), identity_(identity) {}
  friend class OutputFile;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  Identity identity_;
};

enum class CopyStatus { kOk, kReadError, kWriteError };

// A file being written. Unless Finish() succeeds, the destructor closes and removes it, so a
// partial or undurable file never stays behind.
class OutputFile {
 public:
  // Creates or truncates the file. Returns nothing when it cannot be opened for writing.
  static std::optional<OutputFile> Create(const std::filesystem::path& path);

  // Creates a new file at `path`. Returns nothing, and touches nothing, when anything is there
  // already (a file, a folder, a link, even one that leads nowhere): no file is ever replaced
  // or written through a link.
  static std::optional<OutputFile> CreateNew(const std::filesystem::path& path);

  // Creates the file at `path` for a copy that is to replace `original`, with the original's
  // permission bits. A regular file already there (a leftover copy, or a link to some other
  // file) is unlinked first, never written through, so no other file is ever truncated.
  // Returns nothing, and touches nothing, when the path cannot be opened for writing or names
  // the original itself (a link to it).
  static std::optional<OutputFile> CreateReplacement(const std::filesystem::path& path,
                                                     const InputFile& original);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Each returns false when a write fails (a full disk included).
  bool Write(std::span<const std::uint8_t> bytes);
  bool WriteRepeated(std::uint8_t byte, std::uint64_t count);

  // Copies `length` bytes of `in` from `offset` to the end of this file, with the kernel's
  // copy_file_range where it can, else through a buffer. Holes of a sparse source stay holes.
  // A source that ends early is a read error (the file changed under us).
  CopyStatus CopyFrom(InputFile& in, std::uint64_t offset, std::uint64_t length);

  // Flushes to stable storage (fsync) and closes. On success the file is kept; on failure it is
  // removed (a device node is only closed), and false is returned.
  bool Finish();

  // Closes and keeps the file without flushing it to stable storage first: for copies whose
  // original stays where it was (files taken out of a disk). On failure the file is removed and
  // false is returned.
  bool Close();

  // Whether the path names this very file, a regular file and no link: only such a copy may
  // be renamed over a container (a link to a device would replace it with the link).
  bool IsPlainFileAtPath() const;

  const std::filesystem::path& Path() const { return path_; }

 private:
  OutputFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  void Discard();
  CopyStatus CopyData(InputFile& in, std::uint64_t offset, std::uint64_t length);
  CopyStatus CopyBuffered(InputFile& in, std::uint64_t offset, std::uint64_t length);
  bool SkipHole(std::uint64_t length);
  int fd_ = -1;
  std::filesystem::path path_;
};

// Renames `from` over `to` in one atomic step: at every moment `to` names either the old or the
// new file. Returns false when the rename fails (both files then stay as they were).
bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes a rename in `folder` durable. Returns false when the folder cannot be synced (a file
// system that cannot sync folders at all counts as success).
bool SyncFolder(const std::filesystem::path& folder);

enum class FolderStatus { kMade, kExisted, kFailed };

// Makes the folder `path`; its parent must exist. kExisted when a folder (not a link to one) is
// there already; kFailed when anything else is there or the folder cannot be made.
FolderStatus MakeFolder(const std::filesystem::path& path);

// Writes `bytes` unchanged (no line ends translated, on any system) to the process's standard
// output. Returns false when a write fails.
bool WriteStandardOutput(std::span<const std::uint8_t> bytes);

// Bytes that an unprivileged writer may still use on the file system holding `folder`.
std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder);

// The space that truncating the regular file at `path` would free: its stored bytes, or 0 when
// it has other links (or is no regular file, or there is none).
std::uint64_t ReclaimableSize(const std::filesystem::path& path);

}  // namespace files
