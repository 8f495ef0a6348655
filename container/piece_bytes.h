// The bytes of the pieces of a plan that do not come from the container: the slot image, pad
// bytes and staged images, shared by both ways of writing a change.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "container/failure.h"
#include "container/rewrite_plan.h"

namespace vrx {

class StagedImages;

// Where those pieces' bytes come from.
struct PieceSources {
  std::span<const std::uint8_t> slotImage;  // kSlotSize bytes, for kSlotImage pieces
  StagedImages* staged = nullptr;           // for kStaged pieces
};

enum class PartStatus { kOk, kReadFailed, kWriteFailed };

// Hands bytes [from, from + length) of `piece` (no container range) to `write`, in parts of at
// most kSlotSize bytes, `buffer` holding them where they are not already in memory.
// kReadFailed when the staged images cannot be read (their failure is in `readFailure`),
// kWriteFailed when `write` returns false.
PartStatus ForEachPart(const Piece& piece, std::uint64_t from, std::uint64_t length,
                       const PieceSources& sources, std::vector<std::uint8_t>& buffer,
                       const std::function<bool(std::span<const std::uint8_t>)>& write,
                       Failure& readFailure);

}  // namespace vrx
