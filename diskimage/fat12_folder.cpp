// The entries of one FAT folder, with their VFAT long names.
#include "diskimage/fat12_folder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "diskimage/fat12_bytes.h"
#include "platform/text/cp852.h"
#include "platform/text/search_fold.h"
#include "platform/text/utf8.h"

namespace diskimage::fat12 {
namespace {

// Offsets in a short entry.
constexpr std::size_t kAttributes = 11;    // +11
constexpr std::size_t kCaseFlags = 12;     // +12  bit 3: name, bit 4: extension in lower case
constexpr std::size_t kTime = 22;          // +22
constexpr std::size_t kDate = 24;          // +24
constexpr std::size_t kFirstCluster = 26;  // +26
constexpr std::size_t kSize = 28;          // +28
constexpr std::uint8_t kLowerName = 0x08;
constexpr std::uint8_t kLowerExtension = 0x10;
constexpr std::size_t kBaseSize = 8;

// First bytes with a meaning.
constexpr std::uint8_t kEndOfFolder = 0x00;
constexpr std::uint8_t kDeleted = 0xE5;
constexpr std::uint8_t kStandsForE5 = 0x05;  // a name that really begins with 0xE5

// A long-name part: ordinal at +0 (0x40 on the last part, which comes first), 13 UTF-16 units
// at +1, +14 and +28, the attribute 0x0F at +11, the short name's checksum at +13.
constexpr std::uint8_t kLongNameAttributes = 0x0F;
constexpr std::uint8_t kLastPart = 0x40;
constexpr std::size_t kLongChecksum = 13;
constexpr std::size_t kUnitsPerPart = 13;
constexpr std::size_t kMaxParts = 20;  // 255 characters
constexpr std::size_t kMaxLongName = 255;
constexpr std::array<std::size_t, kUnitsPerPart> kUnitOffsets = {1,  3,  5,  7,  9,  14, 16,
                                                                 18, 20, 22, 24, 28, 30};

bool IsLongNamePart(std::span<const std::uint8_t, kEntrySize> entry) {
  return (entry[kAttributes] & 0x3F) == kLongNameAttributes;
}

// The checksum a long name carries of the 11 bytes of its short name.
std::uint8_t ShortNameChecksum(std::span<const std::uint8_t, kEntrySize> entry) {
  // Each step turns the sum right by one bit and adds the next byte.
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < kShortNameSize; ++i) {
    sum = static_cast<std::uint8_t>(std::rotr(sum, 1) + entry[i]);
  }
  return sum;
}

bool IsDotEntry(std::span<const std::uint8_t, kEntrySize> entry) {
  static constexpr std::string_view kDot = ".          ";
  static constexpr std::string_view kDotDot = "..         ";
  const auto name = std::string_view(reinterpret_cast<const char*>(entry.data()), kShortNameSize);
  return name == kDot || name == kDotDot;
}

// The parts of a long name as they come, last part first, checked against each other.
class LongNameParts {
 public:
  void Drop() {
    expected_ = 0;
    complete_ = false;
  }

  void Take(std::span<const std::uint8_t, kEntrySize> entry) {
    const std::size_t ordinal = entry[0] & 0x3F;
    if ((entry[0] & kLastPart) != 0) {
      if (ordinal == 0 || ordinal > kMaxParts) return Drop();
      parts_ = ordinal;
      checksum_ = entry[kLongChecksum];
    } else if (expected_ == 0 || ordinal != expected_ || entry[kLongChecksum] != checksum_) {
      return Drop();  // a part out of order, or of another name
    }
    char16_t* into = units_.data() + (ordinal - 1) * kUnitsPerPart;
    if constexpr (std::endian::native == std::endian::little) {
      // The units as they lie (a find reads every long name of every disk).
      std::memcpy(into, entry.data() + 1, 5 * sizeof(char16_t));
      std::memcpy(into + 5, entry.data() + 14, 6 * sizeof(char16_t));
      std::memcpy(into + 11, entry.data() + 28, 2 * sizeof(char16_t));
    } else {
      for (std::size_t i = 0; i < kUnitsPerPart; ++i) {
        into[i] = static_cast<char16_t>(Read16(entry, kUnitOffsets[i]));
      }
    }
    if ((entry[0] & kLastPart) != 0) {
      // The name ends in its last part, at a zero unit or with the part. Read from the entry
      // itself: loads of the units just stored would wait for the stores.
      std::size_t units = 0;
      while (units < kUnitsPerPart &&
             (entry[kUnitOffsets[units]] | entry[kUnitOffsets[units] + 1]) != 0) {
        ++units;
      }
      length_ = (ordinal - 1) * kUnitsPerPart + units;
    }
    expected_ = ordinal - 1;
    complete_ = expected_ == 0;
  }

