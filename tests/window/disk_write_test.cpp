// Writing FAT12 disks from the window: "Format as PC floppy…" from the Image menu and the list's
// popup menu (the label asked, the data-loss question as for an import), and in the files window
// Add files…, a drop of files and folders, New folder…, Delete and Rename, a name that exists
// asked about, and a disk that another program changed meanwhile never written. After every
// write fsck.fat -n finds nothing to mend and mcopy reads back what was written.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/files_window.h"
#include "container/layout.h"
#include "diskimage/fat12_format.h"
#include "platform/text/cp1250.h"
#include "platform/vcl/testing/file_drop.h"
#include "platform/vcl/testing/user_input.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat_tools.h"
#include "tests/window/look_inside_fixture.h"

namespace window_test::disk_write {
namespace {

using namespace testing_support;

constexpr int kSdos = 0;
constexpr int kBlank = 1;
constexpr int kGames = 2;
constexpr std::size_t kSlot = vrx::kSlotSize;

class DiskWriteWindow : public LookInsideTest {
 protected:
  void SetUp() override {
    LookInsideTest::SetUp();
    start_ = Cat({MakeSlot(MakeStampedHeader("DEMO"), MakeSdosImage("DEMO", 80, 9, true)),
                  MakeBlankSlot(), MakeSlot(MakeSlotHeader("HRY", '1'), games_.image)});
    container_ = OpenContainer(start_);
    ShowAndActivate();
    modal.Clear();
  }
  Bytes Container() const { return ReadBytes(container_); }

  // The disk image at `position`, sliced out of the container.
  fs::path Image(int position) const {
    const fs::path image = dir / "disk.img";
    WriteBytes(image, Slice(Container(), position * kSlot + vrx::kHeaderSize,
                            diskimage::fat12::kFloppy720Size));
    return image;
  }
  // Whether fsck.fat -n finds the disk at `position` clean; true where the tools are missing
  // (the checks of the window's own go on).
  bool Clean(int position) const {
    if (!MissingFatTools().empty()) return true;
    const std::string findings = FsckFindings(Image(position));
    EXPECT_EQ(findings, "");
    return findings.empty();
  }
  // What mcopy copies out of the disk at `position`, by path; nothing where the tools are
  // missing.
  std::optional<std::map<std::string, Bytes>> Mcopied(int position) const {
    if (!MissingFatTools().empty()) return std::nullopt;
    const fs::path out = dir / "mcopied";
    fs::remove_all(out);
    fs::create_directory(out);
    if (!CopyOutWithMtools(Image(position), out)) return std::map<std::string, Bytes>{};
    return FilesUnder(out);
  }
  // The tree's paths as the window shows them.
  static std::vector<std::string> Paths(FilesWindow* window) {
    std::vector<std::string> paths;
    for (const auto& [path, node] : ItemsByPath(window->Tree())) paths.push_back(path);
    return paths;
  }
  // A source file or folder of the computer, made with its bytes.
  fs::path Source(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir / "src" / fs::path(std::u8string(name.begin(), name.end()));
    fs::create_directories(path.parent_path());
    WriteBytes(path, bytes);
    return path;
  }
  std::map<std::string, Bytes> GamesFiles() const { return games_.files; }

  // The games disk with no label in its boot sector, as it has no label entry: fsck.fat finds
  // nothing to mend on it as built.
  static BuiltDisk CleanGamesDisk() {
    BuiltDisk disk = GamesDisk();
    const std::string noName = "NO NAME    ";
    std::copy(noName.begin(), noName.end(), disk.image.begin() + 43);
    return disk;
  }
  BuiltDisk games_ = CleanGamesDisk();
  Bytes start_;
  fs::path container_;
};

// ----- Format as PC floppy… -----

TEST_F(DiskWriteWindow, FormatFromTheImageMenuWritesAFloppyWhereAsked) {
  EXPECT_EQ(form->FormatFloppy1->Caption(), text::Cp1250("  Format as PC floppy…"));
  // Over the blank disk: no question; then past the end: appended.
  modal.AnswerInput("1").AnswerInput("hry");
  form->FormatFloppy1->Click();
  const auto asked = modal.RequestsOf(Kind::Input);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, "Format as PC floppy");
  EXPECT_EQ(asked[0].text, "Input virtual disk number (0 - 4953)");
  EXPECT_EQ(asked[1].caption, "Format as PC floppy");
  EXPECT_TRUE(modal.RequestsOf(Kind::MessageBox).empty());
  modal.AnswerInput("9").AnswerInput("");
  form->FormatFloppy1->Click();

