// Looking inside a disk from the window: the list's popup menu on each kind of disk, the files
// window held against the core and against mtools' view of a real floppy, Extract… into a
// folder (asked, refused, failed) and the files a drag carries.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "diskimage/disk_files.h"
#include "platform/text/cp1250.h"
#include "tests/cli/vrx_runner.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat_tools.h"
#include "tests/support/file_systems.h"
#include "tests/window/look_inside_fixture.h"

namespace window_test::files_window {
namespace {

using namespace testing_support;
using window_test::PrintTo;

// Positions of the container every test here opens.
constexpr int kSdos = 0;
constexpr int kGames = 1;
constexpr int kBlank = 2;
constexpr int kBroken = 3;
constexpr int kDamaged = 4;
constexpr int kSample = 5;  // the mtools floppy, where mkfs.fat and mtools are installed

class FilesWindowTest : public LookInsideTest {
 protected:
  static void SetUpTestSuite() {
    if (!MissingFatTools().empty()) return;
    sampleWork_ = new TempDir;
    MakeSampleFloppy(*sampleWork_ / "sample.img", sampleWork_->Path());
  }
  static void TearDownTestSuite() {
    delete sampleWork_;
    sampleWork_ = nullptr;
  }

  void SetUp() override {
    LookInsideTest::SetUp();
    Bytes container =
        Cat({MakeSlot(MakeStampedHeader("DEMO"), MakeSdosImage("DEMO", 80, 9, true)),
             MakeSlot(MakeSlotHeader(text::Cp1250("Sbírka"), '1'), games_.image), MakeBlankSlot(),
             MakeSlot({}, BrokenBootSector()), MakeSlot({}, damaged_.image)});
    if (sampleWork_) {
      Append(container, MakeSlot({}, ReadBytes(*sampleWork_ / "sample.img")));
    }
    container_ = OpenContainer(container);
    ShowAndActivate();
  }

  static fs::path SampleFile(const std::string& path) {
    return sampleWork_->Path() / "tree" / fat12Path(path);
  }
  static fs::path fat12Path(const std::string& path) {
    return fs::path(std::u8string(path.begin() + 1, path.end()));
  }

  static TempDir* sampleWork_;
  BuiltDisk games_ = GamesDisk();
  BuiltDisk damaged_ = DamagedDisk();
  fs::path container_;
};

TempDir* FilesWindowTest::sampleWork_ = nullptr;

struct PopupRow {
  const char* name;
  int position;
  bool keyboard;  // the Menu key on the selected line, else the mouse on the line
  bool enabled;
  const char* hint;
};

class FilesPopup : public FilesWindowTest, public ::testing::WithParamInterface<PopupRow> {};

TEST_P(FilesPopup, FilesOnThisDiskOnlyForAFat12DiskAndWhyNot) {
  const PopupRow& row = GetParam();
  if (row.keyboard) Select(row.position);
  modal.LeavePopup();
  const std::optional<vcl::ScriptedRequest> menu = ContextMenu(row.position, row.keyboard);
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(Selected(), row.position);  // the line it is about
  // Files on this disk…, then Format as PC floppy…, which any disk may take.
  ASSERT_EQ(menu->items.size(), 2u);
  const vcl::ScriptedRequest::Item& item = menu->items.front();
  EXPECT_EQ(form->PopupMenu1->Items(),
            (std::vector<vcl::TMenuItem*>{form->Filesonthisdisk1, form->FormatFloppy2}));
  EXPECT_EQ(menu->items[1].caption, U("Format as PC floppy…"));
  EXPECT_TRUE(menu->items[1].enabled);
  EXPECT_EQ(item.caption, U("Files on this disk…"));
  EXPECT_EQ(item.enabled, row.enabled);
  EXPECT_EQ(form->Filesonthisdisk1->Hint(), row.hint);
  EXPECT_EQ(item.hint, row.hint);          // shown as its tooltip, a disabled item's too
  EXPECT_EQ(modal.Requests().size(), 2u);  // Open's dialog and the menu: the menu asks nothing
}

const PopupRow kPopupRows[] = {
    {"Fat12", kGames, false, true, ""},
    {"Fat12ByTheMenuKey", kGames, true, true, ""},
    {"Sdos", kSdos, false, false, "the files of this kind of disk cannot be shown"},
    {"SdosByTheMenuKey", kSdos, true, false, "the files of this kind of disk cannot be shown"},
    {"Unknown", kBlank, false, false, "this disk holds no FAT12 file system"},
    {"BrokenBootSector", kBroken, false, false,
     "the boot sector gives an impossible sector size, so its files cannot be shown"},
};
INSTANTIATE_TEST_SUITE_P(Kinds, FilesPopup, ::testing::ValuesIn(kPopupRows), RowName());

TEST_F(FilesWindowTest, NoMenuBelowTheLastLine) {
  EXPECT_FALSE(ContextMenu(-1).has_value());
  EXPECT_EQ(Selected(), -1);
}

// What the core reads of the disk, shown: every node once, under its folder, with its size,
// time and attributes; the label in the title.
TEST_F(FilesWindowTest, TheWindowShowsTheTreeTheCoreReads) {
  FilesWindow* window = OpenFiles(kGames);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->CaptionW(), u"Files on disk 1: HRY");
  EXPECT_EQ(window->Owner(), form);  // over the main window, and goes with it
  vcl::TTreeView* tree = window->Tree();
  const auto items = ItemsByPath(tree);
  const std::vector<std::string> paths = {"/README.TXT", "/Hry řeší", "/Hry řeší/Návod ke hrám.txt",
                                          "/Hry řeší/PRINCE.EXE"};
  ASSERT_EQ(items.size(), paths.size());
  for (const std::string& path : paths) ASSERT_TRUE(items.contains(path)) << path;
  // In the disk's own order, folders as they are on it.
  const std::vector<vcl::TTreeNode*> top = tree->Children(nullptr);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(TextOf(top[0], 0), "README.TXT");
  EXPECT_EQ(TextOf(top[1], 0), "Hry řeší");
  const vcl::TTreeNode* prince = items.at("/Hry řeší/PRINCE.EXE");
  EXPECT_EQ(TextOf(prince, 1), "17");
  EXPECT_EQ(TextOf(prince, 2), "1994-05-12 13:45:10");  // as the builder dates its files
  EXPECT_EQ(TextOf(prince, 3), "----a");
  const vcl::TTreeNode* folder = items.at("/Hry řeší");
  EXPECT_EQ(TextOf(folder, 1), "");
  EXPECT_EQ(TextOf(folder, 2), "1999-12-31 23:59:58");
  EXPECT_EQ(TextOf(folder, 3), "d----");
  EXPECT_EQ(TextOf(items.at("/Hry řeší/Návod ke hrám.txt"), 1), "3000");
  EXPECT_EQ(window->StatusText(), "3 files, 1 folder");
  EXPECT_TRUE(window->DamageText().empty());
  EXPECT_FALSE(window->ExtractButton()->Enabled());  // nothing selected yet
  SelectPaths(tree, {"/README.TXT"});
  EXPECT_TRUE(window->ExtractButton()->Enabled());

