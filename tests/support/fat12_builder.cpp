// A FAT12 floppy built byte by byte for tests.
#include "tests/support/fat12_builder.h"

#include <algorithm>
#include <stdexcept>

namespace testing_support {
namespace {

// Builds a whole floppy in one byte vector. The constructor lays down the boot sector and the
// first FAT entries; AddFile and AddFolder then take clusters, fill and chain them through
// WriteChain and SetFat, and record them in the parent through Put. The image remembers the next
// unused cluster, but each Folder keeps its own next entry. Callers must therefore go on using the
// same Folder object, since a stale copy would overwrite entries already placed.
void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, static_cast<std::uint16_t>(value));
  Put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Writes exactly `width` bytes: longer text is cut, shorter text is filled with blanks.
void PutText(Bytes& bytes, std::size_t at, std::string_view text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
  }
}

}  // namespace

Bytes ShortEntry(std::string_view name11, std::uint8_t attributes, std::uint16_t cluster,
                 std::uint32_t size, std::uint16_t date, std::uint16_t time,
                 std::uint8_t caseFlags) {
  Bytes entry(32, 0);
  PutText(entry, 0, name11, 11);
  entry[11] = attributes;
  entry[12] = caseFlags;
  Put16(entry, 22, time);
  Put16(entry, 24, date);
  Put16(entry, 26, cluster);
  Put32(entry, 28, size);
  return entry;
}

std::vector<Bytes> LongNameEntries(std::u16string_view name, std::string_view name11) {
  Bytes shortName(11, ' ');
  PutText(shortName, 0, name11, 11);
  std::uint8_t sum = 0;
  // Rotates the sum right by one bit and adds the next byte, modulo 256. It runs over the
  // blank-filled 11 bytes, as the short entry stores them; otherwise the two would not match.
  for (const std::uint8_t c : shortName)
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + c);
  std::u16string units(name);
  // Rounds up to parts of 13 units. A name of 13 units fills one part and gets no terminator; one
  // of 14 takes two parts, with one zero and 11 units of 0xFFFF behind it. An empty name gives no
  // entries.
  const std::size_t parts = (units.size() + 12) / 13;
  if (units.size() % 13 != 0) units.push_back(u'\0');
  units.resize(parts * 13, u'\xFFFF');
  // Byte places of the 13 units; they step around bytes 11 to 13 and 26 to 27, which hold other
  // fields of the entry.
  static constexpr std::size_t kPlaces[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  std::vector<Bytes> entries;
  for (std::size_t part = parts; part >= 1; --part) {
    Bytes entry(32, 0);
    // Parts count from 1 and the first one stored carries 0x40, so two parts are numbered 0x42,
    // 0x01.
    entry[0] = static_cast<std::uint8_t>(part | (part == parts ? 0x40 : 0));
    entry[11] = 0x0F;
    entry[13] = sum;
    for (std::size_t i = 0; i < 13; ++i) Put16(entry, kPlaces[i], units[(part - 1) * 13 + i]);
    entries.push_back(entry);
  }
  return entries;
}

