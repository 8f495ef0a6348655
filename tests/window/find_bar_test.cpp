// Find from the window: Ctrl+F, Enter and F3 select the lines whose disks `vrx find` finds, on
// a container whose disks the test built; the search runs on a thread of its own (held there
// by the test) while the window answers, Escape stops it, and a change of the container stops
// it first. The shortcuts of the menus stay as they were.
#include <QLineEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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
  return Concat({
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
  QLineEdit* Field() const { return bar->Field(); }
  // Ctrl+F, the pattern, Enter.
  void Search(const char* pattern) {
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(pattern);
    QTest::keyClick(Field(), Qt::Key_Return);
  }
  // The same, searched by `held`, which holds the search when it comes to its disk.
  void SearchHeld(HeldFind& held, const char* pattern) {
    bar->SetFindFunction(held.Function(container_));
    Search(pattern);
    ASSERT_TRUE(WaitFor([&] { return held.Held(); }));
  }
  void Type(const char* pattern) {
    Field()->selectAll();
    // Letters beyond ASCII as a keyboard layout types them: a key event with their text.
    for (const QChar c : QString::fromUtf8(pattern)) {
      QTest::sendKeyEvent(QTest::Click, Field(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  // The line selected once the search has come to rest.
  int SelectedWhenDone() {
    EXPECT_TRUE(WaitFor([&] { return !bar->Searching() && !bar->Info().startsWith("Searching"); }));
    QCoreApplication::processEvents();
    return Selected();
  }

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
  Press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(bar->isVisible());
  EXPECT_TRUE(Field()->hasFocus());
  Type(row.pattern);
  QTest::keyClick(Field(), Qt::Key_Return);
  if (row.lines.empty()) {
    EXPECT_EQ(SelectedWhenDone(), -1);
    EXPECT_EQ(bar->Info(), "No disk matches");
    return;
  }
  EXPECT_EQ(SelectedWhenDone(), row.lines.front());
  for (std::size_t i = 1; i <= row.lines.size(); ++i) {
    Press(Qt::Key_F3);
    EXPECT_EQ(SelectedWhenDone(), row.lines[i % row.lines.size()]) << "F3 number " << i;
  }
  EXPECT_TRUE(bar->Info().contains("from the top")) << bar->Info().toStdString();
  // From a line chosen by hand, the next one after it.
  Select(row.lines.front() + 1);
  Press(Qt::Key_F3);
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
  EXPECT_FALSE(bar->ProgressBar()->isVisible());
  Press(Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(form->ListBox1->Widget()->hasFocus());
  EXPECT_EQ(Selected(), 1);
  // F3 with the bar closed goes on with the same text, and shows the bar.
  Press(Qt::Key_F3);
  EXPECT_EQ(SelectedWhenDone(), 5);
  EXPECT_TRUE(bar->isVisible());
}

TEST_F(FindTest, NothingBeforeAContainerIsListed) {
  bar = form->FindBar1;
  Press(Qt::Key_F, Qt::ControlModifier);
  Press(Qt::Key_F3);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(bar->Searching());
}

TEST_F(FindTest, TheSearchRunsOnItsOwnThreadWhileTheWindowAnswersAndEscapeStopsIt) {
  Open();
  HeldFind held(3);
  SearchHeld(held, "prince");
  // The first match comes while the search is held further on.
  ASSERT_TRUE(
      WaitFor([&] { return held.Held() && Selected() == 1 && bar->ProgressBar()->value() == 3; }));
  EXPECT_NE(held.Thread(), std::this_thread::get_id());
  EXPECT_TRUE(bar->Searching());
  EXPECT_TRUE(bar->ProgressBar()->isVisible());
  EXPECT_EQ(bar->ProgressBar()->value(), 3);
  EXPECT_EQ(bar->ProgressBar()->maximum(), 8);
  // The window answers meanwhile: a timer fires, the list moves, F3 waits for the next match.
  bool fired = false;
  QTimer::singleShot(10, [&] { fired = true; });
  EXPECT_TRUE(WaitFor([&] { return fired; }, 2'000));
  QTest::keyClick(form->ListBox1->Widget(), Qt::Key_Down);
  EXPECT_EQ(Selected(), 2);
  Press(Qt::Key_F3);
  EXPECT_EQ(bar->Info(), U("Searching…"));
  EXPECT_TRUE(held.Held());

  Press(Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(bar->Searching());
  EXPECT_TRUE(held.Done());  // stopped, and waited for
  EXPECT_TRUE(held.Cancelled());
  QTest::qWait(50);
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
  EXPECT_TRUE(bar->Info().isEmpty());

  bar->SetFindFunction(diskimage::FindInContainer);
  Select(0);
  Press(Qt::Key_F3);  // searched anew: the lines as they are now
  EXPECT_EQ(SelectedWhenDone(), 2);
}

TEST_F(FindTest, OpeningAnotherContainerStopsTheSearch) {
  Open();
  HeldFind held(3);
  SearchHeld(held, "prince");
  OpenContainer(Concat({MakeBlankSlot(), MakeBlankSlot()}), "other.vrx");
  EXPECT_TRUE(held.Done());
  EXPECT_FALSE(bar->Searching());
  QTest::qWait(50);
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
    QTest::qWait(20);  // what it found has been delivered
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
  Press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(Field()->hasFocus());
  struct Row {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* caption;
  };
  const Row rows[] = {
      {Qt::Key_N, Qt::ControlModifier, "New virtual disk"},
      {Qt::Key_Delete, Qt::ShiftModifier, "Delete virtual disk"},
      {Qt::Key_I, Qt::ControlModifier, "Import D80 to position x"},
      {Qt::Key_E, Qt::ControlModifier, "Export D80 from position x"},
      {Qt::Key_M, Qt::ControlModifier, "Move selected disk to position x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    modal.CancelInput();
    Field()->setFocus();
    QTest::keyClick(Field(), row.key, row.modifiers);
    EXPECT_EQ(modal.Last().caption, row.caption);
    EXPECT_EQ(modal.Pending(), 0u);
  }
  modal.CancelFile();
  QTest::keyClick(Field(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(modal.Last().kind, Kind::FileDialog);
  modal.AnswerMessageBox(vcl::IDOK);
  QTest::keyClick(Field(), Qt::Key_F1);
  EXPECT_EQ(modal.Last().caption, "About");

  std::vector<QKeySequence> keys;
  for (const QAction* action : form->Widget()->actions()) {
    if (!action->shortcut().isEmpty()) keys.push_back(action->shortcut());
  }
  const std::vector<QKeySequence> menuKeys = keys;
  for (const QShortcut* shortcut : form->Widget()->findChildren<QShortcut*>()) {
    keys.push_back(shortcut->key());
  }
  for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_F3)}) {
    EXPECT_EQ(std::ranges::count(keys, key), 1) << key.toString().toStdString();
    EXPECT_EQ(std::ranges::count(menuKeys, key), 0) << key.toString().toStdString();
  }
  std::ranges::sort(keys, [](const QKeySequence& a, const QKeySequence& b) { return a < b; });
  EXPECT_EQ(std::ranges::adjacent_find(keys), keys.end());  // no key does two things
}

}  // namespace
}  // namespace window_test
