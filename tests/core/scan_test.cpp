// Listing a container, and the copy and export of one virtual disk, on real files.
#include "container/scan.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/core/listing_recorder.h"
#include "tests/support/disk_builders.h"
#include "tests/support/file_systems.h"
#include "tests/support/same_bytes.h"
#include "tests/support/system_files.h"
#include "tests/support/table_rows.h"

// Containers pass 2 GiB: every offset must be 64 bits wide, on 32-bit systems too.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using vrx::FailureKind;
using vrx::kSlotSize;

std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text);
  out.resize(width, ' ');
  return out;
}

// The line of an imported SDOS disk (stamped header) at a position of four digits.
std::string ImportedSdosLine(const std::string& position4, std::string_view name,
                             std::string_view geometry, std::string_view kind) {
  return "   " + position4 + "  " + Padded(name, 10) + "  " + Padded(name, 32) + "  " +
         std::string(geometry) + "  [0]  " + std::string(kind);
}

Bytes ImportedSdosSlot(std::string_view name, int tracks, int sectors, bool doubleSided) {
  return MakeSlot(MakeStampedHeader(name), MakeSdosImage(name, tracks, sectors, doubleSided));
}

class ScanTest : public ::testing::Test {
 protected:
  ScanTest() : buffer_(MakeWorkingBuffer(77)), before_(buffer_), recorder_(AsBuffer(buffer_)) {}

  vrx::ScanResult Scan(const fs::path& path, int exportPosition = -1, bool loadOnly = false) {
    return vrx::ScanContainer(path, AsBuffer(buffer_), {exportPosition, loadOnly, exportPath_},
                              recorder_);
  }
  Bytes SlotImage() const { return Slice(buffer_, 0, kSlotSize); }
  Bytes SlotImageBefore() const { return Slice(before_, 0, kSlotSize); }
  // Everything but the probe area, which every scan that opens its container rewrites.
  ::testing::AssertionResult OnlyProbeAreaChanged() const {
    auto a = buffer_, b = before_;
    std::fill_n(a.begin() + vrx::kProbeOffset, vrx::kProbeSize, 0);
    std::fill_n(b.begin() + vrx::kProbeOffset, vrx::kProbeSize, 0);
    return SameBytes(a, b);
  }

  TempDir dir_;
  fs::path container_ = dir_ / "disky.vrx";
  fs::path exportPath_ = dir_ / "disk.d80";
  Bytes buffer_;
  const Bytes before_;
  ListingRecorder recorder_;
};

// ----- How many lines a container of a given length lists -----

struct LengthCase {
  const char* name;
  std::uint64_t length;
  int lines;
  int diskCount;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.name;
}

class ScanLength : public ScanTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ScanLength, ListsOneLinePerDiskWhoseProbeIsInTheFile) {
  const LengthCase& c = GetParam();
  const Bytes file = Pattern(static_cast<std::size_t>(c.length), 5);
  WriteBytes(container_, file);

  const vrx::ScanResult result = Scan(container_);

