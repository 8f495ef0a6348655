// The order and stopping rules of a batch import.
#include "container/batch_import.h"

#include "container/layout.h"

namespace vrx {

BatchOutcome ImportBatch(const std::function<std::vector<std::string>()>& files, int first,
                         const BatchSteps& steps) {
  BatchOutcome outcome;
  int position = first;
  for (std::size_t i = 0;; ++i) {
    const std::vector<std::string> current = files();
    if (i >= current.size()) break;
    const auto rest = [&] { return std::vector<std::string>(current.begin() + i, current.end()); };
    if (position > kLastPosition) {
      outcome.notImported = rest();
      break;
    }
    if (!steps.load(current[i])) {
      outcome.unread.push_back(current[i]);
    } else if (!steps.write(position)) {
      outcome.notImported = rest();
      if (steps.afterFile) steps.afterFile(position);
      break;
    }
    if (steps.afterFile) steps.afterFile(position);
    ++position;
  }
  return outcome;
}

}  // namespace vrx
