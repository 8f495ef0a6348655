// Opening a container: what is done with a journal found there, and what the user is told.
#include <filesystem>
#include <vector>

#include "actions/open.h"
#include "tests/actions/cut_off.h"
#include "tests/rewrite/rewrite_fixture.h"

namespace actions_test {
namespace {

namespace fs = std::filesystem;
using rewrite_test::Bytes;
using rewrite_test::Cat;
using rewrite_test::kSlot;
using rewrite_test::SameBytes;
using testing_support::ReadBytes;
using testing_support::Slice;
using testing_support::WriteBytes;
using vrx::Failure;
using vrx::FailureKind;

// Opens real container files and checks both what is reported and which bytes are left on disk.
// The tests set up a container alone, one with a matching journal, one with another container's
// journal, or one with a partial copy beside it. Journal cases run with `forChange` false and
// true, since both ways of opening must treat a journal alike.
class Opening : public rewrite_test::Workspace {
 protected:
  // Qualified because this member hides the free function of the same name.
  void CutOffReplace() { actions_test::CutOffReplace(container_, old_); }

  const Bytes old_ = rewrite_test::MakeContainer(4, 0);
  const fs::path journal_ = container_.string() + ".journal";
};

TEST_F(Opening, NothingToTellOfAContainerWithoutJournal) {
  WriteBytes(container_, old_);
  for (const bool forChange : {false, true}) {
    const actions::Recovered recovered = actions::OpenWithRecovery(container_, forChange);
    EXPECT_TRUE(recovered.failures.empty());
    EXPECT_FALSE(recovered.undone);
  }
  // A container that does not exist adds no failure here either.
  EXPECT_TRUE(actions::OpenWithRecovery(dir_ / "missing.vrx", false).failures.empty());
}

TEST_F(Opening, AChangeCutOffIsUndoneAndToldOnce) {
  for (const bool forChange : {false, true}) {
    SCOPED_TRACE(forChange);
    // Set up anew in each pass, as the open below restores the container and removes the journal.
    CutOffReplace();
    const actions::Recovered recovered = actions::OpenWithRecovery(container_, forChange);
    EXPECT_TRUE(recovered.undone);
    EXPECT_TRUE(recovered.failures.empty());
    EXPECT_TRUE(SameBytes(ReadBytes(container_), old_));
    EXPECT_FALSE(fs::exists(journal_));
    // With the journal gone, a second open has nothing left to undo.
    EXPECT_FALSE(actions::OpenWithRecovery(container_, forChange).undone);
  }
}

// The journal of another container (a backup copied over this one since) is named, never applied.
TEST_F(Opening, AJournalOfOtherBytesIsNamedAndLeftAlone) {
  CutOffReplace();
  // Also four disks, so the length alone cannot tell it from the container the journal belongs to.
  const Bytes mine = rewrite_test::MakeContainer(4, 0, 3);
  WriteBytes(container_, mine);
  const Bytes journal = ReadBytes(journal_);
  // Nothing is rewritten between the passes: the second finds the journal only if the first left
  // it there.
  for (const bool forChange : {false, true}) {
    const actions::Recovered recovered = actions::OpenWithRecovery(container_, forChange);
    EXPECT_FALSE(recovered.undone);
    const std::vector<Failure>& notes = recovered.failures;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes.front().kind, FailureKind::kForeignJournal);
    EXPECT_EQ(notes.front().file, journal_);
  }
  EXPECT_TRUE(SameBytes(ReadBytes(container_), mine));
  EXPECT_TRUE(SameBytes(ReadBytes(journal_), journal));
}

TEST_F(Opening, ACopyLeftByAChangeCutOffIsNamed) {
  WriteBytes(container_, old_);
  EXPECT_FALSE(actions::LeftoverCopy(container_));
  // Only the first 1000 bytes, as a copy cut off early would be.
  WriteBytes(copy_, Slice(old_, 0, 1000));
  EXPECT_EQ(actions::LeftoverCopy(container_),
            (actions::Note{actions::NoteKind::kLeftoverCopy, copy_}));
}

}  // namespace
}  // namespace actions_test
