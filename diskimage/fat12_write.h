// Changing the files of a FAT12 disk, on a copy of its disk area in memory: putting files in,
// making folders, removing, renaming and moving them. Every change is checked whole before it
// is made, and the writer tells which sectors now differ from the disk it was opened on, so
// that only those need be written back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/fat12_disk.h"
#include "diskimage/fat12_folder.h"
#include "diskimage/fat12_names.h"
#include "diskimage/fat12_problem.h"
#include "diskimage/fat12_volume.h"

namespace diskimage::fat12 {

// Why a change was not made. A refused change leaves the disk as it was.
enum class Refusal {
  kNone,
  kDamaged,        // the disk is damaged (WriteResult::damage): nothing is written onto it
  kNoSuchPath,     // no file or folder at the path
  kNotAFolder,     // the path that should lead to a folder leads to a file
  kBadName,        // the new name cannot be a FAT name (WriteResult::nameProblem)
  kNameExists,     // a file of that name is in the folder, and it was not to be replaced
  kCannotReplace,  // a folder of that name is in the way of a file, or a file of a folder
  kNoSpace,        // the disk has too few free clusters (WriteResult::space)
  kFolderFull,     // the folder has no room for the entries (the root folder cannot grow)
  kNotEmpty,       // a folder that holds entries, to be removed without them
  kIntoItself,     // a folder to be moved into itself or into one of its own folders
  kTooDeep,        // folders would be nested deeper than kMaxDepth
  kRootFolder,     // the root folder cannot be removed, renamed or moved
};

// Bytes a change needs (whole clusters, the folder entries' clusters included) and bytes free.
struct Space {
  std::uint64_t needed = 0;
  std::uint64_t free = 0;
  friend bool operator==(const Space&, const Space&) = default;
};

struct WriteResult {
  Refusal refusal = Refusal::kNone;
  std::string path;  // UTF-8 from the root: the file or folder the refusal is about (the name
                     // itself for kBadName)
  Damage damage;     // of kDamaged: the first damage found
  NameProblem nameProblem = NameProblem::kNone;  // of kBadName
  Space space;                                   // of kNoSpace
  bool Ok() const { return refusal == Refusal::kNone; }
};

// What to do where the new name is a file's already.
enum class IfExists { kRefuse, kReplace };

struct NewFile {
  std::string name;  // UTF-8, the long name
  std::span<const std::uint8_t> bytes;
  DosTime modified;  // local time, as DOS keeps it
  // Read-only, hidden, system and archive; the folder and label bits are never taken.
  std::uint8_t attributes = attribute::kArchive;
};

// One file or folder of a batch to be put onto the disk, known by its size before its bytes are
// read.
struct PlannedItem {
  std::string
      folder;  // UTF-8 from the root: a folder of the disk, or one made earlier in the batch
  std::string name;
  bool isFolder = false;  // a folder that exists already is used as it is
  std::uint64_t size = 0;
};

// What a batch would do, found before anything is written.
struct Plan {
  WriteResult refusal;  // the first item that would be refused for a reason other than space
  Space space;          // what the batch needs in all, and what is free now
  bool fits = true;     // whether every item finds its clusters
  std::vector<std::string> replaced;  // the files of the same names that it would replace
};

struct OpenedDisk;

class DiskWriter {
 public:
  // A writer over a copy of `area`, a FAT12 disk's disk area. Refused with kDamaged when the
  // reader finds the disk damaged, or when a cluster belongs to two files or folders (a change
  // would spoil the other one).
  static OpenedDisk Open(std::span<const std::uint8_t> area);

  // The disk area as the changes so far left it.
  std::span<const std::uint8_t> Area() const { return area_; }
  // The tree as it stands now.
  const DiskTree& Tree() const { return tree_; }
  std::uint64_t FreeBytes() const;
  // The runs of 512-byte sectors of the area whose bytes differ from those it was opened on,
  // in order, neighbours joined.
  std::vector<ByteRange> ChangedSectors() const;
  // Whether `area` is the disk area it was opened on, byte for byte: a change decided on one
  // reading of a disk is written only over that disk.
  bool OpenedOn(std::span<const std::uint8_t> area) const {
    return std::ranges::equal(area, original_);
  }

  // Paths are UTF-8 from the root, "/" or "\\" between names, each the long or the short name
  // as FAT compares them: the same but for case.

  // Puts `file` into the folder `folder` ("/" the root). A file of the same name (FAT's names
  // tell no case apart) is replaced only with kReplace.
  WriteResult PutFile(std::string_view folder, const NewFile& file, IfExists ifExists);
  // Makes the empty folder `name` in `folder`, dated `modified`.
  WriteResult MakeFolder(std::string_view folder, std::string_view name, const DosTime& modified);
  // Removes the file or folder at `path`; a folder that holds entries only with `recursive`,
  // and then with everything in it.
  WriteResult Remove(std::string_view path, bool recursive);
  // Gives the file or folder at `path` the name `name` in the folder `toFolder` (its own folder
  // for a rename), keeping its bytes, dates and attributes.
  WriteResult Move(std::string_view path, std::string_view toFolder, std::string_view name,
                   IfExists ifExists);

  // What putting `items` in this order would take, on the assumption that files of the same
  // names are replaced; the disk is not changed.
  Plan PlanAdditions(std::span<const PlannedItem> items) const;

 private:
  // Where a node's short entry lies in the area, and how many long-name entries precede it.
  struct Location {
    std::uint64_t offset = 0;
    std::size_t longNameEntries = 0;
  };
  struct Folder;
  struct Place;

  explicit DiskWriter(std::span<const std::uint8_t> area);
  void Refresh();
  Folder FolderOf(int node) const;
  std::optional<Place> FindPlace(const Folder& folder, std::size_t count) const;
  std::optional<int> ChildNamed(int folder, std::string_view name, int except = -2) const;
  std::optional<int> Resolve(std::string_view path) const;
  WriteResult FolderAt(std::string_view path, int& node) const;
  std::vector<std::uint16_t> Claimed(std::uint16_t firstCluster) const;
  std::uint32_t FreeClusters() const;
  std::vector<std::uint16_t> Allocate(std::size_t count);
  void Chain(std::span<const std::uint16_t> clusters);
  void FreeClaimed(std::uint16_t firstCluster);
  void RemoveNode(int node);
  void EraseEntries(int node);
  WriteResult AddEntries(int folder, std::string_view name,
                         std::span<const std::uint8_t, kEntrySize> entry, std::size_t otherClusters,
                         std::uint64_t& at);
  void Zero(ByteRange range);
  std::string PathOf(int node) const;
  WriteResult Commit();
  WriteResult PutSized(std::string_view folder, const NewFile& file, std::uint64_t size,
                       IfExists ifExists);
  void MirrorFat();
  int WalkDepth(int folder) const;
  bool IsWithin(int node, int folder) const;

  std::vector<std::uint8_t> area_;
  std::vector<std::uint8_t> original_;
  Volume volume_;
  DiskTree tree_;
  std::vector<Location> locations_;  // where each node of tree_ has its entry
  bool withData_ = true;             // false in a plan's trial: clusters are taken, not filled
};

struct OpenedDisk {
  std::optional<DiskWriter> writer;
  WriteResult result;  // kDamaged when there is no writer
};

}  // namespace diskimage::fat12
