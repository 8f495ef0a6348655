// The window and `vrx` changing one container at once: one changer at a time, so that every
// change reported as done is in the result, a refusal is said in a box, and the container is
// always one of the results.
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/vrx_runner.h"
#include "tests/support/access_pause.h"
#include "tests/window/command_test.h"

namespace window_test {
namespace {

using namespace testing_support;

// The disks of a container as the model sees them: kBlank, kImported, or the container's own
// disk of that number.
constexpr int kBlank = -1;
constexpr int kImported = -2;
using Disks = std::vector<int>;

constexpr int kStartDisks = 24;  // each change copies about 21 MB

class WindowAndVrx : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    WriteBytes(image_, MakeSdosImage("XENON", 80, 10, true));
    for (int i = 0; i < kStartDisks; ++i) start_.push_back(i);
  }

  Bytes SlotOf(int disk) const {
    if (disk == kBlank) return MakeBlankSlot();
    if (disk == kImported) {
      return MakeSlot(MakeStampedHeader("XENON"), MakeSdosImage("XENON", 80, 10, true));
    }
    return MakeSlot(MakeSlotHeader("DISK " + std::to_string(disk), '1'),
                    Pattern(vrx::kDataSize, static_cast<std::uint32_t>(disk) + 1));
  }
  Bytes Container(const Disks& disks) const {
    Bytes out;
    for (const int disk : disks) Append(out, SlotOf(disk));
    return out;
  }
  static Disks Inserted(Disks disks, std::size_t at, int disk) {
    disks.insert(disks.begin() + static_cast<std::ptrdiff_t>(std::min(at, disks.size())), disk);
    return disks;
  }

  // The window creates an empty disk at 0; vrx imports the image at 2.
  static Disks ByTheWindow(const Disks& disks) { return Inserted(disks, 0, kBlank); }
  static Disks ByVrx(const Disks& disks) { return Inserted(disks, 2, kImported); }
  std::vector<std::string> VrxWords() const {
    return {"import", path_.string(), "2", image_.string()};
  }

  // Whether the window's command was done: no box, or a box that says it was refused.
  bool WindowDone() const {
    const auto boxes = Boxes();
    if (boxes.empty()) return true;
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, U("Chyba ukládání VRX"));
    EXPECT_EQ(boxes[0].text, Q(path_) +
                                 ": the container is being changed by another program. Nothing "
                                 "was changed: try again when it has finished. ");
    return false;
  }
  static bool VrxDone(const cli_test::Outcome& outcome) {
    if (outcome.status == 0 && outcome.err.empty()) return true;
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("the container is being changed by another program"),
              std::string::npos)
        << outcome.err;
    return false;
  }

  fs::path image_ = dir / "x.d80";
  fs::path path_;
  Disks start_;
};

TEST_F(WindowAndVrx, EveryChangeReportedAsDoneIsInTheResult) {
  std::mt19937 random(7);
  constexpr int kTrials = 6;
  for (int trial = 0; trial < kTrials; ++trial) {
    const int stagger = std::uniform_int_distribution<int>(0, 40)(random);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", the window " + std::to_string(stagger) +
                 " ms after vrx");
    path_ = OpenContainer(Container(start_));
    ASSERT_EQ(Lines().size(), static_cast<std::size_t>(kStartDisks));
    modal.Clear();
    std::optional<cli_test::Vrx> vrx;
    // vrx starts while the position prompt is open; the window goes on a moment later.
    modal.AnswerInput("0", [&] {
      vrx.emplace(VrxWords());
      std::this_thread::sleep_for(std::chrono::milliseconds(stagger));
    });
    modal.AcknowledgeOkBoxes();
    form->Createnewdisk1->Click();
    const bool windowDone = WindowDone();
    const bool vrxDone = VrxDone(vrx->Wait());

    std::vector<Disks> results;
    if (windowDone && vrxDone) {
      results = {ByVrx(ByTheWindow(start_)), ByTheWindow(ByVrx(start_))};
    } else if (windowDone || vrxDone) {
      results = {windowDone ? ByTheWindow(start_) : ByVrx(start_)};
    } else {
      results = {start_};
    }
    const Bytes after = testing_support::ReadBytes(path_);
    EXPECT_TRUE(std::any_of(results.begin(), results.end(),
                            [&](const Disks& r) { return after == Container(r); }))
        << "the container is none of the results (" << after.size() << " bytes)";
    EXPECT_FALSE(Exists(path_.string() + ".new"));
    modal.AcknowledgeOkBoxes(false);
  }
}

