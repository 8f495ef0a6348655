// The commands that write, through the real binary: the container's bytes afterwards, built
// from the disks it held and the image files, and what vrx said.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "container/layout.h"
#include "diskimage/image_reader.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/disk_builders.h"
#include "tests/support/file_systems.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using cli_test::PrintTo;
using testing_support::Append;
using testing_support::ReadBytes;
using testing_support::Repeated;
using testing_support::Slice;
using testing_support::WriteBytes;

// One command on the container "ABCD", with standard input from /dev/null (no terminal).
struct ChangeCase {
  const char* name;
  // The command line after the program name. "@" is the container, which the export onto itself
  // relies on too.
  std::vector<std::string> words;
  // One letter for each slot: A to D are the disks it held, X, Y and Z come from the image files,
  // and "_" is a newly created disk.
  const char* disks;  // the container afterwards, by letter
  int status;
  const char* message;  // part of standard error ("<dir>/" the folder); "" for a silent success
};

// The null device as a word of the command line.
#ifdef _WIN32
#define NULL_DEVICE_WORD "NUL"
#else
#define NULL_DEVICE_WORD "/dev/null"
#endif

const ChangeCase kChangeCases[] = {
    // create
    {"CreateAtTheEnd", {"create", "@", "4"}, "ABCD_", 0, ""},
    {"CreateBeyondTheEnd", {"create", "@", "9"}, "ABCD_", 0, ""},
    {"CreateAtZero", {"create", "@", "0"}, "_ABCD", 0, ""},
    {"CreateThreeInTheMiddle", {"create", "@", "2", "3"}, "AB___CD", 0, ""},
    // delete
    {"DeleteUnknownUnasked", {"delete", "@", "1"}, "ACD", 0, ""},
    {"DeleteRecognisedWithYes", {"delete", "@", "0", "--yes"}, "BCD", 0, ""},
    {"DeleteRecognisedRefused",
     {"delete", "@", "3"},
     "ABCD",
     1,
     "vrx: Ztráta dat! Tato volba způsobí odstranění virtuální diskety 3. Opravdu chcete tuto "
     "operaci provést?\n"},
    {"DeleteAtTheLineCount", {"delete", "@", "4", "--yes"}, "ABCD", 1, "position 4"},
    // move
    {"Move0To2", {"move", "@", "0", "2"}, "BCAD", 0, ""},
    {"Move3To0", {"move", "@", "3", "0"}, "DABC", 0, ""},
    {"Move0To3", {"move", "@", "0", "3"}, "BCDA", 0, ""},
    {"Move0To9", {"move", "@", "0", "9"}, "BCDA", 0, ""},
    {"MoveToItsOwnPosition", {"move", "@", "2", "2"}, "ABCD", 0, ""},
    {"MoveFromBeyondTheEnd",
     {"move", "@", "4", "0"},
     "ABCD",
     1,
     "vrx: Chyba přesunu: Virtuální disketa 4 není v kontejneru celá, a proto ji nelze "
     "přesunout."},
    // import
    {"ImportInserts", {"import", "@", "2", "x.d80"}, "ABXCD", 0, ""},
    {"ImportRewritesWithYes", {"import", "@", "2", "x.d80", "--rewrite", "--yes"}, "ABXD", 0, ""},
    {"ImportRewritesUnknownUnasked", {"import", "@", "1", "x.d80", "--rewrite"}, "AXCD", 0, ""},
    {"ImportRewriteRefusedForADiskBehindTheFirst",
     {"import", "@", "1", "x.d80", "y.d80", "--rewrite"},
     "ABCD",
     1,
     "vrx: Ztráta dat! Tato volba způsobí odstranění virtuálních disket (počet: 2) od čísla 1. "
     "Opravdu chcete tuto operaci provést?\n"},
    {"ImportBatchInserts", {"import", "@", "1", "x.d80", "y.d80", "z.d80"}, "AXYZBCD", 0, ""},
    {"ImportBatchRewrites",
     {"import", "@", "1", "--rewrite", "x.d80", "y.d80", "z.d80", "--yes"},
     "AXYZ",
     0,
     ""},
    // A character device holds no image: read as one it would be a blank disk (NUL) or keep
    // the import waiting for ever (a serial port).
    {"ImportSkipsACharacterDevice",
     {"import", "@", "1", "x.d80", NULL_DEVICE_WORD, "z.d80"},
     "AXBZCD",
     1,
     "vrx: Chyba načítání D80: Tyto soubory se nepodařilo načíst:\n" NULL_DEVICE_WORD "\n"},
    {"ImportSkipsAnUnreadableFileKeepingItsPosition",
     {"import", "@", "1", "x.d80", "gone.d80", "z.d80"},
     "AXBZCD",
     1,
     "vrx: Chyba načítání D80: Tyto soubory se nepodařilo načíst:\n<dir>/gone.d80\n"},
    {"ImportBeyondTheEndAppends", {"import", "@", "9", "x.d80", "y.d80"}, "ABCDXY", 0, ""},
    // Positions past the last one are past the end too: the batch is appended whole.
    {"ImportPastTheLastPositionAppendsWhole",
     {"import", "@", "4952", "x.d80", "y.d80", "z.d80"},
     "ABCDXYZ",
     0,
     ""},
};

