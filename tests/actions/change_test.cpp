// The rules around a change, through the real core on real files: which refusals leave the
// container untouched, the data-loss question decided on kinds, a change decided on a listing,
// a new container made for a change and removed when it fails, and a change cut off undone first.
#include <filesystem>
#include <string>
#include <vector>

#include "actions/change.h"
#include "actions/listing.h"
#include "tests/actions/cut_off.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/disk_builders.h"

namespace actions_test {
namespace {

namespace fs = std::filesystem;
using rewrite_test::Bytes;
using rewrite_test::Cat;
using rewrite_test::kSlot;
using rewrite_test::MakeContainer;
using rewrite_test::RowName;
using rewrite_test::SameBytes;
using testing_support::ReadBytes;
using testing_support::Slice;
using testing_support::WriteBytes;
using vrx::FailureKind;

class ChangeRules : public rewrite_test::Workspace {
 protected:
  actions::Listing List() { return actions::ListDisks(container_, Buffer()); }
};

// ----- The data-loss question, on the kinds listed -----

// Positions 0 blank, 1 FAT12, 2 SDOS, 3 a FAT12 disk whose label reads as the unknown-disk text,
// 4 blank.
Bytes KindsContainer() {
  using testing_support::MakeSlot;
  using testing_support::MakeSlotHeader;
  return Cat(
      {testing_support::MakeBlankSlot(),
       MakeSlot(MakeSlotHeader("GAMES", '0'), testing_support::MakeFat12Image("GAMES")),
       MakeSlot(MakeSlotHeader("", '0'), testing_support::MakeSdosImage("WORK", 80, 9, true)),
       MakeSlot(MakeSlotHeader(diskimage::kUnknownDiskText, ' '),
                testing_support::MakeFat12Image("LABEL")),
       testing_support::MakeBlankSlot()});
}

struct LossRow {
  const char* name;
  int first;
  int count;
  bool asks;
};

class DataLoss : public ChangeRules, public ::testing::WithParamInterface<LossRow> {};

TEST_P(DataLoss, AsksOnlyWhereARecognisedDiskIsListed) {
  WriteBytes(container_, KindsContainer());
  const actions::Listing listing = List();
  ASSERT_EQ(listing.disks.size(), 5u);
  EXPECT_EQ(actions::AsksBeforeLoss(listing, GetParam().first, GetParam().count), GetParam().asks);
}

const LossRow kLossRows[] = {
    {"BlankDisk", 0, 1, false},
    {"Fat12Disk", 1, 1, true},
    {"SdosDisk", 2, 1, true},
    {"LabelReadingAsUnknownMakesNoDiskUnknown", 3, 1, true},
    {"LastBlankDisk", 4, 1, false},
    {"BatchReachingARecognisedDisk", 0, 2, true},
    {"BatchPastTheEnd", 4, 6, false},
    {"PositionsPastTheEnd", 5, 3, false},
    {"BatchFromBeforeTheFirst", -2, 3, false},
    {"NoDisk", 1, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Kinds, DataLoss, ::testing::ValuesIn(kLossRows), RowName());

// ----- Decided on a listing -----

TEST_F(ChangeRules, AChangeDecidedOnAListingIsRefusedOnceAnotherProgramChangedTheContainer) {
  const Bytes old = MakeContainer(3, 0);
  WriteBytes(container_, old);
  const actions::Listing listing = List();
  // Another program writes over disk 1 meanwhile.
  const Bytes theirs =
      Cat({Slice(old, 0, kSlot), testing_support::Pattern(kSlot, 9), Slice(old, 2 * kSlot, kSlot)});
  WriteBytes(container_, theirs);

  const actions::ChangeResult result = actions::Rewrite(container_, Buffer(), vrx::rmDelete, 1, 0,
                                                        {}, actions::DecidedOn(listing, 1, 1));
  EXPECT_EQ(result.failure.kind, FailureKind::kListedChanged);
  EXPECT_FALSE(result.made);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), theirs));

  // Decided again on what is there now, it goes through.
  const actions::ChangeResult again = actions::Rewrite(container_, Buffer(), vrx::rmDelete, 1, 0,
                                                       {}, actions::DecidedOn(List(), 1, 1));
  EXPECT_TRUE(again.made) << static_cast<int>(again.failure.kind);
  EXPECT_TRUE(
      SameBytes(ReadBytes(container_), Cat({Slice(old, 0, kSlot), Slice(old, 2 * kSlot, kSlot)})));
}

// ----- What a failure left untouched -----

struct UntouchedRow {
  const char* name;
  FailureKind kind;
  // Makes the failure happen on the container of three disks at `container`.
  std::function<actions::ChangeResult(const fs::path& container, vrx::BufferSpan buffer)> change;
};

