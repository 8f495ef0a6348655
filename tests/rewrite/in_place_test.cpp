// Changes written where the container stands: which changes go in place and which by the copy,
// the choice from the file system, a batch in one pass against the file-by-file sequence (both
// ways), the journal a change writes, and real faults in the middle of a change in place.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "container/journal.h"
#include "container/rewrite.h"
#include "container/staged_images.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/disk_builders.h"
#include "tests/support/file_systems.h"
#include "tests/support/hand_journal.h"
#include "tests/support/system_files.h"
#include "tests/support/unprivileged.h"

namespace rewrite_test {
namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;
using testing_support::Pattern;
using testing_support::ReadBytes;
using testing_support::Slice;
using testing_support::WriteBytes;
using vrx::Failure;
using vrx::FailureKind;
using vrx::WriteWay;

std::uint64_t InodeOf(const fs::path& path) {
  return testing_support::FileNumberOf(path);
}

const char* WayName(WriteWay way) {
  return way == WriteWay::kCopy ? "ByTheCopy" : way == WriteWay::kInPlace ? "InPlace" : "ByFs";
}

// ----- Which changes go in place -----

using ChangeFn =
    std::function<Failure(const fs::path&, vrx::BufferSpan, const vrx::ChangeOptions&)>;
ChangeFn Rewriting(vrx::RewriteMode mode, int position, int count = 0) {
  return [=](const fs::path& c, vrx::BufferSpan b, const vrx::ChangeOptions& o) {
    return vrx::RewriteContainer(c, b, mode, position, count, {}, o);
  };
}

struct WayCase {
  const char* name;
  std::size_t disks;
  std::size_t extra;
  ChangeFn change;
  bool inPlace;  // asked for in place, it is written there (else by the copy)
};
const WayCase kWayCases[] = {
    {"ReplaceInside", 5, 0, Rewriting(vrx::rmReplace, 2), true},
    {"ReplaceFirst", 5, 0, Rewriting(vrx::rmReplace, 0), true},
    {"ReplaceThePartialLast", 2, kPartial, Rewriting(vrx::rmReplace, 2), true},
    {"ImportAtTheEnd", 3, 0, Rewriting(vrx::rmInsert, 3), true},
    {"ImportBeyondThePartialEnd", 2, kPartial, Rewriting(vrx::rmInsert, 9), true},
    {"CreateAtTheEnd", 3, 0, Rewriting(vrx::rmInsertBlank, 3, 2), true},
    {"CreateInAnEmptyFile", 0, 0, Rewriting(vrx::rmInsertBlank, 0, 1), true},
    {"DeleteTheLast", 3, 0, Rewriting(vrx::rmDelete, 2), true},
    {"DeleteThePartialLast", 3, kPartial, Rewriting(vrx::rmDelete, 3), true},
    {"DeleteTheOnlyDisk", 1, 0, Rewriting(vrx::rmDelete, 0), true},
    {"InsertInside", 3, 0, Rewriting(vrx::rmInsert, 1), false},
    {"CreateAtZero", 3, 0, Rewriting(vrx::rmInsertBlank, 0, 1), false},
    {"DeleteInside", 3, 0, Rewriting(vrx::rmDelete, 1), false},
    {"DeleteBeforeAPartialLast", 3, kPartial, Rewriting(vrx::rmDelete, 2), false},
    {"Move", 4, 0,
     [](const fs::path& c, vrx::BufferSpan, const vrx::ChangeOptions& o) {
       return vrx::MoveDisk(c, 3, 2, {}, o);
     },
     false},
};

class WhichWay : public Workspace, public ::testing::WithParamInterface<WayCase> {};

// Written in place, the container stays the same file; by the copy, a new file takes its name.
TEST_P(WhichWay, InPlaceOnlyWhereNothingMoves) {
  const WayCase& row = GetParam();
  WriteBytes(container_, MakeContainer(row.disks, row.extra));
  const std::uint64_t before = InodeOf(container_);

  EXPECT_EQ(row.change(container_, Buffer(), Way(WriteWay::kInPlace)), Failure{});
  EXPECT_EQ(InodeOf(container_) == before, row.inPlace);
  EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
  EXPECT_FALSE(CopyExists());

  // Asked for the copy, every change is written by the copy.
  const std::uint64_t inPlaceResult = InodeOf(container_);
  WriteBytes(container_, MakeContainer(row.disks, row.extra));
  EXPECT_EQ(row.change(container_, Buffer(), Way(WriteWay::kCopy)), Failure{});
  EXPECT_NE(InodeOf(container_), inPlaceResult);
}

INSTANTIATE_TEST_SUITE_P(Changes, WhichWay, ::testing::ValuesIn(kWayCases), RowName());

// By default the file system decides: in place on FAT and exFAT, by the copy elsewhere.
TEST_F(Workspace, FileSystemChoosesTheWay) {
  struct Case {
    const char* name;
    files::FileSystemFamily family;
    bool inPlace;
  };
  for (const Case& c : {Case{"FAT", files::FileSystemFamily::kFat, true},
                        Case{"other", files::FileSystemFamily::kOther, false},
                        Case{"unknown", files::FileSystemFamily::kUnknown, false}}) {
    SCOPED_TRACE(c.name);
    WriteBytes(container_, MakeContainer(3, 0));
    const std::uint64_t before = InodeOf(container_);
    vrx::ChangeOptions options;
    fs::path asked;
    options.fileSystemOf = [&](const fs::path& path) {
      asked = path;
      return c.family;
    };
    EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 1, 0, {}, options),
              Failure{});
    EXPECT_EQ(asked, container_);
    EXPECT_EQ(InodeOf(container_) == before, c.inPlace);
  }
  // What the kernel says of the temporary folder's file system (no FAT on a test machine), and
  // so what the default does there.
  EXPECT_EQ(files::FileSystemOf(container_), files::FileSystemFamily::kOther);
  const std::uint64_t before = InodeOf(container_);
  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 1, 0), Failure{});
  EXPECT_NE(InodeOf(container_), before);
}