class Change : public VrxTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(Change, ContainerAndMessages) {
  const ChangeCase& row = GetParam();
  const Outcome outcome = Run(row.words);

  EXPECT_EQ(outcome.status, row.status);
  // Compared for the refused commands as well: a status of 1 must go with exactly the bytes the
  // row names, which for a partly failed import include the disks that did go in.
  EXPECT_TRUE(SameBytes(Container(), Disks(row.disks)));
  // An empty message demands a silent standard error. It needs its own branch, since find("")
  // succeeds on any text and would check nothing.
  if (*row.message == '\0') {
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_NE(outcome.err.find(WithFolder(row.message)), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(outcome.out, "");
  // No file may be left at copy_, whether the command succeeded or failed. symlink_status does not
  // follow links, so a dangling link would count as left behind too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy_)));
}

INSTANTIATE_TEST_SUITE_P(Commands, Change, ::testing::ValuesIn(kChangeCases), RowName());

// Refused for want of a terminal: the message says how to go on.
TEST_F(VrxTest, RefusalWithoutTerminalNamesTheYesOption) {
  // Position 0 holds A, a recognised disk, so the rewrite has to ask first. Standard input is no
  // terminal, which makes the command end with 1 before it writes.
  const Outcome outcome = Run({"import", "@", "0", "x.d80", "--rewrite"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("not a terminal"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("--yes"), std::string::npos) << outcome.err;
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
}

// A real SDOS or FAT12 disk whose slot label reads as the unknown-disk text is no unknown disk:
// its loss is asked about, writing over it as deleting it, and vrx list says what it is.
TEST_F(VrxTest, LabelThatReadsAsTheUnknownDiskTextStillAsks) {
  const std::string unknownText = "< unknown disk - need format? > ";
  Bytes container = testing_support::MakeSlot(testing_support::MakeSlotHeader(unknownText, '0'),
                                              testing_support::MakeSdosImage("TRAP", 80, 9, true));
  Append(container, testing_support::MakeSlot(testing_support::MakeSlotHeader(unknownText, '0'),
                                              testing_support::MakeFat12Image("TRAPFAT")));
  Append(container, Disk('B'));
  WriteBytes(container_, container);
  const Outcome listed = Run({"list", "@"});
  ASSERT_NE(listed.out.find(unknownText), std::string::npos) << "the line carries the text";
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"delete", "@", "0"},
                                             {"delete", "@", "1"},
                                             {"import", "@", "1", "x.d80", "--rewrite"},
                                             {"import", "@", "0", "x.d80", "y.d80", "--rewrite"}}) {
    SCOPED_TRACE(words[0] + " " + words[2]);
    const Outcome outcome = Run(words);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("vrx: Ztráta dat! Tato volba způsobí odstranění virtuální"),
              std::string::npos)
        << outcome.err;
    EXPECT_TRUE(SameBytes(Container(), container));
  }
  // An unknown disk is still deleted without a question.
  EXPECT_EQ(Run({"delete", "@", "2"}).status, 0);
}