  // The core's tree, node for node.
  const auto files = diskimage::ReadDiskFiles(container_, kGames);
  ASSERT_EQ(files.tree.nodes.size(), items.size());
  for (const auto& node : files.tree.nodes) EXPECT_TRUE(items.contains(node.path)) << node.path;
}

// A real floppy made with mkfs.fat and mcopy: the window lists what mdir lists, name for name,
// with the same sizes, dates and times.
// The window's tree holds what `mdir` lists: every entry by its path, its size, date and time,
// and folders as folders; the title names the label.
void ExpectTheTreeMdirLists(FilesWindow& window, const MdirListing& mdir, int position) {
  EXPECT_EQ(vcl::WideToUtf8(window.CaptionW()),
            "Files on disk " + std::to_string(position) + ": " + mdir.label);
  const auto items = LookInsideTest::ItemsByPath(window.Tree());
  ASSERT_EQ(items.size(), mdir.entries.size());
  for (const MdirEntry& entry : mdir.entries) {
    SCOPED_TRACE(entry.path);
    ASSERT_TRUE(items.contains(entry.path));
    const vcl::TTreeNode* item = items.at(entry.path);
    EXPECT_EQ(LookInsideTest::TextOf(item, 1),
              entry.folder ? std::string() : std::to_string(entry.size));
    char time[8];
    std::snprintf(time, sizeof time, " %02d:%02d", entry.hour, entry.minute);
    EXPECT_EQ(LookInsideTest::TextOf(item, 2).substr(0, 16), entry.date + time);
    EXPECT_EQ(LookInsideTest::TextOf(item, 3).starts_with('d'), entry.folder);
  }
}

TEST_F(FilesWindowTest, TheWindowShowsWhatMdirShows) {
  if (!sampleWork_) GTEST_SKIP() << MissingFatTools();
  const MdirListing mdir = Mdir(*sampleWork_ / "sample.img");
  FilesWindow* window = OpenFiles(kSample);
  ASSERT_NE(window, nullptr);
  ExpectTheTreeMdirLists(*window, mdir, kSample);
}

struct OpenRow {
  const char* name;
  std::function<void(LookInsideTest&, TForm1&)> open;
};

class OpenFilesBy : public FilesWindowTest, public ::testing::WithParamInterface<OpenRow> {};

TEST_P(OpenFilesBy, EnterADoubleClickOrTheMenuOpenOneWindowPerDisk) {
  Select(kGames);
  GetParam().open(*this, *form);
  ASSERT_EQ(FilesWindows().size(), 1u);
  FilesWindow* window = FilesWindows().front();
  EXPECT_EQ(window->Position(), kGames);
  // Asked again, the same window shows the disk read anew.
  GetParam().open(*this, *form);
  ASSERT_EQ(FilesWindows().size(), 1u);
  EXPECT_EQ(FilesWindows().front(), window);
  // Another disk gets its own.
  OpenFiles(kDamaged);
  EXPECT_EQ(FilesWindows().size(), 2u);
}

void DoubleClick(TForm1& form) {
  vcl::testing::DoubleClickLine(*form.ListBox1, form.ListBox1->ItemIndex());
}

const OpenRow kOpenRows[] = {
    {"Enter",
     [](LookInsideTest&, TForm1& f) { vcl::testing::PressKey(*f.ListBox1, vcl::VK_RETURN); }},
    {"DoubleClick", [](LookInsideTest&, TForm1& f) { DoubleClick(f); }},
    {"PopupMenu", [](LookInsideTest&, TForm1& f) { f.Filesonthisdisk1->Click(); }},
};
INSTANTIATE_TEST_SUITE_P(Ways, OpenFilesBy, ::testing::ValuesIn(kOpenRows), RowName());

// A folder opens and closes as a user opens one: Enter on it, or a double click.
TEST_F(FilesWindowTest, EnterAndADoubleClickOpenAFolderAndCloseIt) {
  FilesWindow* window = OpenFiles(kGames);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(vcl::testing::ShowActive(*window));
  vcl::TTreeView* tree = window->Tree();
  vcl::TTreeNode* games = ItemsByPath(tree).at("/Hry řeší");
  vcl::TTreeNode* readme = ItemsByPath(tree).at("/README.TXT");
  ASSERT_FALSE(games->Expanded());
  vcl::testing::ClickNode(*tree, *games);
  vcl::testing::PressKey(*tree, vcl::VK_RETURN);
  EXPECT_TRUE(games->Expanded());
  vcl::testing::PressKey(*tree, vcl::VK_RETURN);
  EXPECT_FALSE(games->Expanded());
  vcl::testing::DoubleClickNode(*tree, *games);
  EXPECT_TRUE(games->Expanded());
  vcl::testing::DoubleClickNode(*tree, *games);
  EXPECT_FALSE(games->Expanded());
  // A file has nothing to open; the window stays.
  vcl::testing::ClickNode(*tree, *readme);
  vcl::testing::PressKey(*tree, vcl::VK_RETURN);
  EXPECT_EQ(FilesWindows().size(), 1u);
  EXPECT_FALSE(games->Expanded());
}

TEST_F(FilesWindowTest, EnterOnADiskWithoutFilesSaysWhy) {
  Select(kSdos);
  modal.AnswerMessageBox(vcl::IDOK);
  vcl::testing::PressKey(*form->ListBox1, vcl::VK_RETURN);
  EXPECT_TRUE(FilesWindows().empty());
  EXPECT_EQ(modal.Last().text, "Disk 0: the files of this kind of disk cannot be shown.");
  EXPECT_EQ(modal.Last().caption, "Files on this disk");
  EXPECT_EQ(modal.Last().flags, vcl::MB_ICONWARNING);
}

TEST_F(FilesWindowTest, ADamagedDiskIsShownAsFarAsItCanBeReadAndSaysSo) {
  FilesWindow* window = OpenFiles(kDamaged);
  ASSERT_NE(window, nullptr);
  const auto items = ItemsByPath(window->Tree());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(vcl::WideToUtf8(items.at("/BAD.DAT")->Hint()).starts_with("Damaged: "));
  EXPECT_TRUE(items.at("/GOOD.TXT")->Hint().empty());
  EXPECT_TRUE(Has(window->DamageText(), "/BAD.DAT")) << window->DamageText();
}

// Extract…: the selection written into the chosen folder, folders kept, byte for byte what
// mcopy put on the disk (a fragmented file among them).
TEST_F(FilesWindowTest, ExtractWritesTheSelectionAsMcopyPutItOn) {
  if (!sampleWork_) GTEST_SKIP() << MissingFatTools();
  FilesWindow* window = OpenFiles(kSample);
  ASSERT_NE(window, nullptr);
  SelectPaths(window->Tree(), {"/Hry řeší", "/fragment.dat"});
  const fs::path out = dir / "out";
  fs::create_directory(out);
  modal.AnswerFile(Q(out));
  window->ExtractButton()->Click();

  ASSERT_EQ(modal.Last().kind, Kind::FileDialog);
  EXPECT_TRUE(modal.Last().folder);
  EXPECT_EQ(modal.Last().title, "Extract to folder");
  EXPECT_EQ(modal.Last().parent, window);  // over the files window, not the main one
  const auto written = FilesUnder(out);
  const auto originals = FilesUnder(sampleWork_->Path() / "tree" / fat12Path("/Hry řeší"));
  ASSERT_FALSE(originals.empty());
  for (const auto& [path, bytes] : originals) {
    ASSERT_TRUE(written.contains("/Hry řeší" + path)) << path;
    EXPECT_TRUE(SameBytes(written.at("/Hry řeší" + path), bytes)) << path;
  }
  EXPECT_TRUE(
      SameBytes(written.at("/fragment.dat"), ReadBytes(sampleWork_->Path() / "fragment.dat")));
  // Each file dated as the file mcopy put on the disk was (at the two seconds FAT keeps).
  for (const auto& [path, bytes] : originals) {
    const auto onDisk = fs::last_write_time(SampleFile("/Hry řeší" + path));
    const auto extracted = fs::last_write_time(out / fat12Path("/Hry řeší" + path));
    EXPECT_LE(std::chrono::abs(extracted - onDisk), std::chrono::seconds(1)) << path;
  }
  EXPECT_EQ(written.size(), originals.size() + 1);
  EXPECT_TRUE(fs::is_directory(out / fat12Path("/Hry řeší/Akční/Vnořená/Hloubka")));
  EXPECT_TRUE(window->StatusText().starts_with("Extracted to " + Q(out)));
}

// Nothing there is replaced without a Yes; No writes nothing at all.
// Each name there already is asked about, one question at a time: Replace, Skip, Replace all,
// Skip all; closing the question writes nothing at all.
struct ReplaceRow {
  const char* name;
  std::vector<int> answers;    // the buttons clicked, in turn; -1 closes the question
  std::vector<bool> replaced;  // README.TXT, Hry řeší/Návod ke hrám.txt, Hry řeší/PRINCE.EXE
  const char* status;
};

class ReplaceQuestion : public FilesWindowTest, public ::testing::WithParamInterface<ReplaceRow> {};

TEST_P(ReplaceQuestion, AsksOfEachNameUntilAnAnswerIsForAll) {
  const ReplaceRow& row = GetParam();
  FilesWindow* window = OpenFiles(kGames);
  ASSERT_NE(window, nullptr);
  const fs::path out = dir / "out";
  // In the order they are asked about: the disk's.
  const std::vector<std::string> paths = {"/README.TXT", "/Hry řeší/Návod ke hrám.txt",
                                          "/Hry řeší/PRINCE.EXE"};
  fs::create_directories(out / fat12Path("/Hry řeší"));
  std::map<std::string, Bytes> mine;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    mine[paths[i]] = Pattern(50, static_cast<std::uint32_t>(90 + i));
    WriteBytes(out / fat12Path(paths[i]), mine[paths[i]]);
  }
  SelectPaths(window->Tree(), {"/README.TXT", "/Hry řeší"});
  modal.AnswerFile(Q(out));
  for (const int answer : row.answers) {
    answer < 0 ? modal.CloseChoice() : modal.ChooseButton(answer);
  }
  window->ExtractSelection();

