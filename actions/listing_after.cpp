// A listing brought up to date from the plan of a change.
#include "actions/listing_after.h"

#include <algorithm>
#include <array>

namespace actions {
namespace {

// Where the new container's byte `offset` comes from, through `plan`: the old container's
// offset, when the kProbeSize bytes from there are all one container range.
std::optional<std::uint64_t> OldOffsetOfProbe(const vrx::Plan& plan, std::uint64_t offset) {
  std::uint64_t at = 0;
  for (const vrx::Piece& piece : plan) {
    if (offset < at + piece.length) {
      if (piece.source != vrx::Piece::Source::kContainer) return std::nullopt;
      if (offset + vrx::kProbeSize > at + piece.length) return std::nullopt;
      return piece.offset + (offset - at);
    }
    at += piece.length;
  }
  return std::nullopt;
}

}  // namespace

int ListedPositions(std::uint64_t length) {
  if (length < vrx::kProbeSize) return 1;
  const std::uint64_t whole = (length - vrx::kProbeSize) / vrx::kSlotSize + 1;
  return static_cast<int>(std::min<std::uint64_t>(whole, vrx::kMaxDisks));
}

std::vector<int> SourcesAfter(const vrx::Plan& plan, std::uint64_t listedLength, int listedDisks) {
  const std::uint64_t length = vrx::CopyLength(plan);
  std::vector<int> sources(static_cast<std::size_t>(ListedPositions(length)), -1);
  for (std::size_t position = 0; position < sources.size(); ++position) {
    const std::uint64_t offset = vrx::SlotOffset(position);
    if (offset + vrx::kProbeSize > length) break;  // a short position 0: read it
    const std::optional<std::uint64_t> old = OldOffsetOfProbe(plan, offset);
    if (!old || *old % vrx::kSlotSize != 0 || *old + vrx::kProbeSize > listedLength) continue;
    const std::uint64_t from = *old / vrx::kSlotSize;
    if (from < static_cast<std::uint64_t>(listedDisks)) sources[position] = static_cast<int>(from);
  }
  return sources;
}

std::optional<Listing> ListingAfter(const Listing& before, const vrx::Plan& plan,
                                    const std::filesystem::path& path,
                                    std::string_view unknownDiskText) {
  std::optional<files::InputFile> file = files::InputFile::Open(path);
  if (!file || file->Size() != vrx::CopyLength(plan)) return std::nullopt;
  const std::vector<int> sources =
      SourcesAfter(plan, before.scan.stamp.size, static_cast<int>(before.disks.size()));
  Listing after;
  after.scan.opened = true;
  after.scan.stamp = file->Stamp();
  after.scan.diskCount = static_cast<int>(sources.size());
  after.disks.reserve(sources.size());
  for (std::size_t position = 0; position < sources.size(); ++position) {
    const int at = static_cast<int>(position);
    if (sources[position] >= 0) {
      const ListedDisk& old = before.disks[static_cast<std::size_t>(sources[position])];
      after.disks.push_back(DescribeListed(at, old.probe, unknownDiskText));
      continue;
    }
    std::array<std::uint8_t, vrx::kProbeSize> probe{};  // zero behind the end, as the scan has it
    if (!file->ReadAt(vrx::SlotOffset(position), probe)) return std::nullopt;
    after.disks.push_back(DescribeListed(at, probe, unknownDiskText));
  }
  // A short position 0 counts no disk, as in the scan.
  if (vrx::CopyLength(plan) < vrx::kProbeSize) after.scan.diskCount = 0;
  return after;
}

}  // namespace actions
