// Journals of changes in place written and read by hand.
#include "tests/support/hand_journal.h"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace testing_support {
namespace {

// Builds a journal's bytes from a HandJournal and reads such bytes back. The layout is a 32-byte
// header, a table of anchors (version 1) or written ranges (version 2), a table of saved ranges,
// for version 2 the block checksums, then the saved old bytes and a 12-byte trailer. JournalBytes
// and ParseJournal walk these parts in the same order, so a change to one needs the same change in
// the other.
constexpr std::size_t kHeader = 32;
constexpr std::size_t kTrailer = 12;
constexpr std::size_t kBlock = 512;

// Lowest byte first, whatever the machine's own order: 0x0102 in 4 bytes becomes 02 01 00 00.
// Higher bytes that do not fit are dropped.
void Put(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Undoes Put. The caller must make sure that all the bytes asked for lie inside `in`.
std::uint64_t Get(const Bytes& in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= std::uint64_t{in[at + static_cast<std::size_t>(i)]} << (8 * i);
  return value;
}

std::string Magic(int version) {
  // Seven letters and one digit fill the header's first 8 bytes; a version of two digits would
  // shift every field after them.
  return "VRXJRNL" + std::to_string(version);
}

}  // namespace

std::uint32_t Crc32(const Bytes& bytes) {
  return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

std::vector<std::uint32_t> BlockCrcs(const Bytes& bytes) {
  std::vector<std::uint32_t> crcs;
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
    // 1300 bytes give three checksums, over 512, 512 and 276 bytes; empty input gives none.
    crcs.push_back(Crc32(Slice(bytes, at, std::min(kBlock, bytes.size() - at))));
  }
  return crcs;
}

HandJournal::Anchor HandJournal::Of(const Bytes& container, std::uint64_t offset,
                                    std::uint64_t length) {
  return {offset, length, Crc32(Slice(container, offset, length))};
}

Bytes JournalBytes(const HandJournal& journal) {
  const std::string magic = Magic(journal.version);
  Bytes out(magic.begin(), magic.end());
  Put(out, journal.oldLength, 8);
  Put(out, journal.newLength, 8);
  const bool one = journal.version == 1;
  // The version decides which list is counted and written; the other one is ignored.
  Put(out, one ? journal.anchors.size() : journal.written.size(), 4);
  Put(out, journal.ranges.size(), 4);
  if (one) {
    for (const auto& anchor : journal.anchors) {
      Put(out, anchor.offset, 8);
      Put(out, anchor.length, 8);
      Put(out, anchor.crc, 4);
    }
  } else {
    for (const auto& range : journal.written) {
      Put(out, range.offset, 8);
      Put(out, range.bytes.size(), 8);
    }
  }
  for (const auto& range : journal.ranges) {
    Put(out, range.offset, 8);
    Put(out, range.old.size(), 8);
  }
  if (!one) {
    for (const auto& range : journal.written) {
      for (const std::uint32_t crc : BlockCrcs(range.bytes)) Put(out, crc, 4);
    }
  }
  for (const auto& range : journal.ranges) Append(out, range.old);
  // The total counts the trailer that is only now being added: a journal with no ranges is 32 + 12
  // = 44 bytes.
  Put(out, out.size() + kTrailer, 8);
  // Has to come last, as it covers everything before it, the total length included.
  Put(out, Crc32(out), 4);
  return out;
}

std::optional<HandJournal> ParseJournal(const Bytes& bytes) {
  // The size test comes first because the other two index back from the end.
  if (bytes.size() < kHeader + kTrailer || Get(bytes, bytes.size() - 12, 8) != bytes.size() ||
      Get(bytes, bytes.size() - 4, 4) != Crc32(Slice(bytes, 0, bytes.size() - 4))) {
    return std::nullopt;
  }
  HandJournal journal;
  if (std::equal(bytes.begin(), bytes.begin() + 8, Magic(1).begin())) {
    journal.version = 1;
  } else if (!std::equal(bytes.begin(), bytes.begin() + 8, Magic(2).begin())) {
    return std::nullopt;
  }
  journal.oldLength = Get(bytes, 8, 8);
  journal.newLength = Get(bytes, 16, 8);
  const std::uint64_t first = Get(bytes, 24, 4);
  const std::uint64_t ranges = Get(bytes, 28, 4);
  std::size_t at = kHeader;
  for (std::uint64_t i = 0; i < first; ++i) {
    if (journal.version == 1) {
      journal.anchors.push_back({Get(bytes, at, 8), Get(bytes, at + 8, 8),
                                 static_cast<std::uint32_t>(Get(bytes, at + 16, 4))});
      at += 20;
    } else {
      journal.written.push_back({Get(bytes, at, 8), {}, Get(bytes, at + 8, 8)});
      at += 16;
    }
  }
  // Saved has no length field, and the old bytes come only after all the tables and checksums, so
  // the lengths wait here.
  std::vector<std::uint64_t> lengths;
  for (std::uint64_t i = 0; i < ranges; ++i, at += 16) {
    journal.ranges.push_back({Get(bytes, at, 8), {}});
    lengths.push_back(Get(bytes, at + 8, 8));
  }
  for (const auto& range : journal.written) {
    // Rounds up to whole blocks: 1300 bytes give (1300 + 511) / 512 = 3. Version 1 leaves
    // `written` empty and so reads no checksums.
    for (std::uint64_t block = 0; block < (range.length + kBlock - 1) / kBlock; ++block, at += 4) {
      if (at + 4 > bytes.size()) return std::nullopt;
      journal.checks.push_back(static_cast<std::uint32_t>(Get(bytes, at, 4)));
    }
  }
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (at + lengths[i] > bytes.size()) return std::nullopt;
    journal.ranges[i].old = Slice(bytes, at, lengths[i]);
    at += lengths[i];
  }
  // The parts must end exactly where the trailer begins; leftover bytes mean the counts and
  // lengths do not match the file.
  if (at + kTrailer != bytes.size()) return std::nullopt;
  return journal;
}

}  // namespace testing_support
