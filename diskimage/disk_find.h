// Finding disks in a container by their name, their label or the names of their files.
#pragma once

#include <filesystem>
#include <string>

#include "container/scan.h"
#include "diskimage/fat12_problem.h"
#include "diskimage/find_cache.h"
#include "diskimage/identify.h"
#include "diskimage/name_pattern.h"

namespace diskimage {

struct FindMatch {
  enum class What { kDisk, kFile, kFolder };
  What what = What::kDisk;  // the disk's name or label matched, or one of its files or folders
  int position = 0;
  DiskDescription disk;
  std::string line;  // the disk's list line (Windows-1250)
  std::string path;  // for a file or folder: UTF-8 from the disk's root, "/GAMES/PRINCE.EXE"
};

// Hears what a find finds, on the thread the find runs on.
class FindListener {
 public:
  virtual ~FindListener() = default;
  virtual void Matched(const FindMatch& match) = 0;
  // The files of the disk at `position` could be searched only in part.
  virtual void Damaged(int position, const fat12::Damage& damage) {
    (void)position;
    (void)damage;
  }
  // The disk at `position` is about to be searched; the container holds about `total` disks.
  virtual void Progress(int position, int total) {
    (void)position;
    (void)total;
  }
  // Polled for every disk and folder: true stops the search of files at once (the rest of the
  // list is still read, by its first bytes only, and nothing more is reported).
  virtual bool Cancelled() { return false; }
};

struct FindResult {
  vrx::ScanResult scan;  // as the listing would end: opened, diskCount, a failed read
  bool cancelled = false;
  // The requests this find made of the container: the first bytes of each slot (the head of a
  // FAT12 disk with them), and each read of the ranges they did not hold.
  std::uint64_t reads = 0;
};

// Whether the name or the label of a listed disk matches (its columns, blanks at the end left
// out). An unknown disk has neither, and a pattern of paths matches no disk.
bool DiskMatches(const DiskDescription& disk, const NamePattern& pattern);

// Searches the container disk by disk, in position order: a disk whose name or label matches,
// then each file and folder of a FAT12 disk whose name matches (the files of D40/D80 disks
// cannot be searched). Reads the first bytes of each disk as the listing does, with the FAT12
// metadata of a standard floppy and the clusters behind it in the same request, then of a FAT12
// disk only the folders that request did not hold, neighbouring runs in one read. Needs no
// working buffer of the window: it touches only its own memory and the listener, so it may run
// on a thread of its own.
FindResult FindInContainer(const std::filesystem::path& container, const NamePattern& pattern,
                           FindListener& listener);

// The same, through `cache`: an empty cache (or one of the container as it was before a change:
// its stamp differs) is filled with what this find reads; a cache that holds a listing is
// searched instead of the container, which is read only for what the cache could not keep. The
// listener hears the same as from a find without it.
FindResult FindInContainerCached(const std::filesystem::path& container, const NamePattern& pattern,
                                 FindListener& listener, FindCache& cache);

}  // namespace diskimage