  EXPECT_TRUE(result.opened);
  EXPECT_FALSE(result.listing);
  EXPECT_EQ(result.diskCount, c.diskCount);
  EXPECT_EQ(recorder_.opened, 1);
  ASSERT_EQ(recorder_.positions.size(), static_cast<std::size_t>(c.lines));
  for (int i = 0; i < c.lines; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recorder_.positions[i], i);
    EXPECT_TRUE(SameBytes(recorder_.probes[i], ProbeOf(Slice(file, i * kSlotSize, kSlotSize))));
  }
  EXPECT_TRUE(OnlyProbeAreaChanged());
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ScanLength,
    ::testing::Values(LengthCase{"Empty", 0, 1, 0}, LengthCase{"OneByte", 1, 1, 0},
                      LengthCase{"OneByteShortOfAProbe", 1'023, 1, 0},
                      LengthCase{"ExactlyAProbe", 1'024, 1, 1},
                      LengthCase{"OneDisk", kSlotSize, 1, 1},
                      LengthCase{"ThreeDisks", 3 * kSlotSize, 3, 3},
                      LengthCase{"ThreeDisksAndAShortProbe", 3 * kSlotSize + 1'023, 3, 3},
                      LengthCase{"ThreeDisksAndAProbe", 3 * kSlotSize + 1'024, 4, 4}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScanTest, EmptyContainerListsAnUnknownDiskAtZero) {
  WriteBytes(container_, {});
  Scan(container_);
  ASSERT_EQ(recorder_.lines.size(), 1u);
  EXPECT_EQ(recorder_.lines[0],
            "      0              < unknown disk - need format? >     x    [ ]   ");
}

// The largest container, sparse: every position is reached, those past 2 GiB included.
TEST_F(ScanTest, FullContainerListsEveryPositionPastTwoGiB) {
  MakeSparseFile(container_, vrx::kMaxContainerSize);
  const int middle = 2'478;  // the first virtual disk that starts past 2^31
  static_assert(vrx::SlotOffset(2'478) > (1ULL << 31) && vrx::SlotOffset(2'477) < (1ULL << 31));
  const Bytes last = ImportedSdosSlot("LAST", 40, 9, false);
  WriteAt(container_, vrx::SlotOffset(0), ImportedSdosSlot("FIRST", 80, 9, true));
  WriteAt(container_, vrx::SlotOffset(middle), ImportedSdosSlot("MIDDLE", 80, 9, true));
  WriteAt(container_, vrx::SlotOffset(vrx::kLastPosition), last);

  const vrx::ScanResult result = Scan(container_, vrx::kLastPosition, true);

  EXPECT_FALSE(result.listing);
  EXPECT_EQ(result.diskCount, vrx::kMaxDisks);
  ASSERT_EQ(recorder_.lines.size(), static_cast<std::size_t>(vrx::kMaxDisks));
  EXPECT_EQ(recorder_.lines[0], ImportedSdosLine("   0", "FIRST", "80x09", " "));
  EXPECT_EQ(recorder_.lines[1],
            "      1              < unknown disk - need format? >     x    [ ]   ");
  EXPECT_EQ(recorder_.lines[middle], ImportedSdosLine("2478", "MIDDLE", "80x09", " "));
  EXPECT_EQ(recorder_.lines[vrx::kLastPosition], ImportedSdosLine("4953", "LAST", "40x09", "SS"));
  EXPECT_TRUE(result.copied);
  EXPECT_TRUE(SameBytes(SlotImage(), last));
}

// A file longer than the largest container (a sparse terabyte here) is listed up to the last
// position a command can reach, and the scan says that it stopped: memory and time stay
// bounded whatever the length.
TEST_F(ScanTest, FileLongerThanTheLargestContainerIsListedToTheLastPosition) {
  for (const std::uint64_t length :
       {vrx::kMaxContainerSize + vrx::kProbeSize, std::uint64_t{1} << 40}) {
    SCOPED_TRACE(length);
    MakeSparseFile(container_, length);
    recorder_.lines.clear();
    const vrx::ScanResult result = Scan(container_);
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.listing.kind, FailureKind::kTooManyDisks);
    EXPECT_EQ(result.diskCount, vrx::kMaxDisks);
    EXPECT_EQ(recorder_.lines.size(), static_cast<std::size_t>(vrx::kMaxDisks));
  }
  // A few bytes more than the largest container, fewer than a probe: nothing left unlisted.
  MakeSparseFile(container_, vrx::kMaxContainerSize + 1'000);
  EXPECT_FALSE(Scan(container_).listing);
}

// ----- Export: the disk area of one virtual disk, as long as its image -----

struct ExportCase {
  const char* name;
  std::function<Bytes()> slot;
  std::size_t exportLength;
};

void PrintTo(const ExportCase& c, std::ostream* os) {
  *os << c.name;
}

class ScanExport : public ScanTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ScanExport, WritesTheImageOfTheChosenDisk) {
  const Bytes slot = GetParam().slot();
  Bytes file = MakeBlankSlot();
  Append(file, slot);
  Append(file, Pattern(kSlotSize, 9));
  WriteBytes(container_, file);
  WriteBytes(exportPath_, Pattern(vrx::kDataSize + 100, 4));  // an existing file is replaced

  const vrx::ScanResult result = Scan(container_, 1);

  EXPECT_FALSE(result.listing);
  EXPECT_FALSE(result.exported);
  EXPECT_EQ(result.diskCount, 3);
  EXPECT_TRUE(result.copied);
  EXPECT_TRUE(SameBytes(SlotImage(), slot));
  EXPECT_TRUE(
      SameBytes(ReadBytes(exportPath_), Slice(slot, vrx::kHeaderSize, GetParam().exportLength)));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScanExport,
    ::testing::Values(
        ExportCase{"Sdos80x9", [] { return ImportedSdosSlot("DEMO", 80, 9, true); }, 737'280},
        ExportCase{"Sdos40x9SingleSided", [] { return ImportedSdosSlot("GAMES", 40, 9, false); },
                   368'640},
        ExportCase{"Fat12", [] { return MakeSlot({}, MakeFat12Image("NO NAME")); }, 737'280},
        ExportCase{"Unknown",
                   [] { return MakeSlot(MakeSlotHeader("X", '0'), Pattern(866'304, 2)); }, 866'304},
        ExportCase{"ZeroTracks", [] { return ImportedSdosSlot("EMPTY", 0, 9, true); }, 0},
        ExportCase{"ZeroSectors", [] { return ImportedSdosSlot("EMPTY", 80, 0, true); }, 0},
        ExportCase{"OversizedCutToTheDiskArea",
                   [] { return ImportedSdosSlot("BIG", 255, 255, true); }, 866'304}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScanTest, CopyOfATrailingPartialDiskKeepsTheRestOfTheSlotImage) {
  const std::size_t present = 1'024 + 5'000;
  const Bytes partial = Slice(ImportedSdosSlot("PART", 80, 9, true), 0, present);
  Bytes file = MakeBlankSlot();
  Append(file, partial);
  WriteBytes(container_, file);

  const vrx::ScanResult result = Scan(container_, 1);

  Bytes expected = partial;
  Append(expected, Slice(SlotImageBefore(), present, kSlotSize));
  EXPECT_EQ(result.diskCount, 2);
  EXPECT_TRUE(result.copied);
  EXPECT_TRUE(SameBytes(SlotImage(), expected));
  // The export still takes the image size from the slot image as it now stands.
  EXPECT_TRUE(SameBytes(ReadBytes(exportPath_), Slice(expected, vrx::kHeaderSize, 737'280)));
}

TEST_F(ScanTest, LoadOnlyCopiesAndWritesNoFile) {
  const Bytes slot = ImportedSdosSlot("MOVE", 80, 9, true);
  Bytes file = MakeBlankSlot();
  Append(file, slot);
  WriteBytes(container_, file);
  const Bytes existing = Pattern(100, 1);
  WriteBytes(exportPath_, existing);

  const vrx::ScanResult result = Scan(container_, 1, true);

  EXPECT_TRUE(result.copied);
  EXPECT_FALSE(result.exported);
  EXPECT_TRUE(SameBytes(SlotImage(), slot));
  EXPECT_EQ(ReadBytes(exportPath_), existing);
  fs::remove(exportPath_);
  Scan(container_, 1, true);
  EXPECT_FALSE(fs::exists(exportPath_));
}

TEST_F(ScanTest, PositionThatIsNotListedCopiesNothing) {
  const struct {
    const char* name;
    Bytes file;
    int position;
  } cases[] = {
      {"BeyondTheLastDisk", Pattern(2 * kSlotSize, 3), 2},
      {"ZeroOfAShortFile", Pattern(1'023, 3), 0},
      {"None", Pattern(2 * kSlotSize, 3), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(container_, c.file);
    const vrx::ScanResult result = Scan(container_, c.position);
    EXPECT_FALSE(result.copied);
    EXPECT_FALSE(result.exported);
    EXPECT_TRUE(OnlyProbeAreaChanged());
    EXPECT_FALSE(fs::exists(exportPath_));
  }
}

// ----- Faults, made to happen -----

// The names in a folder, to see that a failure leaves nothing behind.
std::set<fs::path> Names(const fs::path& folder) {
  std::set<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// `link`, made a symbolic link to `target`; nothing where this system makes none.
std::optional<fs::path> LinkedTo(const std::optional<fs::path>& target, const fs::path& link) {
  if (!target || !MakeSymlink(*target, link)) return std::nullopt;
  return link;
}

// Something at the export path that cannot take the image, made by `make` in the test's folder
// (nothing where this system cannot make it).
struct ExportFaultCase {
  const char* name;
  std::function<std::optional<fs::path>(const fs::path& folder, const fs::path& container)> make;
  FailureKind failure;
};
using testing_support::PrintTo;

const ExportFaultCase kExportFaults[] = {
    {"InAMissingFolder",
     [](const fs::path& folder, const fs::path&) {
       return std::optional(folder / "missing" / "disk.d80");
     },
     FailureKind::kOpenExport},
    {"AFolder",
     [](const fs::path& folder, const fs::path&) {
       fs::create_directory(folder / "folder");
       return std::optional(folder / "folder");
     },
     FailureKind::kOpenExport},
    // A device is written in place, as a floppy drive is: this one is always full.
    {"AFullDevice", [](const fs::path&, const fs::path&) { return FullDevice(); },
     FailureKind::kNoSpaceExport},
    {"LinkToAFullDevice",
     [](const fs::path& folder, const fs::path&) {
       return LinkedTo(FullDevice(), folder / "full.d80");
     },
     FailureKind::kNoSpaceExport},
    {"TheContainerItself",
     [](const fs::path&, const fs::path& container) { return std::optional(container); },
     FailureKind::kOpenExport},
    {"LinkToTheContainer",
     [](const fs::path& folder, const fs::path& container) {
       return LinkedTo(container, folder / "container.d80");
     },
     FailureKind::kOpenExport},
    {"LinkToNothing",
     [](const fs::path& folder, const fs::path&) {
       return LinkedTo(folder / "nowhere" / "disk.d80", folder / "dangling.d80");
     },
     FailureKind::kOpenExport},
};

class ScanExportFault : public ScanTest, public ::testing::WithParamInterface<ExportFaultCase> {};

// Reported, the list completed, and nothing at the export path changed or left behind: a link
// there is the user's, not ours to remove.
TEST_P(ScanExportFault, ReportedAndNothingLeftBehind) {
  const ExportFaultCase& row = GetParam();
  const Bytes slot = ImportedSdosSlot("DEMO", 80, 9, true);
  Bytes file = slot;
  Append(file, MakeBlankSlot());
  WriteBytes(container_, file);
  const std::optional<fs::path> exportPath = row.make(dir_.Path(), container_);
  if (!exportPath) GTEST_SKIP() << "this system cannot make " << row.name;
  exportPath_ = *exportPath;
  const std::set<fs::path> names = Names(dir_.Path());

  const vrx::ScanResult result = Scan(container_, 0);

  EXPECT_EQ(result.exported.kind, row.failure);
  EXPECT_FALSE(result.listing);
  EXPECT_EQ(recorder_.lines.size(), 2u);  // the list is still completed
  EXPECT_TRUE(result.copied);
  EXPECT_TRUE(SameBytes(SlotImage(), slot));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), file));
  EXPECT_EQ(Names(dir_.Path()), names);
}

INSTANTIATE_TEST_SUITE_P(Targets, ScanExportFault, ::testing::ValuesIn(kExportFaults), RowName());

// Permissions an export keeps: POSIX bits of a file's own, or on Windows (which keeps only a
// read-only attribute in them) those of a writable file.
#ifdef _WIN32
constexpr fs::perms kKeptPermissions = fs::perms(0666);
#else
constexpr fs::perms kKeptPermissions = fs::perms(0640);
#endif

// An existing file is replaced whole, through a fresh file beside it: its permissions stay,
// another name of the old file keeps the old bytes, and a link keeps leading to it.
TEST_F(ScanTest, ExportOntoAnExistingFileReplacesIt) {
  const Bytes slot = ImportedSdosSlot("DEMO", 80, 9, true);
  WriteBytes(container_, slot);
  const Bytes old = Pattern(vrx::kDataSize + 100, 4);
  for (const bool throughALink : {false, true}) {
    SCOPED_TRACE(throughALink ? "through a link" : "the file itself");
    const fs::path target = dir_ / (throughALink ? "target.d80" : "disk.d80");
    WriteBytes(target, old);
    fs::permissions(target, kKeptPermissions);
    fs::create_hard_link(target, dir_ / "old name");
    if (throughALink) {
      fs::remove(exportPath_);
      if (!MakeSymlink("target.d80", exportPath_)) GTEST_SKIP() << kNoSymlinks;
    }

    const vrx::ScanResult result = Scan(container_, 0);

    EXPECT_FALSE(result.exported);
    EXPECT_EQ(fs::is_symlink(exportPath_), throughALink);
    EXPECT_TRUE(SameBytes(ReadBytes(target), Slice(slot, vrx::kHeaderSize, 737'280)));
    EXPECT_EQ(fs::status(target).permissions(), kKeptPermissions);
    EXPECT_TRUE(SameBytes(ReadBytes(dir_ / "old name"), old));
    EXPECT_FALSE(fs::exists(fs::symlink_status(target.string() + ".new")));
    fs::remove(dir_ / "old name");
  }
}

// A full disk in the middle of the export leaves the existing file as it was.
TEST_F(ScanTest, ExportOntoAnExistingFileOnAFullDiskKeepsIt) {
  const fs::path card = dir_ / "card";
  const Tmpfs mount(card, "1m");
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << mount.Why();
  const Bytes slot = ImportedSdosSlot("DEMO", 80, 9, true);  // a 737,280-byte image
  WriteBytes(container_, slot);
  exportPath_ = card / "disk.d80";
  const Bytes old = Pattern(600'000, 4);
  WriteBytes(exportPath_, old);

  const vrx::ScanResult result = Scan(container_, 0);

  EXPECT_EQ(result.exported.kind, FailureKind::kNoSpaceExport);
  EXPECT_TRUE(SameBytes(ReadBytes(exportPath_), old));
  EXPECT_EQ(std::distance(fs::directory_iterator(card), fs::directory_iterator()), 1);
}

// ----- A listener that wants more of each slot than its probe -----

// Hears each slot's head before each line.
class HeadRecorder : public ListingRecorder {
 public:
  using ListingRecorder::ListingRecorder;
  std::size_t HeadSize() const override { return 16 * 1'024; }
  void SlotHead(int position, std::span<const std::uint8_t> head) override {
    headPositions.push_back(position);
    heads.emplace_back(head.begin(), head.end());
  }
  std::vector<int> headPositions;
  std::vector<Bytes> heads;
};

// The heads are the slots' first 16 KiB, cut where the file ends; the lines are those of the
// probes alone.
TEST_F(ScanTest, HeadsOfTheSlotsComeWithTheirProbes) {
  const struct {
    const char* name;
    std::uint64_t length;
  } cases[] = {
      {"WholeDisks", 3 * kSlotSize},
      {"LastDiskCutInItsHead", 2 * kSlotSize + 5'000},
      {"LastDiskShorterThanItsProbe", 2 * kSlotSize + 700},
      {"ShorterThanOneProbe", 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = ImportedSdosSlot("A", 80, 9, true);
    Append(file, MakeSlot(MakeSlotHeader("B", '1'), MakeFat12Image("FAT")));
    Append(file, ImportedSdosSlot("C", 40, 9, false));
    file.resize(c.length);
    WriteBytes(container_, file);
    ListingRecorder plain(AsBuffer(buffer_));
    vrx::ScanContainer(container_, AsBuffer(buffer_), {}, plain);
    HeadRecorder heads(AsBuffer(buffer_));

    const vrx::ScanResult result = vrx::ScanContainer(container_, AsBuffer(buffer_), {}, heads);

    EXPECT_TRUE(result.opened);
    EXPECT_EQ(heads.lines, plain.lines);
    EXPECT_EQ(heads.probes, plain.probes);
    EXPECT_EQ(heads.headPositions, heads.positions);
    for (std::size_t i = 0; i < heads.heads.size(); ++i) {
      EXPECT_TRUE(SameBytes(heads.heads[i], Slice(file, i * kSlotSize, 16 * 1'024))) << i;
    }
  }
}

TEST_F(ScanTest, PathThatCannotBeReadIsNoContainer) {
  fs::create_directory(dir_ / "folder");
  const NamedPipe pipe(dir_.Path());  // opening must not wait for a writer
  const std::optional<fs::path> unreadable = UnreadableFile();
  if (!unreadable) GTEST_SKIP() << "no file here whose reads fail";
  const struct {
    const char* name;
    fs::path path;
  } cases[] = {
      {"Missing", dir_ / "missing.vrx"},
      {"Folder", dir_ / "folder"},
      {"Device", EndlessDevice().value_or(NullDevice())},
      {"NamedPipe", pipe.Path()},
      // A regular file whose first read fails (EIO at the unmapped address 0).
      {"FirstReadFails", *unreadable},
  };
  ASSERT_TRUE(files::InputFile::Open(*unreadable).has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const vrx::ScanResult result = Scan(c.path, 0);
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.listing.kind, FailureKind::kOpenContainer);
    EXPECT_EQ(recorder_.opened, 0);
    EXPECT_TRUE(recorder_.positions.empty());
    EXPECT_TRUE(SameBytes(buffer_, before_));
    EXPECT_FALSE(fs::exists(exportPath_));
  }
}

TEST_F(ScanTest, ReadErrorAfterAGoodStartKeepsTheLinesSoFar) {
  const struct {
    const char* name;
    int exportPosition;
    std::uint64_t failingRead;
  } cases[] = {
      {"NextProbe", -1, vrx::SlotOffset(2)},
      {"CopyOfTheDisk", 1, vrx::SlotOffset(1) + vrx::kProbeSize},
  };
  Bytes file;
  for (int i = 0; i < 4; ++i) Append(file, ImportedSdosSlot("D" + std::to_string(i), 80, 9, true));
  WriteBytes(container_, file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!ReadFailsAt(c.failingRead)) GTEST_SKIP() << "address " << c.failingRead << " is mapped";
    recorder_.lines.clear();
    bool broken = false;
    recorder_.onDescribe = [&](int position) {
      if (position == 1) broken = BreakOpenFile(container_);
    };

    const vrx::ScanResult result = Scan(container_, c.exportPosition);

    ASSERT_TRUE(broken);
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.listing.kind, FailureKind::kReadContainer);
    EXPECT_EQ(result.diskCount, 2);
    EXPECT_EQ(recorder_.lines.size(), 2u);
    EXPECT_FALSE(result.copied);
    EXPECT_FALSE(fs::exists(exportPath_));
  }
}

}  // namespace
