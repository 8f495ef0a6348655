// The order and stopping rules of a batch import.
#include "container/batch_import.h"

#include <optional>

#include "container/staged_images.h"

namespace vrx {

BatchOutcome ImportBatch(const std::function<std::vector<std::string>()>& files, int first,
                         std::span<const std::uint8_t, kSlotSize> slot, const BatchSteps& steps,
                         const std::filesystem::path& stagingFolder) {
  BatchOutcome outcome;
  std::optional<StagedImages> staged =
      StagedImages::Create(outcome.staging, stagingFolder, steps.reread);
  std::vector<std::string> read;  // the files set aside, in order
  std::vector<std::string> left;  // the files the batch stopped before
  int position = first;
  for (std::size_t i = 0;; ++i) {
    const std::vector<std::string> current = files();
    if (i >= current.size()) break;
    const auto rest = [&] { return std::vector<std::string>(current.begin() + i, current.end()); };
    // Positions past the last one append, as at or beyond the end: the pass refuses the batch
    // whole should the container then hold more than kMaxDisks disks.
    if (!staged) {
      left = rest();
      break;
    }
    // The file's stamp before and after the read: the pass may read it again only if they agree.
    const std::filesystem::path path = steps.pathOf ? steps.pathOf(current[i]) : "";
    const std::optional<files::FileStamp> before = StagedImages::StampOf(path);
    if (!steps.load(current[i])) {
      outcome.unread.push_back(current[i]);
    } else if ((outcome.staging =
                    staged->Add(slot, position, path,
                                before == StagedImages::StampOf(path) ? before : std::nullopt))) {
      left = rest();
      break;
    } else {
      read.push_back(current[i]);
    }
    outcome.lastPosition = position;
    if (steps.afterFile) steps.afterFile(position);
    ++position;
  }
  const bool written = staged && !outcome.staging && !staged->Empty() && steps.write(*staged);
  if (!written) outcome.notImported = read;
  outcome.notImported.insert(outcome.notImported.end(), left.begin(), left.end());
  return outcome;
}

}  // namespace vrx
