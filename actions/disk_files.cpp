// Looking inside a disk from the list: whether its files can be shown, and why not.
#include "actions/disk_files.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "container/layout.h"
#include "container/slot_reader.h"
#include "diskimage/fat12_volume.h"

namespace actions {

namespace fat12 = diskimage::fat12;

// Words the problems and statuses met when a disk is looked into, and decides whether its files
// can be shown. Where a reason is asked for, an empty text means that nothing stands in the way,
// and CheckShownDisk relies on that. One NoFilesText judges a disk already read, the other only
// its first bytes, and both draw on the same phrases. The phrases start in lower case and have no
// full stop, because longer sentences are built around them.
std::string_view ProblemText(fat12::Problem problem) {
  switch (problem) {
    case fat12::Problem::kNone:
      return "no problem";
    case fat12::Problem::kNoBootSector:
      return "the disk is shorter than its boot sector";
    case fat12::Problem::kSectorSize:
      return "the boot sector gives an impossible sector size";
    case fat12::Problem::kClusterSize:
      return "the boot sector gives an impossible cluster size";
    case fat12::Problem::kReservedSectors:
      return "the boot sector reserves no sector for itself";
    case fat12::Problem::kFatCount:
      return "the boot sector gives no FAT";
    case fat12::Problem::kRootEntries:
      return "the boot sector gives a root folder of no entries";
    case fat12::Problem::kSectorCount:
      return "the boot sector gives fewer sectors than the FATs and the root folder take";
    case fat12::Problem::kFatTooSmall:
      return "the boot sector gives a FAT too small for the disk's clusters";
    case fat12::Problem::kClusterCount:
      return "the boot sector gives a number of clusters that FAT12 cannot have";
    case fat12::Problem::kMetadataOutside:
      return "the FAT or the root folder lies beyond the disk area";
    case fat12::Problem::kUnreadable:
      return "part of the disk could not be read";
    case fat12::Problem::kChainLoops:
      return "its cluster chain runs in a loop";
    case fat12::Problem::kChainOutside:
      return "its cluster chain points outside the disk";
    case fat12::Problem::kChainFree:
      return "its cluster chain runs into a free cluster";
    case fat12::Problem::kChainBad:
      return "its cluster chain runs into a cluster marked bad";
    case fat12::Problem::kClusterOutside:
      return "its clusters lie beyond the disk area";
    case fat12::Problem::kNoClusters:
      return "it starts at no cluster";
    case fat12::Problem::kLongerThanChain:
      return "its size is longer than its cluster chain";
    case fat12::Problem::kFolderLoop:
      return "the folder contains itself or shares clusters with another folder";
    case fat12::Problem::kTooDeep:
      return "folders are nested too deep";
    case fat12::Problem::kCrossLinked:
      return "its clusters belong to another file or folder as well";
    case fat12::Problem::kStrayDotEntry:
      return "the folder holds a damaged entry (a \".\" or \"..\" where none belongs)";
  }
  // Reached only by a value that no case names. With no default in the switch, a compiler can warn
  // when a new problem has no words here.
  return "unknown problem";
}

std::string DamageText(const fat12::Damage& damage) {
  std::string text;
  if (!damage.path.empty()) text.append(damage.path).append(": ");
  return text.append(ProblemText(damage.problem));
}

std::string_view NoFilesReason(DiskKind kind) {
  switch (kind) {
    case DiskKind::kFat12:
      return {};
    case DiskKind::kSdos:
      return "the files of this kind of disk cannot be shown";
    case DiskKind::kUnknown:
      return "this disk holds no FAT12 file system";
  }
  // A kind without a case gives the same empty answer as kFat12, which callers take as "can be
  // shown", so a new kind needs a case of its own.
  return {};
}

std::string_view ExtractStatusText(diskimage::fat12::ExtractStatus status) {
  switch (status) {
    case fat12::ExtractStatus::kWritten:
      return "written";
    case fat12::ExtractStatus::kExists:
      return "is there already";
    case fat12::ExtractStatus::kNotStarted:
      return "not written";
    case fat12::ExtractStatus::kDamaged:
      return "not written, the file is damaged";
    case fat12::ExtractStatus::kCannotCreate:
      return "cannot be made";
    case fat12::ExtractStatus::kCannotWrite:
      return "cannot be written";
    case fat12::ExtractStatus::kOwnFile:
      return "not written, it is the container or a file of its own";
    case fat12::ExtractStatus::kDevice:
      return "not written, it is a device";
    case fat12::ExtractStatus::kReadOnly:
      return "not replaced, it is read-only";
    case fat12::ExtractStatus::kPartial:
      return "written as far as it can be read, the file is damaged";
  }
  return "not written";
}

std::string NoFilesText(const diskimage::DiskFiles& files) {
  switch (files.status) {
    case diskimage::DiskFilesStatus::kRead:
      // kRead alone is not enough: the bytes were read, but without a volume there is no file
      // system to list.
      if (files.tree.volume) return {};
      // Relies on a tree without a volume holding at least one damage, as front() of an empty list
      // is undefined.
      return DamageText(files.tree.damage.front()) + ", so its files cannot be shown";
    case diskimage::DiskFilesStatus::kSdos:
    case diskimage::DiskFilesStatus::kNotFat12:
      return std::string(NoFilesReason(files.disk.kind));
    case diskimage::DiskFilesStatus::kNoDisk:
      return "the container holds no virtual disk at this position";
    case diskimage::DiskFilesStatus::kCannotOpen:
    case diskimage::DiskFilesStatus::kReadFailed:
      return "the container cannot be read";
  }
  return {};
}

// Stops at the first thing that settles the answer: opening, the probe, the kind, then the boot
// sector. Folders and cluster chains are not looked at, so an empty answer does not promise that
// they are undamaged.
std::string NoFilesText(const std::filesystem::path& container, int position) {
  // The same words as for the disk read whole.
  diskimage::DiskFiles files;
  std::optional<vrx::SlotReader> reader = vrx::SlotReader::Open(container);
  std::array<std::uint8_t, vrx::kProbeSize> probe{};
  // The status is still the one a new DiskFiles starts with, so the words for a container that
  // cannot be opened rest on that default.
  if (!reader) return NoFilesText(files);
  switch (reader->ReadProbe(position, probe)) {
    case vrx::SlotRead::kReadError:
      files.status = diskimage::DiskFilesStatus::kReadFailed;
      return NoFilesText(files);
    case vrx::SlotRead::kNoDisk:
      files.status = diskimage::DiskFilesStatus::kNoDisk;
      return NoFilesText(files);
    case vrx::SlotRead::kWhole:
    // A disk cut short is judged as well; how much of it is there enters through `held` below.
    case vrx::SlotRead::kCut:
      break;
  }
  const DiskKind kind = diskimage::IdentifyDisk(probe).kind;
  if (kind != DiskKind::kFat12) return std::string(NoFilesReason(kind));
  // The boot sector is in the first bytes; the disk area is as long as the container holds it.
  const std::uint64_t start = vrx::SlotOffset(position) + vrx::kHeaderSize;
  const std::uint64_t size = reader->ContainerSize();
  // The comparison comes first because the unsigned subtraction would wrap. With 1000 bytes after
  // the slot's header `held` is 1000, with a full disk area or more it is kDataSize, and when the
  // container ends at or before `start` it is 0.
  const std::uint64_t held = size > start ? std::min(size - start, vrx::kDataSize) : 0;
  // The slot's header is skipped so that the span begins at the boot sector. The span is only the
  // probe's remainder, so the real length of the disk area is passed beside it.
  const fat12::VolumeResult volume =
      fat12::ReadVolume(std::span<const std::uint8_t>(probe).subspan(vrx::kHeaderSize), held);
  if (volume.volume) return {};
  // The empty path stands for the disk as a whole, so DamageText puts no place before the problem.
  // The ending matches the one used for a disk read whole.
  return DamageText({volume.problem, ""}) + ", so its files cannot be shown";
}

ShownDiskCheck CheckShownDisk(const diskimage::DiskFiles& shown, const diskimage::DiskFiles& now,
                              int position) {
  // The status is tested too, since otherwise two empty areas would pass for the same disk.
  if (now.status == diskimage::DiskFilesStatus::kRead && now.area == shown.area) return {};
  const std::string at = "disk " + std::to_string(position);
  const std::string reason = NoFilesText(now);
  if (reason.empty())
    return {ShownDiskChange::kListAgain, "the " + at + " changed and is listed again"};
  // The reason stands in mid-sentence, as in "The disk 3 has changed: the container cannot be
  // read. Its files window closes."
  return {ShownDiskChange::kClose,
          "The " + at + " has changed: " + reason + ". Its files window closes."};
}

}  // namespace actions
