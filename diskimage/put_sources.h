// Files and folders of the computer to be put onto a FAT12 disk: found and sized before anything
// is read, so that a batch is checked whole, then read and put in, with their dates and times.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "diskimage/fat12_write.h"

namespace diskimage {

// One file or folder found under the sources.
struct SourceItem {
  std::filesystem::path source;
  fat12::PlannedItem planned;  // its folder on the disk, name, kind and size
  fat12::DosTime modified;     // its last change, in local time
};

struct Sources {
  std::vector<SourceItem> items;  // each folder before what it holds
  // What could not be taken: neither a file nor a folder (a device, a pipe, a link to a folder
  // inside a folder, which could lead round in a circle), or not readable as one.
  std::vector<std::filesystem::path> skipped;
};

// The files and folders `paths` name, with everything in the folders among them, to go into the
// folder `toFolder` of the disk (UTF-8 from the root). Names are the files' own (UTF-8); those
// of a folder's entries in the order of their names.
Sources GatherSources(std::span<const std::filesystem::path> paths, const std::string& toFolder);

// The local time of the last change of `path` as DOS keeps it; 1980-01-01 when it cannot be had.
fat12::DosTime ModifiedDosTime(const std::filesystem::path& path);
// The local time now as DOS keeps it, and the hundredths of its second.
fat12::DosTime NowDosTime(int* hundredths = nullptr);

struct PutOutcome {
  fat12::WriteResult result;          // the first refusal; kNone when all went in
  std::filesystem::path unreadable;   // a file that could not be read (result kNone then)
  std::vector<std::string> replaced;  // paths on the disk of the files replaced
};

// Puts `items` into `writer` in their order: checked first whole (PlanAdditions: a name that
// exists refuses the batch with kNameExists unless `ifExists` replaces, too little space with
// kNoSpace, needed and free told), then each file read and put in. The writer may hold some of
// them when it stops: it is then to be thrown away, never written back.
PutOutcome PutSources(fat12::DiskWriter& writer, std::span<const SourceItem> items,
                      fat12::IfExists ifExists);

}  // namespace diskimage
