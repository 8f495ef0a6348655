// The typed listing of a container that both front ends show and decide on: every listed
// virtual disk's position, kind, list line and first bytes, and the container's stamp.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "container/layout.h"
#include "container/rewrite.h"
#include "container/scan.h"
#include "diskimage/identify.h"

namespace actions {

using diskimage::DiskDescription;
using diskimage::DiskKind;

struct ListedDisk {
  int position = 0;
  DiskDescription disk;  // its kind, the columns of its line, its image size
  std::string line;      // the list line, Windows-1250
  std::array<std::uint8_t, vrx::kProbeSize> probe{};  // its first bytes, as listed
};

// The virtual disk at `position` whose first bytes are `probe`, identified and described.
ListedDisk DescribeListed(int position, vrx::ProbeSpan probe,
                          std::string_view unknownDiskText = diskimage::kUnknownDiskText);

struct Listing {
  vrx::ScanResult scan;           // how the listing went, and the container's stamp as listed
  std::vector<ListedDisk> disks;  // disk i is position i, as line i of the list

  // Whether a line is listed at `position` (commands on a position act only there).
  bool HasLine(int position) const;

  // Whether writing over or removing the `count` positions from `first` on (one per image of a
  // rewriting import) loses a recognised disk, whose loss the user must confirm: an SDOS or a
  // FAT12 disk listed there. Decided on the disks' kinds, never on their lines: a label that
  // reads as the unknown-disk text makes no disk unknown.
  bool LosesRecognisedDisk(int first, int count) const;

  // Makes `options` those of a change decided on this listing that overwrites or removes the
  // `count` positions from `first` on: refused unless the container is still as listed and
  // each of those disks still begins with the bytes listed.
  void DecideOn(int first, int count, vrx::ChangeOptions& options) const;
};

// Lists the container at `path` as ScanContainer does (and copies or exports a virtual disk, as
// `request` asks), keeping every disk.
Listing ListDisks(const std::filesystem::path& path, vrx::BufferSpan buffer,
                  const vrx::ScanRequest& request = {});

// Whether a listing decides a change: the container was listed, and either to its end or up to
// the last position a change can reach.
bool ListedForChange(const vrx::ScanResult& scan);

// The same, handing each disk to `each` as soon as it is identified, in position order, and
// keeping none.
vrx::ScanResult EachDisk(const std::filesystem::path& path, vrx::BufferSpan buffer,
                         const std::function<void(const ListedDisk&)>& each);

}  // namespace actions
