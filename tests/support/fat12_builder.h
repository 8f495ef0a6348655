// A FAT12 floppy built byte by byte for tests, from the FAT layout itself (never with the reader
// under test): a 720 KB disk laid out as mkfs.fat lays it, entries, long names with their
// checksums, cluster chains, and the damage a test wants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_files.h"

namespace testing_support {

// A 32-byte short entry: `name11` (raw bytes, blank-filled to 11), the attributes, the first
// cluster, the size, the DOS date and time words, and the lower-case flags of byte 12.
Bytes ShortEntry(std::string_view name11, std::uint8_t attributes, std::uint16_t cluster,
                 std::uint32_t size, std::uint16_t date = 0, std::uint16_t time = 0,
                 std::uint8_t caseFlags = 0);

// The VFAT entries of the long name `name` for the short entry `name11`: the last part first,
// each with the checksum of name11, the name ended by 0x0000 and filled with 0xFFFF.
std::vector<Bytes> LongNameEntries(std::u16string_view name, std::string_view name11);

// DOS date and time words.
std::uint16_t DosDate(int year, int month, int day);
std::uint16_t DosTime(int hour, int minute, int second);

inline constexpr std::uint8_t kArchive = 0x20;
inline constexpr std::uint8_t kFolderAttribute = 0x10;

class Fat12Image {
 public:
  // The layout of a 720 KB floppy by mkfs.fat: 512-byte sectors, 2 per cluster, 1 reserved, 2
  // FATs of 3 sectors, 112 root entries, 1,440 sectors, media 0xF9.
  static constexpr std::size_t kSectorSize = 512;
  static constexpr std::size_t kClusterSize = 1'024;
  static constexpr std::size_t kFatOffset = 512;
  static constexpr std::size_t kFatSize = 1'536;
  static constexpr std::size_t kRootOffset = 3'584;
  static constexpr std::size_t kRootEntries = 112;
  static constexpr std::size_t kDataOffset = 7'168;
  static constexpr std::size_t kClusters = 713;
  static constexpr std::size_t kImageSize = 737'280;

  // An empty disk: boot sector with `label` (at most 11 bytes) at +43 and "FAT12   " at +54,
  // both FATs with their media entries, an empty root folder, data 0xF6 as mkfs.fat leaves it.
  explicit Fat12Image(std::string_view label = "NO NAME");

  testing_support::Bytes& Data() { return bytes_; }
  const testing_support::Bytes& Data() const { return bytes_; }

  // The FAT entry of `cluster`, written into both FATs.
  void SetFat(std::uint16_t cluster, std::uint16_t value);
  std::size_t ClusterOffset(std::uint16_t cluster) const;

  // A folder being filled: the root (no clusters) or a subfolder's clusters, and the next free
  // entry in it.
  struct Folder {
    std::vector<std::uint16_t> clusters;
    std::size_t next = 0;
  };
  Folder Root() const { return {}; }

  // `count` clusters not yet used, one after another.
  std::vector<std::uint16_t> NewClusters(std::size_t count);
  // Writes `content` into `clusters` (in that order) and chains them, an end mark after the last.
  void WriteChain(std::span<const std::uint16_t> clusters, const testing_support::Bytes& content);
  // Puts raw entries into `folder` from its next free entry on.
  void Put(Folder& folder, const std::vector<testing_support::Bytes>& entries);

  // A file with its long name (none when empty) in `folder`, in new clusters (or in `clusters`
  // when given, for a fragmented file). Returns its clusters.
  std::vector<std::uint16_t> AddFile(Folder& folder, std::string_view name11,
                                     std::u16string_view longName,
                                     const testing_support::Bytes& content,
                                     std::vector<std::uint16_t> clusters = {},
                                     std::uint8_t attributes = kArchive);
  // A subfolder of `parent` in `clusters` new clusters, with its "." and ".." entries.
  Folder AddFolder(Folder& parent, std::string_view name11, std::u16string_view longName = u"",
                   std::size_t clusters = 1);

 private:
  std::size_t EntryOffset(const Folder& folder, std::size_t index) const;
  testing_support::Bytes bytes_;
  std::uint16_t nextCluster_ = 2;
};

}  // namespace testing_support
