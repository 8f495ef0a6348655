// Real FAT12 floppies and mtools, on Windows: mkfs.fat and mtools are Linux programs, so the
// tests that hold the reader against them skip here and run on Linux.
#include <stdexcept>

#include "tests/support/fat_tools.h"

namespace testing_support {
namespace {

constexpr const char* kLinuxTools =
    "mkfs.fat and mtools are Linux programs: the Linux run holds the reader against them";

[[noreturn]] void NotHere() {
  throw std::logic_error(kLinuxTools);
}

}  // namespace

std::string MissingFatTools() {
  return kLinuxTools;
}

std::filesystem::path FindMkfsFat() {
  return {};
}

std::filesystem::path FindSbinTool(std::string_view) {
  return {};
}

std::string Quoted(std::string_view) {
  NotHere();
}

std::optional<std::string> RunFatTool(const std::string&) {
  return std::nullopt;
}

void MakeSampleFloppy(const std::filesystem::path&, const std::filesystem::path&, int) {
  NotHere();
}

MdirListing Mdir(const std::filesystem::path&) {
  NotHere();
}

std::string FsckFindings(const std::filesystem::path&) {
  NotHere();
}

std::map<std::string, std::uint8_t> Mattrib(const std::filesystem::path&) {
  NotHere();
}

std::optional<std::uint8_t> AttributesListed(const std::map<std::string, std::uint8_t>&,
                                             const std::string&) {
  return std::nullopt;
}

bool CopyOutWithMtools(const std::filesystem::path&, const std::filesystem::path&) {
  return false;
}

std::filesystem::path CopiedByMtools(const std::filesystem::path&, const std::string&) {
  return {};
}

}  // namespace testing_support
