// Writing a change where the container stands, under its rollback journal.
#pragma once

#include "container/change_lock.h"
#include "container/piece_bytes.h"
#include "container/rewrite.h"
#include "container/rewrite_plan.h"

namespace vrx {

// Writes `plan` (FitsInPlace) over the container that `lock` holds (Held), open for writing as
// `out`, under the journal at `journal` (a name of JournalNames where nothing stands). First the
// journal of what the change destroys and of what it writes is written and made durable with its
// folder (journal.h); then the container takes its new length, made durable, every piece that
// differs goes to its offset, and that is made durable; then the journal is removed and the
// folder synced. The progress counts the bytes written into the container; its report with
// `done` equal to `total` comes once they are durable, before the journal goes.
//
// Refused before the journal: kNoSpace (naming the container) when what grows and the journal
// do not fit the free space; kContainerChanged when another program changed the container since
// it was locked; the staged images' failures; the journal's own failures (kOpenJournal,
// kWriteJournal, kNoSpace naming it). A failure or a cancel after the journal puts the old bytes
// and length back from it: kWriteInPlace or kNoSpace (naming the container), the staged images'
// failures (kStageImages, kImageChanged), kCancelled, kWriteJournal when the journal could not be
// removed; kUndoFailed when even that fails (the journal stays, and the next open undoes the
// change). kFolderNotSynced: the change is made, but a power cut may bring the journal back, and
// with it the old container.
Failure WriteInPlace(ChangeLock& lock, files::FileInPlace& out, const Plan& plan,
                     const PieceSources& sources, const ProgressFn& progress,
                     const std::filesystem::path& journal);

}  // namespace vrx
