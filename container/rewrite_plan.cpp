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

// Whether `next` goes on where `last` ends, so that the two are one piece.
bool Continues(const Piece& last, const Piece& next) {
  if (last.source != next.source) return false;
  switch (next.source) {
    case Source::kPad:
      return true;
    case Source::kSlotImage:
      return (last.offset + last.length) % kSlotSize == next.offset % kSlotSize;
    case Source::kContainer:
    case Source::kStaged:
      return last.offset + last.length == next.offset;
  }
  return false;
}

// Appends `piece`, dropping it when empty and joining it to its neighbour where they are one.
void Add(Plan& plan, const Piece& piece) {
  if (piece.length == 0) return;
  if (!plan.empty() && Continues(plan.back(), piece)) {
    plan.back().length += piece.length;
    return;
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

// Bytes [from, from + length) of `piece`, as a piece of its own.
Piece Part(const Piece& piece, std::uint64_t from, std::uint64_t length) {
  return {piece.source, piece.source == Source::kPad ? 0 : piece.offset + from, length};
}

// Adds the pieces of `plan` that make bytes [from, from + length) of its container.
void AddThrough(Plan& out, const Plan& plan, std::uint64_t from, std::uint64_t length) {
  std::uint64_t start = 0;  // where the piece at hand begins in the new container
  for (const Piece& piece : plan) {
    const std::uint64_t begin = std::max(from, start);
    const std::uint64_t end = std::min(from + length, start + piece.length);
    if (begin < end) Add(out, Part(piece, begin - start, end - begin));
    start += piece.length;
    if (start >= from + length) break;
  }
}

// Adds bytes [from, from + length) of `written` repeated, as a slot image repeats.
void AddRepeated(Plan& out, const Piece& written, std::uint64_t from, std::uint64_t length) {
  while (length > 0) {
    const std::uint64_t within = from % kSlotSize;
    const std::uint64_t n = std::min(kSlotSize - within, length);
    Add(out, Part(written, within, n));
    from += n;
    length -= n;
  }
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

Plan Then(const Plan& first, const Plan& second, const Piece& written) {
  Plan plan;
  for (const Piece& piece : second) {
    switch (piece.source) {
      case Source::kContainer:
        AddThrough(plan, first, piece.offset, piece.length);
        break;
      case Source::kSlotImage:
        AddRepeated(plan, written, piece.offset, piece.length);
        break;
      case Source::kPad:
      case Source::kStaged:
        Add(plan, piece);
        break;
    }
  }
  return plan;
}

Plan PlanMove(std::uint64_t source, std::uint64_t target, std::uint64_t length) {
  const Plan removed = PlanRewrite(rmDelete, source, length, 0);
  const Plan inserted = PlanRewrite(rmInsert, target, CopyLength(removed), 0);
  // The insertion's slot image is the virtual disk that was removed.
  return Then(removed, inserted, Range(source, kSlotSize));
}

Plan PlanBatch(RewriteMode mode, const std::vector<BatchImage>& images, std::uint64_t length) {
  Plan plan;
  Add(plan, Range(0, length));
  std::uint64_t current = length;
  for (const BatchImage& image : images) {
    const std::uint64_t target =
        SlotOffset(static_cast<std::uint64_t>(std::max(image.position, 0)));
    plan = Then(plan, PlanRewrite(mode, target, current, 0),
                {Source::kStaged, image.staged, kSlotSize});
    current = CopyLength(plan);
  }
  return plan;
}

std::uint64_t CopyLength(const Plan& plan) {
  std::uint64_t length = 0;
  for (const Piece& piece : plan) length += piece.length;
  return length;
}

std::vector<PlacedPiece> Differing(const Plan& plan) {
  std::vector<PlacedPiece> differing;
  std::uint64_t at = 0;
  for (const Piece& piece : plan) {
    if (piece.source != Source::kContainer || piece.offset != at) differing.push_back({at, piece});
    at += piece.length;
  }
  return differing;
}

bool FitsInPlace(const Plan& plan) {
  const std::vector<PlacedPiece> differing = Differing(plan);
  return std::none_of(differing.begin(), differing.end(), [](const PlacedPiece& placed) {
    return placed.piece.source == Source::kContainer;
  });
}

}  // namespace vrx
