// Reading a FAT12 disk of the container for the commands that show or change its files, and
// names from a disk made fit for the terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "diskimage/disk_files.h"

namespace cli {

// A name from a disk as the terminal may show it: control characters, and the characters that
// act on the text around them (text::IsInvisibleControl), become "?", so that no disk image can
// send the terminal commands nor make a name look like another.
std::string Printable(std::string_view utf8);

// "position 3", as messages name a disk.
std::string AtPosition(int position);

// The disk at the command's position read whole; says why and returns nothing when its files
// cannot be shown.
std::optional<diskimage::DiskFiles> ReadFat12Disk(const Arguments& arguments);

}  // namespace cli