  const auto questions = modal.RequestsOf(vcl::ScriptedModal::Kind::Choice);
  ASSERT_EQ(questions.size(), row.answers.size());
  EXPECT_EQ(questions[0].buttons,
            (std::vector<std::string>{"Replace", "Skip", "Replace all", "Skip all"}));
  EXPECT_EQ(questions[0].flags, vcl::MB_ICONWARNING);
  EXPECT_EQ(questions[0].parent, window);
  EXPECT_EQ(questions[0].text,
            "README.TXT is in " + Q(out) + " already. (1 of 3)\n\nReplace it with the disk's?");
  std::map<std::string, Bytes> expected;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    expected[paths[i]] = row.replaced[i] ? games_.files[paths[i]] : mine[paths[i]];
  }
  EXPECT_EQ(FilesUnder(out), expected);
  EXPECT_EQ(window->StatusText(), std::string(row.status) == "Nothing was extracted."
                                      ? row.status
                                      : "Extracted to " + Q(out) + ": " + row.status);
}

const ReplaceRow kReplaceRows[] = {
    {"ClosedWritesNothing", {-1}, {false, false, false}, "Nothing was extracted."},
    {"EachInTurn", {0, 1, 0}, {true, false, true}, "2 files, 1 folder; 1 left as they were"},
    {"ReplaceAllAtTheSecond",
     {1, 2},
     {false, true, true},
     "2 files, 1 folder; 1 left as they were"},
    {"SkipAllAtOnce", {3}, {false, false, false}, "1 folder; 3 left as they were"},
    {"ClosedAtTheThirdWritesNothing", {0, 0, -1}, {false, false, false}, "Nothing was extracted."},
};
INSTANTIATE_TEST_SUITE_P(Answers, ReplaceQuestion, ::testing::ValuesIn(kReplaceRows), RowName());

