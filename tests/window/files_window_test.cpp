// Looking inside a disk from the window: the list's popup menu on each kind of disk, the files
// window held against the core and against mtools' view of a real floppy, Extract… into a
// folder (asked, refused, failed) and the files a drag carries.
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <cstdlib>
#include <optional>

#include "diskimage/disk_files.h"
#include "platform/text/cp1250.h"
#include "tests/support/fat_tools.h"
#include "tests/support/file_systems.h"
#include "tests/window/look_inside_fixture.h"

namespace window_test {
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
        Concat({MakeSlot(MakeStampedHeader("DEMO"), MakeSdosImage("DEMO", 80, 9, true)),
                MakeSlot(MakeSlotHeader(text::Cp1250("Sbírka"), '1'), games_.image),
                MakeBlankSlot(), MakeSlot({}, BrokenBootSector()), MakeSlot({}, damaged_.image)});
    if (sampleWork_) {
      Append(container, MakeSlot({}, ReadBytes(*sampleWork_ / "sample.img")));
    }
    container_ = OpenContainer(container);
    ShowAndActivate();
  }

  void TearDown() override {
    if (QMenu* menu = form->PopupMenu1->Menu()) menu->close();
    LookInsideTest::TearDown();
  }

  void NeedSample() {
    if (!sampleWork_) GTEST_SKIP() << MissingFatTools();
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
  QMenu* menu = ContextMenu(row.position, row.keyboard);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Selected(), row.position);  // the line it is about
  ASSERT_EQ(menu->actions().size(), 1);
  QAction* item = menu->actions().front();
  EXPECT_EQ(item, form->Filesonthisdisk1->Action());
  EXPECT_EQ(item->text(), U("Files on this disk…"));
  EXPECT_EQ(item->isEnabled(), row.enabled);
  EXPECT_EQ(form->Filesonthisdisk1->Hint(), row.hint);
  if (!row.enabled) {
    EXPECT_EQ(item->toolTip(), row.hint);  // Qt's tooltip of an item is its text otherwise
  }
  EXPECT_TRUE(menu->toolTipsVisible());
  menu->close();
  EXPECT_TRUE(modal.Requests().size() == 1);  // only Open's dialog: the menu asks nothing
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
  QListWidget* list = form->ListBox1->Widget();
  const QPoint below(40, list->viewport()->height() - 5);
  ASSERT_EQ(list->itemAt(below), nullptr);
  QContextMenuEvent event(QContextMenuEvent::Mouse, below, list->viewport()->mapToGlobal(below));
  QCoreApplication::sendEvent(list->viewport(), &event);
  EXPECT_FALSE(form->PopupMenu1->Menu()->isVisible());
  EXPECT_EQ(Selected(), -1);
}

// What the core reads of the disk, shown: every node once, under its folder, with its size,
// time and attributes; the label in the title.
TEST_F(FilesWindowTest, TheWindowShowsTheTreeTheCoreReads) {
  FilesWindow* window = OpenFiles(kGames);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Files on disk 1: HRY");
  EXPECT_EQ(window->parentWidget(),
            static_cast<QWidget*>(form->Widget()));  // over the main window, and goes with it
  EXPECT_TRUE(window->isWindow());
  QTreeWidget* tree = window->Tree();
  const auto items = ItemsByPath(tree);
  const std::vector<std::string> paths = {"/README.TXT", "/Hry řeší", "/Hry řeší/Návod ke hrám.txt",
                                          "/Hry řeší/PRINCE.EXE"};
  ASSERT_EQ(items.size(), paths.size());
  for (const std::string& path : paths) ASSERT_TRUE(items.contains(path)) << path;
  // In the disk's own order, folders as they are on it.
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "README.TXT");
  EXPECT_EQ(tree->topLevelItem(1)->text(0), U("Hry řeší"));
  const QTreeWidgetItem* prince = items.at("/Hry řeší/PRINCE.EXE");
  EXPECT_EQ(prince->text(1), "17");
  EXPECT_EQ(prince->text(2), "1994-05-12 13:45:10");  // as the builder dates its files
  EXPECT_EQ(prince->text(3), "----a");
  const QTreeWidgetItem* folder = items.at("/Hry řeší");
  EXPECT_EQ(folder->text(1), "");
  EXPECT_EQ(folder->text(2), "1999-12-31 23:59:58");
  EXPECT_EQ(folder->text(3), "d----");
  EXPECT_EQ(items.at("/Hry řeší/Návod ke hrám.txt")->text(1), "3000");
  EXPECT_EQ(window->StatusText(), "3 files, 1 folder");
  EXPECT_TRUE(window->DamageText().isEmpty());
  EXPECT_FALSE(window->ExtractButton()->isEnabled());  // nothing selected yet
  SelectPaths(tree, {"/README.TXT"});
  EXPECT_TRUE(window->ExtractButton()->isEnabled());

  // The core's tree, node for node.
  const auto files = diskimage::ReadDiskFiles(container_, kGames);
  ASSERT_EQ(files.tree.nodes.size(), items.size());
  for (const auto& node : files.tree.nodes) EXPECT_TRUE(items.contains(node.path)) << node.path;
}