  // The long name, when every part came and they belong to `entry`; empty otherwise. Either
  // way the parts are used up.
  std::u16string_view For(std::span<const std::uint8_t, kEntrySize> entry) {
    const bool whole = complete_ && checksum_ == ShortNameChecksum(entry);
    Drop();
    if (!whole) return {};
    return length_ > 0 && length_ <= kMaxLongName ? std::u16string_view(units_.data(), length_)
                                                  : std::u16string_view{};
  }

 private:
  // Not cleared: a name is given only when every part of it was stored.
  std::array<char16_t, kMaxParts * kUnitsPerPart> units_;
  std::size_t parts_ = 0;
  std::size_t length_ = 0;    // of the name, in units
  std::size_t expected_ = 0;  // the ordinal of the next part; 0 when none is awaited
  bool complete_ = false;
  std::uint8_t checksum_ = 0;
};

}  // namespace

DosTime DecodeDosTime(std::uint16_t date, std::uint16_t time) {
  DosTime t;
  t.year = 1980 + (date >> 9);
  t.month = (date >> 5) & 0x0F;
  t.day = date & 0x1F;
  t.hour = time >> 11;
  t.minute = (time >> 5) & 0x3F;
  t.second = (time & 0x1F) * 2;
  return t;
}

std::uint32_t RawEntry::Size() const {
  return Read32(bytes_, kSize);
}

std::uint16_t RawEntry::FirstCluster() const {
  return Read16(bytes_, kFirstCluster);
}

DosTime RawEntry::Modified() const {
  return DecodeDosTime(Read16(bytes_, kDate), Read16(bytes_, kTime));
}

std::size_t RawEntry::ShortNameBytes(std::array<std::uint8_t, kShortNameSize + 1>& out) const {
  std::size_t baseEnd = kBaseSize;
  while (baseEnd > 0 && bytes_[baseEnd - 1] == ' ') --baseEnd;
  std::size_t extensionEnd = kShortNameSize;
  while (extensionEnd > kBaseSize && bytes_[extensionEnd - 1] == ' ') --extensionEnd;
  std::size_t n = 0;
  for (std::size_t i = 0; i < baseEnd; ++i) out[n++] = bytes_[i];
  if (n > 0 && out[0] == kStandsForE5) out[0] = kDeleted;
  if (extensionEnd > kBaseSize) {
    out[n++] = '.';
    for (std::size_t i = kBaseSize; i < extensionEnd; ++i) out[n++] = bytes_[i];
  }
  return n;
}

std::string RawEntry::ShortName() const {
  std::array<std::uint8_t, kShortNameSize + 1> name;
  const std::size_t n = ShortNameBytes(name);
  return text::Cp852ToUtf8(std::string_view(reinterpret_cast<const char*>(name.data()), n));
}

std::string RawEntry::Name() const {
  if (!longName_.empty()) return text::Utf16ToUtf8(longName_);
  std::array<std::uint8_t, kShortNameSize + 1> name;
  const std::size_t n = ShortNameBytes(name);
  const std::uint8_t flags = bytes_[kCaseFlags];
  std::string out;
  bool inExtension = false;
  for (std::size_t i = 0; i < n; ++i) {
    inExtension = inExtension || name[i] == '.';
    const bool lower = (flags & (inExtension ? kLowerExtension : kLowerName)) != 0;
    const char32_t cp = text::Cp852CodePoint(name[i]);
    text::AppendUtf8(out, lower ? text::LowerLatin(cp) : cp);
  }
  return out;
}

void ReadFolder(std::span<const std::uint8_t> area, std::span<const ByteRange> ranges,
                EntrySink& sink, bool root) {
  LongNameParts longName;
  // A subfolder begins with "." and ".."; nothing else holds them.
  constexpr std::uint64_t kDotEntries = 2;
  std::uint64_t index = 0;  // of the entry in the folder
  for (const ByteRange& range : ranges) {
    if (range.offset >= area.size()) continue;
    const std::uint64_t end = std::min<std::uint64_t>(range.End(), area.size());
    for (std::uint64_t at = range.offset; at + kEntrySize <= end; at += kEntrySize, ++index) {
      const std::span<const std::uint8_t, kEntrySize> entry(area.data() + at, kEntrySize);
      if (entry[0] == kEndOfFolder) return;
      if (entry[0] == kDeleted) {
        longName.Drop();
      } else if (IsLongNamePart(entry)) {
        longName.Take(entry);
      } else if ((entry[kAttributes] & attribute::kVolumeLabel) != 0) {
        longName.Drop();
        sink.VolumeLabel(entry.first<kShortNameSize>());
      } else if (IsDotEntry(entry)) {
        longName.Drop();
        if (root || index >= kDotEntries) sink.StrayDotEntry();
      } else if (!sink.Entry(RawEntry(entry, longName.For(entry)))) {
        return;
      }
    }
  }
}

}  // namespace diskimage::fat12
