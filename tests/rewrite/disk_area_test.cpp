// A change of one virtual disk's sectors: written in place whatever way other changes go, only
// the sectors that differ, only over the disk it was decided on; a refusal, a full card and a
// power cut leave the old disk, to the byte, and a FAT that fsck.fat finds clean.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "container/journal.h"
#include "container/rewrite.h"
#include "diskimage/disk_change.h"
#include "diskimage/fat12_format.h"
#include "diskimage/fat12_write.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat_tools.h"
#include "tests/support/file_systems.h"
#include "tests/support/system_files.h"

namespace rewrite_test {
namespace {

using testing_support::PrintTo;
namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using vrx::Failure;
using vrx::FailureKind;
using vrx::WriteWay;

constexpr std::size_t kHeader = vrx::kHeaderSize;

// Bytes [offset, offset + length) of a disk area, each turned into another.
struct Edit {
  std::size_t offset;
  std::size_t length;
};

// `container` with the edits made to the disk area at `position`, built from the container's
// own bytes.
Bytes Edited(Bytes container, std::size_t position, const std::vector<Edit>& edits) {
  for (const Edit& edit : edits) {
    for (std::size_t i = 0; i < edit.length; ++i) {
      container[position * kSlot + kHeader + edit.offset + i] ^= 0xFF;
    }
  }
  return container;
}

vrx::AreaEditor Editing(const std::vector<Edit>& edits) {
  return [edits](std::vector<std::uint8_t>& area) {
    for (const Edit& edit : edits) {
      for (std::size_t i = 0; i < edit.length; ++i) area[edit.offset + i] ^= 0xFF;
    }
    return Failure{};
  };
}

struct SectorCase {
  const char* name;
  std::vector<Edit> edits;
  std::uint64_t sectors;  // the 512-byte sectors they touch
};
const SectorCase kSectorCases[] = {
    {"OneByte", {{0, 1}}, 1},
    {"AcrossASectorsEnd", {{511, 2}}, 2},
    {"ApartAndTheLastSector", {{100, 1}, {5'000, 3}, {vrx::kDataSize - 1, 1}}, 3},
    {"NeighboursJoined", {{1'024, 512}, {1'536, 512}}, 2},
    {"Nothing", {}, 0},
};

class ChangedSectors : public Workspace, public ::testing::WithParamInterface<SectorCase> {};

// Whatever way other changes go (the copy too), the disk's change is written where the
// container stands: the same file, no copy, no journal left, and only the changed sectors.
TEST_P(ChangedSectors, AreAllThatIsWrittenInPlace) {
  for (const WriteWay way : {WriteWay::kCopy, WriteWay::kByFileSystem, WriteWay::kInPlace}) {
    SCOPED_TRACE(static_cast<int>(way));
    const Bytes container = MakeContainer(3, 0);
    WriteBytes(container_, container);
    const std::uint64_t file = testing_support::FileNumberOf(container_);
    std::uint64_t total = 0;
    const vrx::ProgressFn progress = [&total](std::uint64_t, std::uint64_t all) {
      total = all;
      return true;
    };

    EXPECT_EQ(vrx::ChangeDiskArea(container_, 1, Editing(GetParam().edits), progress, Way(way)),
              Failure{});
    EXPECT_TRUE(SameBytes(ReadBytes(container_), Edited(container, 1, GetParam().edits)));
    EXPECT_EQ(total, GetParam().sectors * 512);
    EXPECT_EQ(testing_support::FileNumberOf(container_), file);
    EXPECT_FALSE(CopyExists());
    EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, ChangedSectors, ::testing::ValuesIn(kSectorCases), RowName());

// A partial last disk is changed as far as the container holds it; a position it does not
// reach, or an editor that changes the area's length, is refused and nothing is written.
TEST_F(Workspace, PartialLastDiskIsChangedAsFarAsItGoes) {
  const Bytes container = MakeContainer(2, 5'000);
  WriteBytes(container_, container);
  std::size_t seen = 0;
  const vrx::AreaEditor edit = [&seen](std::vector<std::uint8_t>& area) {
    seen = area.size();
    area[100] ^= 0xFF;
    return Failure{};
  };
  EXPECT_EQ(vrx::ChangeDiskArea(container_, 2, edit), Failure{});
  EXPECT_EQ(seen, 5'000 - kHeader);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Edited(container, 2, {{100, 1}})));

  const Bytes now = ReadBytes(container_);
  EXPECT_EQ(vrx::ChangeDiskArea(container_, 3, edit), (Failure{FailureKind::kIncompleteSource, 3}));
  const vrx::AreaEditor grow = [](std::vector<std::uint8_t>& area) {
    area.push_back(0);
    return Failure{};
  };
  EXPECT_EQ(vrx::ChangeDiskArea(container_, 0, grow).kind, FailureKind::kIncompleteSource);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), now));
  EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
}

// The editor decides on the disk as it stands under the lock: its refusal writes nothing.
TEST_F(Workspace, EditorsRefusalWritesNothing) {
  const Bytes container = MakeContainer(3, 0);
  WriteBytes(container_, container);
  const vrx::AreaEditor refuse = [](std::vector<std::uint8_t>& area) {
    area[0] ^= 0xFF;
    return Failure{FailureKind::kDiskChanged, 1};
  };
  EXPECT_EQ(vrx::ChangeDiskArea(container_, 1, refuse), (Failure{FailureKind::kDiskChanged, 1}));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
}

// ----- A FAT12 disk's files -----

// A container of three disks whose middle one is a new FAT12 floppy.
class FatDisk : public Workspace {
 protected:
  void MakeFatContainer(const fs::path& path) {
    Bytes buffer = testing_support::MakeWorkingBuffer(3);
    fat12::FormatOptions options;
    options.label = "HRY";
    options.time = {2026, 12, 24, 18, 30, 0};
    ASSERT_EQ(fat12::FormatSlot(testing_support::AsBuffer(buffer), options),
              fat12::LabelProblem::kNone);
    const Bytes others = MakeContainer(3, 0);
    start_ = Cat({Slice(others, 0, kSlot), Slice(buffer, vrx::kSlotImageOffset, kSlot),
                  Slice(others, 2 * kSlot, kSlot)});
    WriteBytes(path, start_);
  }
  // A writer on the disk as it stands, with one file put in.
  std::optional<fat12::DiskWriter> WriterWithAFile(const fs::path& path) {
    const Bytes area = Slice(ReadBytes(path), kSlot + kHeader, vrx::kDataSize);
    fat12::OpenedDisk opened = fat12::DiskWriter::Open(area);
    if (!opened.writer) return std::nullopt;
    const Bytes bytes = testing_support::Pattern(40'000, 9);
    const fat12::NewFile file{"Návod ke hrám.txt", bytes, {1994, 5, 12, 13, 45, 10}};
    if (!opened.writer->PutFile("/", file, fat12::IfExists::kRefuse).Ok()) return std::nullopt;
    return opened.writer;
  }
  // What fsck.fat -n finds on the disk at position 1 of `path` (empty when it finds nothing).
  std::string Findings(const fs::path& path) {
    const fs::path image = dir_ / "disk1.img";
    WriteBytes(image, Slice(ReadBytes(path), kSlot + kHeader, fat12::kFloppy720Size));
    return testing_support::FsckFindings(image);
  }
  static Bytes Slice(const Bytes& bytes, std::size_t offset, std::size_t length) {
    return testing_support::Slice(bytes, offset, length);
  }
  Bytes start_;
};

// The writer's changes land in the disk's slot and nowhere else; the other disks and the slot
// header are the container's own bytes.
TEST_F(FatDisk, WritersChangesLandInTheDisksSlotOnly) {
  MakeFatContainer(container_);
  std::optional<fat12::DiskWriter> writer = WriterWithAFile(container_);
  ASSERT_TRUE(writer.has_value());
  EXPECT_EQ(diskimage::WriteDiskChanges(container_, 1, *writer), Failure{});
  const Bytes after = ReadBytes(container_);
  const Bytes area(writer->Area().begin(), writer->Area().end());
  EXPECT_TRUE(SameBytes(
      after, Cat({Slice(start_, 0, kSlot + kHeader), area, Slice(start_, 2 * kSlot, kSlot)})));
  if (const std::string missing = testing_support::MissingFatTools(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  EXPECT_EQ(Findings(container_), "");
}

// Another program changes the disk between its reading and the write (a byte of a sector the
// writer never touched): the write is refused, and that program's bytes stay.
TEST_F(FatDisk, DiskChangedSinceItWasReadIsNeverWritten) {
  MakeFatContainer(container_);
  std::optional<fat12::DiskWriter> writer = WriterWithAFile(container_);
  ASSERT_TRUE(writer.has_value());
  testing_support::WriteAt(container_, 2 * kSlot - 1, {0x42});
  const Bytes meddled = ReadBytes(container_);
  EXPECT_EQ(diskimage::WriteDiskChanges(container_, 1, *writer),
            (Failure{FailureKind::kDiskChanged, 1}));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), meddled));
  EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
}

// A card too full for the journal: refused before the container is touched.
TEST_F(FatDisk, CardTooFullForTheJournalChangesNothing) {
  const fs::path card = dir_ / "card";
  const testing_support::Tmpfs mount(card, "4m");
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << mount.Why();
  const fs::path container = card / "disks.vrx";
  MakeFatContainer(container);
  std::optional<fat12::DiskWriter> writer = WriterWithAFile(container);
  ASSERT_TRUE(writer.has_value());
  testing_support::FillUp(card / "other program's file");
  EXPECT_EQ(diskimage::WriteDiskChanges(container, 1, *writer),
            (Failure{FailureKind::kNoSpace, -1, container}));
  EXPECT_TRUE(SameBytes(ReadBytes(container), start_));
  EXPECT_FALSE(fs::exists(card / "disks.vrx.journal"));
}

// The card fails (its file system shut down, as by a power cut) at a moment of the write: once
// it is back, the next open undoes the change from the journal, and the disk is the old one, a
// FAT that fsck.fat finds clean.
struct PowerCutCase {
  const char* name;
  int atReport;  // shut down at this progress report (1: the first, -1: once durable)
};
const PowerCutCase kPowerCutCases[] = {
    {"BeforeTheFirstSector", 1},
    {"BetweenTheFatAndTheFile", 2},
    {"OnceTheNewSectorsAreDurable", -1},
};

class PowerCut : public FatDisk, public ::testing::WithParamInterface<PowerCutCase> {};

TEST_P(PowerCut, LeavesTheOldDiskAfterTheNextOpen) {
  testing_support::LoopExt4 card(dir_ / "card.img", dir_ / "card", 32);
  if (!card.Mounted()) GTEST_SKIP() << "cannot loop-mount an ext4 here: " << card.Why();
#ifndef _WIN32
  const fs::path container = dir_ / "card" / "disks.vrx";
  MakeFatContainer(container);
  {  // the container as it was is on the card
    const int fd = ::open(container.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
  }
  std::optional<fat12::DiskWriter> writer = WriterWithAFile(container);
  ASSERT_TRUE(writer.has_value());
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
  const Failure failure = diskimage::WriteDiskChanges(container, 1, *writer, failAt);
  ::close(folder);
  ASSERT_TRUE(shutDown) << "the file system could not be shut down";
  EXPECT_EQ(failure.kind, FailureKind::kUndoFailed);

  ASSERT_TRUE(card.Remount()) << card.Why();
  EXPECT_EQ(vrx::RecoverContainer(container).kind, vrx::RecoveryKind::kUndone);
  EXPECT_TRUE(SameBytes(ReadBytes(container), start_));
  EXPECT_FALSE(fs::exists(dir_ / "card" / "disks.vrx.journal"));
  if (const std::string missing = testing_support::MissingFatTools(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  EXPECT_EQ(Findings(container), "");
#endif
}

INSTANTIATE_TEST_SUITE_P(Moments, PowerCut, ::testing::ValuesIn(kPowerCutCases), RowName());

}  // namespace
}  // namespace rewrite_test
