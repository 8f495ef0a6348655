// The files of one virtual disk of a container.
#include "diskimage/disk_files.h"

#include <array>

#include "container/slot_reader.h"

namespace diskimage {

// Reads the small probe first, and the whole disk area only when the probe identifies a FAT12
// disk; the tree is then built from the bytes the container held. Early returns leave the reason
// in status.
DiskFiles ReadDiskFiles(const std::filesystem::path& container, int position) {
  DiskFiles files;
  files.container = container;
  auto reader = vrx::SlotReader::Open(container);
  // status still holds its initial kCannotOpen here.
  if (!reader) return files;
  std::array<std::uint8_t, vrx::kProbeSize> probe;
  switch (reader->ReadProbe(position, probe)) {
    case vrx::SlotRead::kReadError:
      files.status = DiskFilesStatus::kReadFailed;
      return files;
    case vrx::SlotRead::kNoDisk:
      files.status = DiskFilesStatus::kNoDisk;
      return files;
    case vrx::SlotRead::kWhole:
    // Position 0 of a container shorter than the probe goes on too, zero-filled.
    case vrx::SlotRead::kCut:
      break;
  }
  files.disk = IdentifyDisk(probe);
  if (files.disk.kind != DiskKind::kFat12) {
    files.status =
        files.disk.kind == DiskKind::kSdos ? DiskFilesStatus::kSdos : DiskFilesStatus::kNotFat12;
    return files;
  }
  // The read fills a span, which cannot grow, so the area gets its full length first.
  files.area.resize(vrx::kDataSize);
  const auto read = reader->ReadDiskArea(position, 0, files.area);
  if (read.status == vrx::SlotRead::kReadError) {
    files.status = DiskFilesStatus::kReadFailed;
    files.area.clear();
    return files;
  }
  // Only the bytes the container holds: clusters beyond them are damage, not zeros.
  files.area.resize(read.length);
  files.tree = fat12::ReadDiskTree(files.area);
  files.status = DiskFilesStatus::kRead;
  return files;
}

}  // namespace diskimage