// vrx is held in the middle of its copy: the window waits a moment, then says in a box that the
// container is being changed, and leaves its list as it was.
TEST_F(WindowAndVrx, WindowIsRefusedWhileVrxIsAtWork) {
  path_ = OpenContainer(Container(start_));
  const std::vector<std::string> lines = Lines();
  modal.Clear();
  AccessPause pause(path_, AccessPause::Event::kRead);
  if (!pause.Ready()) GTEST_SKIP() << pause.Why();
  cli_test::Vrx vrx(VrxWords());
  const fs::path copy = path_.string() + ".new";
  ASSERT_TRUE(pause.HoldWhen([&](pid_t pid) { return pid == vrx.Pid() && Exists(copy); }))
      << "vrx did not begin its copy";

  modal.AnswerInput("0").AnswerMessageBox(vcl::IDOK);
  form->Createnewdisk1->Click();
  EXPECT_FALSE(WindowDone());
  EXPECT_EQ(Lines(), lines);

  pause.Release();
  EXPECT_TRUE(VrxDone(vrx.Wait()));
  EXPECT_TRUE(SameBytes(testing_support::ReadBytes(path_), Container(ByVrx(start_))));
}

// The window decides on the list it shows: vrx deletes a disk in between, so that the disk the
// window would delete or move is another one. The window refuses, says why, and lists the
// container again.
TEST_F(WindowAndVrx, ChangeDecidedOnAnOlderListIsRefusedAndTheListRenewed) {
  struct Command {
    const char* name;
    std::function<void()> run;
  };
  for (const Command& command : {Command{"delete",
                                         [&] {
                                           modal.AnswerInput("1");
                                           form->Deletedisk2->Click();
                                         }},
                                 Command{"move", [&] {
                                           Select(2);
                                           modal.AnswerInput("5");
                                           form->Moveup1->Click();
                                         }}}) {
    SCOPED_TRACE(command.name);
    path_ = OpenContainer(Container(start_));
    modal.Clear();
    const cli_test::Outcome deleted = cli_test::RunVrx({"delete", path_.string(), "0", "--yes"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    modal.AcknowledgeOkBoxes();

    command.run();

    Disks left = start_;
    left.erase(left.begin());
    EXPECT_TRUE(SameBytes(testing_support::ReadBytes(path_), Container(left)));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, U("Chyba ukládání VRX"));
    EXPECT_EQ(boxes[0].text, U("Soubor ") + Q(path_) +
                                 U(" mezitím změnil jiný program, takže už neodpovídá seznamu, "
                                   "podle něhož byla změna zadána, a proto změna nebyla "
                                   "provedena. "));
    EXPECT_EQ(Lines().size(), left.size());
    modal.AcknowledgeOkBoxes(false);
  }
}

// vrx is killed in the middle of a change in place (its journal written and durable, the
// container not yet touched): the window's Open undoes it, says so once, and lists the
// container as it was.
TEST_F(WindowAndVrx, OpenUndoesAChangeCutOffAndSaysSo) {
  const fs::path path = dir / "cut.vrx";
  WriteBytes(path, Container(start_));
  AccessPause pause(dir.Path(), AccessPause::Event::kOpen);
  if (!pause.Ready()) GTEST_SKIP() << pause.Why();
  cli_test::Vrx vrx({"import", path.string(), "3", image_.string(), "--rewrite", "--in-place"});
  // The first folder it opens is the one it syncs once its journal is written.
  ASSERT_TRUE(pause.HoldWhen([&](pid_t pid) { return pid == vrx.Pid(); }));
  vrx.Kill();
  pause.Release();
  vrx.Wait();
  ASSERT_TRUE(Exists(path.string() + ".journal"));

  modal.AcknowledgeOkBoxes();
  modal.AnswerFile(Q(path));
  form->Open1->Click();
  form->WaitForListing();

  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, U("Chyba ukládání VRX"));
  EXPECT_EQ(boxes[0].flags & 0xF0, vcl::MB_ICONWARNING);
  EXPECT_EQ(boxes[0].text,
            "the last change to " + Q(path) + " was interrupted and has been undone. ");
  EXPECT_FALSE(Exists(path.string() + ".journal"));
  EXPECT_TRUE(SameBytes(testing_support::ReadBytes(path), Container(start_)));
  EXPECT_EQ(Lines().size(), start_.size());
}

}  // namespace
}  // namespace window_test