// A container this user may not write, in a folder this user may write: it is not changed,
// neither in place nor by a copy renamed over it, and nothing is left beside it.
TEST_F(Workspace, ContainerThatCannotBeWrittenIsRefused) {
  if (const std::string why = testing_support::NoUnprivilegedUser(); !why.empty()) {
    GTEST_SKIP() << why
                 << "; on Windows a read-only container is not replaced either (see "
                    "windows.WindowsRewrite.ReadOnlyContainerInPlaceIsNeitherWrittenNorReplaced)";
  }
  const Bytes container = MakeContainer(3, 0);
  WriteBytes(container_, container);
  fs::permissions(container_, fs::perms(0444));
  fs::permissions(dir_.Path(), fs::perms(0777));

  for (const WriteWay way : {WriteWay::kInPlace, WriteWay::kCopy}) {
    SCOPED_TRACE(WayName(way));
    const std::optional<int> kind = testing_support::RunUnprivileged([&] {
      return static_cast<int>(
          vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 1, 0, {}, Way(way)).kind);
    });

    ASSERT_TRUE(kind.has_value()) << "cannot run as an unprivileged user";
    EXPECT_EQ(*kind, static_cast<int>(FailureKind::kReadOnlyContainer));
    EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
    EXPECT_FALSE(CopyExists());
    EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
  }
}

