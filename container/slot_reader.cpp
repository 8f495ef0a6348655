// Reading parts of one virtual disk of a container.
#include "container/slot_reader.h"

#include <algorithm>

namespace vrx {

// Turns a position into a byte offset in the container and reads there. Both public reads check
// the position first and then go through ReadAt, which reports how much the file supplied. The
// reader owns its open file, so one Open serves any number of reads.
std::optional<SlotReader> SlotReader::Open(const std::filesystem::path& container) {
  auto file = files::InputFile::Open(container);
  if (!file) return std::nullopt;
  return SlotReader(std::move(*file));
}

SlotReader::AreaBytes SlotReader::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  const auto got = file_.ReadAt(offset, out);
  if (!got) return {SlotRead::kReadError, 0};
  // A short read leaves the caller's old bytes in the tail; without this they would pass for disk
  // contents.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(*got), out.end(), std::uint8_t{0});
  return {*got == out.size() ? SlotRead::kWhole : SlotRead::kCut, *got};
}

SlotRead SlotReader::ReadProbe(int position, std::span<std::uint8_t, kProbeSize> out) {
  if (position < 0 || position > kLastPosition) return SlotRead::kNoDisk;
  const SlotRead read = ReadAt(SlotOffset(static_cast<std::uint64_t>(position)), out).status;
  // A virtual disk is listed when its first bytes are all there; position 0 always is.
  if (read == SlotRead::kCut && position != 0) return SlotRead::kNoDisk;
  return read;
}

SlotReader::AreaBytes SlotReader::ReadDiskArea(int position, std::uint64_t offset,
                                               std::span<std::uint8_t> out) {
  // `offset` is checked before the subtraction, which therefore cannot wrap; an offset of exactly
  // kDataSize passes only with an empty `out`.
  if (position < 0 || position > kLastPosition || offset > kDataSize ||
      out.size() > kDataSize - offset) {
    return {SlotRead::kNoDisk, 0};
  }
  return ReadAt(SlotOffset(static_cast<std::uint64_t>(position)) + kHeaderSize + offset, out);
}

}  // namespace vrx
