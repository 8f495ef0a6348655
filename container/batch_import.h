// The order and stopping rules of a batch import, shared by the window and the command line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vrx {

struct BatchSteps {
  // Reads the file into the slot image; false when it cannot be read (it is then skipped).
  std::function<bool(const std::string& file)> load;
  // Writes the slot image to `position`; false when the rewrite failed or was refused.
  std::function<bool(int position)> write;
  // After each file, read, skipped or failed, with the position it belonged to.
  std::function<void(int position)> afterFile;
};

struct BatchOutcome {
  std::vector<std::string> unread;       // skipped: could not be read
  std::vector<std::string> notImported;  // left when the batch stopped
};

// Imports `files` in order, file i at position first + i: a file that cannot be read keeps its
// position, so the next one still goes one further. Stops before a position past the last one
// and after a failed write (a full container or a failing card would fail the rest alike).
// `files` is read afresh before every file.
BatchOutcome ImportBatch(const std::function<std::vector<std::string>()>& files, int first,
                         const BatchSteps& steps);

}  // namespace vrx
