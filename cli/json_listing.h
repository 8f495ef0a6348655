// The listing as JSON, for scripts: one object per list line, texts in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/listing.h"

namespace cli {

// `text` (UTF-8) as a JSON string literal, quotes included.
std::string JsonString(std::string_view utf8);

// An array of {position, kind, name, label, geometry, flag, imageSize}, one object a line; kind
// is "sdos", "fat12" or "unknown"; the texts are the list line's fields, blanks included.
std::string ListingJson(const std::vector<ListedDisk>& lines);

}  // namespace cli
