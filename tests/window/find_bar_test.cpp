// Find from the window: Ctrl+F, Enter and F3 select the lines whose disks `vrx find` finds, on
// a container whose disks the test built; the search runs on a thread of its own (held there
// by the test) while the window answers, Escape stops it, and a change of the container stops
// it first. The shortcuts of the menus stay as they were.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/vcl/extctrls.h"
#include "tests/window/look_inside_fixture.h"

namespace window_test {
namespace {

using namespace testing_support;
using window_test::PrintTo;

BuiltDisk Floppy(std::string_view label,
                 const std::vector<std::pair<std::string, std::u16string>>& files) {
  Fat12Image disk(label);
  BuiltDisk built;
  auto root = disk.Root();
  std::map<std::string, Fat12Image::Folder> folders;
  for (const auto& [name11, path] : files) {
    const auto slash = path.find(u'/');
    if (slash == std::u16string::npos) {
      disk.AddFile(root, name11, path, Pattern(10, 1));
      continue;
    }
    const std::string folder(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(slash));
    if (!folders.contains(folder)) folders[folder] = disk.AddFolder(root, folder);
    disk.AddFile(folders[folder], name11, path.substr(slash + 1), Pattern(10, 2));
  }
  built.image = disk.Data();
  return built;
}

// 0 SDOS "DEMO", 1 "HRY" with HRY/PRINCE.EXE and "Hry řeší.txt", 2 blank, 3 "KANCELAR" with
// DOPISY/"Babička.txt", 4 SDOS "PRINCE", 5 "ZALOHA" with GAMES/PRINCE.EXE and readme.txt,
// 6 blank, 7 "PRAZDNA" with nothing.
Bytes FindContainer() {
  return Cat({
      MakeSlot(MakeStampedHeader("DEMO"), MakeSdosImage("DEMO", 80, 9, true)),
      MakeSlot({},
               Floppy("HRY", {{"PRINCE  EXE", u"HRY/"}, {"HRYES~1 TXT", u"Hry řeší.txt"}}).image),
      MakeBlankSlot(),
      MakeSlot({}, Floppy("KANCELAR", {{"BABIKA  TXT", u"DOPISY/Babička.txt"}}).image),
      MakeSlot(MakeStampedHeader("PRINCE"), MakeSdosImage("PRINCE", 80, 9, true)),
      MakeSlot(
          {}, Floppy("ZALOHA", {{"PRINCE  EXE", u"GAMES/"}, {"README  TXT", u"readme.txt"}}).image),
      MakeBlankSlot(),
      MakeSlot({}, Floppy("PRAZDNA", {}).image),
  });
}

// The real search, held at the disk `holdAt` until the test lets it go or it is cancelled:
// what the window does meanwhile shows that it does not wait for the search.
class HeldFind {
 public:
  explicit HeldFind(int holdAt) : holdAt_(holdAt) {}

  FindBar::FindFunction Function(const fs::path& container) {
    return [this, container](const fs::path& path, const diskimage::NamePattern& pattern,
                             diskimage::FindListener& listener) {
      thread_ = std::this_thread::get_id();
      Watch watch(*this, listener);
      const diskimage::FindResult result = diskimage::FindInContainer(path, pattern, watch);
      sizeWhenDone_ = fs::file_size(container);
      cancelled_ = result.cancelled;
      done_ = true;
      return result;
    };
  }

  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    wake_.notify_all();
  }
  bool Held() const { return held_; }
  bool Done() const { return done_; }
  bool Cancelled() const { return cancelled_; }
  std::thread::id Thread() const { return thread_; }
  std::uintmax_t SizeWhenDone() const { return sizeWhenDone_; }

 private:
  class Watch final : public diskimage::FindListener {
   public:
    Watch(HeldFind& held, diskimage::FindListener& bar) : held_(held), bar_(bar) {}
    void Matched(const diskimage::FindMatch& match) override { bar_.Matched(match); }
    void Damaged(int position, const diskimage::fat12::Damage& damage) override {
      bar_.Damaged(position, damage);
    }
    void Progress(int position, int total) override {
      bar_.Progress(position, total);
      if (position != held_.holdAt_) return;
      held_.held_ = true;
      std::unique_lock lock(held_.mutex_);
      while (!held_.released_ && !bar_.Cancelled()) {
        held_.wake_.wait_for(lock, std::chrono::milliseconds(5));
      }
      held_.held_ = false;
    }
    bool Cancelled() override { return bar_.Cancelled(); }

