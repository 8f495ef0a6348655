// Journals of changes in place written and read by hand, field by field, from the format the
// journal's header lays down, so that tests never check the journal with the code they test.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/test_files.h"

namespace testing_support {

// zlib's CRC-32 of `bytes`.
std::uint32_t Crc32(const Bytes& bytes);

struct HandJournal {
  struct Anchor {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint32_t crc = 0;
  };
  struct Saved {
    std::uint64_t offset = 0;
    Bytes old;
  };
  // A range the change writes, and (to write a journal) the bytes it writes there.
  struct Written {
    std::uint64_t offset = 0;
    Bytes bytes;
    std::uint64_t length = 0;  // as read back; JournalBytes takes bytes.size()
  };
  int version = 2;  // 1: the earlier journal, of anchors and no checksums
  std::uint64_t oldLength = 0;
  std::uint64_t newLength = 0;
  std::vector<Anchor> anchors;   // version 1
  std::vector<Written> written;  // version 2
  std::vector<Saved> ranges;
  // Version 2, as read back: the CRC-32 of each 512 bytes of each written range.
  std::vector<std::uint32_t> checks;

  // An anchor of `container`'s bytes [offset, offset + length).
  static Anchor Of(const Bytes& container, std::uint64_t offset, std::uint64_t length);
};

// The journal's bytes, its checksums right (version 2: those of every 512 bytes of `written`).
Bytes JournalBytes(const HandJournal& journal);

// The journal that `bytes` hold, when they are a whole journal with the right checksum.
std::optional<HandJournal> ParseJournal(const Bytes& bytes);

// The CRC-32 of each 512 bytes of `bytes` (the last part may be shorter).
std::vector<std::uint32_t> BlockCrcs(const Bytes& bytes);

}  // namespace testing_support