// A name too long for ".journal" (255 bytes and 255 UTF-16 units at most: this one has 251
// bytes, 250 units) takes the journal's shorter name, and the next open finds a journal there.
TEST_F(Workspace, NameTooLongForTheJournalTakesAShorterOne) {
  container_ = dir_.Path() /
               fs::path(std::u8string(200, u8'k') + u8"ž" + std::u8string(45, u8'k') + u8".vrx");
  const Bytes container = MakeContainer(3, 0);
  WriteBytes(container_, container);
  const fs::path shortName = vrx::ShortJournalPathFor(container_);
  EXPECT_EQ(shortName.parent_path(), dir_.Path());
  EXPECT_LT(shortName.filename().u8string().size(), 64u);
  bool seen = false;
  const vrx::ProgressFn look = [&](std::uint64_t, std::uint64_t) {
    seen = seen || fs::exists(shortName);
    return true;
  };
  const std::uint64_t before = InodeOf(container_);

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 1, 0, look,
                                  Way(WriteWay::kInPlace)),
            Failure{});
  EXPECT_TRUE(seen);
  EXPECT_EQ(InodeOf(container_), before);
  EXPECT_TRUE(
      SameBytes(ReadBytes(container_), Cat({Disk(container, 0), SlotImage(), Disk(container, 2)})));
  EXPECT_FALSE(fs::exists(shortName));

  // A change cut off under that name is undone at the next open.
  testing_support::HandJournal journal;
  journal.oldLength = journal.newLength = container.size();
  journal.written = {{kSlot, SlotImage()}};
  journal.ranges = {{kSlot, Disk(container, 1)}};
  WriteBytes(shortName, testing_support::JournalBytes(journal));
  EXPECT_EQ(vrx::RecoverContainer(container_).kind, vrx::RecoveryKind::kUndone);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(fs::exists(shortName));
}

// ----- A change decided on a listing -----

// Where the file system keeps coarse times (FAT: 2 seconds), another program's change of the
// same length may leave the stamp as it was listed: the bytes the change was decided on are
// compared too, read again under the lock, for every disk it overwrites or removes.
TEST_F(Workspace, ChangeDecidedOnAListingChecksTheListedDisksFirstBytes) {
  const Bytes container = MakeContainer(4, 0);
  WriteBytes(container_, container);
  const auto probeOf = [](const Bytes& bytes, int position) {
    vrx::ListedProbe probe;
    probe.position = position;
    const Bytes first = Slice(bytes, static_cast<std::size_t>(position) * kSlot, vrx::kProbeSize);
    std::copy(first.begin(), first.end(), probe.bytes.begin());
    return probe;
  };
  // Another program writes over disk 2, keeping the length; the stamp is taken as it is now, as
  // a coarse clock would leave it.
  const Bytes changed =
      Cat({Slice(container, 0, 2 * kSlot), Pattern(kSlot, 40), Disk(container, 3)});
  WriteBytes(container_, changed);
  vrx::ChangeOptions options = Way(WriteWay::kInPlace);
  options.listed = files::InputFile::Open(container_)->Stamp();

  options.listedProbes = {probeOf(container, 1), probeOf(container, 2)};
  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 2, 0, {}, options),
            Failure{FailureKind::kListedChanged});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), changed));
  // Decided on what is there now, it is made.
  options.listedProbes = {probeOf(changed, 3)};
  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 3, 0, {}, options),
            Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Slice(changed, 0, 3 * kSlot)));
}

// ----- A batch in one pass is the file-by-file sequence -----

// One import at `position`, as a rewrite's bytes are laid down: inside the container, the bytes
// before, the image, then the rest (without the disk at the position when writing over); at
// or beyond its end, the whole container, pad bytes to a whole disk, then the image.
Bytes OneImport(const Bytes& c, const Bytes& slot, vrx::RewriteMode mode, std::size_t position) {
  const std::size_t target = position * kSlot;
  if (target < c.size()) {
    const std::size_t resume = mode == vrx::rmReplace ? std::min(target + kSlot, c.size()) : target;
    return Cat({Slice(c, 0, target), slot, From(c, resume)});
  }
  return Cat({c, Pad((kSlot - c.size() % kSlot) % kSlot), slot});
}

