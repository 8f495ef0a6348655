// The texts of what can be wrong with a FAT12 disk.
#include "diskimage/fat12_problem.h"

namespace diskimage::fat12 {

bool IsBootSectorProblem(Problem problem) {
  return problem >= Problem::kNoBootSector && problem <= Problem::kMetadataOutside;
}

std::string_view ProblemText(Problem problem) {
  switch (problem) {
    case Problem::kNone:
      return "no problem";
    case Problem::kNoBootSector:
      return "the disk is shorter than its boot sector";
    case Problem::kSectorSize:
      return "the boot sector gives an impossible sector size";
    case Problem::kClusterSize:
      return "the boot sector gives an impossible cluster size";
    case Problem::kReservedSectors:
      return "the boot sector reserves no sector for itself";
    case Problem::kFatCount:
      return "the boot sector gives no FAT";
    case Problem::kRootEntries:
      return "the boot sector gives a root folder of no entries";
    case Problem::kSectorCount:
      return "the boot sector gives fewer sectors than the FATs and the root folder take";
    case Problem::kFatTooSmall:
      return "the boot sector gives a FAT too small for the disk's clusters";
    case Problem::kClusterCount:
      return "the boot sector gives a number of clusters that FAT12 cannot have";
    case Problem::kMetadataOutside:
      return "the FAT or the root folder lies beyond the disk area";
    case Problem::kUnreadable:
      return "part of the disk could not be read";
    case Problem::kChainLoops:
      return "its cluster chain runs in a loop";
    case Problem::kChainOutside:
      return "its cluster chain points outside the disk";
    case Problem::kChainFree:
      return "its cluster chain runs into a free cluster";
    case Problem::kChainBad:
      return "its cluster chain runs into a cluster marked bad";
    case Problem::kClusterOutside:
      return "its clusters lie beyond the disk area";
    case Problem::kNoClusters:
      return "it starts at no cluster";
    case Problem::kLongerThanChain:
      return "its size is longer than its cluster chain";
    case Problem::kFolderLoop:
      return "the folder contains itself or shares clusters with another folder";
    case Problem::kTooDeep:
      return "folders are nested too deep";
    case Problem::kCrossLinked:
      return "its clusters belong to another file or folder as well";
    case Problem::kStrayDotEntry:
      return "the folder holds a damaged entry (a \".\" or \"..\" where none belongs)";
  }
  return "unknown problem";
}

std::string DamageText(const Damage& damage) {
  std::string text;
  if (!damage.path.empty()) text.append(damage.path).append(": ");
  return text.append(ProblemText(damage.problem));
}

}  // namespace diskimage::fat12
