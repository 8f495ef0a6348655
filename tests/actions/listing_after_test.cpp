// The listing after a change of our own, carried over from the one before through the change's
// plan: which positions keep their disk (worked out by hand for each kind of change), and the
// whole listing against a fresh scan of the container the change made.
#include "actions/listing_after.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "container/rewrite.h"
#include "container/rewrite_plan.h"
#include "tests/support/disk_builders.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using testing_support::PrintTo;

constexpr std::uint64_t kSlot = vrx::kSlotSize;

struct SourcesRow {
  const char* name;
  vrx::Plan plan;
  std::uint64_t listedLength;
  int listedDisks;
  std::vector<int> sources;  // by hand: the old position each new one holds, -1 to read
};

const SourcesRow kSourcesRows[] = {
    {"InsertAtOneOfThree",
     vrx::PlanRewrite(vrx::rmInsert, kSlot, 3 * kSlot, 0),
     3 * kSlot,
     3,
     {0, -1, 1, 2}},
    {"DeleteTheMiddle", vrx::PlanRewrite(vrx::rmDelete, kSlot, 3 * kSlot, 0), 3 * kSlot, 3, {0, 2}},
    {"ReplaceTheMiddle",
     vrx::PlanRewrite(vrx::rmReplace, kSlot, 3 * kSlot, 0),
     3 * kSlot,
     3,
     {0, -1, 2}},
    {"TwoBlanksAtTheFront",
     vrx::PlanRewrite(vrx::rmInsertBlank, 0, 2 * kSlot, 2),
     2 * kSlot,
     2,
     {-1, -1, 0, 1}},
    // The partial last disk is completed with pad bytes: its first bytes stay where they were.
    {"AppendAfterAPartialLastDisk",
     vrx::PlanRewrite(vrx::rmInsertBlank, 9 * kSlot, 2 * kSlot + 4096, 1),
     2 * kSlot + 4096,
     3,
     {0, 1, 2, -1}},
    // A last disk shorter than its first bytes was listed from zeros: read again once whole.
    {"AppendAfterALastDiskShorterThanItsProbe",
     vrx::PlanRewrite(vrx::rmInsertBlank, 9 * kSlot, kSlot + 100, 1),
     kSlot + 100,
     1,
     {0, -1, -1}},
    {"MoveTheFirstToTheEnd", vrx::PlanMove(0, 2 * kSlot, 3 * kSlot), 3 * kSlot, 3, {1, 2, 0}},
    {"MoveTheLastToTheFront", vrx::PlanMove(2 * kSlot, 0, 3 * kSlot), 3 * kSlot, 3, {2, 0, 1}},
    {"BatchOfTwoInsertedAtOne",
     vrx::PlanBatch(vrx::rmInsert, {{1, 0}, {2, kSlot}}, 3 * kSlot),
     3 * kSlot,
     3,
     {0, -1, -1, 1, 2}},
    {"DeleteTheOnlyDiskLeavesPositionZeroToRead",
     vrx::PlanRewrite(vrx::rmDelete, 0, kSlot, 0),
     kSlot,
     1,
     {-1}},
};

class SourcesAfterTest : public ::testing::TestWithParam<SourcesRow> {};

TEST_P(SourcesAfterTest, KeepsWhatDidNotMoveAndReadsTheRest) {
  const SourcesRow& row = GetParam();
  EXPECT_EQ(actions::SourcesAfter(row.plan, row.listedLength, row.listedDisks), row.sources);
}

INSTANTIATE_TEST_SUITE_P(Changes, SourcesAfterTest, ::testing::ValuesIn(kSourcesRows), RowName());

// A real container changed by the core: the carried listing is the fresh scan's, disk by disk.
struct ChangeRow {
  const char* name;
  vrx::RewriteMode mode;
  int position;
  int count;
};

