// A container listed as the window lists it: each virtual disk identified, with its list line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "container/layout.h"
#include "container/scan.h"
#include "diskimage/identify.h"

namespace cli {

// The working buffer of one command (the window keeps one for its lifetime), blank at first.
class WorkingBuffer {
 public:
  WorkingBuffer();
  vrx::BufferSpan Span() { return vrx::BufferSpan(bytes_.get(), vrx::kBufferSize); }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
};

struct ListedDisk {
  int position = 0;
  diskimage::DiskDescription disk;
  std::string line;  // Windows-1250
};

struct Listing {
  vrx::ScanResult scan;
  std::vector<ListedDisk> lines;  // the window's list: line i is position i

  // Whether the window would list a line at `position` (commands on a position act only there).
  bool HasLine(int position) const;
  // Whether a recognised virtual disk, whose loss must be confirmed, is listed at any of
  // `count` positions from `first` on (one position per image a rewriting import writes).
  bool AnyRecognised(int first, int count) const;
};

// "sdos", "fat12" or "unknown".
const char* KindName(diskimage::DiskKind kind);

// Scans the container at `path` (and copies or exports a virtual disk, as `request` asks).
Listing ListContainer(const std::string& path, vrx::BufferSpan buffer,
                      const vrx::ScanRequest& request = {});

// Scans the container at `path`, handing each line to `each` as soon as it is identified, in
// position order, and keeping none.
vrx::ScanResult EachListed(const std::string& path, vrx::BufferSpan buffer,
                           const std::function<void(const ListedDisk&)>& each);

// Whether a listing that `ListContainer` made decides a change: the container was listed, and
// either to its end or up to the last position a command can reach.
bool ListedForChange(const vrx::ScanResult& scan);

}  // namespace cli
