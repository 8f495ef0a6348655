// vrx format, put, mkdir, rm and mv through the real binary, held against Debian's reference
// tools: after every write fsck.fat -n finds nothing to mend and mdir/mcopy read back the names,
// sizes, dates and bytes written; the same operations made with mtools on a copy list the same
// in our reader; every refusal changes nothing; kill -9, EIO and a full card leave the old disk
// or the new one, never a torn FAT.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "container/layout.h"
#include "diskimage/fat12_format.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/access_pause.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat_tools.h"
#include "tests/support/file_systems.h"
#include "tests/support/system_files.h"

namespace cli_test {
namespace {

using testing_support::PrintTo;
namespace fs = std::filesystem;
using testing_support::Quoted;
using testing_support::ReadBytes;
using testing_support::RunFatTool;
using testing_support::Slice;
using testing_support::WriteBytes;

constexpr std::size_t kHeader = vrx::kHeaderSize;
constexpr std::size_t kFloppy = diskimage::fat12::kFloppy720Size;
// 713 clusters of 1,024 bytes on a new 720 KB floppy.
constexpr std::uint64_t kFreshFree = 713 * 1024;

// The container "ABCD" with a new floppy "HRY" appended at 4 by vrx format, and files to put.
class DiskWrite : public VrxTest {
 protected:
  void SetUp() override {
    const Outcome format = Run({"format", "@", "9", "--label", "hry"});
    ASSERT_EQ(format.status, 0) << format.err;
    start_ = Container();
    ASSERT_EQ(start_.size(), 5 * kSlot);
    // Sources with dates of their own: a file, and a folder with a folder in it.
    MakeSource("README.TXT", testing_support::Pattern(5, 1), "1994-05-12 13:45:10");
    MakeSource("Hry řeší/Návod ke hrám.txt", testing_support::Pattern(3'000, 2),
               "2001-02-03 04:05:06");
    MakeSource("Hry řeší/Staré/prince of persia.exe", testing_support::Pattern(40'000, 3),
               "1990-10-03 12:00:00");
    MakeSource("Hry řeší/prázdný", {}, "2020-01-01 00:00:00");
    Touch("Hry řeší/Staré", "2010-06-07 08:09:10");
    Touch("Hry řeší", "2011-06-07 08:09:10");
  }

  fs::path Source(const std::string& name) const {
    return dir_ / "src" / fs::path(std::u8string(name.begin(), name.end()));
  }
  void MakeSource(const std::string& name, const Bytes& bytes, const std::string& when) {
    fs::create_directories(Source(name).parent_path());
    WriteBytes(Source(name), bytes);
    Touch(name, when);
  }
  // The local time `when` ("1994-05-12 13:45:10") as the file's last change.
  void Touch(const std::string& name, const std::string& when) {
    std::tm local{};
    std::istringstream(when) >> std::get_time(&local, "%Y-%m-%d %H:%M:%S");
    local.tm_isdst = -1;
    const auto system = std::chrono::system_clock::from_time_t(std::mktime(&local));
    std::error_code error;
    fs::last_write_time(Source(name), std::chrono::file_clock::from_sys(system), error);
    // Windows' C library sets no folder's time; the dates of folders are checked where the
    // reference tools are, on Linux.
    if (!fs::is_directory(Source(name))) {
      ASSERT_FALSE(error) << error.message();
    }
  }
  // Skips the rest of a test that needs mtools or fsck.fat where they are missing.
  static std::string MissingTools() { return testing_support::MissingFatTools(); }

  // The disk image at `position`, sliced out of the container.
  fs::path Image(int position, const std::string& name = "disk.img") const {
    const fs::path image = dir_ / name;
    WriteBytes(image, Slice(Container(), position * kSlot + kHeader, kFloppy));
    return image;
  }
  // What fsck.fat -n finds on the disk at `position`; nothing where it is missing (the test's
  // other checks go on).
  std::string Fsck(int position) const {
    return MissingTools().empty() ? testing_support::FsckFindings(Image(position)) : "";
  }

  // The container but for the disk at `position`: the other disks are as they were.
  void ExpectOnlyDiskChanged(int position) const {
    const Bytes now = Container();
    ASSERT_EQ(now.size(), start_.size());
    EXPECT_TRUE(SameBytes(Slice(now, 0, position * kSlot + kHeader),
                          Slice(start_, 0, position * kSlot + kHeader)));
    EXPECT_TRUE(
        SameBytes(Slice(now, (position + 1) * kSlot, now.size() - (position + 1) * kSlot),
                  Slice(start_, (position + 1) * kSlot, now.size() - (position + 1) * kSlot)));
  }
  bool JournalLeft() const { return fs::exists(fs::symlink_status(dir_ / "disky.vrx.journal")); }

  Bytes start_;
};

// ----- format -----

TEST_F(DiskWrite, FormatWritesAFreshFloppyInTheSlot) {
  if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  // Appended past the end (SetUp), and over an unknown disk without a question.
  const Outcome over = Run({"format", "@", "1", "--label", "Nový"});
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.err.find("the label 'Nový' holds a letter beyond ASCII"), std::string::npos)
      << over.err;
  EXPECT_TRUE(SameBytes(Container(), start_));
  ASSERT_EQ(Run({"format", "@", "1"}).status, 0);

  for (const int position : {1, 4}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(Fsck(position), "");
    const testing_support::MdirListing listed = testing_support::Mdir(Image(position));
    EXPECT_EQ(listed.label, position == 4 ? "HRY" : "");
    EXPECT_TRUE(listed.entries.empty());
    EXPECT_EQ(listed.bytesFree, kFreshFree);
    // The disk area behind the 720 KB image is as an import of that image leaves it.
    const Bytes behind =
        Slice(Container(), position * kSlot + kHeader + kFloppy, vrx::kDataSize - kFloppy);
    EXPECT_TRUE(SameBytes(behind, Bytes(behind.size(), 0xE5)));
  }
  EXPECT_TRUE(SameBytes(Slice(Container(), 0, kSlot), Slice(start_, 0, kSlot)));
  EXPECT_TRUE(
      SameBytes(Slice(Container(), 2 * kSlot, 2 * kSlot), Slice(start_, 2 * kSlot, 2 * kSlot)));
  const Outcome list = Run({"list", "@"});
  EXPECT_NE(list.out.find("      4  HRY "), std::string::npos) << list.out;
}

TEST_F(DiskWrite, FormatOverARecognisedDiskAsksFirst) {
  const Outcome refused = Run({"format", "@", "0"});  // no terminal to answer
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Opravdu chcete tuto operaci provést?"), std::string::npos);
  EXPECT_TRUE(SameBytes(Container(), start_));
  ASSERT_EQ(Run({"format", "@", "0", "--yes"}).status, 0);
  EXPECT_EQ(Fsck(0), "");
  EXPECT_TRUE(SameBytes(Slice(Container(), kSlot, 4 * kSlot), Slice(start_, kSlot, 4 * kSlot)));
}

// ----- put -----

TEST_F(DiskWrite, PutFilesAndFoldersReadBackWithMtools) {
  if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  const Outcome put =
      Run({"put", "@", "4", Source("README.TXT").string(), Source("Hry řeší").string()});
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out + put.err, "");
  ExpectOnlyDiskChanged(4);
  EXPECT_FALSE(JournalLeft());
  EXPECT_EQ(Fsck(4), "");

