// A scan listener for tests that lists as the window does: each probe identified, its line
// kept, its image size returned; it also keeps every probe it was shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "container/scan.h"
#include "diskimage/identify.h"
#include "tests/support/test_files.h"

namespace testing_support {

class ListingRecorder : public vrx::ScanListener {
 public:
  explicit ListingRecorder(vrx::BufferSpan buffer) : buffer_(buffer) {}

  void ContainerOpened() override { ++opened; }
  std::uint64_t DescribeDisk(int position) override {
    const auto probe = vrx::ProbeArea(buffer_);
    positions.push_back(position);
    probes.emplace_back(probe.begin(), probe.end());
    const auto disk = diskimage::IdentifyDisk(probe);
    lines.push_back(diskimage::ListLine(position, disk));
    if (onDescribe) onDescribe(position);
    return disk.imageSize;
  }

  int opened = 0;
  std::vector<int> positions;
  std::vector<Bytes> probes;
  std::vector<std::string> lines;
  std::function<void(int)> onDescribe;  // runs after each line, for faults made mid-scan

 private:
  vrx::BufferSpan buffer_;
};

}  // namespace testing_support