class Refusals : public ChangeRules, public ::testing::WithParamInterface<UntouchedRow> {};

TEST_P(Refusals, LeaveTheContainerAsItWasAndNeedNoNewList) {
  const Bytes old = MakeContainer(3, 1000);
  WriteBytes(container_, old);
  const actions::ChangeResult result = GetParam().change(container_, Buffer());
  EXPECT_EQ(result.failure.kind, GetParam().kind);
  EXPECT_FALSE(result.made);
  EXPECT_FALSE(actions::ChangeWasBegun(result.failure.kind));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), old));
}

const UntouchedRow kUntouchedRows[] = {
    {"ContainerFull", FailureKind::kContainerFull,
     [](const fs::path& container, vrx::BufferSpan buffer) {
       return actions::Rewrite(container, buffer, vrx::rmInsertBlank, 0, vrx::kMaxDisks);
     }},
    {"IncompleteSource", FailureKind::kIncompleteSource,
     [](const fs::path& container, vrx::BufferSpan) {
       return actions::MoveDisk(container, 3, 0);  // the partial last disk
     }},
    {"CopyNameTaken", FailureKind::kCopyNameTaken,
     [](const fs::path& container, vrx::BufferSpan buffer) {
       fs::create_directory(container.string() + ".new");  // a folder at the copy's name
       actions::ChangeOptions options;
       options.way = actions::WriteWay::kCopy;
       return actions::Rewrite(container, buffer, vrx::rmDelete, 0, 0, {}, options);
     }},
};
INSTANTIATE_TEST_SUITE_P(Kinds, Refusals, ::testing::ValuesIn(kUntouchedRows), RowName());

TEST_F(ChangeRules, ACancelledChangeMayHaveBegunSoTheListIsReadAgain) {
  const Bytes old = MakeContainer(3, 0);
  WriteBytes(container_, old);
  actions::ChangeOptions options;
  options.way = actions::WriteWay::kCopy;
  const actions::ChangeResult result = actions::Rewrite(
      container_, Buffer(), vrx::rmDelete, 0, 0, [](std::uint64_t, std::uint64_t) { return false; },
      options);
  EXPECT_EQ(result.failure.kind, FailureKind::kCancelled);
  EXPECT_TRUE(actions::ChangeWasBegun(result.failure.kind));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), old));
  EXPECT_FALSE(CopyExists());
}

// ----- A change cut off, undone first -----

TEST_F(ChangeRules, AChangeCutOffSinceTheListingIsUndoneFirstAndSaidSeparately) {
  const Bytes old = MakeContainer(4, 0);
  CutOffReplace(container_, old);  // since the listing, by another program

  const actions::ChangeResult result = actions::Rewrite(container_, Buffer(), vrx::rmDelete, 3, 0);
  EXPECT_TRUE(result.undoneFirst);
  EXPECT_TRUE(result.made);
  EXPECT_FALSE(result.failure);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Slice(old, 0, 3 * kSlot)));
  EXPECT_FALSE(fs::exists(container_.string() + ".journal"));
}

// ----- A new container for a change -----

TEST_F(ChangeRules, CreateDisksMakesTheContainerWhereNoneIs) {
  const actions::ChangeResult result = actions::CreateDisks(container_, Buffer(), 0, 2);
  ASSERT_TRUE(result.made) << static_cast<int>(result.failure.kind);
  EXPECT_TRUE(SameBytes(ReadBytes(container_),
                        Cat({testing_support::MakeBlankSlot(), testing_support::MakeBlankSlot()})));
}

TEST_F(ChangeRules, CreateDisksRemovesTheContainerItMadeWhenTheChangeFails) {
  const actions::ChangeResult result =
      actions::CreateDisks(container_, Buffer(), 0, vrx::kMaxDisks + 1);
  EXPECT_EQ(result.failure.kind, FailureKind::kContainerFull);
  EXPECT_FALSE(fs::exists(container_));
}

TEST_F(ChangeRules, CreateDisksNeverRemovesWhatWasThere) {
  // An empty container of the user's, and a folder at the name: neither is the change's own.
  WriteBytes(container_, {});
  EXPECT_EQ(actions::CreateDisks(container_, Buffer(), 0, vrx::kMaxDisks + 1).failure.kind,
            FailureKind::kContainerFull);
  EXPECT_TRUE(fs::is_regular_file(container_));

  const fs::path folder = dir_ / "folder.vrx";
  fs::create_directory(folder);
  EXPECT_EQ(actions::CreateDisks(folder, Buffer(), 0, 1).failure.kind, FailureKind::kOpenContainer);
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace actions_test
