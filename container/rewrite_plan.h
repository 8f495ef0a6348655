// The pieces a rewritten container is made of, worked out before any byte is written: the one
// statement of what the new container holds, whichever way it is then written.
#pragma once

#include <cstdint>
#include <vector>

#include "container/rewrite.h"

namespace vrx {

struct Piece {
  enum class Source {
    kContainer,  // bytes [offset, offset + length) of the container
    kSlotImage,  // the slot image over and over, from its byte offset % kSlotSize on
    kPad,        // length bytes kPadByte
    kStaged,     // bytes [offset, offset + length) of the staged images (StagedImages)
  };
  Source source = Source::kContainer;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // bytes this piece adds to the new container
  friend bool operator==(const Piece&, const Piece&) = default;
};

// In the order of the new container; no piece is empty and no two neighbours could be one.
using Plan = std::vector<Piece>;

// The container `length` bytes long after `mode` acts at byte `target`: before the end, the
// bytes before it, then what the mode writes, then the rest (for rmReplace and rmDelete without
// the virtual disk at the target); at or beyond the end, the whole container, pad bytes up to a
// whole virtual disk, then what the mode writes. rmInsertBlank writes `blanks` slot images (the
// caller has blanked the slot image).
Plan PlanRewrite(RewriteMode mode, std::uint64_t target, std::uint64_t length,
                 std::uint64_t blanks);

// `second`, a plan over the container that `first` makes, as one plan over the container:
// its container ranges are taken through `first`, and its slot image is the kSlotSize bytes of
// `written` (a container range or a staged image). So a sequence of changes is one pass.
Plan Then(const Plan& first, const Plan& second, const Piece& written);

// The whole virtual disk at byte `source` deleted and then inserted at `target` of the
// shortened container: the two rewrites in one plan of container ranges only.
Plan PlanMove(std::uint64_t source, std::uint64_t target, std::uint64_t length);

// One image of a batch: the position it is written to, and where its slot is staged.
struct BatchImage {
  int position = 0;
  std::uint64_t staged = 0;  // offset of its kSlotSize bytes among the staged images
};

// The container `length` bytes long after each image of `images` is written in turn with
// `mode` (rmInsert or rmReplace) at its position of the container as the images before it
// left it: the file-by-file sequence, in one plan.
Plan PlanBatch(RewriteMode mode, const std::vector<BatchImage>& images, std::uint64_t length);

// The length of the container that `plan` makes.
std::uint64_t CopyLength(const Plan& plan);

// A piece of a plan with the offset at which it stands in the new container.
struct PlacedPiece {
  std::uint64_t at = 0;
  Piece piece;
};

// The pieces of `plan` that are not the container's own bytes at their own offset: what
// writing the plan over the container as it is must write.
std::vector<PlacedPiece> Differing(const Plan& plan);

// Whether `plan` can be written over the container where it stands, under a journal: nothing
// of the container moves (every container range of the plan stays at its own offset), so that
// what differs overwrites virtual disks where they stand, fills the file past its old end (pad
// bytes first where the last disk was partial), or the file is only cut short at its end. This
// holds for a replace inside the container, for whatever a position at or beyond the end
// appends, for a delete of the last virtual disk (whole or partial), and for a batch of those;
// not for an insert or a delete before the last disk, nor for a move, which shift the disks
// behind them.
bool FitsInPlace(const Plan& plan);

}  // namespace vrx
