// Working out the pieces of a rewritten container.
#include "container/rewrite_plan.h"

#include <algorithm>

namespace vrx {
namespace {

using Source = Piece::Source;

Piece Range(std::uint64_t offset, std::uint64_t length) {
  return {Source::kContainer, offset, length};
}
Piece SlotImages(std::uint64_t count) {
  return {Source::kSlotImage, 0, count * kSlotSize};
}
Piece Pad(std::uint64_t length) {
  return {Source::kPad, 0, length};
}

// Appends `piece`, dropping it when empty and joining it to its neighbour where they are one.
void Add(Plan& plan, const Piece& piece) {
  if (piece.length == 0) return;
  if (!plan.empty()) {
    Piece& last = plan.back();
    const bool joins = last.source == piece.source && (piece.source != Source::kContainer ||
                                                       last.offset + last.length == piece.offset);
    if (joins) {
      last.length += piece.length;
      return;
    }
  }
  plan.push_back(piece);
}

std::uint64_t SlotImagesWritten(RewriteMode mode, std::uint64_t blanks) {
  switch (mode) {
    case rmInsertBlank:
      return blanks;
    case rmReplace:
    case rmInsert:
      return 1;
    case rmDelete:
      return 0;
  }
  return 0;
}

// The pieces of `plan` that make bytes [from, from + length) of its copy. `plan` holds no slot
// images, whose parts a piece could not name.
Plan Through(const Plan& plan, std::uint64_t from, std::uint64_t length) {
  Plan part;
  std::uint64_t start = 0;  // where the piece at hand begins in the copy
  for (const Piece& piece : plan) {
    const std::uint64_t begin = std::max(from, start);
    const std::uint64_t end = std::min(from + length, start + piece.length);
    if (begin < end) {
      const std::uint64_t into = begin - start;
      Add(part, {piece.source, piece.source == Source::kContainer ? piece.offset + into : 0,
                 end - begin});
    }
    start += piece.length;
  }
  return part;
}

}  // namespace

Plan PlanRewrite(RewriteMode mode, std::uint64_t target, std::uint64_t length,
                 std::uint64_t blanks) {
  const Piece written = SlotImages(SlotImagesWritten(mode, blanks));
  Plan plan;
  if (target < length) {
    const bool leavesOut = mode == rmReplace || mode == rmDelete;
    const std::uint64_t resume = leavesOut ? std::min(target + kSlotSize, length) : target;
    Add(plan, Range(0, target));
    Add(plan, written);
    Add(plan, Range(resume, length - resume));
  } else {
    Add(plan, Range(0, length));
    Add(plan, Pad((kSlotSize - length % kSlotSize) % kSlotSize));
    Add(plan, written);
  }
  return plan;
}

Plan PlanMove(std::uint64_t source, std::uint64_t target, std::uint64_t length) {
  const Plan removed = PlanRewrite(rmDelete, source, length, 0);
  const Plan inserted = PlanRewrite(rmInsert, target, CopyLength(removed), 0);
  // The insertion's container ranges are ranges of the shortened container, which `removed`
  // makes; its slot image is the virtual disk that was removed.
  Plan plan;
  for (const Piece& piece : inserted) {
    if (piece.source == Source::kContainer) {
      for (const Piece& part : Through(removed, piece.offset, piece.length)) Add(plan, part);
    } else if (piece.source == Source::kSlotImage) {
      Add(plan, Range(source, kSlotSize));
    } else {
      Add(plan, piece);
    }
  }
  return plan;
}

std::uint64_t CopyLength(const Plan& plan) {
  std::uint64_t length = 0;
  for (const Piece& piece : plan) length += piece.length;
  return length;
}

}  // namespace vrx
