// The rollback journal of a change made in place, and the recovery of a change cut off.
//
// The journal stands beside the container as <container>.journal. It is written and made
// durable, with its folder, before the container is touched, and removed once the changed
// container is durable. It holds what the change is about to overwrite or cut off, so that any
// moment of the change can be undone:
//
//   offset   length   field
//        0        8   "VRXJRNL1"
//        8        8   the container's length before the change
//       16        8   its length after the change
//       24        4   the number of anchors, A (0 to 2)
//       28        4   the number of ranges, R
//       32   A x 20   each anchor: offset (8), length (8), CRC-32 of those container bytes (4)
//        .   R x 16   each range: offset (8), length (8), in increasing order, apart
//        .        .   the old bytes of every range, one range after another
//   end-12        8   the journal's whole length
//    end-4        4   CRC-32 of every byte before it
//
// Numbers are little-endian; CRC-32 is zlib's crc32 (the polynomial of gzip and PNG). The
// container's identity is its length (the length before and after the change bound it) and the
// anchors: up to 64 KiB at the start of what the change leaves alone and up to 64 KiB at its end.
// Both survive remounting a card, where FAT file systems renumber their files.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "container/change_lock.h"
#include "container/failure.h"
#include "platform/files/files.h"

namespace vrx {

// The journal of the container at `container` (links resolved): its path + ".journal".
std::filesystem::path JournalPathFor(const std::filesystem::path& container);

// Bytes [offset, offset + length) of a file.
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// What a change in place destroys of a container `oldLength` bytes long that becomes
// `newLength` long, writing `written`: the bytes it overwrites below the old end and, when the
// container gets shorter, the bytes it cuts off; in increasing order, apart.
std::vector<ByteRange> SavedRanges(std::uint64_t oldLength, std::uint64_t newLength,
                                   const std::vector<ByteRange>& written);

// The length of the journal of such a change.
std::uint64_t JournalLength(std::uint64_t oldLength, std::uint64_t newLength,
                            const std::vector<ByteRange>& written);

// Writes the journal at `journal` (readable by this user alone) of a change of `container`
// (open and locked; its length is Size()) to `newLength` bytes that writes `written`, then
// makes it and its folder durable. On failure no journal stays: kOpenJournal (it cannot be
// created: a read-only folder, something at its name), kNoSpace or kWriteJournal (naming the
// journal), kReadContainer.
Failure WriteJournal(const std::filesystem::path& journal, files::InputFile& container,
                     std::uint64_t newLength, const std::vector<ByteRange>& written);

// Puts back what the journal at `journal` saved into the container open as `out` (its old
// bytes, then its old length), makes it durable, removes the journal and syncs its folder.
// kUndoFailed when any of that fails or the journal cannot be read back whole: the journal then
// stays, for the next try.
Failure UndoFromJournal(const std::filesystem::path& journal, files::FileInPlace& out);

enum class RecoveryKind {
  kNothing,    // no journal
  kUndone,     // a change was cut off; its old bytes and length are back, the journal gone
  kDiscarded,  // an incomplete or damaged journal (cut off before the container was touched),
               // removed
  kForeign,    // a journal of another file (its identity differs): left alone
  kBusy,       // another program holds the lock: its change is under way, the journal is its own
  kFailed,     // the journal could not be read or its change undone: it stays
};

struct Recovery {
  RecoveryKind kind = RecoveryKind::kNothing;
  std::filesystem::path journal;
};

// What a front end tells of a recovery, once: kChangeUndone, kForeignJournal or kUndoFailed
// (naming the journal), or no failure for the others.
Failure RecoveryNote(const Recovery& recovery);

// At every open of the container at `path`: when a journal stands beside it, takes the change
// lock (waiting no longer than `patience` for another changer, whose journal it then is) and
// deals with it as RecoverLocked does. A missing container has nothing to recover.
Recovery RecoverContainer(const std::filesystem::path& path,
                          std::chrono::milliseconds patience = std::chrono::milliseconds(0));

// The same, under a lock already held: a complete journal of this container is undone; an
// incomplete or damaged one is removed; one of another file is left alone. The locked
// container is refreshed after an undo.
Recovery RecoverLocked(ChangeLock& lock);

}  // namespace vrx
