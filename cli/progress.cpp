// Long rewrites from a shell: progress bar, and Ctrl+C (or another request to stop) as a cancel.
#include "cli/progress.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <string>

namespace cli {
namespace {

// The signals that ask a program to stop: Ctrl+C, kill's default, and a closed terminal.
constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t caught = 0;  // the signal, or 0
std::array<struct sigaction, kStopSignals.size()> previous{};

extern "C" void OnStopSignal(int signal) {
  caught = signal;
}

constexpr auto kQuietTime = std::chrono::milliseconds(500);
constexpr int kBarWidth = 30;
constexpr std::uint64_t kMiB = 1ULL << 20;

}  // namespace

InterruptCatcher::InterruptCatcher() {
  caught = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls: an interrupted write must not look like a failing card.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], nullptr, &previous[i]);
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (previous[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
}

InterruptCatcher::~InterruptCatcher() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &previous[i], nullptr);
  }
}

bool InterruptCatcher::Interrupted() {
  return caught != 0;
}

int InterruptCatcher::Signal() {
  return caught;
}

ProgressBar::ProgressBar()
    : terminal_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
  if (width_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", width_, "");
  std::fflush(stderr);
}

vrx::ProgressFn ProgressBar::Callback() {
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
  const int width = std::fprintf(stderr, "\rvrx: [%s] %3d%%  %llu of %llu MiB  (Ctrl+C cancels)",
                                 bar.c_str(), percent, static_cast<unsigned long long>(done / kMiB),
                                 static_cast<unsigned long long>(total / kMiB));
  std::fflush(stderr);
  if (width > width_) width_ = width;
  return true;
}

}  // namespace cli
