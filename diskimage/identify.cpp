// What a virtual disk holds (SDOS, FAT12 or unknown), from the first bytes of its slot, and the
// list line that describes it.
#include "diskimage/identify.h"

#include <algorithm>

#include <optional>
#include <span>

#include "diskimage/disk_fields.h"
#include "diskimage/text_fields.h"

namespace diskimage {
namespace {

constexpr char kFill = ' ';
constexpr std::size_t kNameWidth = 10;  // the name column
static_assert(boot_sector::kSdosName.length == kNameWidth &&
              boot_sector::kFatVolumeLabel.length == kNameWidth);
constexpr std::uint64_t kFat12ImageSize = 737'280;  // 80 tracks, 9 sectors, 2 sides of 512 bytes

// Reads fields out of one area of the probe (the slot header or the boot sector). Offsets past
// the area read as zero bytes, so no field can reach outside it.
class AreaReader {
 public:
  explicit AreaReader(std::span<const std::uint8_t> area) : area_(area) {}

  std::uint8_t Byte(std::size_t offset) const {
    return offset < area_.size() ? area_[offset] : std::uint8_t{0};
  }
  std::string Text(Field field) const {
    return FieldText(area_, field.offset, field.length, kFill);
  }
  // The field's bytes are exactly `bytes`: compared raw, case-sensitively.
  bool Holds(Field field, std::string_view bytes) const {
    if (static_cast<std::size_t>(field.length) != bytes.size()) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (Byte(field.offset + i) != static_cast<std::uint8_t>(bytes[i])) return false;
    }
    return true;
  }

 private:
  std::span<const std::uint8_t> area_;
};

struct Probe {
  AreaReader header;
  AreaReader boot;
};

// A recognised disk shows the label and the flag of its slot header.
DiskDescription Recognised(const Probe& probe, DiskKind kind) {
  DiskDescription disk;
  disk.kind = kind;
  disk.label = probe.header.Text(slot_header::kLabel);
  disk.flag = probe.header.Text(slot_header::kFlag);
  return disk;
}

std::optional<DiskDescription> AsSdos(const Probe& probe) {
  if (!probe.boot.Holds(boot_sector::kSdosSignature, "SDOS")) return std::nullopt;
  const std::uint64_t tracks = probe.boot.Byte(boot_sector::kTrackCount);
  const std::uint64_t sectors = probe.boot.Byte(boot_sector::kSectorsPerTrack);
  const bool doubleSided =
      (probe.boot.Byte(boot_sector::kSdosFlags) & boot_sector::kDoubleSided) != 0;
  DiskDescription disk = Recognised(probe, DiskKind::kSdos);
  disk.name = probe.boot.Text(boot_sector::kSdosName);
  disk.geometry = PadNumber(static_cast<long long>(tracks), 2, "0") + "x" +
                  PadNumber(static_cast<long long>(sectors), 2, "0");
  disk.kindText = doubleSided ? " " : "SS";
  disk.imageSize = tracks * sectors * 1'024;  // independent of the sides
  return disk;
}

std::optional<DiskDescription> AsFat12(const Probe& probe) {
  if (!probe.boot.Holds(boot_sector::kFatType, "FAT12")) return std::nullopt;
  DiskDescription disk = Recognised(probe, DiskKind::kFat12);
  disk.name = probe.boot.Text(boot_sector::kFatVolumeLabel);
  disk.geometry = "80x09";
  disk.kindText = "FAT12";
  disk.imageSize = kFat12ImageSize;
  return disk;
}

DiskDescription AsUnknown(std::string_view unknownDiskText) {
  DiskDescription disk;
  disk.kind = DiskKind::kUnknown;
  disk.name = std::string(kNameWidth, ' ');
  disk.label = std::string(unknownDiskText);
  disk.geometry = "  x  ";
  disk.flag = " ";
  disk.kindText = " ";
  disk.imageSize = vrx::kDataSize;  // the whole disk area
  return disk;
}

}  // namespace

DiskDescription IdentifyDisk(vrx::ProbeSpan probe, std::string_view unknownDiskText) {
  const Probe fields{AreaReader(probe.first<vrx::kHeaderSize>()),
                     AreaReader(probe.subspan<vrx::kHeaderSize>())};
  // SDOS first: a boot sector that carries both signatures is an SDOS disk.
  if (auto sdos = AsSdos(fields)) return *sdos;
  if (auto fat12 = AsFat12(fields)) return *fat12;
  return AsUnknown(unknownDiskText);
}

std::string ListLine(int position, const DiskDescription& disk) {
  std::string line = " ";
  line.append(PadNumber(position, 6, " "))
      .append("  ")
      .append(disk.name)
      .append("  ")
      .append(disk.label)
      .append("  ")
      .append(disk.geometry)
      .append("  [")
      .append(disk.flag)
      .append("]  ")
      .append(disk.kindText);
  return line;
}

}  // namespace diskimage
