// An export is one whole virtual disk while another changer writes it over in place, again and
// again, beside it: on the temporary folder's file system, a tmpfs and an ext4.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "container/rewrite.h"
#include "container/scan.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/file_systems.h"

namespace rewrite_test {
namespace {

namespace fs = std::filesystem;
using testing_support::Pattern;
using testing_support::Slice;
using testing_support::WriteBytes;
using Clock = std::chrono::steady_clock;

// Gives the full data size for each disk without looking at its bytes, so the patterned disks need
// no meaningful contents.
class EveryDiskAsLong : public vrx::ScanListener {
 public:
  void ContainerOpened() override {}
  std::uint64_t DescribeDisk(int) override { return vrx::kDataSize; }
};

enum class Place { kTemporaryFolder, kTmpfs, kExt4 };

class WholeExport : public Workspace, public ::testing::WithParamInterface<Place> {};

// A second thread replaces disk 1 by turns with two images while this one keeps loading the same
// disk. Each load counts as whole, refused or torn; a refusal is allowed, a torn disk fails the
// test.
TEST_P(WholeExport, WhileChangesInPlaceWriteTheDiskOver) {
  // Stays null for the temporary folder. As a local it is destroyed before the fixture's `dir_`,
  // in which the mount folder lies.
  std::unique_ptr<testing_support::ScopedMount> mount;
  fs::path folder = dir_.Path();
  if (GetParam() != Place::kTemporaryFolder) {
    folder = dir_ / "fs";
    if (GetParam() == Place::kTmpfs) {
      mount = std::make_unique<testing_support::Tmpfs>(folder, "32m");
    } else {
      // The image file lies beside the mount folder, not in it, where the mount would hide it.
      mount = std::make_unique<testing_support::LoopExt4>(dir_ / "ext4.img", folder, 32);
    }
    if (!mount->Mounted()) GTEST_SKIP() << "cannot mount the file system: " << mount->Why();
  }
  const fs::path container = folder / "disks.vrx";
  const Bytes before = MakeContainer(4, 0, 3);
  WriteBytes(container, before);
  // Each change writes disk 1 over with one of these, by turns.
  const Bytes images[] = {Pattern(kSlot, 31), Pattern(kSlot, 32)};

  std::atomic<bool> stop = false;
  std::atomic<int> changes = 0;
  std::thread changer([&] {
    // The changer has a buffer of its own: the two threads share the container file, constant data
    // and the two atomics, nothing else that is written.
    Bytes buffer(vrx::kBufferSize, 0);
    vrx::ChangeOptions inPlace;
    inPlace.way = vrx::WriteWay::kInPlace;
    for (int turn = 0; !stop; ++turn) {
      const Bytes& image = images[turn % 2];
      std::copy(image.begin(), image.end(), buffer.begin());
      // A Failure tests true when something went wrong, so only changes that succeeded are
      // counted; after a failed one the loop goes on with the other image.
      if (!vrx::RewriteContainer(container, vrx::BufferSpan(buffer.data(), buffer.size()),
                                 vrx::rmReplace, 1, 0, {}, inPlace)) {
        ++changes;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  // The disk areas an export may write: as the container was, or as either change left it.
  const Bytes whole[] = {Slice(Disk(before, 1), vrx::kHeaderSize, vrx::kDataSize),
                         Slice(images[0], vrx::kHeaderSize, vrx::kDataSize),
                         Slice(images[1], vrx::kHeaderSize, vrx::kDataSize)};
  int exported = 0;
  int refused = 0;
  int torn = 0;
  Bytes buffer(vrx::kBufferSize, 0);
  const auto end = Clock::now() + std::chrono::seconds(5);
  // Ends at 1'500 loads or after five seconds, whichever comes first, so a slow file system
  // shortens the run.
  for (int i = 0; i < 1'500 && Clock::now() < end; ++i) {
    EveryDiskAsLong listener;
    vrx::ScanRequest request;
    request.exportPosition = 1;
    request.loadOnly = true;  // the export's copy of the disk, without its file
    const vrx::ScanResult result = vrx::ScanContainer(
        container, vrx::BufferSpan(buffer.data(), buffer.size()), request, listener);
    ASSERT_FALSE(result.listing) << "the listing failed";
    if (!result.copied) {
      // Being overtaken by a change is the one accepted reason for a refusal; another kind fails
      // the test, but the loop carries on.
      EXPECT_EQ(result.exported.kind, vrx::FailureKind::kExportTorn);
      ++refused;
      continue;
    }
    // The header is left out on both sides, so only disk areas are compared. An area with its
    // first half from images[0] and the rest from images[1] equals none of the three and counts as
    // torn.
    const Bytes area = Slice(buffer, vrx::kHeaderSize, vrx::kDataSize);
    const bool one = std::any_of(std::begin(whole), std::end(whole),
                                 [&](const Bytes& disk) { return SameBytes(area, disk); });
    (one ? exported : torn)++;
  }
  // Must come before the join, as the changer's loop has no other end.
  stop = true;
  changer.join();

  std::printf("%d changes beside: %d exports whole, %d refused, %d torn\n", changes.load(),
              exported, refused, torn);
  EXPECT_EQ(torn, 0);
  // Without a single successful change, zero torn exports would prove nothing.
  EXPECT_GT(changes.load(), 0);
  // Once the changes have stopped, the export waits for nothing.
  EveryDiskAsLong listener;
  vrx::ScanRequest request;
  request.exportPosition = 1;
  request.loadOnly = true;
  EXPECT_TRUE(vrx::ScanContainer(container, vrx::BufferSpan(buffer.data(), buffer.size()), request,
                                 listener)
                  .copied);
}

// The result becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores, and each name must be unique.
std::string PlaceName(const ::testing::TestParamInfo<Place>& row) {
  switch (row.param) {
    case Place::kTemporaryFolder:
      return "TemporaryFolder";
    case Place::kTmpfs:
      return "Tmpfs";
    case Place::kExt4:
      return "Ext4";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Places, WholeExport,
                         ::testing::Values(Place::kTemporaryFolder, Place::kTmpfs, Place::kExt4),
                         PlaceName);

}  // namespace
}  // namespace rewrite_test
