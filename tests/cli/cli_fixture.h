// What the tests of `vrx` share: a folder with a container of four known virtual disks and
// three image files, the disks named by letters, and the real binary run on them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "container/layout.h"
#include "tests/cli/vrx_runner.h"
#include "tests/support/same_bytes.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_files.h"

namespace cli_test {

using testing_support::Bytes;

inline constexpr std::size_t kSlot = vrx::kSlotSize;

// The virtual disks of the tests, by letter:
//   A  SDOS "ALPHA", 80x09 double-sided, header label "Žluťoučký kůň" (Windows-1250), flag '1'
//   B  no known boot sector (unknown), header label "not a disk", flag '2'
//   C  FAT12 "DOSDISK", header label `say "hi" \ bye`, flag '3'
//   D  SDOS "DELTA", 40x09 single-sided, header label "Delta", flag '4'
//   X, Y, Z  the images x.d80, y.d80, z.d80 as an import stamps them into a slot
//   _  a blank virtual disk
Bytes Disk(char letter);
// The disks of `letters`, one behind another.
Bytes Disks(std::string_view letters);
// The disk image of X, Y or Z, as the file holds it.
Bytes ImageOf(char letter);

class VrxTest : public ::testing::Test {
 protected:
  VrxTest();

  // Runs vrx; in `words`, "@" stands for the container and a name ending in ".d80" for that
  // file of the folder.
  Outcome Run(const std::vector<std::string>& words) const;
  // The path of `name` (UTF-8) in the folder, as a word of vrx's command line.
  std::string InFolder(const std::string& name) const {
    return (dir_.Path() / std::filesystem::path(std::u8string(name.begin(), name.end()))).string();
  }
  // `text` with "<dir>/" replaced by the folder's path (and its separator).
  std::string WithFolder(std::string text) const;
  Bytes Container() const { return testing_support::ReadBytes(container_); }

  testing_support::TempDir dir_;
  std::filesystem::path container_;  // holds the disks "ABCD" at first
  std::filesystem::path copy_;       // the container's ".new" path
};

// Why a test of another terminal encoding than UTF-8 skips here (Windows: vrx writes
// characters to a console and UTF-8 anywhere else, whatever the locale), or nothing.
inline const char* NoTerminalEncoding() {
#ifdef _WIN32
  return "vrx on Windows writes characters to a console and UTF-8 anywhere else, in every "
         "locale: the Linux run tests the other encodings";
#else
  return nullptr;
#endif
}

using testing_support::PrintTo;
using testing_support::RowName;
using testing_support::SameBytes;

}  // namespace cli_test
