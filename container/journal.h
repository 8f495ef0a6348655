// The rollback journal of a change made in place, and the recovery of a change cut off.
//
// The journal stands beside the container (JournalNames: <container>.journal, or another name
// of own_names.h where something that is not ours stands there). It is written and made durable,
// with its folder, before the container is touched, and removed once the changed container is
// durable. It holds what the change is about to overwrite or cut off, so that any moment of the
// change can be undone, and a checksum of every block the change writes, by which it proves that
// it belongs to the bytes in front of it:
//
//   offset   length   field
//        0        8   "VRXJRNL2"
//        8        8   the container's length before the change
//       16        8   its length after the change
//       24        4   the number of written ranges, W
//       28        4   the number of saved ranges, R
//       32   W x 16   each range the change writes: offset (8), length (8); in increasing order,
//                     apart, inside the length after the change
//        .   R x 16   each range saved: offset (8), length (8); in increasing order, apart,
//                     inside the length before the change
//        .        .   for each written range, the CRC-32 of each kCheckBlock bytes of what the
//                     change writes there, from the range's start (its last block may be shorter)
//        .        .   the old bytes of every saved range, one range after another
//   end-12        8   the journal's whole length
//    end-4        4   CRC-32 of every byte before it
//
// Numbers are little-endian; CRC-32 is zlib's crc32 (the polynomial of gzip and PNG). A change
// first gives the container its new length and makes that durable, then writes: so the
// container's length is the old one only while nothing is written yet. The journal of an
// earlier version ("VRXJRNL1": anchors of what the change leaves alone in place of the written
// ranges and checksums) is still read.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "container/change_lock.h"
#include "container/failure.h"
#include "container/own_names.h"
#include "platform/files/files.h"

namespace vrx {

// Bytes [offset, offset + length) of a file.
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The block of the checksums of what a change writes.
inline constexpr std::uint64_t kCheckBlock = 512;

// The names at which the journal of the container at `container` (links resolved) may stand, in
// the order a change tries them: each of JournalPathFor's, or its short form where that name is
// too long for the file system.
std::vector<std::filesystem::path> JournalNames(const std::filesystem::path& container);

// The ranges a change writes, as its journal records them: in increasing order, ranges that
// touch or overlap joined, empty ones left out.
std::vector<ByteRange> WrittenRanges(std::vector<ByteRange> written);

// What a change in place destroys of a container `oldLength` bytes long that becomes
// `newLength` long, writing `written`: the bytes it overwrites below the old end and, when the
// container gets shorter, the bytes it cuts off; in increasing order, apart.
std::vector<ByteRange> SavedRanges(std::uint64_t oldLength, std::uint64_t newLength,
                                   const std::vector<ByteRange>& written);

// The length of the journal of such a change.
std::uint64_t JournalLength(std::uint64_t oldLength, std::uint64_t newLength,
                            const std::vector<ByteRange>& written);

// The checksums of the bytes a change writes, taken as they are handed on in the order of its
// WrittenRanges: one CRC-32 for each kCheckBlock bytes from each range's start.
class BlockChecks {
 public:
  explicit BlockChecks(std::vector<ByteRange> ranges);
  void Add(std::span<const std::uint8_t> bytes);
  // Every block's checksum, once every byte of the ranges was added.
  const std::vector<std::uint32_t>& Checks() const { return checks_; }

 private:
  std::vector<ByteRange> ranges_;
  std::size_t range_ = 0;      // the range being added to
  std::uint64_t inRange_ = 0;  // bytes of it added so far
  std::uint32_t crc_ = 0;      // of the block being added to
  std::vector<std::uint32_t> checks_;
};

// Writes the journal at `journal` (readable by this user alone, and given the container's owner
// and group where the process may) of a change of `container` (open and locked; its length is
// Size()) to `newLength` bytes that writes `written` (WrittenRanges) with the block checksums
// `checks`, then makes it and its folder durable. On failure no journal stays: kOpenJournal (it
// cannot be created: a read-only folder, something at its name), kNoSpace or kWriteJournal
// (naming the journal), kReadContainer.
Failure WriteJournal(const std::filesystem::path& journal, files::InputFile& container,
                     std::uint64_t newLength, const std::vector<ByteRange>& written,
                     const std::vector<std::uint32_t>& checks);

// Puts back what the journal at `journal` saved into the container open as `out` (its old
// bytes, then its old length unless it has that length already), makes it durable, removes the
// journal and syncs its folder. kUndoFailed when any of that fails or the journal cannot be read
// back whole: the journal then stays, for the next try.
Failure UndoFromJournal(const std::filesystem::path& journal, files::FileInPlace& out);

enum class RecoveryKind {
  kNothing,    // no journal of ours
  kUndone,     // a change was cut off; its old bytes and length are back, the journal gone
  kDiscarded,  // an incomplete or damaged journal of ours (cut off before the container was
               // touched), removed
  kBusy,       // another program holds the lock: its change is under way, the journal is its own
  kFailed,     // the journal could not be read or its change undone: it stays
  kNoLock,     // the file system keeps no locks, so a change under way cannot be told from one
               // cut off: the journal stays, and nothing is changed
};

struct Recovery {
  RecoveryKind kind = RecoveryKind::kNothing;
  std::filesystem::path journal;
  // What stands at a journal's name and was never applied, each named by its failure:
  // kUntrustedJournal (not the program's own: another user's, writable by others, no regular
  // file) or kForeignJournal (no journal of these bytes).
  std::vector<Failure> ignored;
};

// The failure that refuses a change after `recovery` (kUndoFailed, kJournalWaits), or none.
Failure RecoveryRefusal(const Recovery& recovery);

// At every open of the container at `path`: when something stands at a journal's name, takes
// the change lock (waiting no longer than `patience` for another changer, whose journal it then
// is) and deals with it as RecoverLocked does. A missing container has nothing to recover.
Recovery RecoverContainer(const std::filesystem::path& path,
                          std::chrono::milliseconds patience = std::chrono::milliseconds(0));

// The same, under a lock already held. A file at a journal's name is applied only when it is
// the program's own: a regular file and, where the file system keeps owners and modes (not FAT
// or exFAT, whose owners come from mount options), owned by the container's owner or this user
// and writable by nobody else who may not write the container itself; and it proves that it belongs
// to the container: the container has the journal's new length and every block the change writes
// holds its old bytes or its new ones, but those of one 4 KiB page per range (a write cut off may
// have torn it), or it has the old length and every saved range holds its old bytes. A journal of
// the earlier version needs either length and its anchors. Anything else is ignored and named. A
// complete journal of ours that belongs is undone (the locked container refreshed after); an
// incomplete or damaged one of ours is removed. Where the lock is not held (no locks on this file
// system) nothing is undone.
Recovery RecoverLocked(ChangeLock& lock);

// Whether a change in place of the container open as `container` at `path` (links resolved) is
// under way in another program: a journal stands beside it and another holds its lock.
bool ChangeInPlaceUnderWay(const files::InputFile& container, const std::filesystem::path& path);

}  // namespace vrx