struct BatchCase {
  const char* name;
  std::size_t disks;
  std::size_t extra;
  vrx::RewriteMode mode;
  int first;
  std::string files;  // one letter an image, '-' a file that could not be read
};
const BatchCase kBatchCases[] = {
    {"InsertInside", 5, 0, vrx::rmInsert, 2, "XYZ"},
    {"InsertInsideUnreadableInTheMiddle", 5, 0, vrx::rmInsert, 2, "X-Z"},
    {"InsertAtTheEnd", 5, 0, vrx::rmInsert, 5, "XYZ"},
    {"InsertBeforeThePartialLast", 2, kPartial, vrx::rmInsert, 2, "XY"},
    {"InsertBeyondThePartialEnd", 2, kPartial, vrx::rmInsert, 7, "X-Y"},
    {"InsertIntoNothing", 0, 0, vrx::rmInsert, 0, "XYZ"},
    {"InsertTwelve", 4, 0, vrx::rmInsert, 3, "XXXXXX-YYYYY"},
    {"ReplaceInside", 6, 0, vrx::rmReplace, 1, "XYZ"},
    {"ReplaceInsideUnreadableInTheMiddle", 6, 0, vrx::rmReplace, 1, "X-Z"},
    {"ReplaceRunningPastTheEnd", 4, 0, vrx::rmReplace, 2, "XYZW"},
    {"ReplaceOverThePartialLast", 2, kPartial, vrx::rmReplace, 1, "XYZ"},
    {"ReplaceBeyondTheEnd", 3, 0, vrx::rmReplace, 5, "X-Y"},
    {"ReplaceUnreadableAtTheEnd", 3, kPartial, vrx::rmReplace, 2, "X-Y"},
};

class Batch : public Workspace,
              public ::testing::WithParamInterface<std::tuple<BatchCase, WriteWay>> {};

TEST_P(Batch, OnePassMakesTheBytesOfTheSequence) {
  const auto& [row, way] = GetParam();
  const Bytes container = MakeContainer(row.disks, row.extra);
  WriteBytes(container_, container);
  Failure failure;
  std::optional<vrx::StagedImages> staged = vrx::StagedImages::Create(failure, dir_.Path());
  ASSERT_TRUE(staged.has_value());
  Bytes expected = container;
  for (std::size_t i = 0; i < row.files.size(); ++i) {
    if (row.files[i] == '-') continue;
    const Bytes slot = Pattern(kSlot, 100 + static_cast<std::uint32_t>(i));
    ASSERT_EQ(staged->Add(std::span<const std::uint8_t, vrx::kSlotSize>(slot.data(), kSlot),
                          row.first + static_cast<int>(i)),
              Failure{});
    expected = OneImport(expected, slot, row.mode, static_cast<std::size_t>(row.first) + i);
  }

  EXPECT_EQ(vrx::ImportImages(container_, *staged, row.mode, {}, Way(way)), Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), expected));
  EXPECT_FALSE(CopyExists());
  EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
}

INSTANTIATE_TEST_SUITE_P(Sequences, Batch,
                         ::testing::Combine(::testing::ValuesIn(kBatchCases),
                                            ::testing::Values(WriteWay::kCopy, WriteWay::kInPlace)),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) +
                                  WayName(std::get<1>(row.param));
                         });

// A batch that would make more than the largest container is refused whole.
TEST_F(Workspace, BatchBeyondTheLargestContainerIsRefusedWhole) {
  testing_support::MakeSparseFile(container_, vrx::kMaxContainerSize - kSlot);
  Failure failure;
  std::optional<vrx::StagedImages> staged = vrx::StagedImages::Create(failure, dir_.Path());
  ASSERT_TRUE(staged.has_value());
  const Bytes slot = Pattern(kSlot, 3);
  for (int position : {4953, 4954}) {
    ASSERT_EQ(
        staged->Add(std::span<const std::uint8_t, vrx::kSlotSize>(slot.data(), kSlot), position),
        Failure{});
  }
  for (const WriteWay way : {WriteWay::kCopy, WriteWay::kInPlace}) {
    EXPECT_EQ(vrx::ImportImages(container_, *staged, vrx::rmInsert, {}, Way(way)),
              Failure{FailureKind::kContainerFull});
    EXPECT_EQ(fs::file_size(container_), vrx::kMaxContainerSize - kSlot);
  }
}

