// A change in place cut off half way, as another program's crash leaves it: for the tests of
// what an open or a change does with it.
#pragma once

#include <filesystem>

#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/hand_journal.h"

namespace actions_test {

// Writes at `container` the container `old` (of at least three disks) whose replace of disk 1 by
// other bytes was cut off after 300,000 of them, and the journal of that change beside it.
inline void CutOffReplace(const std::filesystem::path& container, const rewrite_test::Bytes& old) {
  using rewrite_test::kSlot;
  using testing_support::Slice;
  const rewrite_test::Bytes theirs = testing_support::Pattern(kSlot, 5);
  testing_support::WriteBytes(container,
                              rewrite_test::Cat({Slice(old, 0, kSlot), Slice(theirs, 0, 300'000),
                                                 Slice(old, kSlot + 300'000, old.size())}));
  testing_support::HandJournal journal;
  journal.oldLength = journal.newLength = old.size();
  journal.written = {{kSlot, theirs}};
  journal.ranges = {{kSlot, Slice(old, kSlot, kSlot)}};
  testing_support::WriteBytes(container.string() + ".journal",
                              testing_support::JournalBytes(journal));
}

}  // namespace actions_test