const ChangeRow kChangeRows[] = {
    {"InsertBlankInTheMiddle", vrx::rmInsertBlank, 2, 1},
    {"InsertTwoBlanksAtTheFront", vrx::rmInsertBlank, 0, 2},
    {"DeleteTheFirst", vrx::rmDelete, 0, 0},
    {"DeleteThePartialLast", vrx::rmDelete, 4, 0},
    {"ReplaceTheThirdWithTheSlotImage", vrx::rmReplace, 2, 0},
    {"AppendPastTheEnd", vrx::rmInsertBlank, 40, 1},
};

class ListingAfterTest : public ::testing::TestWithParam<ChangeRow> {
 protected:
  // Four whole disks of three kinds, then a partial fifth.
  void SetUp() override {
    Bytes bytes;
    for (const Bytes& slot :
         {MakeSlot(MakeStampedHeader("DEMO"), MakeSdosImage("DEMO", 80, 9, true)), MakeBlankSlot(),
          MakeSlot(MakeSlotHeader("DOS", 0), MakeFat12Image("HRY")),
          MakeSlot(MakeStampedHeader("GAMES"), MakeSdosImage("GAMES", 40, 9, false))}) {
      bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    const Bytes last = MakeSlot(MakeStampedHeader("HALF"), MakeSdosImage("HALF", 80, 9, true));
    bytes.insert(bytes.end(), last.begin(), last.begin() + 5000);
    WriteBytes(container_, bytes);
  }
  actions::Listing List() {
    return actions::ListDisks(container_, vrx::BufferSpan(buffer_.data(), buffer_.size()));
  }

  TempDir dir_;
  fs::path container_ = dir_ / "c.vrx";
  Bytes buffer_ = MakeWorkingBuffer(7);  // its slot image is what rmReplace writes
};

TEST_P(ListingAfterTest, IsTheListingOfTheNewContainer) {
  const ChangeRow& row = GetParam();
  const actions::Listing before = List();
  std::optional<vrx::Plan> plan;
  vrx::ChangeOptions options;
  options.planned = [&](const files::FileStamp& stamp, const vrx::Plan& planned) {
    EXPECT_EQ(stamp, before.scan.stamp);  // decided on the container as listed
    plan = planned;
  };
  ASSERT_FALSE(vrx::RewriteContainer(container_, vrx::BufferSpan(buffer_.data(), buffer_.size()),
                                     row.mode, row.position, row.count, {}, options));
  ASSERT_TRUE(plan);
  const std::optional<actions::Listing> after =
      actions::ListingAfter(before, *plan, container_, diskimage::kUnknownDiskText);
  ASSERT_TRUE(after);
  const actions::Listing fresh = List();
  ASSERT_EQ(after->disks.size(), fresh.disks.size());
  for (std::size_t i = 0; i < fresh.disks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after->disks[i].position, fresh.disks[i].position);
    EXPECT_EQ(after->disks[i].line, fresh.disks[i].line);
    EXPECT_EQ(after->disks[i].probe, fresh.disks[i].probe);
  }
  EXPECT_EQ(after->scan.diskCount, fresh.scan.diskCount);
  EXPECT_EQ(after->scan.stamp, fresh.scan.stamp);  // what the next change is decided on
}

INSTANTIATE_TEST_SUITE_P(Changes, ListingAfterTest, ::testing::ValuesIn(kChangeRows), RowName());

// Another program changed the length since the plan: nothing is carried over.
TEST(ListingAfter, ContainerOfAnotherLengthIsListedAnew) {
  TempDir dir;
  const fs::path container = dir / "c.vrx";
  WriteBytes(container, Bytes(2 * kSlot, 0xE5));
  Bytes buffer = MakeWorkingBuffer(1);
  const actions::Listing before =
      actions::ListDisks(container, vrx::BufferSpan(buffer.data(), buffer.size()));
  const vrx::Plan plan = vrx::PlanRewrite(vrx::rmDelete, 0, 2 * kSlot, 0);  // one disk left
  EXPECT_FALSE(actions::ListingAfter(before, plan, container, diskimage::kUnknownDiskText));
  EXPECT_FALSE(actions::ListingAfter(before, plan, dir / "gone.vrx", diskimage::kUnknownDiskText));
}

}  // namespace