  struct Expected {
    bool folder;
    std::uint64_t size;
    const char* date;
    int hour, minute;
  };
  const std::map<std::string, Expected> expected = {
      {"/README.TXT", {false, 5, "1994-05-12", 13, 45}},
      {"/Hry řeší", {true, 0, "2011-06-07", 8, 9}},
      {"/Hry řeší/Návod ke hrám.txt", {false, 3'000, "2001-02-03", 4, 5}},
      {"/Hry řeší/prázdný", {false, 0, "2020-01-01", 0, 0}},
      {"/Hry řeší/Staré", {true, 0, "2010-06-07", 8, 9}},
      {"/Hry řeší/Staré/prince of persia.exe", {false, 40'000, "1990-10-03", 12, 0}},
  };
  std::map<std::string, Expected> listed;
  for (const testing_support::MdirEntry& e : testing_support::Mdir(Image(4)).entries) {
    listed[e.path] = {e.folder, e.size, "", e.hour, e.minute};
    EXPECT_EQ(e.date, expected.contains(e.path) ? expected.at(e.path).date : "") << e.path;
  }
  ASSERT_EQ(listed.size(), expected.size());
  for (const auto& [path, want] : expected) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(listed.contains(path));
    EXPECT_EQ(listed[path].folder, want.folder);
    EXPECT_EQ(listed[path].size, want.size);
    EXPECT_EQ(listed[path].hour, want.hour);
    EXPECT_EQ(listed[path].minute, want.minute);
  }
  const fs::path out = dir_ / "mcopied";
  fs::create_directory(out);
  ASSERT_TRUE(testing_support::CopyOutWithMtools(Image(4), out));
  for (const char* path : {"/README.TXT", "/Hry řeší/Návod ke hrám.txt",
                           "/Hry řeší/Staré/prince of persia.exe", "/Hry řeší/prázdný"}) {
    SCOPED_TRACE(path);
    const fs::path copied = testing_support::CopiedByMtools(out, path);
    ASSERT_FALSE(copied.empty());
    EXPECT_TRUE(SameBytes(ReadBytes(copied), ReadBytes(Source(std::string(path).substr(1)))));
  }

  // Into a folder, with --force over a file of the same name (another case).
  MakeSource("readme.txt", testing_support::Pattern(7, 4), "1995-01-01 10:00:00");
  const Outcome again = Run({"put", "@", "4", Source("readme.txt").string(), "--to", "/"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("'/README.TXT' exists already: nothing was changed."), std::string::npos)
      << again.err;
  ASSERT_EQ(Run({"put", "@", "4", Source("readme.txt").string(), "--force"}).status, 0);
  ASSERT_EQ(Run({"put", "@", "4", Source("README.TXT").string(), "--to", "/hry řeší/STARÉ"}).status,
            0);
  EXPECT_EQ(Fsck(4), "");
  std::map<std::string, std::uint64_t> sizes;
  for (const auto& e : testing_support::Mdir(Image(4)).entries) sizes[e.path] = e.size;
  EXPECT_EQ(sizes.size(), expected.size() + 1);
  EXPECT_EQ(sizes["/readme.txt"] + sizes["/README.TXT"], 7u);
  EXPECT_EQ(sizes["/Hry řeší/Staré/README.TXT"], 5u);
}

// Each refusal is told with its reason before anything is written, and changes nothing.
struct DiskRefusalCase {
  const char* name;
  std::vector<std::string> words;  // "@" the container, "src/..." a source
  const char* said;                // part of standard error
};
const DiskRefusalCase kRefusalCases[] = {
    {"DoesNotFit",
     {"put", "@", "4", "src/big.bin"},
     "vrx: position 4: the disk has too little free space: 800,768 bytes needed, 730,112 bytes "
     "free: nothing was changed.\n"},
    {"NotAFat12Disk", {"put", "@", "0", "src/README.TXT"}, "vrx: position 0: "},
    {"NoDiskThere", {"mkdir", "@", "7", "/A"}, "vrx: position 7 holds no virtual disk.\n"},
    {"NoSuchFolder",
     {"put", "@", "4", "src/README.TXT", "--to", "/NOPE"},
     "there is no file or folder '/NOPE' on the disk: nothing was changed.\n"},
    {"MissingSource",
     {"put", "@", "4", "src/README.TXT", "src/missing.txt"},
     "missing.txt' is neither a file nor a folder that can be read: nothing was changed.\n"},
    {"BadName", {"mkdir", "@", "4", "/a:b"}, "the name 'a:b' holds a control character"},
    {"RemoveWhatIsNotThere", {"rm", "@", "4", "/README.TXT"}, "no file or folder '/README.TXT'"},
    {"MoveTheRoot", {"mv", "@", "4", "/", "/X"}, "the root folder cannot be removed"},
};

class DiskRefusal : public DiskWrite, public ::testing::WithParamInterface<DiskRefusalCase> {};

TEST_P(DiskRefusal, ChangesNothing) {
  WriteBytes(Source("big.bin"), testing_support::Pattern(800'000, 5));
  std::vector<std::string> words;
  for (const std::string& word : GetParam().words) {
    words.push_back(word.starts_with("src/") ? Source(word.substr(4)).string() : word);
  }
  const Outcome outcome = Run(words);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find(GetParam().said), std::string::npos) << outcome.err;
  EXPECT_TRUE(SameBytes(Container(), start_));
  EXPECT_FALSE(JournalLeft());
}

INSTANTIATE_TEST_SUITE_P(Reasons, DiskRefusal, ::testing::ValuesIn(kRefusalCases), RowName());

// A disk the reader marks damaged (a cluster chain that loops) is never written.
TEST_F(DiskWrite, DamagedDiskIsNeverWritten) {
  ASSERT_EQ(Run({"put", "@", "4", Source("Hry řeší").string()}).status, 0);
  // The first file's cluster 2 made to lead to itself, in both FATs (at sectors 1 and 4).
  for (const std::size_t fat : {512u, 4u * 512u}) {
    testing_support::WriteAt(container_, 4 * kSlot + kHeader + fat + 3, {0x02, 0x00});
  }
  const Bytes damaged = Container();
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"put", "@", "4", Source("README.TXT").string()},
        {"mkdir", "@", "4", "/X"},
        {"rm", "@", "4", "-r", "/Hry řeší"}}) {
    SCOPED_TRACE(words[0]);
    const Outcome outcome = Run(words);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("damaged"), std::string::npos) << outcome.err;
    EXPECT_TRUE(SameBytes(Container(), damaged));
  }
}

// ----- mkdir, rm, mv against mtools -----

// The same operations, by vrx on the container and by mtools on a copy of the disk: our reader
// lists both disks the same (names, kinds, sizes and the files' dates).
TEST_F(DiskWrite, SameOperationsAsMtoolsListTheSame) {
  if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  const fs::path copy = Image(4, "mtools.img");
  const std::string readme = Source("README.TXT").string();
  const std::string guide = Source("Hry řeší/Návod ke hrám.txt").string();
  const std::vector<std::pair<std::vector<std::string>, std::string>> steps = {
      {{"mkdir", "@", "4", "/Hry"}, "mmd -i " + Quoted(copy.string()) + " ::/Hry"},
      {{"mkdir", "@", "4", "/Hry/Stare hry"},
       "mmd -i " + Quoted(copy.string()) + " '::/Hry/Stare hry'"},
      {{"put", "@", "4", readme, guide, "--to", "/Hry"},
       "mcopy -m -i " + Quoted(copy.string()) + " " + Quoted(readme) + " " + Quoted(guide) +
           " ::/Hry"},
      {{"mv", "@", "4", "/Hry/README.TXT", "/Hry/čti mě.txt"},
       "mren -i " + Quoted(copy.string()) + " ::/Hry/README.TXT '::/Hry/čti mě.txt'"},
      {{"mv", "@", "4", "/Hry/Návod ke hrám.txt", "/Hry/Stare hry"},
       "mmove -i " + Quoted(copy.string()) + " '::/Hry/Návod ke hrám.txt' '::/Hry/Stare hry'"},
      {{"mkdir", "@", "4", "/Prázdná"}, "mmd -i " + Quoted(copy.string()) + " ::/Prázdná"},
      {{"rm", "@", "4", "-r", "/Prázdná"}, "mrd -i " + Quoted(copy.string()) + " ::/Prázdná"},
      {{"rm", "@", "4", "/Hry/čti mě.txt"},
       "mdel -i " + Quoted(copy.string()) + " '::/Hry/čti mě.txt'"},
  };
  for (const auto& [words, mtools] : steps) {
    SCOPED_TRACE(words[0] + " " + words.back());
    const Outcome outcome = Run(words);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_TRUE(RunFatTool(mtools)) << mtools;
    EXPECT_EQ(Fsck(4), "");
    EXPECT_EQ(testing_support::FsckFindings(copy), "");
  }
  ExpectOnlyDiskChanged(4);
  // The mtools disk into the container beside ours, and both listed by our reader.
  ASSERT_EQ(Run({"import", "@", "5", copy.string()}).status, 0);
  for (const char* folder : {"/", "/Hry", "/Hry/Stare hry"}) {
    SCOPED_TRACE(folder);
    const auto listing = [&](const char* position) {
      const Outcome files = Run({"files", "@", position, folder});
      EXPECT_EQ(files.status, 0) << files.err;
      // A folder's date is the moment it was made, which differs between the two runs.
      std::string lines;
      std::istringstream in(files.out);
      for (std::string line; std::getline(in, line);) {
        lines +=
            line.find("<DIR>") != std::string::npos ? line.substr(0, 19) + line.substr(40) : line;
        lines += "\n";
      }
      return lines;
    };
    const std::string ours = listing("4");
    EXPECT_EQ(ours, listing("5"));
    EXPECT_NE(ours, "");
  }
}

// ----- Faults -----

// kill -9 at random moments of a put: the next command finds the old disk or the new one, and
// either is a FAT that fsck.fat finds clean.
TEST_F(DiskWrite, KilledAtRandomMomentsLeavesTheOldOrTheNewDisk) {
  const std::vector<std::string> put = {"put", container_.string(), "4",
                                        Source("Hry řeší").string()};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunVrx(put).status, 0);
  const auto duration = std::chrono::steady_clock::now() - start;
  const Bytes changed = Container();
  std::mt19937 random(20270102);
  int olds = 0;
  int news = 0;
  for (int trial = 0; trial < 16; ++trial) {
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count())(random));
    SCOPED_TRACE("trial " + std::to_string(trial));
    WriteBytes(container_, start_);
    Vrx vrx(put);
    std::this_thread::sleep_for(delay);
    vrx.Kill();
    vrx.Wait();
    ASSERT_EQ(Run({"list", "@"}).status, 0);
    const Bytes after = Container();
    EXPECT_TRUE(after == start_ || after == changed) << "neither the old nor the new disk";
    (after == changed ? news : olds)++;
    EXPECT_FALSE(JournalLeft());
    EXPECT_EQ(Fsck(4), "");
  }
  std::printf("put killed: %d old, %d new\n", olds, news);
}