// A batch decides every position before it writes: past the last position it appends, and it is
// refused whole only when the container would hold more than 4,954 disks.
TEST_F(VrxTest, BatchIsDecidedWholeOnTheLargestContainer) {
  const std::uint64_t almostFull = (vrx::kMaxDisks - 2) * vrx::kSlotSize;
  testing_support::MakeSparseFile(container_, almostFull);

  const Outcome refused = Run({"import", "@", "4952", "x.d80", "y.d80", "z.d80", "--in-place"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("vrx: Chyba ukládání VRX: Kontejner je plný: nejvýše 4954 "
                             "virtuálních disket. \n"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(fs::file_size(container_), almostFull);

  const Outcome appended = Run({"import", "@", "4952", "x.d80", "y.d80", "--in-place"});
  EXPECT_EQ(appended.status, 0) << appended.err;
  EXPECT_EQ(fs::file_size(container_), vrx::kMaxContainerSize);
  std::ifstream in(container_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(almostFull));
  Bytes last(2 * vrx::kSlotSize);
  in.read(reinterpret_cast<char*>(last.data()), static_cast<std::streamsize>(last.size()));
  EXPECT_TRUE(SameBytes(last, Disks("XY")));
}

// A partial last disk is completed with "@" before anything is appended behind it.
TEST_F(VrxTest, CreateBehindAPartialLastDisk) {
  Bytes partial = Disks("ABC");
  // D is cut to its first 1,000 bytes, so the container ends inside slot 3.
  Append(partial, Slice(Disk('D'), 0, 1'000));
  WriteBytes(container_, partial);

  const Outcome outcome = Run({"create", "@", "7"});

  Bytes expected = partial;
  // The filler is exactly what slot 3 lacks, after the 1,000 bytes that must survive. The new disk
  // therefore starts on a slot boundary, as number 4, although the command asked for 7.
  Append(expected, Repeated(vrx::kSlotSize - 1'000, '@'));
  Append(expected, Disk('_'));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(SameBytes(Container(), expected));
}

TEST_F(VrxTest, CreateStartsANewContainer) {
  const fs::path fresh = dir_ / "new.vrx";
  // With no disk in front, position 3 is behind the end and falls back to 0; the 2 is the number
  // of disks, hence two empty slots and no gap before them.
  const Outcome outcome = RunVrx({"create", fresh.string(), "3", "2"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(SameBytes(ReadBytes(fresh), Disks("__")));
}

// A card too small for one virtual disk.
TEST_F(VrxTest, CreateThatFailsLeavesNoNewContainer) {
  // 512k is 524,288 bytes, less than the 866,304 of one disk area, so the write must run out of
  // space. Mounting may not be permitted where the test runs, and then it is skipped.
  const testing_support::Tmpfs card(dir_ / "card", "512k");
  if (!card.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << card.Why();
  const fs::path fresh = dir_ / "card" / "new.vrx";

  const Outcome outcome = RunVrx({"create", fresh.string(), "0"});

  EXPECT_EQ(outcome.status, 1);
  // The message names the .new file, because the data is written there first. Both names are
  // checked below: neither the target nor the half-written file may remain.
  EXPECT_EQ(outcome.err, "vrx: Chyba ukládání VRX: Na disku není dost místa pro soubor " +
                             fresh.string() + ".new. \n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(fresh)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(fresh.string() + ".new")));
}

TEST_F(VrxTest, CreateInAMissingFolderSaysSoAndMakesNothing) {
  const fs::path nowhere = dir_ / "no such folder" / "new.vrx";
  const Outcome outcome = RunVrx({"create", nowhere.string(), "0"});
  EXPECT_EQ(outcome.status, 1);
  // Unlike the full card, this is reported as a failure to load and names the container itself,
  // not a .new file. The folder must not be made on the way.
  EXPECT_EQ(outcome.err,
            "vrx: Chyba načítání VRX: Soubor " + nowhere.string() + " se nepodařilo otevřít. \n");
  EXPECT_FALSE(fs::exists(nowhere.parent_path()));
}

// Export writes the disk area of one virtual disk, as long as its kind says.
struct ExportCase {
  const char* name;
  const char* position;
  char disk;
  // Bytes expected in the output, without the slot's header.
  std::size_t imageSize;
};
// The sized kinds are tracks by sectors by 1,024 bytes, times one side's worth: 80 * 9 gives
// 737,280 and 40 * 9 gives 368,640. For B no size can be told, so the whole disk area is written.
const ExportCase kExportCases[] = {
    {"Sdos80x9", "0", 'A', 80 * 9 * 1'024},
    {"UnknownWholeDiskArea", "1", 'B', vrx::kDataSize},
    {"Fat12", "2", 'C', 737'280},
    {"SdosSingleSided40x9", "3", 'D', 40 * 9 * 1'024},
};

class Export : public VrxTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(Export, WritesTheImage) {
  const ExportCase& row = GetParam();
  const fs::path output = dir_ / "out.d80";
  const Outcome outcome = Run({"export", "@", row.position, output.string()});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  // The slice starts behind the header, so a header written to the image, a missing tail or bytes
  // beyond the disk's own size would each fail the comparison.
  EXPECT_TRUE(SameBytes(ReadBytes(output), Slice(Disk(row.disk), vrx::kHeaderSize, row.imageSize)));
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Export, ::testing::ValuesIn(kExportCases), RowName());

// Nothing to export: past the list, or the one line of a container shorter than a probe.
TEST_F(VrxTest, ExportWithoutAVirtualDiskWritesNothing) {
  const fs::path output = dir_ / "out.d80";
  // ABCD has positions 0 to 3, so 4 is the first one past the list. The second container is 1,000
  // bytes of A, where even position 0 has no disk to give.
  for (const auto& [container, position] :
       {std::pair{Disks("ABCD"), "4"}, std::pair{Slice(Disk('A'), 0, 1'000), "0"}}) {
    WriteBytes(container_, container);
    const Outcome outcome = Run({"export", "@", position, output.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("nothing was exported"), std::string::npos) << outcome.err;
    // Checked in both rounds with the same name, so a file made in the first one cannot pass
    // unnoticed into the second.
    EXPECT_FALSE(fs::exists(output));
  }
}

TEST_F(VrxTest, ExportToAFolderThatCannotHoldItSays) {
  const fs::path output = dir_ / "no such folder" / "out.d80";
  const Outcome outcome = Run({"export", "@", "0", output.string()});
  EXPECT_EQ(outcome.status, 1);
  // The whole text is compared, so the error must name the output file and nothing may be said
  // besides.
  EXPECT_EQ(outcome.err,
            "vrx: Chyba ukládání D80: Soubor " + output.string() + " se nepodařilo otevřít. \n");
}

// The one file an export must never truncate.
TEST_F(VrxTest, ExportOntoTheContainerItselfIsRefused) {
  // Source and output are the same file. Opening it for writing in the usual way would empty it
  // before the disk was read, so the refusal has to come first; the byte comparison below proves
  // that it did.
  const Outcome outcome = Run({"export", "@", "0", "@"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("Soubor " + container_.string() + " se nepodařilo otevřít."),
            std::string::npos)
      << outcome.err;
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
}

// Import, then export, gives back the image's bytes.
TEST_F(VrxTest, ImportThenExportRoundTrips) {
  const Bytes fat12 = testing_support::MakeFat12Image("ROUNDTRIP");
  WriteBytes(dir_ / "fat.img", fat12);
  // The container is not reset between the rounds. The second import goes in at 1 again, in front
  // of the first one's disk, so the export of 1 still reads the image just imported. The output is
  // reused as well, and a leftover of the first export would show as a difference.
  for (const auto& [file, image] :
       {std::pair{InFolder("x.d80"), ImageOf('X')}, std::pair{InFolder("fat.img"), fat12}}) {
    const fs::path output = dir_ / "back.img";
    // Fatal on purpose: without the import, position 1 would hold some other disk and the
    // comparison would say nothing useful.
    ASSERT_EQ(Run({"import", "@", "1", file}).status, 0);
    const Outcome outcome = Run({"export", "@", "1", output.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(SameBytes(ReadBytes(output), image));
  }
}

// /proc/self/mem opens as a regular file, and reading its address 0 fails: named once.
TEST_F(VrxTest, ImportNamesAFileWhoseReadFailsOnce) {
  const Outcome outcome = Run({"import", "@", "1", "x.d80", "/proc/self/mem", "y.d80"});
  EXPECT_EQ(outcome.status, 1);
  // Equality, not a search, is what proves that the file is named a single time.
  EXPECT_EQ(outcome.err,
            "vrx: Chyba načítání D80: Tyto soubory se nepodařilo načíst:\n"
            "/proc/self/mem\n");
  // The failed file keeps its number: x goes to 1, position 2 is passed over and stays with B, and
  // y goes to 3.
  EXPECT_TRUE(SameBytes(Container(), Disks("AXBYCD")));
}

// An image from a pipe (`vrx import C 0 <(gzip -dc x.d80.gz)`) or a device is read like a file.
TEST_F(VrxTest, ImportReadsAnImageFromAPipe) {
  // A pipe has no size to ask for and cannot be rewound, so the import must manage with one pass
  // from start to end.
  const testing_support::PipeWriter pipe(dir_ / "unpacked", ImageOf('X'));
  const Outcome outcome = Run({"import", "@", "1", pipe.Path().string()});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(SameBytes(Container(), Disks("AXBCD")));
}

// An image longer than a disk area goes in as its first 866,304 bytes, and vrx says how many
// bytes of which file were left out; it is no failure.
TEST_F(VrxTest, ImportOfAnImageLongerThanADiskAreaSaysWhatWasLeftOut) {
  Bytes floppy = ImageOf('Y');
  Append(floppy, testing_support::Pattern(1'474'560 - floppy.size(), 3));
  WriteBytes(InFolder("floppy.img"), floppy);
  const std::string cut =
      " je delší než virtuální disketa: importováno bylo jen prvních 866304 bajtů. Počet "
      "vynechaných bajtů: ";

  // A stream with no length, longer than the bytes that are counted.
  const testing_support::PipeWriter stream(
      dir_ / "stream", Bytes(vrx::kDataSize + diskimage::kCountedTailLimit + (2 << 20), 0));
  const std::string streamWord = stream.Path().string();

  const Outcome outcome = Run({"import", "@", "4", InFolder("floppy.img"), streamWord});

  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err,
            WithFolder("vrx: Import D80: Soubor <dir>/floppy.img" + cut + "608256. \n\nSoubor " +
                       streamWord + cut + "více než 67108864. \n"));
  Bytes expected = Disks("ABCD");
  Append(expected, testing_support::MakeSlot(testing_support::MakeStampedHeader("YTTRIUM"),
                                             Slice(floppy, 0, vrx::kDataSize)));
  Append(expected, testing_support::MakeSlot(testing_support::MakeStampedHeader(""),
                                             Bytes(vrx::kDataSize, 0)));
  EXPECT_TRUE(SameBytes(Container(), expected));
}

}  // namespace
}  // namespace cli_test