   private:
    HeldFind& held_;
    diskimage::FindListener& bar_;
  };

  const int holdAt_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool released_ = false;
  std::atomic<bool> held_ = false;
  std::atomic<bool> done_ = false;
  std::atomic<bool> cancelled_ = false;
  std::atomic<std::uintmax_t> sizeWhenDone_ = 0;
  std::thread::id thread_;
};

class FindTest : public LookInsideTest {
 protected:
  void SetUp() override {
    LookInsideTest::SetUp();
    ShowAndActivate();
  }
  void Open() {
    container_ = OpenContainer(FindContainer());
    bar = form->FindBar1;
  }
  vcl::TEdit* Field() const { return bar->Field(); }
  // Ctrl+F, the pattern, Enter.
  void Search(const char* pattern) {
    Press(kCtrlF);
    Type(pattern);
    vcl::testing::PressKey(*Field(), vcl::VK_RETURN);
  }
  // The same, searched by `held`, which holds the search when it comes to its disk.
  void SearchHeld(HeldFind& held, const char* pattern) {
    bar->SetFindFunction(held.Function(container_));
    Search(pattern);
    ASSERT_TRUE(WaitFor([&] { return held.Held(); }));
  }
  void Type(const char* pattern) {
    Field()->SelectAll();
    // Letters beyond ASCII as a keyboard layout types them.
    vcl::testing::TypeText(*Field(), vcl::Utf8ToWide(pattern));
  }
  // The line selected once the search has come to rest.
  int SelectedWhenDone() {
    EXPECT_TRUE(
        WaitFor([&] { return !bar->Searching() && !bar->Info().starts_with("Searching"); }));
    vcl::Application->ProcessMessages();
    return Selected();
  }

  static constexpr vcl::TShortCut kCtrlF = 'F' | vcl::scCtrl;

