// The bytes of the pieces of a plan that do not come from the container.
#include "container/piece_bytes.h"

#include <algorithm>

#include "container/staged_images.h"

namespace vrx {

PartStatus ForEachPart(const Piece& piece, std::uint64_t from, std::uint64_t length,
                       const PieceSources& sources, std::vector<std::uint8_t>& buffer,
                       const std::function<bool(std::span<const std::uint8_t>)>& write,
                       Failure& readFailure) {
  using Source = Piece::Source;
  buffer.resize(kSlotSize);
  while (length > 0) {
    // A slot image's parts end where it repeats; the others' at the buffer's end.
    const std::uint64_t within = (piece.offset + from) % kSlotSize;
    const std::uint64_t room = piece.source == Source::kSlotImage ? kSlotSize - within : kSlotSize;
    const auto n = static_cast<std::size_t>(std::min(room, length));
    std::span<const std::uint8_t> part;
    switch (piece.source) {
      case Source::kSlotImage:
        part = sources.slotImage.subspan(static_cast<std::size_t>(within), n);
        break;
      case Source::kPad:
        std::fill_n(buffer.begin(), n, kPadByte);
        part = std::span(buffer.data(), n);
        break;
      case Source::kStaged:
        if (sources.staged == nullptr) return PartStatus::kReadFailed;
        readFailure = sources.staged->Read(piece.offset + from, std::span(buffer.data(), n));
        if (readFailure) return PartStatus::kReadFailed;
        part = std::span(buffer.data(), n);
        break;
      case Source::kContainer:
        return PartStatus::kReadFailed;  // not ours to give
    }
    if (!write(part)) return PartStatus::kWriteFailed;
    from += n;
    length -= n;
  }
  return PartStatus::kOk;
}

}  // namespace vrx
