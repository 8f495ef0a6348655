// Real file systems for fault tests, on Windows: none can be mounted for a test here (Wine gives
// a Windows program no small volume of its own), so the tests that need one skip there and the
// Linux run makes the fault.
#include <stdexcept>

#include "tests/support/file_systems.h"

namespace testing_support {
namespace {

constexpr const char* kNoMount =
    "a test on Windows cannot mount a file system of its own (under Wine neither)";

}  // namespace

ScopedMount::ScopedMount(const char*, const std::filesystem::path& target, const char*,
                         unsigned long, const char*)
    : target_(target), error_(kNoMount) {}

ScopedMount::~ScopedMount() = default;

Tmpfs::Tmpfs(const std::filesystem::path& folder, const std::string&) {
  target_ = folder;
  error_ = kNoMount;
}

FuseFat::FuseFat(const std::filesystem::path&, const std::filesystem::path& folder, int) {
  target_ = folder;
  error_ = kNoMount;
}

LoopExt4::LoopExt4(const std::filesystem::path& image, const std::filesystem::path& folder, int)
    : image_(image) {
  target_ = folder;
  error_ = kNoMount;
}

bool LoopExt4::Remount() {
  return false;
}

bool ShutDownExt4(int) {
  return false;
}

void FillUp(const std::filesystem::path&) {
  throw std::logic_error(kNoMount);
}

int RunSystemProgram(const std::vector<std::string>&) {
  return -1;
}

}  // namespace testing_support
