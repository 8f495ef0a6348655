// A container listed as the window lists it.
#include "cli/listing.h"

#include "container/working_buffer.h"

namespace cli {
namespace {

// Collects what the window's DescribeDisk would add to its list.
class Collector : public vrx::ScanListener {
 public:
  Collector(vrx::BufferSpan buffer, std::vector<ListedDisk>& lines)
      : buffer_(buffer), lines_(lines) {}
  void ContainerOpened() override { lines_.clear(); }
  std::uint64_t DescribeDisk(int position) override {
    ListedDisk listed;
    listed.position = position;
    listed.disk = diskimage::IdentifyDisk(vrx::ProbeArea(buffer_));
    listed.line = diskimage::ListLine(position, listed.disk);
    lines_.push_back(std::move(listed));
    return lines_.back().disk.imageSize;
  }

 private:
  vrx::BufferSpan buffer_;
  std::vector<ListedDisk>& lines_;
};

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
  return "unknown";
}

WorkingBuffer::WorkingBuffer() : bytes_(new std::uint8_t[vrx::kBufferSize]()) {
  vrx::ClearBuffer(Span());
}

bool Listing::HasLine(int position) const {
  return position >= 0 && static_cast<std::size_t>(position) < lines.size();
}

bool Listing::AnyRecognised(int first, int count) const {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& entry : lines) texts.push_back(entry.line);
  return diskimage::LosesRecognisedDisk(texts, first, count);
}

Listing ListContainer(const std::string& path, vrx::BufferSpan buffer,
                      const vrx::ScanRequest& request) {
  Listing listing;
  Collector collector(buffer, listing.lines);
  listing.scan = vrx::ScanContainer(path, buffer, request, collector);
  return listing;
}

}  // namespace cli
