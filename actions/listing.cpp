// The typed listing of a container.
#include "actions/listing.h"

#include <algorithm>

namespace actions {
namespace {

// Hands on each virtual disk the scan reaches, identified.
class Lister : public vrx::ScanListener {
 public:
  Lister(vrx::BufferSpan buffer, const std::function<void(const ListedDisk&)>& each)
      : buffer_(buffer), each_(each) {}
  void ContainerOpened() override {}
  std::uint64_t DescribeDisk(int position) override {
    // The scan has to have put this disk's first bytes into the buffer's probe area before it
    // calls here; nothing is read in this method.
    const ListedDisk listed = DescribeListed(position, vrx::ProbeArea(buffer_));
    each_(listed);
    return listed.disk.imageSize;
  }

 private:
  vrx::BufferSpan buffer_;
  const std::function<void(const ListedDisk&)>& each_;
};

}  // namespace

ListedDisk DescribeListed(int position, vrx::ProbeSpan probe, std::string_view unknownDiskText) {
  ListedDisk listed;
  listed.position = position;
  listed.disk = diskimage::IdentifyDisk(probe, unknownDiskText);
  listed.line = diskimage::ListLine(position, listed.disk);
  // The copy checks no bounds, so `probe` must not be longer than the kProbeSize bytes of the
  // array. The bytes are kept so that DecideOn can hand them to a change and ListingAfter can
  // describe the disk again at another position.
  std::ranges::copy(probe, listed.probe.begin());
  return listed;
}

bool Listing::HasLine(int position) const {
  return position >= 0 && static_cast<std::size_t>(position) < disks.size();
}

bool Listing::LosesRecognisedDisk(int first, int count) const {
  // With 400 disks listed, first 398 and count 5 look at 398 and 399 only: the positions behind
  // the list hold nothing to lose. A negative first moves the start to 0 but not the end, so -2
  // and 3 look at position 0 alone.
  for (int position = std::max(first, 0); position < first + count && HasLine(position);
       ++position) {
    if (disks[static_cast<std::size_t>(position)].disk.kind != DiskKind::kUnknown) return true;
  }
  return false;
}

void Listing::DecideOn(int first, int count, vrx::ChangeOptions& options) const {
  options.listed = scan.stamp;
  // Options used for an earlier decision would otherwise still carry the probes of other
  // positions.
  options.listedProbes.clear();
  for (int position = std::max(first, 0); position < first + count && HasLine(position);
       ++position) {
    options.listedProbes.push_back({position, disks[static_cast<std::size_t>(position)].probe});
  }
}

bool ListedForChange(const vrx::ScanResult& scan) {
  return scan.opened && (!scan.listing || scan.listing.kind == vrx::FailureKind::kTooManyDisks);
}

Listing ListDisks(const std::filesystem::path& path, vrx::BufferSpan buffer,
                  const vrx::ScanRequest& request) {
  Listing listing;
  // Room for every disk at once: a listing of the largest container grown by doubling would
  // hold about twice its size for a moment.
  std::error_code ec;
  const std::uintmax_t length = std::filesystem::file_size(path, ec);
  if (!ec) {
    // The 1 added makes room for a last disk cut short, and the cap keeps a huge file from
    // reserving more than kMaxDisks entries. When the size cannot be had, the vector simply grows.
    listing.disks.reserve(static_cast<std::size_t>(
        std::min<std::uintmax_t>(length / vrx::kSlotSize + 1, vrx::kMaxDisks)));
  }
  // Lister keeps only a reference, so this must be a named std::function: a lambda passed directly
  // would become a temporary, gone before the scan runs.
  const std::function<void(const ListedDisk&)> keep = [&listing](const ListedDisk& listed) {
    listing.disks.push_back(listed);
  };
  Lister lister(buffer, keep);
  listing.scan = vrx::ScanContainer(path, buffer, request, lister);
  return listing;
}

vrx::ScanResult EachDisk(const std::filesystem::path& path, vrx::BufferSpan buffer,
                         const std::function<void(const ListedDisk&)>& each) {
  Lister lister(buffer, each);
  return vrx::ScanContainer(path, buffer, {}, lister);
}

}  // namespace actions