// ----- What a change in place writes -----

// While the change writes the container, its journal beside it holds the old bytes of what it
// destroys and the checksum of every 512 bytes it writes, and is durable; afterwards it is gone.
TEST_F(Workspace, JournalHoldsWhatTheChangeDestroysAndWrites) {
  using Saved = testing_support::HandJournal::Saved;
  struct Case {
    const char* name;
    std::size_t disks;
    std::size_t extra;
    vrx::RewriteMode mode;
    int position;
    std::function<std::vector<Saved>(const Bytes&)> saved;
    std::vector<vrx::ByteRange> written;
    std::uint64_t newLength;
  };
  const Case cases[] = {
      {"replace",
       4,
       0,
       vrx::rmReplace,
       1,
       [](const Bytes& c) {
         return std::vector<Saved>{{kSlot, Disk(c, 1)}};
       },
       {{kSlot, kSlot}},
       4 * kSlot},
      {"replace of the partial last",
       2,
       kPartial,
       vrx::rmReplace,
       2,
       [](const Bytes& c) {
         return std::vector<Saved>{{2 * kSlot, Disk(c, 2)}};
       },
       {{2 * kSlot, kSlot}},
       3 * kSlot},
      {"append after a partial",
       2,
       kPartial,
       vrx::rmInsert,
       5,
       [](const Bytes&) { return std::vector<Saved>{}; },
       {{2 * kSlot + kPartial, 2 * kSlot - kPartial}},
       4 * kSlot},
      {"delete of the last",
       3,
       0,
       vrx::rmDelete,
       2,
       [](const Bytes& c) {
         return std::vector<Saved>{{2 * kSlot, Disk(c, 2)}};
       },
       {},
       2 * kSlot},
  };
  const fs::path journal = dir_ / "disks.vrx.journal";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes container = MakeContainer(c.disks, c.extra);
    WriteBytes(container_, container);
    std::optional<testing_support::HandJournal> seen;
    const vrx::ProgressFn look = [&](std::uint64_t, std::uint64_t) {
      if (!seen) seen = testing_support::ParseJournal(ReadBytes(journal));
      return true;
    };
    ASSERT_EQ(vrx::RewriteContainer(container_, Buffer(), c.mode, c.position, 0, look,
                                    Way(WriteWay::kInPlace)),
              Failure{});
    ASSERT_TRUE(seen.has_value()) << "no whole journal while the container was written";
    EXPECT_EQ(seen->version, 2);
    EXPECT_EQ(seen->oldLength, container.size());
    EXPECT_EQ(seen->newLength, c.newLength);
    const auto saved = c.saved(container);
    ASSERT_EQ(seen->ranges.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
      EXPECT_EQ(seen->ranges[i].offset, saved[i].offset);
      EXPECT_TRUE(SameBytes(seen->ranges[i].old, saved[i].old));
    }
    // The checksums are those of what the change left there.
    const Bytes after = ReadBytes(container_);
    ASSERT_EQ(seen->written.size(), c.written.size());
    std::vector<std::uint32_t> checks;
    for (std::size_t i = 0; i < c.written.size(); ++i) {
      EXPECT_EQ(seen->written[i].offset, c.written[i].offset);
      EXPECT_EQ(seen->written[i].length, c.written[i].length);
      for (const std::uint32_t crc :
           testing_support::BlockCrcs(Slice(after, c.written[i].offset, c.written[i].length))) {
        checks.push_back(crc);
      }
    }
    EXPECT_EQ(seen->checks, checks);
    EXPECT_FALSE(fs::exists(journal));
  }
}

