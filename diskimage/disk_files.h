// The files of one virtual disk of a container: the disk read whole and its tree, for the
// window's files view and `vrx files` and `vrx get`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "diskimage/fat12_disk.h"
#include "diskimage/identify.h"

namespace diskimage {

enum class DiskFilesStatus {
  kRead,        // `area` and `tree` hold the disk (the tree may still be damaged)
  kCannotOpen,  // the container cannot be opened
  kReadFailed,  // a read of the container failed
  kNoDisk,      // the container lists no virtual disk at the position
  kSdos,        // a D40/D80 disk, whose files cannot be shown
  kNotFat12,    // an unknown disk: no file system to read
};

struct DiskFiles {
  DiskFilesStatus status = DiskFilesStatus::kCannotOpen;
  std::filesystem::path container;  // read from: its files are never written out over it
  DiskDescription disk;             // as the list shows it (for kRead, kSdos and kNotFat12)
  std::vector<std::uint8_t> area;   // the disk area, as far as the container holds it
  fat12::DiskTree tree;
};

// Reads the virtual disk at `position` of `container` (its first bytes, and the disk area
// whole when it is a FAT12 disk) and its tree. A disk that the container holds only in part is
// read as far as it goes: what lies beyond shows as damage.
DiskFiles ReadDiskFiles(const std::filesystem::path& container, int position);

}  // namespace diskimage
