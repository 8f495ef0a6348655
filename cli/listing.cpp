// A container listed as the window lists it.
#include "cli/listing.h"

#include "cli/terminal_text.h"
#include "container/working_buffer.h"

namespace cli {

// These words go into the JSON output as well as the verify listing, so changing one changes what
// scripts read.
const char* KindName(diskimage::DiskKind kind) {
  switch (kind) {
    case diskimage::DiskKind::kSdos:
      return "sdos";
    case diskimage::DiskKind::kFat12:
      return "fat12";
    case diskimage::DiskKind::kUnknown:
      return "unknown";
  }
  return "unknown";
}

// The parentheses zero the new array before ClearBuffer gets it through Span(), which needs the
// bytes already allocated.
WorkingBuffer::WorkingBuffer() : bytes_(new std::uint8_t[vrx::kBufferSize]()) {
  vrx::ClearBuffer(Span());
}

Listing ListContainer(const std::string& path, vrx::BufferSpan buffer,
                      const vrx::ScanRequest& request) {
  return actions::ListDisks(NativePath(path), buffer, request);
}

// Hands each disk to the callback rather than returning them all in a Listing as ListContainer
// does.
vrx::ScanResult EachListed(const std::string& path, vrx::BufferSpan buffer,
                           const std::function<void(const ListedDisk&)>& each) {
  return actions::EachDisk(NativePath(path), buffer, each);
}

}  // namespace cli
