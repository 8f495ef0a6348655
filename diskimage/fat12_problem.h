// What can be wrong with a FAT12 disk that is read, as values (the actions layer says them in
// words).
#pragma once

#include <string>
#include <string_view>

namespace diskimage::fat12 {

enum class Problem {
  kNone,
  // The boot sector: the disk cannot be read at all.
  kNoBootSector,     // the disk area is shorter than a boot sector
  kSectorSize,       // bytes per sector other than 512, 1024, 2048 or 4096
  kClusterSize,      // sectors per cluster no power of two, or clusters over 32 KiB
  kReservedSectors,  // no reserved sector, though the boot sector is one
  kFatCount,         // no FAT
  kRootEntries,      // a root folder of no entries
  kSectorCount,      // fewer sectors than the FATs and the root folder take
  kFatTooSmall,      // the FAT has no entry for every cluster
  kClusterCount,     // no data cluster, or more than a 12-bit FAT can number
  kMetadataOutside,  // the FAT or the root folder lies beyond the disk area
  // Reading: part of the disk could not be had from where it is kept.
  kUnreadable,
  // A cluster chain (of a file or a folder).
  kChainLoops,       // it comes back to a cluster it passed
  kChainOutside,     // it points to a cluster the disk does not have
  kChainFree,        // it runs into a free cluster
  kChainBad,         // it runs into a cluster marked bad
  kClusterOutside,   // a cluster lies beyond the disk area (a larger disk cut short)
  kNoClusters,       // a file with a size, or a folder, that starts at no cluster
  kLongerThanChain,  // a file's size needs more clusters than its chain has
  // The folder tree.
  kFolderLoop,     // a folder that contains itself, or shares clusters with another folder
  kTooDeep,        // folders nested deeper than any real disk has them
  kStrayDotEntry,  // a "." or ".." entry where none belongs: in the root folder, or past a
                   // subfolder's first two entries
  // Found before a write (the reader lists such a disk, but a write would spoil it).
  kCrossLinked,  // a cluster belongs to two files or folders
};

// Something wrong, and where: `path` names the file or folder from the disk's root
// ("/GAMES/PRINCE.EXE", "/" the root folder); empty for the disk as a whole.
struct Damage {
  Problem problem = Problem::kNone;
  std::string path;  // UTF-8
  friend bool operator==(const Damage&, const Damage&) = default;
};

// Whether the problem keeps the whole disk from being read (a boot sector that is no FAT12's).
bool IsBootSectorProblem(Problem problem);

}  // namespace diskimage::fat12
