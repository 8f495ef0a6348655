// A container listed as the window lists it.
#include "cli/listing.h"

#include "cli/terminal_text.h"
#include "container/working_buffer.h"

namespace cli {
namespace {

// Hands on what the window's DescribeDisk would add to its list.
class Describer : public vrx::ScanListener {
 public:
  Describer(vrx::BufferSpan buffer, const std::function<void(const ListedDisk&)>& each)
      : buffer_(buffer), each_(each) {}
  void ContainerOpened() override {}
  // The probe area is taken from the shared buffer during the call, so the buffer must already
  // hold the disk at `position`. The image size found there is handed back to the scan.
  std::uint64_t DescribeDisk(int position) override {
    ListedDisk listed;
    listed.position = position;
    listed.disk = diskimage::IdentifyDisk(vrx::ProbeArea(buffer_));
    listed.line = diskimage::ListLine(position, listed.disk);
    each_(listed);
    return listed.disk.imageSize;
  }

 private:
  vrx::BufferSpan buffer_;
  // A reference, not a copy: the function must outlive the describer, which holds because Scan
  // keeps the describer as a local for one call.
  const std::function<void(const ListedDisk&)>& each_;
};

vrx::ScanResult Scan(const std::string& path, vrx::BufferSpan buffer,
                     const vrx::ScanRequest& request,
                     const std::function<void(const ListedDisk&)>& each) {
  Describer describer(buffer, each);
  return vrx::ScanContainer(NativePath(path), buffer, request, describer);
}

}  // namespace

const char* KindName(diskimage::DiskKind kind) {
  switch (kind) {
    case diskimage::DiskKind::kSdos:
      return "sdos";
    case diskimage::DiskKind::kFat12:
      return "fat12";
    case diskimage::DiskKind::kUnknown:
      return "unknown";
  }
  // Reached when `kind` holds a value outside the enumerators; without a default case, a compiler
  // can still warn about a kind added later.
  return "unknown";
}

WorkingBuffer::WorkingBuffer() : bytes_(new std::uint8_t[vrx::kBufferSize]()) {
  vrx::ClearBuffer(Span());
}

bool Listing::HasLine(int position) const {
  return position >= 0 && static_cast<std::size_t>(position) < lines.size();
}

// Judges by the text of the list lines, not by `disk.kind`, so the texts are first copied out in
// list order.
bool Listing::AnyRecognised(int first, int count) const {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& entry : lines) texts.push_back(entry.line);
  return diskimage::LosesRecognisedDisk(texts, first, count);
}

Listing ListContainer(const std::string& path, vrx::BufferSpan buffer,
                      const vrx::ScanRequest& request) {
  Listing listing;
  // The lambda fills `lines` while the scan runs and `scan` is set once it returns, so lines
  // gathered before a failure stay in the listing.
  listing.scan = Scan(path, buffer, request,
                      [&listing](const ListedDisk& listed) { listing.lines.push_back(listed); });
  return listing;
}

vrx::ScanResult EachListed(const std::string& path, vrx::BufferSpan buffer,
                           const std::function<void(const ListedDisk&)>& each) {
  return Scan(path, buffer, {}, each);
}

// An opened container is not enough: of the failures that can end a listing, just kTooManyDisks
// still gives true.
bool ListedForChange(const vrx::ScanResult& scan) {
  return scan.opened && (!scan.listing || scan.listing.kind == vrx::FailureKind::kTooManyDisks);
}

}  // namespace cli
