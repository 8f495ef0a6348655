// A container listed as the window lists it, for vrx: the typed listing, by the names of the
// command line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/listing.h"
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

// The typed listing, as both front ends read it.
using ListedDisk = actions::ListedDisk;
using Listing = actions::Listing;

// "sdos", "fat12" or "unknown".
const char* KindName(diskimage::DiskKind kind);

// Scans the container at `path` (and copies or exports a virtual disk, as `request` asks).
Listing ListContainer(const std::string& path, vrx::BufferSpan buffer,
                      const vrx::ScanRequest& request = {});

// Scans the container at `path`, handing each line to `each` as soon as it is identified, in
// position order, and keeping none.
vrx::ScanResult EachListed(const std::string& path, vrx::BufferSpan buffer,
                           const std::function<void(const ListedDisk&)>& each);

}  // namespace cli
