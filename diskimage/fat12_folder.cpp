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

using namespace short_entry;
using namespace long_name;

bool IsLongNamePart(std::span<const std::uint8_t, kEntrySize> entry) {
  return (entry[kAttributes] & 0x3F) == kLongNameAttributes;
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

  // The long name, when every part came and they belong to `entry`, and in `parts` the entries
  // it took; empty and 0 otherwise. Either way the parts are used up.
  std::u16string_view For(std::span<const std::uint8_t, kEntrySize> entry, std::size_t& parts) {
    const bool whole = complete_ && checksum_ == ShortNameChecksum(entry.first<kShortNameSize>());
    Drop();
    parts = 0;
    if (!whole) return {};
    parts = parts_;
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

std::uint8_t ShortNameChecksum(std::span<const std::uint8_t, kShortNameSize> name) {
  // Each step turns the sum right by one bit and adds the next byte.
  std::uint8_t sum = 0;
  for (const std::uint8_t byte : name) sum = static_cast<std::uint8_t>(std::rotr(sum, 1) + byte);
  return sum;
}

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

DosStamp EncodeDosTime(const DosTime& t) {
  if (t.year < 1980) return {(1 << 5) | 1, 0};
  if (t.year > 2107) return EncodeDosTime({2107, 12, 31, 23, 59, 59});
  const auto date =
      ((t.year - 1980) << 9) | (std::clamp(t.month, 1, 12) << 5) | std::clamp(t.day, 1, 31);
  const auto time = (std::clamp(t.hour, 0, 23) << 11) | (std::clamp(t.minute, 0, 59) << 5) |
                    (std::clamp(t.second, 0, 59) / 2);
  return {static_cast<std::uint16_t>(date), static_cast<std::uint16_t>(time)};
}

void WriteEntryTimes(std::span<std::uint8_t, kEntrySize> entry, const DosTime& t) {
  const DosStamp stamp = EncodeDosTime(t);
  Write16(entry, kCreatedTime, stamp.time);
  Write16(entry, kCreatedDate, stamp.date);
  Write16(entry, kAccessedDate, stamp.date);
  Write16(entry, kTime, stamp.time);
  Write16(entry, kDate, stamp.date);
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
      } else {
        std::size_t parts = 0;
        const std::u16string_view name = longName.For(entry, parts);
        if (!sink.Entry(RawEntry(entry, name, parts))) return;
      }
    }
  }
}

}  // namespace diskimage::fat12
