// The window's thread: calls posted to it from workers, the timer, the form's actions; and the
// life of components: owners destroy what they own, a form freed when it is closed.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/actnlist.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testing/user_input.h"

namespace vcl {
namespace {

// A worker's calls run on the window's thread, in the order posted, once the loop comes round;
// those still waiting when the queue goes never run.
TEST(MainThreadQueue, WorkersCallsRunOnTheWindowsThreadInOrder) {
  std::vector<int> ran;
  std::vector<std::thread::id> threads;
  {
    TMainThreadQueue queue;
    std::thread worker([&] {
      for (int i = 0; i < 100; ++i) {
        queue.Post([&ran, &threads, i] {
          ran.push_back(i);
          threads.push_back(std::this_thread::get_id());
        });
      }
    });
    worker.join();
    EXPECT_TRUE(ran.empty());  // not before the loop runs
    ASSERT_TRUE(testing::WaitUntil([&] { return ran.size() == 100; }, 20'000));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    for (const std::thread::id id : threads) EXPECT_EQ(id, std::this_thread::get_id());

    queue.Post([&] { ran.push_back(-1); });
  }  // gone before the loop came round
  testing::Wait(20);
  EXPECT_EQ(ran.size(), 100u);
}

TEST(Timer, FiresWhileEnabledAndNotInsideACommand) {
  TForm form;
  TTimer timer(&form);
  int fired = 0;
  timer.OnTimer = [&](TObject* sender) {
    EXPECT_EQ(sender, &timer);
    ++fired;
  };
  timer.SetInterval(5);
  EXPECT_TRUE(timer.Enabled());
  ASSERT_TRUE(testing::WaitUntil([&] { return fired >= 2; }, 20'000));
  timer.SetEnabled(false);
  const int stopped = fired;
  testing::Wait(30);
  EXPECT_EQ(fired, stopped);

  timer.SetEnabled(true);
  Application->HandleMessage([&] { testing::Wait(30); });  // a command runs meanwhile
  EXPECT_EQ(fired, stopped);
}

TEST(Action, ItsShortcutRunsItWhereverTheFocusIsUnlessDisabled) {
  TForm form;
  TListBox list(&form);
  TAction next(&form);
  next.SetShortCut(VK_F3);
  int runs = 0;
  next.OnExecute = [&](TObject*) { ++runs; };
  ASSERT_TRUE(testing::ShowActive(form));
  list.SetFocus();
  testing::PressKey(VK_F3);
  EXPECT_EQ(runs, 1);
  next.SetEnabled(false);
  testing::PressKey(VK_F3);
  next.Execute();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(next.ShortCut(), VK_F3);
}

// Records its destruction in a shared trace.
class Traced : public TComponent {
 public:
  Traced(TComponent* owner, std::string name, std::vector<std::string>& trace)
      : TComponent(owner), name_(std::move(name)), trace_(trace) {}
  ~Traced() override { trace_.push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>& trace_;
};

TEST(Components, AnOwnerDestroysWhatItOwnsNewestFirstUnlessItWentBefore) {
  std::vector<std::string> trace;
  {
    TComponent owner;
    new Traced(&owner, "first", trace);
    auto* second = new Traced(&owner, "second", trace);
    new Traced(second, "under second", trace);
    new Traced(&owner, "third", trace);
    delete second;  // leaves its owner's list
    EXPECT_EQ(owner.Components().size(), 2u);
    TWeakRef<TComponent> weak(owner.Components().front());
    EXPECT_NE(weak.get(), nullptr);
    owner.DestroyComponents();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_TRUE(owner.Components().empty());
  }
  // A component's own destructor first, then what it owns.
  EXPECT_EQ(trace, (std::vector<std::string>{"second", "under second", "third", "first"}));
}

// A form freed when it is closed goes once the close is over, OnDestroy first; one its owner
// destroys goes with it, before the owner's window.
TEST(Forms, FreedWhenClosedOrWithTheirOwner) {
  std::vector<std::string> trace;
  auto* main = new TForm;
  auto* closed = new TForm(main);
  closed->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  closed->OnDestroy = [&](TObject*) { trace.push_back("closed"); };
  auto* kept = new TForm(main);
  kept->OnDestroy = [&](TObject*) { trace.push_back("kept"); };
  auto* stays = new TForm(main);
  stays->OnClose = [](TObject*, TCloseAction& action) { action = caNone; };
  EXPECT_EQ(main->OwnedForms(), (std::vector<TForm*>{closed, kept, stays}));
  EXPECT_EQ(closed->Owner(), main);

  TWeakRef<TForm> closing(closed);
  closed->Show();
  closed->Close();
  EXPECT_NE(closing.get(), nullptr);  // not inside its own close
  ASSERT_TRUE(testing::WaitUntil([&] { return !closing; }, 20'000));
  EXPECT_EQ(trace, std::vector<std::string>{"closed"});

  stays->Show();
  stays->Close();
  EXPECT_TRUE(stays->Visible());  // caNone: the close is refused
  kept->Show();
  kept->Close();
  testing::Wait(20);
  EXPECT_FALSE(kept->Visible());  // hidden, not freed
  EXPECT_EQ(main->OwnedForms().size(), 2u);

  delete main;
  EXPECT_EQ(trace, (std::vector<std::string>{"closed", "kept"}));
}

}  // namespace
}  // namespace vcl
