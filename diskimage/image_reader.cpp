// Reading a disk image file into the slot image, with a freshly stamped slot header.
#include "diskimage/image_reader.h"

#include <algorithm>
#include <optional>

#include "container/working_buffer.h"
#include "diskimage/disk_fields.h"
#include "diskimage/text_fields.h"
#include "platform/files/files.h"

namespace diskimage {
namespace {

constexpr std::string_view kStampKind = "SDOS";
constexpr char kStampFlag = '0';
static_assert(kStampKind.size() == slot_header::kKind.length);
static_assert(kStampSignature.size() == slot_header::kSignature.length);

std::span<std::uint8_t> DiskArea(vrx::BufferSpan buffer) {
  return vrx::SlotImage(buffer).subspan<vrx::kHeaderSize>();
}

void Put(std::span<std::uint8_t> header, std::size_t offset, std::string_view text) {
  std::ranges::copy(text, header.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

LoadedImage LoadImage(const std::filesystem::path& path, vrx::BufferSpan buffer) {
  auto file = files::InputStream::Open(path);
  if (!file) return {LoadStatus::kCannotOpen};
  vrx::ClearBuffer(buffer);
  // One read into the disk area; it stops short only where the file ends.
  const auto area = DiskArea(buffer);
  const auto read = file->Read(area);
  // Only a full disk area can have bytes behind it; they are counted, never taken.
  const auto leftOut = read && *read == area.size() ? file->Remaining(kCountedTailLimit)
                                                    : std::optional<std::uint64_t>(0);
  if (!read || !leftOut) {
    vrx::ClearBuffer(buffer);  // leave no half image that could be written into a container
    return {LoadStatus::kReadFailed};
  }
  StampSlotHeader(buffer);
  return {LoadStatus::kLoaded, *leftOut};
}

void StampSlotHeader(vrx::BufferSpan buffer) {
  const auto slot = vrx::SlotImage(buffer);
  const std::string name = FieldText(slot, vrx::kHeaderSize + boot_sector::kSdosName.offset,
                                     boot_sector::kSdosName.length, ' ');
  const auto header = slot.first<vrx::kHeaderSize>();
  std::fill_n(header.begin(), slot_header::kStampEnd, std::uint8_t{' '});
  std::fill(header.begin() + slot_header::kStampEnd, header.end(), std::uint8_t{0});
  Put(header, slot_header::kKind.offset, kStampKind);
  Put(header, slot_header::kLabel.offset, name);  // the label field: the name, then blanks
  Put(header, slot_header::kFlag.offset, std::string_view(&kStampFlag, 1));
  Put(header, slot_header::kSignature.offset, kStampSignature);
}

}  // namespace diskimage
