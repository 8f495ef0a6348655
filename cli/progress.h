// Long rewrites from a shell: a progress bar on standard error, and Ctrl+C as a clean cancel.
#pragma once

#include <chrono>

#include "container/rewrite.h"

namespace cli {

// While it lives, SIGINT (Ctrl+C), SIGTERM and SIGHUP no longer end the program: they raise a
// flag that every ProgressBar's callback answers with a cancel, so the rewrite running at that
// moment, or the next one, leaves its container as it was and removes its copy. A signal that
// was ignored when it was set up stays ignored. One at a time.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // Whether one of the signals came since the catcher was set up, and which (0 for none).
  static bool Interrupted();
  static int Signal();
};

// The progress of one rewrite. The bar appears on standard error when it is a terminal and
// the rewrite has run for half a second (short ones do not flicker), and is erased when the
// object goes.
class ProgressBar {
 public:
  ProgressBar();
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // For the rewrite: reports to this bar, and returns false (cancel) once Ctrl+C was pressed.
  vrx::ProgressFn Callback();

 private:
  bool Update(std::uint64_t done, std::uint64_t total);

  bool terminal_;
  std::chrono::steady_clock::time_point start_;
  int shownPercent_ = -1;
  int width_ = 0;  // characters of the bar on the screen, 0 before it is drawn
};

}  // namespace cli