// A real floppy made with mkfs.fat and mcopy: the window lists what mdir lists, name for name,
// with the same sizes, dates and times.
TEST_F(FilesWindowTest, TheWindowShowsWhatMdirShows) {
  NeedSample();
  const MdirListing mdir = Mdir(*sampleWork_ / "sample.img");
  FilesWindow* window = OpenFiles(kSample);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QString::fromStdString("Files on disk 5: " + mdir.label));
  const auto items = ItemsByPath(window->Tree());
  ASSERT_EQ(items.size(), mdir.entries.size());
  for (const MdirEntry& entry : mdir.entries) {
    SCOPED_TRACE(entry.path);
    ASSERT_TRUE(items.contains(entry.path));
    const QTreeWidgetItem* item = items.at(entry.path);
    EXPECT_EQ(item->text(1), entry.folder ? QString() : QString::number(entry.size));
    EXPECT_EQ(item->text(2).left(16).toStdString(),
              entry.date + QString::asprintf(" %02d:%02d", entry.hour, entry.minute).toStdString());
    EXPECT_EQ(item->text(3).startsWith('d'), entry.folder);
  }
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
  QListWidget* list = form.ListBox1->Widget();
  const QPoint at = list->visualItemRect(list->item(form.ListBox1->ItemIndex())).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

const OpenRow kOpenRows[] = {
    {"Enter",
     [](LookInsideTest&, TForm1& f) { QTest::keyClick(f.ListBox1->Widget(), Qt::Key_Return); }},
    {"DoubleClick", [](LookInsideTest&, TForm1& f) { DoubleClick(f); }},
    {"PopupMenu", [](LookInsideTest&, TForm1& f) { f.Filesonthisdisk1->Click(); }},
};
INSTANTIATE_TEST_SUITE_P(Ways, OpenFilesBy, ::testing::ValuesIn(kOpenRows), RowName());

TEST_F(FilesWindowTest, EnterOnADiskWithoutFilesSaysWhy) {
  Select(kSdos);
  modal.AnswerMessageBox(vcl::IDOK);
  QTest::keyClick(form->ListBox1->Widget(), Qt::Key_Return);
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
  EXPECT_TRUE(items.at("/BAD.DAT")->toolTip(0).startsWith("Damaged: "));
  EXPECT_TRUE(items.at("/GOOD.TXT")->toolTip(0).isEmpty());
  EXPECT_TRUE(window->DamageText().contains("/BAD.DAT")) << window->DamageText().toStdString();
}

// Extract…: the selection written into the chosen folder, folders kept, byte for byte what
// mcopy put on the disk (a fragmented file among them).
TEST_F(FilesWindowTest, ExtractWritesTheSelectionAsMcopyPutItOn) {
  NeedSample();
  FilesWindow* window = OpenFiles(kSample);
  ASSERT_NE(window, nullptr);
  SelectPaths(window->Tree(), {"/Hry řeší", "/fragment.dat"});
  const fs::path out = dir / "out";
  fs::create_directory(out);
  modal.AnswerFile(Q(out));
  window->ExtractButton()->click();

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
  EXPECT_EQ(written.size(), originals.size() + 1);
  EXPECT_TRUE(fs::is_directory(out / fat12Path("/Hry řeší/Akční/Vnořená/Hloubka")));
  EXPECT_TRUE(window->StatusText().startsWith("Extracted to " + Q(out)));
}