// kill -9 once the journal is durable and before the disk is touched (its folder's sync), and
// once the journal is gone: the old disk, undone by the next command, then the new one.
TEST_F(DiskWrite, KilledAtChosenMomentsLeavesTheOldOrTheNewDisk) {
  if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  const std::vector<std::string> put = {"put", container_.string(), "4",
                                        Source("Hry řeší").string()};
  for (const int access : {1, 2}) {
    SCOPED_TRACE(access == 1 ? "journal durable" : "journal gone");
    WriteBytes(container_, start_);
    testing_support::AccessPause pause(dir_.Path(), testing_support::AccessPause::Event::kOpen);
    if (!pause.Ready()) GTEST_SKIP() << pause.Why();
    Vrx vrx(put);
    int seen = 0;
    const auto held =
        pause.HoldWhen([&](pid_t pid) { return pid == vrx.Pid() && ++seen == access; });
    ASSERT_TRUE(held.has_value()) << "vrx did not come to that moment";
    vrx.Kill();
    pause.Release();
    vrx.Wait();
    const Outcome next = Run({"list", "@"});
    EXPECT_EQ(next.err.find(" was interrupted and has been undone. ") != std::string::npos,
              access == 1)
        << next.err;
    if (access == 1) {
      EXPECT_TRUE(SameBytes(Container(), start_));
    } else {
      ExpectOnlyDiskChanged(4);
      EXPECT_EQ(testing_support::Mdir(Image(4)).entries.size(), 5u);
    }
    EXPECT_FALSE(JournalLeft());
    EXPECT_EQ(Fsck(4), "");
  }
}

