// The listing as JSON, for scripts: one object per list line, texts in UTF-8.
#pragma once

#include <string>
#include <vector>

#include "cli/listing.h"

namespace cli {

// An array with one object a line, its fields always in this order: position, kind ("sdos",
// "fat12" or "unknown"), name and trimmedName, label and trimmedLabel, geometry, flag, sides
// and imageSize. name, label, geometry and flag are the list line's columns, blanks included;
// the trimmed ones lose the blanks around them. sides is the list line's last column of an
// SDOS disk ("SS" single-sided, " " double-sided) and null for FAT12 and unknown disks, whose
// column names the kind, not the sides.
std::string ListingJson(const std::vector<ListedDisk>& lines);

}  // namespace cli