  const Bytes now = Container();
  ASSERT_EQ(now.size(), 4 * kSlot);
  EXPECT_TRUE(SameBytes(Slice(now, 0, kSlot), Slice(start_, 0, kSlot)));
  EXPECT_TRUE(SameBytes(Slice(now, 2 * kSlot, kSlot), Slice(start_, 2 * kSlot, kSlot)));
  ASSERT_EQ(Lines().size(), 4u);
  EXPECT_TRUE(Has(Lines()[1], "HRY")) << Lines()[1];
  EXPECT_TRUE(Has(Lines()[1], "FAT12")) << Lines()[1];
  EXPECT_TRUE(Has(Lines()[3], "NO NAME")) << Lines()[3];
  EXPECT_TRUE(Clean(1));
  EXPECT_TRUE(Clean(3));
}

// From the popup menu, on the line: over a recognised disk the data-loss question comes first,
// and No writes nothing; a label that cannot be one is refused with the reason.
TEST_F(DiskWriteWindow, FormatFromThePopupAsksBeforeARecognisedDiskIsLost) {
  modal.ChoosePopupItem(1).AnswerInput("HRY").AnswerMessageBox(vcl::IDNO);
  ContextMenu(kSdos);
  ASSERT_FALSE(modal.RequestsOf(Kind::Popup).empty());
  EXPECT_EQ(modal.RequestsOf(Kind::Popup).back().items[1].caption, "Format as PC floppy…");
  EXPECT_EQ(modal.Last().caption, U("Ztráta dat!"));
  EXPECT_TRUE(SameBytes(Container(), start_));

  modal.ChoosePopupItem(1).AnswerInput("Nový").AnswerMessageBox(vcl::IDOK);
  ContextMenu(kSdos);
  EXPECT_TRUE(Has(modal.Last().text, "holds a letter beyond ASCII")) << modal.Last().text;
  EXPECT_TRUE(SameBytes(Container(), start_));

  modal.ChoosePopupItem(1).AnswerInput("HRY").AnswerMessageBox(vcl::IDYES);
  ContextMenu(kSdos);
  EXPECT_TRUE(Has(Lines()[0], "FAT12")) << Lines()[0];
  EXPECT_TRUE(SameBytes(Slice(Container(), kSlot, 2 * kSlot), Slice(start_, kSlot, 2 * kSlot)));
  EXPECT_TRUE(Clean(0));
}

// ----- The files window -----

// Add files… and a drop of a folder from another program: the tree shows them, mcopy reads back
// their bytes, and the list is the container's again (a change decided on it is not refused).
TEST_F(DiskWriteWindow, AddedAndDroppedFilesReadBackWithMcopy) {
  FilesWindow* window = OpenFiles(kGames);
  ASSERT_NE(window, nullptr);
  const Bytes letter = Pattern(2'000, 7);
  modal.AnswerFile(Q(Source("Dopis.txt", letter)));
  window->AddFiles();
  ASSERT_EQ(modal.RequestsOf(Kind::FileDialog).size(), 1u);
  EXPECT_EQ(modal.RequestsOf(Kind::FileDialog).back().parent, window);
  EXPECT_EQ(window->StatusText(), "Added to /: 1 file.");

  const Bytes level = Pattern(30'000, 8);
  const fs::path folder = Source("Nové hry/level 1.dat", level).parent_path();
  SelectPaths(window->Tree(), {"/Hry řeší/PRINCE.EXE"});  // into the selected file's folder
  ASSERT_TRUE(vcl::testing::SimulateFileDrop(*window, {folder}));
  EXPECT_EQ(window->StatusText(), "Added to /Hry řeší: 1 file, 1 folder.");
  const std::vector<std::string> paths = Paths(window);
  EXPECT_NE(std::ranges::find(paths, "/Dopis.txt"), paths.end());
  EXPECT_NE(std::ranges::find(paths, "/Hry řeší/Nové hry/level 1.dat"), paths.end());

  std::map<std::string, Bytes> expected = GamesFiles();
  expected["/Dopis.txt"] = letter;
  expected["/Hry řeší/Nové hry/level 1.dat"] = level;
  if (const auto copied = Mcopied(kGames)) {
    EXPECT_EQ(*copied, expected);
  }
  EXPECT_TRUE(Clean(kGames));
  EXPECT_TRUE(SameBytes(Slice(Container(), 0, 2 * kSlot + vrx::kHeaderSize),
                        Slice(start_, 0, 2 * kSlot + vrx::kHeaderSize)));

  // The list was read anew: deleting the blank disk, decided on it, goes through; the games disk
  // moves down to 1, and its files window, showing position 2, says so once and closes.
  modal.AnswerInput("1").AnswerMessageBox(vcl::IDOK);
  form->Deletedisk2->Click();
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_EQ(modal.RequestsOf(Kind::MessageBox).size(), 1u);
}

// A name on the disk already is asked about: No changes nothing, Yes replaces it.
TEST_F(DiskWriteWindow, ANameThatExistsIsAskedAbout) {
  FilesWindow* window = OpenFiles(kGames);
  ASSERT_NE(window, nullptr);
  const Bytes mine = Pattern(900, 9);
  const fs::path readme = Source("readme.txt", mine);
  modal.AnswerMessageBox(vcl::IDNO);
  ASSERT_TRUE(vcl::testing::SimulateFileDrop(*window, {readme}));
  EXPECT_EQ(modal.Last().flags, vcl::MB_ICONWARNING | vcl::MB_YESNOCANCEL);
  EXPECT_TRUE(Has(modal.Last().text, "/README.TXT")) << modal.Last().text;
  EXPECT_TRUE(SameBytes(Container(), start_));
  EXPECT_EQ(window->StatusText(), "Nothing was changed.");

  modal.AnswerMessageBox(vcl::IDYES);
  ASSERT_TRUE(vcl::testing::SimulateFileDrop(*window, {readme}));
  std::map<std::string, Bytes> expected = GamesFiles();
  expected.erase("/README.TXT");
  expected["/readme.txt"] = mine;
  if (const auto copied = Mcopied(kGames)) {
    EXPECT_EQ(*copied, expected);
  }
  EXPECT_TRUE(Clean(kGames));
}

// New folder…, Rename and Delete.
TEST_F(DiskWriteWindow, NewFolderRenameAndDelete) {
  FilesWindow* window = OpenFiles(kGames);
  ASSERT_NE(window, nullptr);
  modal.AnswerInput("Uložené pozice");
  window->NewFolder();
  EXPECT_EQ(modal.RequestsOf(Kind::Input).back().caption, "New folder");
  EXPECT_TRUE(Clean(kGames));

  SelectPaths(window->Tree(), {"/README.TXT"});
  modal.AnswerInput("Čti mě.txt");
  window->RenameSelection();
  EXPECT_EQ(modal.RequestsOf(Kind::Input).back().value, "README.TXT");
  EXPECT_TRUE(Clean(kGames));

  SelectPaths(window->Tree(), {"/Hry řeší"});
  modal.AnswerMessageBox(vcl::IDYES);
  window->DeleteSelection();
  EXPECT_TRUE(Has(modal.RequestsOf(Kind::MessageBox).back().text, "/Hry řeší"));
  EXPECT_EQ(Paths(window), (std::vector<std::string>{"/Uložené pozice", "/Čti mě.txt"}));
  if (const auto copied = Mcopied(kGames)) {
    EXPECT_EQ(*copied,
              (std::map<std::string, Bytes>{{"/Čti mě.txt", games_.files["/README.TXT"]}}));
  }
  EXPECT_TRUE(Clean(kGames));
  // Refused with its reason: the name cannot be a FAT name.
  modal.AnswerInput("a:b").AnswerMessageBox(vcl::IDOK);
  window->NewFolder();
  EXPECT_TRUE(Has(modal.Last().text, "the name 'a:b' holds")) << modal.Last().text;
}

// Another program writes into the disk after the window read it: the change is refused with the
// reason, that program's bytes stay, and the window shows the disk as it is now.
TEST_F(DiskWriteWindow, ADiskChangedMeanwhileIsNeverWritten) {
  FilesWindow* window = OpenFiles(kGames);
  ASSERT_NE(window, nullptr);
  WriteAt(container_, 3 * kSlot - 1, {0x42});
  const Bytes meddled = Container();
  modal.AnswerInput("Nová").AnswerMessageBox(vcl::IDOK);
  window->NewFolder();
  EXPECT_EQ(modal.Last().kind, Kind::MessageBox);
  EXPECT_TRUE(Has(modal.Last().text, U("mezitím změnil jiný program"))) << modal.Last().text;
  EXPECT_TRUE(SameBytes(Container(), meddled));
  EXPECT_FALSE(Exists(container_.string() + ".journal"));
}

}  // namespace
}  // namespace window_test::disk_write
