// Long rewrites from a shell: progress bar, and Ctrl+C (or another request to stop) as a cancel.
#include "cli/progress.h"

#include <cstdio>
#include <string>

namespace cli {
namespace {

constexpr auto kQuietTime = std::chrono::milliseconds(500);
constexpr int kBarWidth = 30;
constexpr std::uint64_t kMiB = 1ULL << 20;

}  // namespace

ProgressBar::ProgressBar()
    : terminal_(console::IsTerminal(console::Stream::kError)),
      start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
  if (width_ == 0) return;
  console::Write(console::Stream::kError,
                 "\r" + std::string(static_cast<std::size_t>(width_), ' ') + "\r");
  std::fflush(stderr);
}

actions::ProgressFn ProgressBar::Callback() {
  return [this](std::uint64_t done, std::uint64_t total) { return Update(done, total); };
}

bool ProgressBar::Update(std::uint64_t done, std::uint64_t total) {
  if (InterruptCatcher::Interrupted()) return false;
  if (!terminal_ || total == 0) return true;
  if (width_ == 0 && std::chrono::steady_clock::now() - start_ < kQuietTime) return true;
  const auto percent = static_cast<int>(done * 100 / total);
  if (percent == shownPercent_) return true;
  shownPercent_ = percent;
  const auto filled = static_cast<int>(done * kBarWidth / total);
  const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kBarWidth - filled), '-');
  char line[160];
  std::snprintf(line, sizeof line, "vrx: [%s] %3d%%  %llu of %llu MiB  (Ctrl+C cancels)",
                bar.c_str(), percent, static_cast<unsigned long long>(done / kMiB),
                static_cast<unsigned long long>(total / kMiB));
  std::string shown = line;
  // A line as wide as the terminal would wrap (a console wraps at its last column), and "\r"
  // would then go back to the start of the wrapped part only.
  const int columns = console::Columns(console::Stream::kError);
  if (columns > 1 && shown.size() >= static_cast<std::size_t>(columns)) {
    shown.resize(static_cast<std::size_t>(columns - 1));
  }
  console::Write(console::Stream::kError, "\r" + shown);
  std::fflush(stderr);
  const int width = static_cast<int>(shown.size());
  if (width > width_) width_ = width;
  return true;
}

}  // namespace cli