// Nothing there is replaced without a Yes; No writes nothing at all.
TEST_F(FilesWindowTest, ExtractAsksBeforeReplacingAndNoWritesNothing) {
  FilesWindow* window = OpenFiles(kGames);
  ASSERT_NE(window, nullptr);
  const fs::path out = dir / "out";
  fs::create_directory(out);
  const Bytes mine = Pattern(50, 99);
  WriteBytes(out / "README.TXT", mine);
  SelectPaths(window->Tree(), {"/README.TXT", "/Hry řeší"});

  modal.AnswerFile(Q(out)).AnswerMessageBox(vcl::IDNO);
  window->ExtractSelection();
  EXPECT_EQ(modal.Last().flags, vcl::MB_ICONWARNING | vcl::MB_YESNOCANCEL);
  EXPECT_TRUE(modal.Last().text.contains("README.TXT"));
  EXPECT_EQ(modal.Last().parent, window);
  EXPECT_EQ(FilesUnder(out), (std::map<std::string, Bytes>{{"/README.TXT", mine}}));
  EXPECT_FALSE(fs::exists(out / fat12Path("/Hry řeší")));
  EXPECT_EQ(window->StatusText(), "Nothing was extracted.");

  modal.AnswerFile(Q(out)).AnswerMessageBox(vcl::IDYES);
  window->ExtractSelection();
  EXPECT_EQ(FilesUnder(out), games_.files);
}

TEST_F(FilesWindowTest, ExtractOfADamagedFileSaysWhichAndWritesTheOthers) {
  FilesWindow* window = OpenFiles(kDamaged);
  ASSERT_NE(window, nullptr);
  SelectPaths(window->Tree(), {"/GOOD.TXT", "/BAD.DAT"});
  const fs::path out = dir / "out";
  fs::create_directory(out);
  modal.AnswerFile(Q(out)).AnswerMessageBox(vcl::IDOK);
  window->ExtractSelection();
  EXPECT_EQ(modal.Last().flags, vcl::MB_ICONERROR);
  EXPECT_TRUE(modal.Last().text.contains(
      "BAD.DAT: not written, the file is damaged: its size is longer than its cluster chain"))
      << modal.Last().text.toStdString();
  EXPECT_TRUE(modal.Last().text.contains("The others were written."));
  EXPECT_EQ(FilesUnder(out),
            (std::map<std::string, Bytes>{{"/GOOD.TXT", damaged_.files["/GOOD.TXT"]}}));
  EXPECT_EQ(window->StatusText(), "Extracted to " + Q(out) + ": 1 file; 1 file could not be");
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
  EXPECT_TRUE(modal.Last().text.contains("BIG.DAT: cannot be written"))
      << modal.Last().text.toStdString();
  EXPECT_FALSE(fs::exists(dir / "card" / "BIG.DAT"));
  EXPECT_EQ(ReadBytes(dir / "card" / "SMALL.TXT"), Pattern(10, 8));
}

// The temporary folder of the drags, as the test sets it for this process.
class DragTest : public FilesWindowTest {
 protected:
  void SetUp() override {
    FilesWindowTest::SetUp();
    const char* old = std::getenv("TMPDIR");
    if (old) oldTmp_ = old;
    fs::create_directory(dir / "tmp");
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (oldTmp_) {
      setenv("TMPDIR", oldTmp_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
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
  const std::unique_ptr<QMimeData> data = window->DragData();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(DragFolders().size(), 1u);
  const fs::path folder = DragFolders().front();
  QStringList dragged;
  for (const QUrl& url : data->urls()) {
    ASSERT_TRUE(url.isLocalFile());
    dragged << url.toLocalFile();
  }
  EXPECT_EQ(dragged, QStringList({Q(folder / "README.TXT"), Q(folder / fat12Path("/Hry řeší"))}));
  EXPECT_EQ(FilesUnder(folder), games_.files);

  // A second drag: a folder of its own, the first one kept for the drop that may still copy.
  SelectPaths(window->Tree(), {"/Hry řeší/PRINCE.EXE"});
  ASSERT_NE(window->DragData(), nullptr);
  EXPECT_EQ(DragFolders().size(), 2u);

  window->close();
  ASSERT_TRUE(WaitFor([&] { return DragFolders().empty(); }));
}

TEST_F(DragTest, ADragOfADamagedFileIsRefusedWithItsReason) {
  FilesWindow* window = OpenFiles(kDamaged);
  ASSERT_NE(window, nullptr);
  SelectPaths(window->Tree(), {"/BAD.DAT", "/GOOD.TXT"});
  modal.AnswerMessageBox(vcl::IDOK);
  EXPECT_EQ(window->DragData(), nullptr);
  EXPECT_EQ(modal.Last().flags, vcl::MB_ICONERROR);
  EXPECT_TRUE(modal.Last().text.contains("BAD.DAT: not written, the file is damaged"));
  EXPECT_EQ(modal.Last().parent, window);
  EXPECT_TRUE(DragFolders().empty());  // nothing left behind
}

}  // namespace
}  // namespace window_test
