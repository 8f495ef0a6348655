// A listing brought up to date after a change of our own: the disks the change's plan leaves
// as they were come from the listing before it; only the others are read from the container.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "actions/listing.h"
#include "container/rewrite_plan.h"

namespace actions {

// How many positions a container of `length` bytes lists (see SourcesAfter).
int ListedPositions(std::uint64_t length);

// The positions the container that `plan` makes lists, as ScanContainer lists them: every
// virtual disk whose first kProbeSize bytes are in the file and position 0 always, but no more
// than kMaxDisks. For each, the position of the listing before (of `listedLength` bytes and
// `listedDisks` disks) whose first bytes it holds unchanged, or -1 where they must be read.
std::vector<int> SourcesAfter(const vrx::Plan& plan, std::uint64_t listedLength, int listedDisks);

// The listing of the container at `path` that `plan` made from the one `before` describes: the
// disks that did not move taken from `before`, the others read. Nothing when the container cannot
// be read, or is not of the plan's length (another program changed it since): then it is to be
// listed anew.
std::optional<Listing> ListingAfter(const Listing& before, const vrx::Plan& plan,
                                    const std::filesystem::path& path,
                                    std::string_view unknownDiskText);

}  // namespace actions