// The card fails a write in place (EIO): once, and the change is undone at once; always, and
// the undo fails too, the journal stays, and the next command undoes the change.
TEST_F(DiskWrite, FailingWritesLeaveTheOldDisk) {
  if (const std::string why = NoFaultShim(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<std::string> put = {"put", container_.string(), "4",
                                        Source("Hry řeší").string()};
  const Outcome once = Vrx(put, kUtf8Locale, WithFaults("eio-first-pwrite")).Wait();
  EXPECT_EQ(once.status, 1);
  EXPECT_NE(once.err.find(" se nepodařilo zapsat, a proto byla změna vrácena. "), std::string::npos)
      << once.err;
  EXPECT_TRUE(SameBytes(Container(), start_));
  EXPECT_FALSE(JournalLeft());

  const Outcome always = Vrx(put, kUtf8Locale, WithFaults("eio-pwrite")).Wait();
  EXPECT_EQ(always.status, 1);
  EXPECT_TRUE(JournalLeft()) << always.err;
  const Outcome next = Run({"list", "@"});
  EXPECT_NE(next.err.find(" was interrupted and has been undone. "), std::string::npos) << next.err;
  EXPECT_TRUE(SameBytes(Container(), start_));
  EXPECT_FALSE(JournalLeft());
  EXPECT_EQ(Fsck(4), "");
}

// A card with no room for the journal: refused with the reason, nothing written.
TEST_F(DiskWrite, FullCardIsRefusedAndChangesNothing) {
  const testing_support::Tmpfs card(dir_ / "card", "5m");
  if (!card.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << card.Why();
  container_ = dir_ / "card" / "disky.vrx";
  WriteBytes(container_, start_);
  testing_support::FillUp(dir_ / "card" / "other program's file");
  const Outcome outcome = Run({"put", "@", "4", Source("Hry řeší").string()});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("Na disku není dost místa"), std::string::npos) << outcome.err;
  EXPECT_TRUE(SameBytes(Container(), start_));
  EXPECT_FALSE(fs::exists(dir_ / "card" / "disky.vrx.journal"));
}

}  // namespace
}  // namespace cli_test
