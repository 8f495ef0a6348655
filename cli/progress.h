// Long rewrites from a shell: a progress bar on standard error, and Ctrl+C as a clean cancel.
#pragma once

#include <chrono>

#include "actions/change.h"
#include "platform/console/console.h"

namespace cli {

// While it lives, Ctrl+C and the other requests to stop no longer end the program: they raise
// a flag that every ProgressBar's callback answers with a cancel, so the rewrite running at that
// moment, or the next one, leaves its container as it was and removes its copy (see the console
// layer for which requests each system has).
using InterruptCatcher = console::InterruptCatcher;

// The progress of one rewrite. The bar appears on standard error when it is a terminal and
// the rewrite has run for half a second (short ones do not flicker), no wider than the
// terminal, and is erased when the object goes.
class ProgressBar {
 public:
  ProgressBar();
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // For the rewrite: reports to this bar, and returns false (cancel) once Ctrl+C was pressed.
  actions::ProgressFn Callback();

 private:
  bool Update(std::uint64_t done, std::uint64_t total);

  bool terminal_;
  std::chrono::steady_clock::time_point start_;
  int shownPercent_ = -1;
  int width_ = 0;  // characters of the bar on the screen, 0 before it is drawn
};

}  // namespace cli
