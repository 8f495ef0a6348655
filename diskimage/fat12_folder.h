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

// Where the fields of a 32-byte short entry lie, and the first bytes with a meaning.
namespace short_entry {
inline constexpr std::size_t kAttributes = 11;   // +11
inline constexpr std::size_t kCaseFlags = 12;    // +12  bit 3: name, bit 4: extension in lower case
inline constexpr std::size_t kCreatedTime = 14;  // +14
inline constexpr std::size_t kCreatedDate = 16;  // +16
inline constexpr std::size_t kAccessedDate = 18;  // +18
inline constexpr std::size_t kTime = 22;          // +22
inline constexpr std::size_t kDate = 24;          // +24
inline constexpr std::size_t kFirstCluster = 26;  // +26
inline constexpr std::size_t kSize = 28;          // +28
inline constexpr std::uint8_t kLowerName = 0x08;
inline constexpr std::uint8_t kLowerExtension = 0x10;
inline constexpr std::size_t kBaseSize = 8;

inline constexpr std::uint8_t kEndOfFolder = 0x00;
inline constexpr std::uint8_t kDeleted = 0xE5;
inline constexpr std::uint8_t kStandsForE5 = 0x05;  // a name that really begins with 0xE5
}  // namespace short_entry

// A long-name part: ordinal at +0 (0x40 on the last part, which comes first), 13 UTF-16 units
// at +1, +14 and +28, the attribute 0x0F at +11, the short name's checksum at +13.
namespace long_name {
inline constexpr std::uint8_t kLongNameAttributes = 0x0F;
inline constexpr std::uint8_t kLastPart = 0x40;
inline constexpr std::size_t kLongChecksum = 13;
inline constexpr std::size_t kUnitsPerPart = 13;
inline constexpr std::size_t kMaxParts = 20;  // 255 characters
inline constexpr std::size_t kMaxLongName = 255;
inline constexpr std::array<std::size_t, kUnitsPerPart> kUnitOffsets = {1,  3,  5,  7,  9,  14, 16,
                                                                        18, 20, 22, 24, 28, 30};
}  // namespace long_name

// The checksum a long name carries of the 11 bytes of its short name.
std::uint8_t ShortNameChecksum(std::span<const std::uint8_t, kShortNameSize> name);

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

// The date and time words of `t`: seconds rounded down to even; a time before 1980 is stored as
// 1980-01-01 00:00:00, one after 2107 as 2107-12-31 23:59:58, and a field out of its range is
// brought to its nearest end.
struct DosStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
DosStamp EncodeDosTime(const DosTime& t);

// Dates the short entry `entry` with `t`: its time of change, and its times of creation and last
// access too, as a new entry has them.
void WriteEntryTimes(std::span<std::uint8_t, kEntrySize> entry, const DosTime& t);

// One file or folder of a folder as the folder holds it: its 32-byte short entry and the long
// name that came before it, when that was whole and its checksum matched this entry. Both are
// views into bytes that must outlive it.
class RawEntry {
 public:
  RawEntry(std::span<const std::uint8_t, kEntrySize> bytes, std::u16string_view longName,
           std::size_t longNameEntries = 0)
      : bytes_(bytes), longName_(longName), longNameEntries_(longNameEntries) {}

  std::span<const std::uint8_t, kEntrySize> Bytes() const { return bytes_; }
  // How many entries right before this one hold its long name, whole and with the checksum of
  // this entry (0 without one).
  std::size_t LongNameEntries() const { return longNameEntries_; }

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
  std::size_t longNameEntries_ = 0;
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
