// Journals of changes in place written and read by hand.
#include "tests/support/hand_journal.h"

#include <zlib.h>

#include <string_view>

namespace testing_support {
namespace {

// Turns a HandJournal into bytes and back, with numbers stored lowest byte first. The layout is a
// 32-byte head, 20 bytes for each anchor, 16 for each range, the old bytes of the ranges in the
// same order, then a 12-byte tail of total length and CRC-32. JournalBytes and ParseJournal each
// spell out these offsets, so they must change together.
constexpr std::string_view kMagic = "VRXJRNL1";

void Put(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t Get(const Bytes& in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= std::uint64_t{in[at + static_cast<std::size_t>(i)]} << (8 * i);
  return value;
}

}  // namespace

std::uint32_t Crc32(const Bytes& bytes) {
  return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

HandJournal::Anchor HandJournal::Of(const Bytes& container, std::uint64_t offset,
                                    std::uint64_t length) {
  return {offset, length, Crc32(Slice(container, offset, length))};
}

Bytes JournalBytes(const HandJournal& journal) {
  Bytes out(kMagic.begin(), kMagic.end());
  Put(out, journal.oldLength, 8);
  Put(out, journal.newLength, 8);
  Put(out, journal.anchors.size(), 4);
  Put(out, journal.ranges.size(), 4);
  for (const auto& anchor : journal.anchors) {
    Put(out, anchor.offset, 8);
    Put(out, anchor.length, 8);
    Put(out, anchor.crc, 4);
  }
  for (const auto& range : journal.ranges) {
    Put(out, range.offset, 8);
    Put(out, range.old.size(), 8);
  }
  for (const auto& range : journal.ranges) Append(out, range.old);
  // The size is taken before this Put adds to it, so 12 stands for the length's own 8 bytes and
  // the 4 of the checksum, which covers the length too.
  Put(out, out.size() + 12, 8);
  Put(out, Crc32(out), 4);
  return out;
}

std::optional<HandJournal> ParseJournal(const Bytes& bytes) {
  // 44 is the head plus the tail, 32 + 12; the size is tested first because the tail is read by
  // counting back from it.
  if (bytes.size() < 44 || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) ||
      Get(bytes, bytes.size() - 12, 8) != bytes.size() ||
      Get(bytes, bytes.size() - 4, 4) != Crc32(Slice(bytes, 0, bytes.size() - 4))) {
    return std::nullopt;
  }
  HandJournal journal;
  journal.oldLength = Get(bytes, 8, 8);
  journal.newLength = Get(bytes, 16, 8);
  const std::uint64_t anchors = Get(bytes, 24, 4);
  const std::uint64_t ranges = Get(bytes, 28, 4);
  std::size_t at = 32;
  for (std::uint64_t i = 0; i < anchors; ++i, at += 20) {
    journal.anchors.push_back({Get(bytes, at, 8), Get(bytes, at + 8, 8),
                               static_cast<std::uint32_t>(Get(bytes, at + 16, 4))});
  }
  std::vector<std::uint64_t> lengths;
  for (std::uint64_t i = 0; i < ranges; ++i, at += 16) {
    journal.ranges.push_back({Get(bytes, at, 8), {}});
    lengths.push_back(Get(bytes, at + 8, 8));
  }
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    journal.ranges[i].old = Slice(bytes, at, lengths[i]);
    at += lengths[i];
  }
  // With one anchor and one range of 5 old bytes, the position goes 32, 52, 68, 73, and 73 + 12 =
  // 85 must be the whole size.
  if (at + 12 != bytes.size()) return std::nullopt;
  return journal;
}

}  // namespace testing_support
