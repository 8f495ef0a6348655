// The pieces a rewritten container's copy is made of, worked out before any byte is copied.
#pragma once

#include <cstdint>
#include <vector>

#include "container/rewrite.h"

namespace vrx {

struct Piece {
  enum class Source {
    kContainer,  // bytes [offset, offset + length) of the container
    kSlotImage,  // the slot image, length / kSlotSize times
    kPad,        // length bytes kPadByte
  };
  Source source = Source::kContainer;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // bytes this piece adds to the copy
};

// In the order of the copy; no piece is empty and no two neighbours could be one.
using Plan = std::vector<Piece>;

// The copy of a container `length` bytes long after `mode` acts at byte `target`: before the
// end, the bytes before it, then what the mode writes, then the rest (for rmReplace and
// rmDelete without the virtual disk at the target); at or beyond the end, the whole container,
// pad bytes up to a whole virtual disk, then what the mode writes. rmInsertBlank writes
// `blanks` slot images (the caller has blanked the slot image).
Plan PlanRewrite(RewriteMode mode, std::uint64_t target, std::uint64_t length,
                 std::uint64_t blanks);

// The copy after the whole virtual disk at byte `source` is deleted and then inserted at
// `target` of the shortened container: the two rewrites in one plan of container ranges only.
Plan PlanMove(std::uint64_t source, std::uint64_t target, std::uint64_t length);

// The length of the copy that `plan` makes.
std::uint64_t CopyLength(const Plan& plan);

}  // namespace vrx
