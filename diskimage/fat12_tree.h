// Walking the folder tree of a FAT12 disk (the root folder and every subfolder) and following
// cluster chains, over the bytes of its disk area. The walk asks for each range before it reads
// it, so that a driver can bring in only those (find reads a few kilobytes of each disk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/fat12_folder.h"
#include "diskimage/fat12_problem.h"
#include "diskimage/fat12_volume.h"

namespace diskimage::fat12 {

// Folders nested deeper than this are not entered: DOS paths end at 64 characters and Windows'
// at 260, so no real disk comes near it, and a hostile one cannot make an extraction build
// paths no system can open.
inline constexpr int kMaxDepth = 64;

// Where the walk's bytes come from.
class AreaSource {
 public:
  virtual ~AreaSource() = default;
  // Makes `range` of the area hold the disk's bytes (the range lies inside the area). Returns
  // false when they cannot be had; the walk then goes without them.
  virtual bool Fetch(ByteRange range) = 0;
  // Fetches the ranges that the walk reads next, all together (the FAT and the root folder; the
  // runs of one folder), so that a source may read neighbours in one request. Returns how many
  // of them, from the first, it could fetch.
  virtual std::size_t FetchAll(std::span<const ByteRange> ranges) {
    std::size_t fetched = 0;
    while (fetched < ranges.size() && Fetch(ranges[fetched])) ++fetched;
    return fetched;
  }
};

// A disk area that is in memory whole.
class WholeArea final : public AreaSource {
 public:
  bool Fetch(ByteRange) override { return true; }
};

// The folder whose entries are being walked.
struct FolderRef {
  int id = -1;            // -1 the root folder; otherwise what Entry returned for it
  std::string_view path;  // UTF-8 from the root: "/" for the root, "/GAMES", "/GAMES/DOOM"
  int depth = 0;          // 0 for the root
};

// The path of the entry `name` of the folder at `folderPath`: "/" and "X" give "/X".
std::string ChildPath(std::string_view folderPath, std::string_view name);

class TreeVisitor {
 public:
  virtual ~TreeVisitor() = default;
  // A file or folder of `folder`. Returns an id of the visitor's choice, which a folder's own
  // entries get back as their FolderRef::id.
  virtual int Entry(const FolderRef& folder, const RawEntry& entry) = 0;
  // The root folder's volume label entry.
  virtual void VolumeLabel(std::span<const std::uint8_t, kShortNameSize> label) { (void)label; }
  // `folder` (the root for the disk as a whole) could be read only in part, or not at all.
  virtual void Damaged(const FolderRef& folder, Problem problem) = 0;
  // Polled between folders: true ends the walk.
  virtual bool Stopped() { return false; }
};

// Walks the tree depth first: a folder's entries in the order it holds them, then each of its
// subfolders in that order. Every folder's clusters are checked: a chain that loops, leaves the
// disk or ends in a free or bad cluster, a folder met a second time (one that contains itself)
// and one nested deeper than kMaxDepth are reported as damage, and what could be read of them
// is still walked. Reads only the ranges it fetched first; never reads outside `area`.
void WalkTree(std::span<const std::uint8_t> area, const Volume& volume, AreaSource& source,
              TreeVisitor& visitor);

struct Chain {
  std::vector<std::uint16_t> clusters;  // in order, each one once
  Problem problem = Problem::kNone;     // why the chain ended before its end-of-chain mark
};

// Follows the chain that starts at `first` through the FAT held in `area`, for at most `limit`
// clusters (a chain that is longer is cut there without a problem). Stops at a cluster met
// before (kChainLoops), one the disk does not have (kChainOutside), a free (kChainFree) or bad
// (kChainBad) entry, or one that lies beyond the disk area (kClusterOutside, not included).
Chain FollowChain(std::span<const std::uint8_t> area, const Volume& volume, std::uint32_t first,
                  std::size_t limit);

// The chain as ranges of the area, neighbouring clusters joined into one range.
std::vector<ByteRange> ClusterRuns(const Volume& volume, std::span<const std::uint16_t> clusters);

}  // namespace diskimage::fat12