  FindBar* bar = nullptr;
  fs::path container_;
};

struct FindRow {
  const char* name;
  const char* pattern;
  std::vector<int> lines;  // the disks that match, in order
};

class FindLines : public FindTest, public ::testing::WithParamInterface<FindRow> {};

// Enter selects the first matching line after the selected one, F3 each next one, and after the
// last the first again; the bar says why each one matched.
TEST_P(FindLines, EnterAndF3SelectEachMatchingLineInTurn) {
  Open();
  const FindRow& row = GetParam();
  Press(kCtrlF);
  ASSERT_TRUE(bar->Visible());
  EXPECT_TRUE(Field()->Focused());
  Type(row.pattern);
  vcl::testing::PressKey(*Field(), vcl::VK_RETURN);
  if (row.lines.empty()) {
    EXPECT_EQ(SelectedWhenDone(), -1);
    EXPECT_EQ(bar->Info(), "No disk matches");
    return;
  }
  EXPECT_EQ(SelectedWhenDone(), row.lines.front());
  for (std::size_t i = 1; i <= row.lines.size(); ++i) {
    Press(vcl::VK_F3);
    EXPECT_EQ(SelectedWhenDone(), row.lines[i % row.lines.size()]) << "F3 number " << i;
  }
  EXPECT_TRUE(Has(bar->Info(), "from the top")) << bar->Info();
  // From a line chosen by hand, the next one after it.
  Select(row.lines.front() + 1);
  Press(vcl::VK_F3);
  const auto after = std::ranges::upper_bound(row.lines, row.lines.front() + 1);
  EXPECT_EQ(SelectedWhenDone(), after == row.lines.end() ? row.lines.front() : *after);
}

const FindRow kFindRows[] = {
    {"NameLabelAndFiles", "prince", {1, 4, 5}},
    {"Wildcards", "*.exe", {1, 5}},
    {"WithoutCaseOrDiacritics", "hry resi", {1}},
    {"CzechLetters", "babičk", {3}},
    {"Folder", "dopisy", {3}},
    {"Paths", "/games/*", {5}},
    {"Nothing", "nic", {}},
};
INSTANTIATE_TEST_SUITE_P(Patterns, FindLines, ::testing::ValuesIn(kFindRows), RowName());

TEST_F(FindTest, TheBarSaysWhatMatchedAndEscapeClosesIt) {
  Open();
  Search("*.exe");
  EXPECT_EQ(SelectedWhenDone(), 1);
  EXPECT_EQ(bar->Info(), "Disk 1: /HRY/PRINCE.EXE  (1 of 2 disks)");
  EXPECT_FALSE(bar->ProgressBar()->Showing());
  Press(vcl::VK_ESCAPE);
  EXPECT_FALSE(bar->Visible());
  EXPECT_TRUE(form->ListBox1->Focused());
  EXPECT_EQ(Selected(), 1);
  // F3 with the bar closed goes on with the same text, and shows the bar.
  Press(vcl::VK_F3);
  EXPECT_EQ(SelectedWhenDone(), 5);
  EXPECT_TRUE(bar->Visible());
}

TEST_F(FindTest, NothingBeforeAContainerIsListed) {
  bar = form->FindBar1;
  Press(kCtrlF);
  Press(vcl::VK_F3);
  EXPECT_FALSE(bar->Visible());
  EXPECT_FALSE(bar->Searching());
}

TEST_F(FindTest, TheSearchRunsOnItsOwnThreadWhileTheWindowAnswersAndEscapeStopsIt) {
  Open();
  HeldFind held(3);
  SearchHeld(held, "prince");
  // The first match comes while the search is held further on.
  ASSERT_TRUE(WaitFor(
      [&] { return held.Held() && Selected() == 1 && bar->ProgressBar()->Position() == 3; }));
  EXPECT_NE(held.Thread(), std::this_thread::get_id());
  EXPECT_TRUE(bar->Searching());
  EXPECT_TRUE(bar->ProgressBar()->Showing());
  EXPECT_EQ(bar->ProgressBar()->Position(), 3);
  EXPECT_EQ(bar->ProgressBar()->Max(), 8);
  // The window answers meanwhile: a timer fires, the list moves, F3 waits for the next match.
  bool fired = false;
  vcl::TTimer timer(form);
  timer.SetInterval(10);
  timer.OnTimer = [&](vcl::TObject*) { fired = true; };
  EXPECT_TRUE(WaitFor([&] { return fired; }, 2'000));
  vcl::testing::PressKey(*form->ListBox1, vcl::VK_DOWN);
  EXPECT_EQ(Selected(), 2);
  Press(vcl::VK_F3);
  EXPECT_EQ(bar->Info(), U("Searching…"));
  EXPECT_TRUE(held.Held());

  Press(vcl::VK_ESCAPE);
  EXPECT_FALSE(bar->Visible());
  EXPECT_FALSE(bar->Searching());
  EXPECT_TRUE(held.Done());  // stopped, and waited for
  EXPECT_TRUE(held.Cancelled());
  vcl::testing::Wait(50);
  EXPECT_EQ(Selected(), 2);  // nothing of the stopped search comes late
}

// A command that changes the container stops the search before it writes: the search has
// ended while the container was as it was, and its matches (lines of the old list) are gone.
TEST_F(FindTest, ACommandOfTheImageMenuStopsTheSearchBeforeItChangesTheContainer) {
  Open();
  const auto before = fs::file_size(container_);
  HeldFind held(3);
  SearchHeld(held, "prince");
  ASSERT_TRUE(WaitFor([&] { return Selected() == 1; }));

  modal.AnswerInput("0");
  form->Createnewdisk1->Click();  // an empty disk at 0: every disk one line down
  EXPECT_TRUE(held.Done());
  EXPECT_EQ(held.SizeWhenDone(), before);
  EXPECT_EQ(fs::file_size(container_), before + vrx::kSlotSize);
  EXPECT_FALSE(bar->Searching());
  EXPECT_TRUE(bar->Info().empty());

  bar->SetFindFunction(diskimage::FindInContainer);
  Select(0);
  Press(vcl::VK_F3);  // searched anew: the lines as they are now
  EXPECT_EQ(SelectedWhenDone(), 2);
}

TEST_F(FindTest, OpeningAnotherContainerStopsTheSearch) {
  Open();
  HeldFind held(3);
  SearchHeld(held, "prince");
  OpenContainer(Cat({MakeBlankSlot(), MakeBlankSlot()}), "other.vrx");
  EXPECT_TRUE(held.Done());
  EXPECT_FALSE(bar->Searching());
  vcl::testing::Wait(50);
  EXPECT_EQ(Selected(), -1);  // no match of the old container selects a line of the new one
  EXPECT_EQ(Lines().size(), 2u);
}

// While a command runs, what the search delivers does not move the selection the command reads
// (Move moves the selected disk).
TEST_F(FindTest, NoMatchMovesTheSelectionWhileACommandRuns) {
  Open();
  HeldFind held(0);
  Select(0);
  SearchHeld(held, "prince");
  int selectedWhileAsked = -2;
  modal.AnswerInput("7", [&] {
    held.Release();
    EXPECT_TRUE(WaitFor([&] { return !bar->Searching(); }));
    vcl::testing::Wait(20);  // what it found has been delivered
    selectedWhileAsked = Selected();
  });
  form->Moveup1->Click();
  EXPECT_EQ(selectedWhileAsked, 0);
  // Disk 0 (DEMO) was moved, not the disk of a match.
  EXPECT_EQ(Lines()[7].substr(9, 4), "DEMO");
}

// The menus' shortcuts keep working while the find field has the focus (a line edit would take
// Shift+Del and Ctrl+E for its own editing); Ctrl+F and F3 belong to no menu item.
TEST_F(FindTest, TheMenusShortcutsWorkFromTheFindField) {
  Open();
  Press(kCtrlF);
  ASSERT_TRUE(Field()->Focused());
  struct Row {
    vcl::TShortCut key;
    const char* caption;
  };
  const Row rows[] = {
      {'N' | vcl::scCtrl, "New virtual disk"},
      {vcl::VK_DELETE | vcl::scShift, "Delete virtual disk"},
      {'I' | vcl::scCtrl, "Import D80 to position x"},
      {'E' | vcl::scCtrl, "Export D80 from position x"},
      {'M' | vcl::scCtrl, "Move selected disk to position x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    modal.CancelInput();
    Field()->SetFocus();
    vcl::testing::PressKey(*Field(), row.key);
    EXPECT_EQ(modal.Last().caption, row.caption);
    EXPECT_EQ(modal.Pending(), 0u);
  }
  modal.CancelFile();
  vcl::testing::PressKey(*Field(), 'O' | vcl::scCtrl);
  EXPECT_EQ(modal.Last().kind, Kind::FileDialog);
  modal.AnswerMessageBox(vcl::IDOK);
  vcl::testing::PressKey(*Field(), vcl::VK_F1);
  EXPECT_EQ(modal.Last().caption, "About");

  // Every key the window takes, as it shows them: Ctrl+F and F3 once each, in the File menu.
  std::vector<vcl::TShortCut> keys;
  std::vector<vcl::TShortCut> menuKeys;
  for (const vcl::testing::ShownShortCut& shown : vcl::testing::ShortCutsShown(*form)) {
    keys.push_back(shown.key);
    if (shown.menuItem) menuKeys.push_back(shown.key);
  }
  for (const vcl::TShortCut key : {kCtrlF, vcl::VK_F3}) {
    EXPECT_EQ(std::ranges::count(keys, key), 1) << vcl::ShortCutToText(key);
    EXPECT_EQ(std::ranges::count(menuKeys, key), 1) << vcl::ShortCutToText(key);
  }
  // The menus' own, Ctrl+O to F1, none of them lost, and the File menu's Ctrl+F, F3, Ctrl+Q.
  EXPECT_EQ(menuKeys.size(), 10u);
  std::ranges::sort(keys);
  EXPECT_EQ(std::ranges::adjacent_find(keys), keys.end());  // no key does two things
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

// A disk whose folder LOOP holds `file` and then itself again.
Bytes LoopingDisk(std::string_view label, std::string_view file) {
  Fat12Image disk(label);
  Fat12Image::Folder root = disk.Root();
  Fat12Image::Folder loop = disk.AddFolder(root, "LOOP");
  disk.AddFile(loop, file, u"", Bytes(10, 'h'));
  disk.Put(loop, {ShortEntry("AGAIN", kFolderAttribute, loop.clusters.front(), 0)});
  return disk.Data();
}

// 0 "HRY" with two games, 1 blank, 2 "DALSI" with one, 3 and 4 damaged (with one game each).
Bytes ManyMatchesContainer() {
  return Cat({
      MakeSlot({},
               Floppy("HRY", {{"HRA1    EXE", u"hra1.exe"}, {"HRA2    EXE", u"hra2.exe"}}).image),
      MakeBlankSlot(),
      MakeSlot({}, Floppy("DALSI", {{"HRA3    EXE", u"hra3.exe"}}).image),
      MakeSlot({}, LoopingDisk("VADNA", "HRA4    EXE")),
      MakeSlot({}, LoopingDisk("VADNA2", "HRA5    EXE")),
  });
}

// F3 goes from file to file, a disk's next match first, the text naming each; the damaged disks
// searched in part are named by their positions.
TEST_F(FindTest, F3GoesFromFileToFileAndNamesTheDamagedDisks) {
  container_ = OpenContainer(ManyMatchesContainer());
  bar = form->FindBar1;
  Search("hra*.exe");
  const std::string damaged = "; 2 damaged disks searched in part: 3, 4";
  EXPECT_EQ(SelectedWhenDone(), 0);
  EXPECT_EQ(bar->Info(), "Disk 0: /hra1.exe  (1 of 5 matches in 4 disks)" + damaged);
  const std::vector<std::pair<int, std::string>> next = {
      {0, "Disk 0: /hra2.exe  (2 of 5 matches in 4 disks)"},
      {2, "Disk 2: /hra3.exe  (3 of 5 matches in 4 disks)"},
      {3, "Disk 3: /LOOP/HRA4.EXE  (4 of 5 matches in 4 disks)"},
      {4, "Disk 4: /LOOP/HRA5.EXE  (5 of 5 matches in 4 disks)"},
      {0, "Disk 0: /hra1.exe  (1 of 5 matches in 4 disks; from the top)"},
  };
  for (const auto& [line, info] : next) {
    Press(vcl::VK_F3);
    EXPECT_EQ(SelectedWhenDone(), line);
    EXPECT_EQ(bar->Info(), info + damaged);
  }
  // A line chosen by hand: its first match.
  Select(2);
  Press(vcl::VK_F3);
  EXPECT_EQ(SelectedWhenDone(), 3);
}

// After a find, opening the disk of the line it selected shows the match (its folder open, the
// file selected), the bar closed or not.
TEST_F(FindTest, OpeningTheDiskAfterAFindShowsTheMatch) {
  Open();
  Search("*.exe");
  ASSERT_EQ(SelectedWhenDone(), 1);
  Press(vcl::VK_ESCAPE);  // the bar closed first, as a user does
  vcl::testing::PressKey(*form->ListBox1, vcl::VK_RETURN);
  ASSERT_EQ(FilesWindows().size(), 1u);
  FilesWindow* window = FilesWindows().front();
  const auto items = ItemsByPath(window->Tree());
  EXPECT_TRUE(items.at("/HRY")->Expanded());
  EXPECT_EQ(window->SelectedNodes().size(), 1u);
  EXPECT_TRUE(items.at("/HRY/PRINCE.EXE")->Selected());
}

// The field keeps its width however long the text beside it grows.
TEST_F(FindTest, TheFieldKeepsItsWidthBesideALongText) {
  container_ = OpenContainer(ManyMatchesContainer());
  bar = form->FindBar1;
  Press(kCtrlF);
  vcl::Application->ProcessMessages();
  const int empty = Field()->BoundsRect().Width();
  ASSERT_GT(empty, 100);
  Search("hra*.exe");
  SelectedWhenDone();
  ASSERT_GT(bar->Info().size(), 60u);
  vcl::Application->ProcessMessages();
  EXPECT_GE(Field()->BoundsRect().Width(), empty);
}

}  // namespace
}  // namespace window_test