std::uint16_t DosDate(int year, int month, int day) {
  // Years count from 1980 in seven bits, so 1980 to 2107 fit. 12 May 1994 is 14, 5 and 12, packed
  // as 0x1CAC.
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

std::uint16_t DosTime(int hour, int minute, int second) {
  // Seconds are stored in steps of two, so an odd second is rounded down. 13:45:10 packs to
  // 0x6DA5.
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

Fat12Image::Fat12Image(std::string_view label) : bytes_(kImageSize, 0) {
  const Bytes jump = {0xEB, 0x3C, 0x90};
  std::ranges::copy(jump, bytes_.begin());
  PutText(bytes_, 3, "mkfs.fat", 8);
  Put16(bytes_, 11, kSectorSize);
  bytes_[13] = kClusterSize / kSectorSize;
  Put16(bytes_, 14, 1);
  bytes_[16] = 2;
  Put16(bytes_, 17, kRootEntries);
  Put16(bytes_, 19, kImageSize / kSectorSize);
  bytes_[21] = 0xF9;
  Put16(bytes_, 22, kFatSize / kSectorSize);
  Put16(bytes_, 24, 9);
  Put16(bytes_, 26, 2);
  bytes_[38] = 0x29;
  PutText(bytes_, 43, label, 11);
  PutText(bytes_, 54, "FAT12", 8);
  bytes_[510] = 0x55;
  bytes_[511] = 0xAA;
  std::fill(bytes_.begin() + kDataOffset, bytes_.end(), std::uint8_t{0xF6});
  // Entries 0 and 1 belong to no data cluster; the low byte of the first repeats the media byte
  // 0xF9.
  SetFat(0, 0xFF9);
  SetFat(1, 0xFFF);
}

void Fat12Image::SetFat(std::uint16_t cluster, std::uint16_t value) {
  for (std::size_t copy = 0; copy < 2; ++copy) {
    // Two 12-bit entries share three bytes: cluster 2 starts at byte 3 of the FAT and cluster 3 at
    // byte 4. The masks below keep the neighbour's half of the shared byte.
    const std::size_t at = kFatOffset + copy * kFatSize + cluster * 3 / 2;
    if (cluster % 2 == 0) {
      bytes_[at] = static_cast<std::uint8_t>(value);
      bytes_[at + 1] = static_cast<std::uint8_t>((bytes_[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    } else {
      bytes_[at] = static_cast<std::uint8_t>((bytes_[at] & 0x0F) | ((value << 4) & 0xF0));
      bytes_[at + 1] = static_cast<std::uint8_t>(value >> 4);
    }
  }
}

std::size_t Fat12Image::ClusterOffset(std::uint16_t cluster) const {
  // Data clusters are numbered from 2, so cluster 2 lies at kDataOffset and cluster 3 is 1,024
  // bytes on. Smaller numbers are not valid here.
  return kDataOffset + (cluster - 2u) * kClusterSize;
}

std::vector<std::uint16_t> Fat12Image::NewClusters(std::size_t count) {
  std::vector<std::uint16_t> clusters;
  for (std::size_t i = 0; i < count; ++i) clusters.push_back(nextCluster_++);
  // Clusters 2 to 714 exist, so a counter of 715 means exactly full and still passes. The counter
  // has already moved when this throws.
  if (nextCluster_ > kClusters + 2) throw std::length_error("the test disk is full");
  return clusters;
}

void Fat12Image::WriteChain(std::span<const std::uint16_t> clusters,
                            const testing_support::Bytes& content) {
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    SetFat(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : 0xFFF);
    const std::size_t from = i * kClusterSize;
    // Content of 1,500 bytes in two clusters copies 1,024 and then 476 bytes; the rest of the last
    // cluster keeps what it held. Content beyond the given clusters is not written.
    const std::size_t n = std::min(kClusterSize, content.size() > from ? content.size() - from : 0);
    std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(from), n,
                bytes_.begin() + static_cast<std::ptrdiff_t>(ClusterOffset(clusters[i])));
  }
}

std::size_t Fat12Image::EntryOffset(const Folder& folder, std::size_t index) const {
  // No clusters means the root, which has a fixed area and cannot grow.
  if (folder.clusters.empty()) {
    if (index >= kRootEntries) throw std::length_error("the root folder is full");
    return kRootOffset + index * 32;
  }
  const std::size_t perCluster = kClusterSize / 32;
  if (index / perCluster >= folder.clusters.size()) throw std::length_error("the folder is full");
  // With 32 entries to a cluster, index 40 is entry 8 of the folder's second cluster, wherever
  // that lies on the disk.
  return ClusterOffset(folder.clusters[index / perCluster]) + index % perCluster * 32;
}

void Fat12Image::Put(Folder& folder, const std::vector<testing_support::Bytes>& entries) {
  for (const auto& entry : entries) {
    std::ranges::copy(
        entry, bytes_.begin() + static_cast<std::ptrdiff_t>(EntryOffset(folder, folder.next++)));
  }
}

std::vector<std::uint16_t> Fat12Image::AddFile(Folder& folder, std::string_view name11,
                                               std::u16string_view longName,
                                               const testing_support::Bytes& content,
                                               std::vector<std::uint16_t> clusters,
                                               std::uint8_t attributes) {
  // Rounds up, so 1,025 bytes take two clusters. Empty content takes none, and its entry then
  // names cluster 0. Clusters passed in do not move the counter, so take them from NewClusters to
  // keep later files off them.
  if (clusters.empty()) clusters = NewClusters((content.size() + kClusterSize - 1) / kClusterSize);
  WriteChain(clusters, content);
  std::vector<testing_support::Bytes> entries;
  if (!longName.empty()) entries = LongNameEntries(longName, name11);
  entries.push_back(ShortEntry(name11, attributes, clusters.empty() ? 0 : clusters.front(),
                               static_cast<std::uint32_t>(content.size()), DosDate(1994, 5, 12),
                               DosTime(13, 45, 10)));
  Put(folder, entries);
  return clusters;
}

Fat12Image::Folder Fat12Image::AddFolder(Folder& parent, std::string_view name11,
                                         std::u16string_view longName, std::size_t clusters) {
  Folder folder{NewClusters(clusters), 0};
  // Zeroes are needed here: a zero first byte ends a folder, while the 0xF6 filler would read as
  // entries. `clusters` must be at least 1, as the first one is used below.
  WriteChain(folder.clusters, testing_support::Bytes(clusters * kClusterSize, 0));
  // A ".." entry that leads to the root holds cluster 0.
  const std::uint16_t parentCluster = parent.clusters.empty() ? 0 : parent.clusters.front();
  // Takes the first two places, so the returned folder goes on at entry 2.
  Put(folder, {ShortEntry(".", kFolderAttribute, folder.clusters.front(), 0),
               ShortEntry("..", kFolderAttribute, parentCluster, 0)});
  std::vector<testing_support::Bytes> entries;
  if (!longName.empty()) entries = LongNameEntries(longName, name11);
  entries.push_back(ShortEntry(name11, kFolderAttribute, folder.clusters.front(), 0,
                               DosDate(1999, 12, 31), DosTime(23, 59, 58)));
  Put(parent, entries);
  return folder;
}

}  // namespace testing_support
