// The entries of one FAT folder: short entries, the VFAT long names before them (checked by
// their checksum), attributes, sizes, dates and times.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "diskimage/fat12_volume.h"

namespace diskimage::fat12 {

inline constexpr std::size_t kEntrySize = 32;
inline constexpr std::size_t kShortNameSize = 11;

namespace attribute {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolumeLabel = 0x08;
inline constexpr std::uint8_t kFolder = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
}  // namespace attribute

// A date and time as DOS stores them (two seconds apart), fields as written, unchecked: a
// damaged entry may give month 0 or hour 31.
struct DosTime {
  int year = 1980;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const DosTime&, const DosTime&) = default;
};
DosTime DecodeDosTime(std::uint16_t date, std::uint16_t time);

// One file or folder of a folder as the folder holds it: its 32-byte short entry and the long
// name that came before it, when that was whole and its checksum matched this entry. Both are
// views into bytes that must outlive it.
class RawEntry {
 public:
  RawEntry(std::span<const std::uint8_t, kEntrySize> bytes, std::u16string_view longName)
      : bytes_(bytes), longName_(longName) {}

  std::uint8_t Attributes() const { return bytes_[11]; }  // +11
  bool IsFolder() const { return (Attributes() & attribute::kFolder) != 0; }
  std::uint32_t Size() const;
  std::uint16_t FirstCluster() const;
  DosTime Modified() const;

  std::u16string_view LongName() const { return longName_; }
  // The short name's raw bytes as "NAME.EXT" (code page 852), blanks at the ends of both parts
  // dropped and a leading 0x05 read as 0xE5; returns how many of `out` it filled.
  std::size_t ShortNameBytes(std::array<std::uint8_t, kShortNameSize + 1>& out) const;
  // The short name in UTF-8, as stored ("README.TXT").
  std::string ShortName() const;
  // The name to show, in UTF-8: the long name, or else the short name with the lower-case
  // flags that Windows sets for names like "readme.txt".
  std::string Name() const;

 private:
  std::span<const std::uint8_t, kEntrySize> bytes_;
  std::u16string_view longName_;
};

// Where the entries of a folder come from.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  // A file or a folder (never "." or ".."). Returns false to read no further.
  virtual bool Entry(const RawEntry& entry) = 0;
  // The volume label entry (of a root folder), its 11 bytes raw.
  virtual void VolumeLabel(std::span<const std::uint8_t, kShortNameSize> label) { (void)label; }
  // A "." or ".." entry where none belongs (passed over, as every such entry is).
  virtual void StrayDotEntry() {}
};

// Reads the entries of the folder whose bytes are `ranges` of `area`, in that order (the root
// folder's one range, or a subfolder's runs of clusters), until the end-of-folder mark. Deleted
// entries, "." and ".." are passed over; a "." or ".." anywhere but as a subfolder's first two
// entries (none in the root, `root`) is told to the sink as a stray one; a long name whose parts
// are out of order or whose checksum does not match the entry after it is dropped, and that entry
// keeps its short name. A long name ends in its last part (the first one stored), at a zero unit or
// with the part; the parts before it are taken whole. Parts of the ranges outside `area` are not
// read.
void ReadFolder(std::span<const std::uint8_t> area, std::span<const ByteRange> ranges,
                EntrySink& sink, bool root = false);

}  // namespace diskimage::fat12
