// The files of a FAT12 disk whose whole disk area is in memory: its tree of folders and files
// with their names, sizes, dates and attributes, what is damaged, and a file's bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/fat12_folder.h"
#include "diskimage/fat12_problem.h"
#include "diskimage/fat12_volume.h"

namespace diskimage::fat12 {

// One file or folder, decoded.
struct EntryInfo {
  std::string name;       // UTF-8: the long name, or the short name (see RawEntry::Name)
  std::string shortName;  // UTF-8, as stored: "README.TXT"
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;  // 0 for a folder
  std::uint16_t firstCluster = 0;
  DosTime modified;
  bool IsFolder() const { return (attributes & attribute::kFolder) != 0; }
  static EntryInfo From(const RawEntry& entry);
};

struct Node {
  EntryInfo entry;
  std::string path;  // UTF-8 from the root: "/GAMES/PRINCE.EXE"
  int parent = -1;   // the index of its folder's node; -1 for an entry of the root folder
  int depth = 0;     // 0 in the root folder
  Problem damage = Problem::kNone;  // what is wrong with this file or folder
};

struct DiskTree {
  std::optional<Volume> volume;  // nothing when the boot sector is no FAT12 disk's
  std::string label;             // UTF-8: the root folder's label entry, else the boot sector's
  std::vector<Node> nodes;       // folder by folder, depth first: a folder before its entries
  std::vector<Damage> damage;    // everything found wrong, in the order it was found
  bool Damaged() const { return !damage.empty(); }
};

// Reads the whole tree of the FAT12 disk whose disk area `area` holds. Each file's cluster
// chain is checked against its size. A boot sector that is no FAT12 disk's gives no volume and
// one damage naming it; any other damage leaves every entry that could still be read.
DiskTree ReadDiskTree(std::span<const std::uint8_t> area);

// The index of the node at `path` ("/" or "" the root folder, which is -1): components split
// at '/' or '\', each the long or the short name; an exact name first, else one that differs
// only in case. Nothing when there is no such node.
std::optional<int> FindNode(const DiskTree& tree, std::string_view path);

// The node at `path` as FindNode splits it, each component found in its folder by
// `child(folder, name)`.
std::optional<int> FindNodeBy(
    const DiskTree& tree, std::string_view path,
    const std::function<std::optional<int>(int folder, std::string_view name)>& child);

// The indexes of the entries of the folder `folder` (-1 the root), in the folder's order.
std::vector<int> Children(const DiskTree& tree, int folder);

// The clusters of `entry`'s file, as far as its size needs them, and what is wrong with them.
struct FileChain {
  std::vector<ByteRange> runs;
  Problem problem = Problem::kNone;
};
FileChain FileClusters(std::span<const std::uint8_t> area, const Volume& volume,
                       const EntryInfo& entry);

// The bytes of a file, as long as its size. A damaged chain gives the bytes it still reaches and
// the problem; nothing is ever read outside `area`.
struct FileBytes {
  std::vector<std::uint8_t> bytes;
  Problem problem = Problem::kNone;
};
FileBytes ReadFileBytes(std::span<const std::uint8_t> area, const Volume& volume,
                        const EntryInfo& entry);

// The text of the attribute letters as a listing shows them: "d" folder, "r" read-only, "h"
// hidden, "s" system, "a" archive, "-" where one is not set ("d---a").
std::string AttributeLetters(std::uint8_t attributes);

}  // namespace diskimage::fat12
