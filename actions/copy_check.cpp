// Whether a change's copy can be made, asked before the question.
#include "actions/copy_check.h"

#include <algorithm>
#include <vector>

#include "container/change_lock.h"
#include "container/rewrite_plan.h"

namespace actions {

// Plans the change from the listed length without making it, and asks whether a copy can be made
// only when that plan goes by the copy. `count` matters to the overwrite alone.
vrx::Failure CopyCannotBeMade(const std::filesystem::path& path, const Listing& listing,
                              int position, int count, bool deletes) {
  const std::uint64_t length = listing.scan.stamp.size;
  // A negative position is taken as 0, since cast to unsigned it would give a huge offset.
  const std::uint64_t target = vrx::SlotOffset(static_cast<std::uint64_t>(std::max(position, 0)));
  std::vector<vrx::BatchImage> images;
  for (int i = 0; i < count; ++i) {
    images.push_back({position + i, static_cast<std::uint64_t>(i) * vrx::kSlotSize});
  }
  const vrx::Plan plan = deletes ? vrx::PlanRewrite(vrx::rmDelete, target, length, 0)
                                 : vrx::PlanBatch(vrx::rmReplace, images, length);
  if (!vrx::GoesByTheCopy(path, plan)) return {};
  return vrx::MayCopyBeside(path);
}

}  // namespace actions
