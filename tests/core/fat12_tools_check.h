// Holding a disk that the FAT12 writer changed against Debian's reference tools: fsck.fat finds
// nothing to mend, and mdir, mattrib and mcopy read exactly the files and folders meant.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>

#include "diskimage/fat12_folder.h"
#include "tests/support/test_files.h"

namespace testing_support {

// A file or folder as the disk should hold it.
struct Meant {
  bool folder = false;
  Bytes bytes;
  diskimage::fat12::DosTime modified;
  std::uint8_t attributes = 0;  // read-only, hidden, system and archive
};
// By path from the root, in long names: "/Hry řeší/Návod.txt".
using MeantTree = std::map<std::string, Meant>;

// Writes `area` to a file in `work`, then expects fsck.fat -n to find nothing, mdir to list
// exactly the paths of `meant` with their kinds, sizes, dates and minutes, mattrib their
// attributes, and mcopy their bytes. Failures are the test's (EXPECT).
void ExpectToolsRead(std::span<const std::uint8_t> area, const MeantTree& meant,
                     const std::filesystem::path& work);

// Expects every short name of the disk (as the reader gives them) to be a valid one of code
// page 852 (8 characters and 3, capitals, no character a short name may not hold) and no two
// in one folder to be the same.
void ExpectValidShortNames(std::span<const std::uint8_t> area);

}  // namespace testing_support