// A damaged file is saved as far as its clusters reach, and the box and the line below the tree
// say which.
TEST_F(FilesWindowTest, ExtractOfADamagedFileSavesWhatReadsAndSaysWhich) {
  FilesWindow* window = OpenFiles(kDamaged);
  ASSERT_NE(window, nullptr);
  SelectPaths(window->Tree(), {"/GOOD.TXT", "/BAD.DAT"});
  const fs::path out = dir / "out";
  fs::create_directory(out);
  modal.AnswerFile(Q(out)).AnswerMessageBox(vcl::IDOK);
  window->ExtractSelection();
  EXPECT_EQ(modal.Last().flags, vcl::MB_ICONWARNING);
  EXPECT_TRUE(Has(modal.Last().text,
                  "BAD.DAT: written as far as it can be read, the file is damaged: its size is "
                  "longer than its cluster chain"))
      << modal.Last().text;
  const Bytes bad = Pattern(5'000, 5);  // as DamagedDisk wrote it: one cluster of it on the disk
  EXPECT_EQ(FilesUnder(out),
            (std::map<std::string, Bytes>{
                {"/GOOD.TXT", damaged_.files["/GOOD.TXT"]},
                {"/BAD.DAT", Bytes(bad.begin(), bad.begin() + Fat12Image::kClusterSize)}}));
  EXPECT_EQ(window->StatusText(), "Extracted to " + Q(out) + ": 2 files, 1 of them damaged");
}

// A card too small for the files: what cannot be written is said, and no part of it is left.
TEST_F(FilesWindowTest, ExtractOntoAFullCardLeavesNoPartialFile) {
  const Tmpfs card(dir / "card", "8k");
  if (!card.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << card.Why();
  testing_support::Fat12Image disk("VELKA");
  auto root = disk.Root();
  const Bytes big = Pattern(60'000, 7);
  disk.AddFile(root, "BIG     DAT", u"", big);
  disk.AddFile(root, "SMALL   TXT", u"", Pattern(10, 8));
  WriteAt(container_, vrx::SlotOffset(kBlank), MakeSlot({}, disk.Data()));
  FilesWindow* window = OpenFiles(kBlank);
  ASSERT_NE(window, nullptr);
  SelectPaths(window->Tree(), {"/BIG.DAT", "/SMALL.TXT"});
  modal.AnswerFile(Q(dir / "card")).AnswerMessageBox(vcl::IDOK);
  window->ExtractSelection();
  EXPECT_EQ(modal.Last().flags, vcl::MB_ICONERROR);
  EXPECT_TRUE(Has(modal.Last().text, "BIG.DAT: cannot be written")) << modal.Last().text;
  EXPECT_FALSE(fs::exists(dir / "card" / "BIG.DAT"));
  EXPECT_EQ(ReadBytes(dir / "card" / "SMALL.TXT"), Pattern(10, 8));
}

// The temporary folder of the drags, as the test sets it for this process (TMPDIR on Linux,
// TMP on Windows).
class DragTest : public FilesWindowTest {
 protected:
#ifdef _WIN32
  static constexpr const char* kTemporary = "TMP";
  static void Set(const char* name, const fs::path& value) {
    _wputenv_s(fs::path(name).c_str(), value.c_str());
  }
  static void Unset(const char* name) {
    _wputenv_s(fs::path(name).c_str(), L"");
  }
#else
  static constexpr const char* kTemporary = "TMPDIR";
  static void Set(const char* name, const fs::path& value) {
    setenv(name, value.c_str(), 1);
  }
  static void Unset(const char* name) {
    unsetenv(name);
  }
#endif
  void SetUp() override {
    FilesWindowTest::SetUp();
    const char* old = std::getenv(kTemporary);
    if (old) oldTmp_ = old;
    fs::create_directory(dir / "tmp");
    Set(kTemporary, dir / "tmp");
  }
  void TearDown() override {
    if (oldTmp_) {
      Set(kTemporary, fs::path(*oldTmp_));
    } else {
      Unset(kTemporary);
    }
    FilesWindowTest::TearDown();
  }
  std::vector<fs::path> DragFolders() const {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(dir / "tmp")) folders.push_back(entry.path());
    return folders;
  }
  std::optional<std::string> oldTmp_;
};

// A drag carries real files: the selection written into a temporary folder, byte for byte,
// named by their URLs; the folder goes with the window.
TEST_F(DragTest, ADragCarriesRealFilesInATemporaryFolderRemovedWithTheWindow) {
  FilesWindow* window = OpenFiles(kGames);
  ASSERT_NE(window, nullptr);
  SelectPaths(window->Tree(), {"/README.TXT", "/Hry řeší"});
  const std::vector<fs::path> dragged = window->DragFiles();
  ASSERT_FALSE(dragged.empty());
  ASSERT_EQ(DragFolders().size(), 1u);
  const fs::path folder = DragFolders().front();
  EXPECT_EQ(dragged,
            (std::vector<fs::path>{folder / "README.TXT", folder / fat12Path("/Hry řeší")}));
  EXPECT_EQ(FilesUnder(folder), games_.files);
#ifndef _WIN32
  // The disk's files are the user's: nobody else may enter the folder they wait in.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
#endif

  // A second drag: a folder of its own, the first one kept for the drop that may still copy.
  SelectPaths(window->Tree(), {"/Hry řeší/PRINCE.EXE"});
  ASSERT_FALSE(window->DragFiles().empty());
  EXPECT_EQ(DragFolders().size(), 2u);

  window->Close();
  ASSERT_TRUE(WaitFor([&] { return DragFolders().empty(); }));
}

// A drag carries a damaged file as far as it reads; no box comes up while the mouse drags, the
// line below the tree names it.
TEST_F(DragTest, ADragCarriesADamagedFileAsFarAsItReadsAndSaysSo) {
  FilesWindow* window = OpenFiles(kDamaged);
  ASSERT_NE(window, nullptr);
  SelectPaths(window->Tree(), {"/BAD.DAT", "/GOOD.TXT"});
  const std::size_t asked = modal.Requests().size();
  const std::vector<fs::path> files = window->DragFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(modal.Requests().size(), asked);
  const Bytes bad = Pattern(5'000, 5);
  EXPECT_EQ(ReadBytes(files[0].parent_path() / "BAD.DAT"),
            Bytes(bad.begin(), bad.begin() + Fat12Image::kClusterSize));
  EXPECT_EQ(window->StatusText(), "Dragged out as far as it can be read (damaged): BAD.DAT");
}

// Every folder under `folder`, by its path below it.
std::vector<std::string> FoldersUnder(const fs::path& folder) {
  std::vector<std::string> folders;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) continue;
    const std::u8string relative = entry.path().lexically_relative(folder).generic_u8string();
    folders.push_back("/" + std::string(relative.begin(), relative.end()));
  }
  std::ranges::sort(folders);
  return folders;
}

// A disk of its own, the whole of it extracted through the files window into `into`.
class ExtractAllTest : public LookInsideTest {
 protected:
  void ExtractAll(int position, const fs::path& into) {
    FilesWindow* window = OpenFiles(position);
    ASSERT_NE(window, nullptr);
    std::vector<std::string> top;
    for (const vcl::TTreeNode* node : window->Tree()->Children(nullptr)) {
      top.push_back("/" + TextOf(node, 0));
    }
    SelectPaths(window->Tree(), top);
    fs::create_directories(into);
    modal.AnswerFile(Q(into)).AcknowledgeOkBoxes();
    window->ExtractSelection();
  }
};

// Names that this system's folders cannot take as they are (on Windows: devices, trailing dots
// and blanks, reserved characters) come out of the window as `vrx get` writes them: the same
// names, folders and bytes.
TEST_F(ExtractAllTest, NamesAFolderCannotTakeComeOutAsVrxGetWritesThem) {
  Fat12Image disk("NAZVY");
  auto root = disk.Root();
  const std::vector<std::pair<const char*, std::u16string>> names = {
      {"CON     TXT", u"CON"},       {"AUX     TXT", u"aux.txt"}, {"TECKA   TXT", u"tečka."},
      {"MEZERA  TXT", u"mezera "},   {"DVOJTE~1TXT", u"a:b.txt"}, {"OTAZNI~1TXT", u"proč?.txt"},
      {"HVEZDA  TXT", u"hvězda*"},   {"ROURA   TXT", u"roura|x"}, {"UVOZOV~1TXT", u"\"uvozovky\""},
      {"SIPKY   TXT", u"<šipky>"},   {"NUL     TXT", u"NUL.txt"}, {"COM1    TXT", u"com1"},
      {"DOBRY   TXT", u"dobrý.txt"},
  };
  std::uint32_t seed = 40;
  for (const auto& [name11, longName] : names) {
    disk.AddFile(root, name11, longName, Pattern(100 + seed, seed));
    ++seed;
  }
  auto device = disk.AddFolder(root, "LPT1       ", u"LPT1");
  disk.AddFile(device, "UVNITR  TXT", u"uvnitř.txt", Pattern(50, 99));
  const fs::path container = OpenContainer(MakeSlot({}, disk.Data()));

  ExtractAll(0, dir / "window");
  fs::create_directories(dir / "vrx");
  const testing_support::Outcome got =
      cli_test::RunVrx({"get", Q(container), "0", "--all", Q(dir / "vrx")});
  ASSERT_EQ(got.status, 0) << got.err;

  const auto written = FilesUnder(dir / "window");
  EXPECT_EQ(written.size(), names.size() + 1);
  EXPECT_EQ(written, FilesUnder(dir / "vrx"));
  EXPECT_EQ(FoldersUnder(dir / "window"), FoldersUnder(dir / "vrx"));
}

#ifdef _WIN32
// A real floppy that mkfs.fat and mcopy made on Linux, opened by Enter and extracted whole
// through the window under Wine: the tree holds what mdir lists of it, and the files come out
// as mcopy copies them (the same names, folders, sizes and bytes). The floppy, in a container,
// mdir's listing and mtools' copy come from scripts/check-windows-release.sh, which names their
// folder in VREK_MTOOLS_SAMPLE. (On Linux: TheWindowShowsWhatMdirShows and
// ExtractWritesTheSelectionAsMcopyPutItOn.)
TEST_F(ExtractAllTest, ARealFloppyComesOutAsMtoolsCopiesIt) {
  const char* sample = std::getenv("VREK_MTOOLS_SAMPLE");
  if (!sample) {
    GTEST_SKIP() << "mkfs.fat and mtools are Linux programs: scripts/check-windows-release.sh "
                    "makes the floppy and mtools' copy of it, and runs this";
  }
  const fs::path folder = fs::path(std::u8string(sample, sample + std::strlen(sample)));
  const fs::path container = dir / "sample.vrx";
  fs::copy_file(folder / "sample.vrx", container);
  modal.AnswerFile(Q(container));
  form->Open1->Click();
  form->WaitForListing();  // the listing fills in behind the window
  ASSERT_EQ(Lines().size(), 1u);
  modal.Clear();

  Select(0);
  vcl::testing::PressKey(*form->ListBox1, vcl::VK_RETURN);
  const std::vector<FilesWindow*> windows = FilesWindows();
  ASSERT_EQ(windows.size(), 1u);
  const Bytes mdir = ReadBytes(folder / "mdir.txt");
  ExpectTheTreeMdirLists(*windows.front(), ParseMdir(std::string(mdir.begin(), mdir.end())), 0);

  ExtractAll(0, dir / "window");
  const auto written = FilesUnder(dir / "window");
  const auto copied = FilesUnder(folder / "mcopy");
  ASSERT_FALSE(copied.empty());
  EXPECT_EQ(written, copied);
  EXPECT_EQ(FoldersUnder(dir / "window"), FoldersUnder(folder / "mcopy"));
  // Dated as mcopy -m dates its copy: the disk's time.
  for (const auto& [path, bytes] : copied) {
    const fs::path relative = fs::path(std::u8string(path.begin() + 1, path.end()));
    EXPECT_EQ(fs::last_write_time(dir / "window" / relative),
              fs::last_write_time(folder / "mcopy" / relative))
        << path;
  }
}
#endif

}  // namespace
}  // namespace window_test::files_window