TEST_F(Workspace, CancelInPlaceLeavesTheContainerAsItWas) {
  const Bytes container = MakeContainer(30, 0);
  WriteBytes(container_, container);
  std::optional<vrx::StagedImages> staged = StageCopies(dir_.Path(), Pattern(kSlot, 8), 2, 25);
  ASSERT_TRUE(staged.has_value());
  // At the start, between two chunks, and once the new bytes are durable.
  for (const int calls : {1, 2, 3}) {
    SCOPED_TRACE(calls);
    int made = 0;
    const vrx::ProgressFn cancel = [&](std::uint64_t, std::uint64_t) { return ++made < calls; };
    EXPECT_EQ(
        vrx::ImportImages(container_, *staged, vrx::rmReplace, cancel, Way(WriteWay::kInPlace)),
        Failure{FailureKind::kCancelled});
    EXPECT_EQ(made, calls);
    EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
    EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
  }
}

// The change was decided on a listing: another program's change since then refuses it.
TEST_F(Workspace, ChangeDecidedOnAnotherListingIsRefused) {
  const Bytes container = MakeContainer(3, 0);
  for (const WriteWay way : {WriteWay::kCopy, WriteWay::kInPlace}) {
    SCOPED_TRACE(WayName(way));
    WriteBytes(container_, container);
    const auto listed = [&] { return files::InputFile::Open(container_)->Stamp(); };
    vrx::ChangeOptions options = Way(way);
    options.listed = listed();
    // Another program writes over disk 1, keeping the length.
    WriteAt(container_, kSlot, Pattern(100, 4));
    const Bytes changed = ReadBytes(container_);

    EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 2, 0, {}, options),
              Failure{FailureKind::kListedChanged});
    EXPECT_EQ(vrx::MoveDisk(container_, 0, 2, {}, options), Failure{FailureKind::kListedChanged});
    EXPECT_TRUE(SameBytes(ReadBytes(container_), changed));

    options.listed = listed();
    EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 2, 0, {}, options),
              Failure{});
    EXPECT_TRUE(SameBytes(ReadBytes(container_), Slice(changed, 0, 2 * kSlot)));
  }
}

// ----- Real faults in the middle of a change in place -----

class SmallCard : public Workspace {
 protected:
  void SetUp() override {
    if (!mount_.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << mount_.Why();
    container_ = card_ / "disks.vrx";
    copy_ = card_ / "disks.vrx.new";
  }
  fs::path card_ = dir_ / "card";
  testing_support::Tmpfs mount_{card_, "8m"};
};

// Only what grows needs room: an append that fits is made where a copy would not fit, one that
// does not is refused before anything is written.
TEST_F(SmallCard, OnlyWhatGrowsNeedsRoom) {
  const Bytes container = MakeContainer(5, 0);  // 4.3 MB of 8: no room for a copy
  WriteBytes(container_, container);
  const Bytes slot = SlotImage();
  EXPECT_EQ(
      vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 2, 0, {}, Way(WriteWay::kCopy))
          .kind,
      FailureKind::kNoSpace);

  EXPECT_EQ(
      vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 5, 0, {}, Way(WriteWay::kInPlace)),
      Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Cat({container, slot})));

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsertBlank, 6, 4, {},
                                  Way(WriteWay::kInPlace)),
            (Failure{FailureKind::kNoSpace, -1, container_}));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Cat({container, slot})));
  EXPECT_FALSE(fs::exists(card_ / "disks.vrx.journal"));
}

// Another program takes the space once the journal is written: the append fails for want of
// space, and the container is cut back to what it was.
TEST_F(SmallCard, FullInTheMiddleOfAnAppendIsUndone) {
  for (const bool padded : {false, true}) {
    SCOPED_TRACE(padded ? "after a partial last disk" : "after whole disks");
    const Bytes container = MakeContainer(3, padded ? kPartial : 0);
    WriteBytes(container_, container);
    bool filled = false;
    const vrx::ProgressFn fill = [&](std::uint64_t, std::uint64_t) {
      if (!filled) testing_support::FillUp(card_ / "other program's file");
      filled = true;
      return true;
    };

    EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsertBlank, 9, 3, fill,
                                    Way(WriteWay::kInPlace)),
              (Failure{FailureKind::kNoSpace, -1, container_}));
    EXPECT_TRUE(filled);
    EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
    EXPECT_FALSE(fs::exists(card_ / "disks.vrx.journal"));
    fs::remove(card_ / "other program's file");
  }
}

