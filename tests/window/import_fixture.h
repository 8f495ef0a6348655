// The fixture of the import and drop tests: a container of recognisable virtual disks, image
// files, and the expected container built from slices of the input and the builders' slots.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/disk_builders.h"
#include "tests/window/window_fixture.h"

namespace import_testing {

namespace fs = std::filesystem;
using testing_support::Bytes;

// A recognised virtual disk (an SDOS image behind a labelled header); its name and geometry,
// and so every byte behind the boot sector, differ from those of any other index.
Bytes RecognisedDisk(int index);
// A virtual disk that holds neither SDOS nor FAT12, so its line carries the unknown-disk text.
Bytes UnknownDisk(int index);

// An image file's bytes: an SDOS image whose disk name is `name` (at most ten characters).
Bytes SdosImage(const std::string& name, int tracks, int sectors);
// The virtual disk an import makes of `image` whose disk name shows as `visibleName`.
Bytes ImportedSlot(const Bytes& image, const std::string& visibleName);

using testing_support::Cat;

// The kinds of the requests, in order.
std::vector<vcl::ScriptedRequest::Kind> KindsOf(const std::vector<vcl::ScriptedRequest>& requests);

// `path` (native, UTF-8) as the program's Windows-1250 text.
std::string Cp1250Path(const fs::path& path);

// On a mismatch, names the virtual disk and the offset inside it instead of printing megabytes.
::testing::AssertionResult SameContainer(const Bytes& actual, const Bytes& expected);

class ImportTest : public WindowTest {
 protected:
  // Writes the container of `disks` and opens it; forgets the open's dialog requests.
  void OpenDisks(const std::vector<Bytes>& disks);
  // Virtual disk `i` of the container as it was opened.
  Bytes Slot(int i) const;
  // The container's bytes now.
  Bytes ContainerNow() const;
  // Writes an image file (folders made as needed) and returns its path.
  fs::path WriteImage(const std::string& relative, const Bytes& bytes);
  // Drops the files (and the URLs of files elsewhere, which carry no local file) on the window
  // as the shell does; false when the window refused the drop.
  bool Drop(const std::vector<fs::path>& files, const std::vector<std::string>& remote);
  bool DropFiles(const std::vector<fs::path>& paths);

  // The lines of the hidden drop list.
  std::vector<std::string> DropList() const;
  // How many rewrites ran (each shows the progress dialog).
  std::size_t Rewrites() const;
  std::vector<vcl::ScriptedRequest> Boxes() const;

  // Expects `box` to be the data-loss question with `text` (UTF-8), warning icon, Yes/No/Cancel.
  static void ExpectLossQuestion(const vcl::ScriptedRequest& box, const char* text);

  Bytes input;
  fs::path container;
};

}  // namespace import_testing
