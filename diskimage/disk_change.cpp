// Writing a FAT12 writer's changes back into the container.
#include "diskimage/disk_change.h"

#include <algorithm>
#include <vector>

namespace diskimage {

// Passes ChangeDiskArea a callback that replaces the disk area it is given with the writer's, or
// refuses with kDiskChanged.
vrx::Failure WriteDiskChanges(const std::filesystem::path& container, int position,
                              const fat12::DiskWriter& writer, const vrx::ProgressFn& progress,
                              const vrx::ChangeOptions& options) {
  const vrx::AreaEditor edit = [&writer, position](std::vector<std::uint8_t>& area) {
    const std::span<const std::uint8_t> changed = writer.Area();
    // Equal sizes let the copy below fill the area exactly, neither running past its end nor
    // leaving old bytes behind.
    if (!writer.OpenedOn(area) || changed.size() != area.size()) {
      return vrx::Failure{vrx::FailureKind::kDiskChanged, position};
    }
    std::ranges::copy(changed, area.begin());
    return vrx::Failure{};
  };
  return vrx::ChangeDiskArea(container, position, edit, progress, options);
}

}  // namespace diskimage
