// The files of a disk and the matches of a find as JSON, for scripts: texts in UTF-8.
#pragma once

#include <span>
#include <string>

#include "diskimage/disk_find.h"
#include "diskimage/fat12_disk.h"

namespace cli {

// An object {position, label, folder, damaged, damage: [{path, problem}], entries: [{name,
// shortName, path, folder, size, modified, attributes: {readOnly, hidden, system, archive},
// damage}]}; `entries` are indexes of the tree's nodes, `folder` the path listed.
std::string FilesJson(int position, const diskimage::fat12::DiskTree& tree,
                      const std::string& folder, std::span<const int> entries);

// One match of a find: {position, kind, name, label, line, match ("disk", "file" or "folder"),
// path (null for a disk)}, on one line.
std::string FindMatchJson(const diskimage::FindMatch& match);

}  // namespace cli