namespace window_test::files_window {
namespace {

// A disk of its own for the files window's columns: files and folders in no order, names that
// sort by their numbers, a long name deep in a folder.
class ColumnsTest : public LookInsideTest {
 protected:
  void SetUp() override {
    LookInsideTest::SetUp();
    Fat12Image disk("SLOUPCE");
    auto root = disk.Root();
    disk.AddFile(root, "SOUBOR~1TXT", u"soubor 23.txt", Pattern(300, 1));
    auto backups = disk.AddFolder(root, "ZALOHY", u"Zálohy");
    disk.AddFile(root, "SOUBOR~2TXT", u"soubor 3.txt", Pattern(5, 2));
    disk.AddFolder(root, "ARCHIV", u"archiv");
    disk.AddFile(root, "VELKY   DAT", u"", Pattern(4'000, 3));
    disk.AddFile(backups, "DLOUHE~1TXT", kLongName, Pattern(20, 4));
    disk.AddFile(backups, "ZALOHA10BAK", u"záloha 10.bak", Pattern(10, 5));
    disk.AddFile(backups, "ZALOHA~1BAK", u"záloha 9.bak", Pattern(20, 6));
    OpenContainer(MakeSlot({}, disk.Data()));
    window_ = OpenFiles(0);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(vcl::testing::ShowActive(*window_));
  }

  std::vector<std::string> Names(const vcl::TTreeNode* parent) const {
    std::vector<std::string> names;
    for (const vcl::TTreeNode* node : window_->Tree()->Children(parent)) {
      names.push_back(TextOf(node, 0));
    }
    return names;
  }

  static constexpr const char16_t* kLongName =
      u"Dlouhé jméno zálohy, které se do sloupce o třech stech bodech nevejde.txt";
  FilesWindow* window_ = nullptr;
};

using NameList = std::vector<std::string>;

// A click on a header sorts by its column, a second click the other way; folders stay first,
// names go by their numbers, and what was open and selected stays so.
TEST_F(ColumnsTest, AHeaderClickSortsByItsColumnFoldersFirst) {
  vcl::TTreeView* tree = window_->Tree();
  EXPECT_EQ(Names(nullptr),
            (NameList{"soubor 23.txt", "Zálohy", "soubor 3.txt", "archiv", "VELKY.DAT"}));
  EXPECT_EQ(tree->SortMark().first, -1);  // the disk's own order, as mdir lists it
  ItemsByPath(tree).at("/Zálohy")->SetExpanded(true);
  SelectPaths(tree, {"/Zálohy/záloha 9.bak"});

  vcl::testing::ClickHeader(*tree, 0);
  EXPECT_EQ(Names(nullptr),
            (NameList{"archiv", "Zálohy", "soubor 3.txt", "soubor 23.txt", "VELKY.DAT"}));
  vcl::TTreeNode* backups = ItemsByPath(tree).at("/Zálohy");
  EXPECT_EQ(Names(backups),
            (NameList{vcl::WideToUtf8(kLongName), "záloha 9.bak", "záloha 10.bak"}));
  EXPECT_EQ(tree->SortMark(), std::pair(0, true));
  EXPECT_TRUE(backups->Expanded());
  EXPECT_EQ(window_->SelectedNodes().size(), 1u);
  EXPECT_TRUE(ItemsByPath(tree).at("/Zálohy/záloha 9.bak")->Selected());
  EXPECT_TRUE(window_->ExtractButton()->Enabled());

  vcl::testing::ClickHeader(*tree, 0);
  EXPECT_EQ(Names(nullptr),
            (NameList{"Zálohy", "archiv", "VELKY.DAT", "soubor 23.txt", "soubor 3.txt"}));
  EXPECT_EQ(tree->SortMark(), std::pair(0, false));

  vcl::testing::ClickHeader(*tree, 1);  // by size: 5, 300, 4000; 10, then 20 and 20 by name
  EXPECT_EQ(Names(nullptr),
            (NameList{"archiv", "Zálohy", "soubor 3.txt", "soubor 23.txt", "VELKY.DAT"}));
  EXPECT_EQ(Names(ItemsByPath(tree).at("/Zálohy")),
            (NameList{"záloha 10.bak", vcl::WideToUtf8(kLongName), "záloha 9.bak"}));
  EXPECT_EQ(tree->SortMark(), std::pair(1, true));
}

// Ctrl+F in the files window selects every entry that matches and shows the first; F3 the next,
// round again after the last.
TEST_F(ColumnsTest, CtrlFFindsOnTheDiskAndF3GoesOn) {
  vcl::TTreeView* tree = window_->Tree();
  modal.AnswerInput("záloh*");
  vcl::testing::PressKey(*tree, 'F' | vcl::scCtrl);
  ASSERT_EQ(modal.RequestsOf(vcl::ScriptedModal::Kind::Input).size(), 1u);
  EXPECT_EQ(modal.Last().parent, window_);
  const auto items = ItemsByPath(tree);
  EXPECT_TRUE(items.at("/Zálohy")->Selected());  // the folder's name matches too
  EXPECT_TRUE(items.at("/Zálohy/záloha 10.bak")->Selected());
  EXPECT_TRUE(items.at("/Zálohy/záloha 9.bak")->Selected());
  EXPECT_FALSE(items.at("/soubor 3.txt")->Selected());
  EXPECT_EQ(window_->StatusText(), "/Zálohy  (1 of 3 found; F3 the next)");
  vcl::testing::PressKey(*tree, vcl::VK_F3);
  EXPECT_EQ(window_->StatusText(), "/Zálohy/záloha 10.bak  (2 of 3 found; F3 the next)");
  EXPECT_TRUE(items.at("/Zálohy")->Expanded());  // to show it
  vcl::testing::PressKey(*tree, vcl::VK_F3);
  EXPECT_EQ(window_->StatusText(), "/Zálohy/záloha 9.bak  (3 of 3 found; F3 the next)");
  vcl::testing::PressKey(*tree, vcl::VK_F3);
  EXPECT_EQ(window_->StatusText(), "/Zálohy  (1 of 3 found; F3 the next)");

  // The text asked for last is proposed; nothing matching says so.
  modal.AnswerInput("*.doc");
  vcl::testing::PressKey(*tree, 'F' | vcl::scCtrl);
  EXPECT_EQ(modal.Last().value, "záloh*");
  EXPECT_EQ(window_->StatusText(), "Nothing on this disk matches *.doc");
  EXPECT_TRUE(window_->SelectedNodes().empty());
  // The main window's own find bar stays closed.
  EXPECT_FALSE(form->FindBar1->Visible());
}

// The name column is as wide as the names shown: wider once a folder of a long name opens,
// narrower again when it closes. A long name's 8.3 name is its row's tooltip, and the
// attributes' header says what the letters mean.
TEST_F(ColumnsTest, TheNameColumnFitsTheNamesShownAndTooltipsExplain) {
  vcl::TTreeView* tree = window_->Tree();
  vcl::TTreeNode* backups = ItemsByPath(tree).at("/Zálohy");
  const int closed = tree->ColumnWidth(0);
  backups->SetExpanded(true);
  const int open = tree->ColumnWidth(0);
  EXPECT_GT(open, closed + 100);
  backups->SetExpanded(false);
  EXPECT_EQ(tree->ColumnWidth(0), closed);

  const auto items = ItemsByPath(tree);
  EXPECT_EQ(items.at("/soubor 23.txt")->Hint(), u"Short name: SOUBOR~1.TXT");
  EXPECT_EQ(items.at("/Zálohy")->Hint(), u"Short name: ZALOHY");
  EXPECT_TRUE(items.at("/VELKY.DAT")->Hint().empty());  // its name is its short name
  EXPECT_EQ(tree->ColumnHint(3),
            u"d folder, r read-only, h hidden, s system, a archive; - not set");
}

}  // namespace
}  // namespace window_test::files_window

namespace window_test::files_window {
namespace {

// A second files window opens a step aside from the first, so that neither hides the other.
TEST_F(FilesWindowTest, ASecondWindowDoesNotOpenOverTheFirst) {
  FilesWindow* first = OpenFiles(kGames);
  FilesWindow* second = OpenFiles(kDamaged);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(WaitFor([&] { return first->Visible() && second->Visible(); }));
  const vcl::TRect a = first->BoundsRect();
  const vcl::TRect b = second->BoundsRect();
  EXPECT_GE(b.Left - a.Left, 10);
  EXPECT_GE(b.Top - a.Top, 10);
}

// A disk replaced meanwhile is listed again, and the line below the tree says so; a window whose
// position holds no FAT12 disk any more says so and closes.
TEST_F(FilesWindowTest, AWindowWhoseDiskChangedListsAgainOrCloses) {
  FilesWindow* games = OpenFiles(kGames);
  ASSERT_NE(games, nullptr);
  vcl::TWeakRef<FilesWindow> damaged = OpenFiles(kDamaged);
  ASSERT_TRUE(damaged);
  // Another program writes the damaged disk over the games; a disk made at the end lists the
  // container anew.
  WriteAt(container_, vrx::SlotOffset(kGames), MakeSlot({}, damaged_.image));
  modal.AnswerInput("4953");
  form->Createnewdisk1->Click();
  EXPECT_EQ(TextOf(games->Tree()->Children(nullptr).front(), 0), "GOOD.TXT");
  EXPECT_TRUE(Has(games->StatusText(), "the disk 1 changed and is listed again"))
      << games->StatusText();
  EXPECT_TRUE(damaged);  // its disk is as it was

  // Then a blank disk written over the damaged one.
  WriteAt(container_, vrx::SlotOffset(kDamaged), MakeBlankSlot());
  modal.AnswerInput("4953").AnswerMessageBox(vcl::IDOK);
  form->Createnewdisk1->Click();
  ASSERT_TRUE(WaitFor([&] { return !damaged; })) << "the window of disk 4 stays";
  const auto boxes = modal.RequestsOf(vcl::ScriptedModal::Kind::MessageBox);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().flags, vcl::MB_ICONWARNING);
  EXPECT_TRUE(
      Has(boxes.back().text, "The disk 4 has changed: this disk holds no FAT12 file system"))
      << boxes.back().text;
  EXPECT_TRUE(Has(boxes.back().text, "Its files window closes.")) << boxes.back().text;
}

}  // namespace
}  // namespace window_test::files_window