// The card fails (its file system shut down, as by a power cut or a pulled card) at a moment of
// the change: nothing more can be written, not even the undo; once it is back, the next open
// finds the journal and the container is the old one again, to the byte.
struct CardFailureCase {
  const char* name;
  int atReport;  // shut down at this progress report (1: the first, -1: the last)
};
const CardFailureCase kCardFailureCases[] = {
    {"BeforeTheFirstWrite", 1},
    {"BetweenTwoChunks", 2},
    {"OnceTheNewBytesAreDurable", -1},
};

class CardFails : public Workspace, public ::testing::WithParamInterface<CardFailureCase> {};

TEST_P(CardFails, NextOpenUndoesTheChange) {
  testing_support::LoopExt4 card(dir_ / "card.img", dir_ / "card", 96);
  if (!card.Mounted()) GTEST_SKIP() << "cannot loop-mount an ext4 here: " << card.Why();
#ifndef _WIN32
  container_ = dir_ / "card" / "disks.vrx";
  const Bytes container = MakeContainer(24, 0);
  WriteBytes(container_, container);
  {  // the container as it was is on the card
    const int fd = ::open(container_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
  }
  // Twenty-two disks: two chunks of writing.
  std::optional<vrx::StagedImages> staged = StageCopies(dir_.Path(), Pattern(kSlot, 8), 1, 22);
  ASSERT_TRUE(staged.has_value());
  const int folder = ::open((dir_ / "card").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  int reports = 0;
  bool shutDown = false;
  const vrx::ProgressFn failAt = [&](std::uint64_t done, std::uint64_t total) {
    ++reports;
    const bool now = GetParam().atReport < 0 ? done == total : reports == GetParam().atReport;
    if (now && !shutDown) shutDown = testing_support::ShutDownExt4(folder);
    return true;
  };

  const Failure undone =
      vrx::ImportImages(container_, *staged, vrx::rmReplace, failAt, Way(WriteWay::kInPlace));
  ::close(folder);
  ASSERT_TRUE(shutDown) << "the file system could not be shut down";
  EXPECT_EQ(undone.kind, FailureKind::kUndoFailed);

  ASSERT_TRUE(card.Remount()) << card.Why();
  EXPECT_TRUE(fs::exists(dir_ / "card" / "disks.vrx.journal"));
  EXPECT_EQ(vrx::RecoverContainer(container_).kind, vrx::RecoveryKind::kUndone);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(fs::exists(dir_ / "card" / "disks.vrx.journal"));
#endif
}

INSTANTIATE_TEST_SUITE_P(Moments, CardFails, ::testing::ValuesIn(kCardFailureCases), RowName());

// The journal cannot be made where the container lies: nothing is changed, and the user is told.
TEST_F(Workspace, ReadOnlyFolderRefusesTheJournal) {
  if (const std::string why = testing_support::NoUnprivilegedUser(); !why.empty()) {
    GTEST_SKIP() << why
                 << "; cli.VrxTest.JournalThatCannotBeMadeChangesNothing makes the journal "
                    "fail there";
  }
  const Bytes container = MakeContainer(3, 0);
  WriteBytes(container_, container);
  fs::permissions(container_, fs::perms(0666));
  fs::permissions(dir_.Path(), fs::perms(0555));

  const std::optional<int> kind = testing_support::RunUnprivileged([&] {
    return static_cast<int>(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 1, 0, {},
                                                  Way(WriteWay::kInPlace))
                                .kind);
  });

  ASSERT_TRUE(kind.has_value()) << "cannot run as an unprivileged user";
  EXPECT_EQ(*kind, static_cast<int>(FailureKind::kOpenJournal));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
}

}  // namespace
}  // namespace rewrite_test
