// The order a listing of a disk's files is sorted in: folders first, names in natural order.
#pragma once

#include <string_view>
#include <vector>

#include "diskimage/fat12_disk.h"

namespace diskimage::fat12 {

// What a listing is sorted by.
enum class SortKey { kName, kSize, kModified, kAttributes };

// Names as people sort them: without regard to case or diacritics first, runs of digits by
// their value ("soubor 3" before "soubor 23"), then as stored, so that no two names tie unless
// they are the same. Negative, 0 or positive as `a` comes before, with or after `b`.
int NaturalCompare(std::string_view a, std::string_view b);

// The nodes `nodes` of `tree` (entries of one folder) sorted by `key`, ascending or not; the
// folders before the files either way, and names in natural order where the key ties.
std::vector<int> SortedNodes(const DiskTree& tree, std::vector<int> nodes, SortKey key,
                             bool ascending);

}  // namespace diskimage::fat12
