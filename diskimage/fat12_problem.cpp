// What can be wrong with a FAT12 disk.
#include "diskimage/fat12_problem.h"

namespace diskimage::fat12 {

// Decides by position in the enumeration, both ends included, so the order in which Problem
// declares its values matters. A new boot sector problem has to be declared between kNoBootSector
// and kMetadataOutside to be counted here, and any other kind has to stay out of that range.
bool IsBootSectorProblem(Problem problem) {
  return problem >= Problem::kNoBootSector && problem <= Problem::kMetadataOutside;
}

}  // namespace diskimage::fat12
