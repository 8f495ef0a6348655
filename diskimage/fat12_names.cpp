// The names a FAT12 writer gives: checks, short names, long-name entries and volume labels.
#include "diskimage/fat12_names.h"

#include <algorithm>
#include <optional>

#include "diskimage/fat12_bytes.h"
#include "platform/text/cp852.h"
#include "platform/text/search_fold.h"
#include "platform/text/utf8.h"

namespace diskimage::fat12 {
namespace {

constexpr std::u32string_view kNotInNames = U"\\/:*?\"<>|";
constexpr std::string_view kNotInShortNames = "+,;=[]";
constexpr std::u32string_view kNotInLabels = U"*?/\\|.,;:+=[]<>\"";
constexpr std::uint8_t kStandIn = '_';
constexpr std::size_t kExtensionSize = kShortNameSize - short_entry::kBaseSize;
constexpr int kMaxTail = 999'999;

std::optional<std::u32string> CodePoints(std::string_view utf8) {
  std::u32string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto cp = text::NextUtf8(utf8, pos);
    if (!cp) return std::nullopt;
    out.push_back(*cp);
  }
  return out;
}

bool IsControl(char32_t cp) {
  return cp < 0x20;
}

// The byte of a character in a short name, in capitals; nothing where a short name cannot hold
// it (a character code page 852 lacks, or "+").
std::optional<std::uint8_t> ShortNameByte(char32_t cp) {
  const auto byte = text::Cp852Byte(text::UpperLatin(cp));
  if (!byte || IsControl(*byte) ||
      kNotInShortNames.find(static_cast<char>(*byte)) != std::string_view::npos) {
    return std::nullopt;
  }
  return byte;
}

// The case of a part of a name that fits a short name: the flag that keeps it, or nothing when
// the flags cannot (capitals and small letters mixed, or a small letter beyond ASCII, which
// some readers of the flags leave in capitals).
std::optional<std::uint8_t> CaseFlag(std::u32string_view part, std::uint8_t flag) {
  bool small = false;
  bool capital = false;
  for (const char32_t cp : part) {
    if (text::UpperLatin(cp) != cp) {
      if (cp >= 0x80) return std::nullopt;
      small = true;
    }
    capital = capital || text::LowerLatin(cp) != cp;
  }
  if (small && capital) return std::nullopt;
  return small ? flag : std::uint8_t{0};
}

ShortName11 Compose(const std::vector<std::uint8_t>& base, const std::vector<std::uint8_t>& ext) {
  ShortName11 name;
  name.fill(' ');
  std::ranges::copy(base, name.begin());
  std::ranges::copy(ext, name.begin() + short_entry::kBaseSize);
  if (name[0] == short_entry::kDeleted) name[0] = short_entry::kStandsForE5;
  return name;
}

}  // namespace

NameProblem CheckName(std::string_view name) {
  const auto cps = CodePoints(name);
  if (!cps) return NameProblem::kNotUtf8;
  if (cps->empty()) return NameProblem::kEmpty;
  for (const char32_t cp : *cps) {
    if (IsControl(cp) || kNotInNames.find(cp) != std::u32string_view::npos) {
      return NameProblem::kForbiddenCharacter;
    }
  }
  if (cps->back() == U'.' || cps->back() == U' ') return NameProblem::kTrailingDotOrBlank;
  if (text::Utf8ToUtf16(name)->size() > long_name::kMaxLongName) return NameProblem::kTooLong;
  return NameProblem::kNone;
}

bool SameFatName(std::string_view a, std::string_view b) {
  const auto left = CodePoints(a);
  const auto right = CodePoints(b);
  if (!left || !right) return a == b;
  return std::ranges::equal(*left, *right, [](char32_t x, char32_t y) {
    return text::UpperLatin(x) == text::UpperLatin(y);
  });
}

std::size_t StoredName::Entries() const {
  const std::size_t units = long_name::kUnitsPerPart;
  return 1 + (longName.size() + units - 1) / units;
}

StoredName MakeStoredName(std::string_view name,
                          const std::function<bool(const ShortName11&)>& taken) {
  const std::u32string cps = CodePoints(name).value_or(U"_");
  // The name in short-name bytes, blanks dropped and leading dots with them.
  bool lossy = false;
  std::vector<std::uint8_t> bytes;
  for (const char32_t cp : cps) {
    if (cp == U' ' || (cp == U'.' && bytes.empty())) continue;
    const auto byte = cp == U'.' ? std::optional<std::uint8_t>('.') : ShortNameByte(cp);
    lossy = lossy || !byte;
    bytes.push_back(byte.value_or(kStandIn));
  }
  const auto lastDot = std::ranges::find(bytes.rbegin(), bytes.rend(), '.');
  const std::size_t baseEnd =
      lastDot == bytes.rend() ? bytes.size() : static_cast<std::size_t>(bytes.rend() - lastDot) - 1;
  std::vector<std::uint8_t> base;
  std::ranges::copy_if(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(baseEnd),
                       std::back_inserter(base), [](std::uint8_t b) { return b != '.'; });
  std::vector<std::uint8_t> ext;
  if (baseEnd < bytes.size())
    ext.assign(bytes.begin() + static_cast<std::ptrdiff_t>(baseEnd) + 1, bytes.end());
  if (base.empty()) base.push_back(kStandIn);

  // The name is its own short name when nothing of it was dropped, cut or replaced.
  const std::size_t dot = cps.rfind(U'.');
  const bool fits = !lossy && base.size() <= short_entry::kBaseSize &&
                    ext.size() <= kExtensionSize &&
                    cps.size() == base.size() + (ext.empty() ? 0 : ext.size() + 1) &&
                    (ext.empty() ? dot == std::u32string::npos : dot == base.size());
  base.resize(std::min(base.size(), short_entry::kBaseSize));
  ext.resize(std::min(ext.size(), kExtensionSize));

  StoredName stored;
  stored.shortName = Compose(base, ext);
  if (fits && !taken(stored.shortName)) {
    const std::u32string_view whole(cps);
    const auto baseCase = CaseFlag(whole.substr(0, base.size()), short_entry::kLowerName);
    const auto extCase = ext.empty()
                             ? std::optional<std::uint8_t>(0)
                             : CaseFlag(whole.substr(dot + 1), short_entry::kLowerExtension);
    if (baseCase && extCase) {
      stored.caseFlags = static_cast<std::uint8_t>(*baseCase | *extCase);
      return stored;
    }
    stored.longName = text::Utf8ToUtf16(name).value_or(u"");
    return stored;
  }
  stored.longName = text::Utf8ToUtf16(name).value_or(u"");
  for (int n = 1; n <= kMaxTail; ++n) {
    const std::string tail = "~" + std::to_string(n);
    std::vector<std::uint8_t> tailed(
        base.begin(), base.begin() + static_cast<std::ptrdiff_t>(std::min(
                                         base.size(), short_entry::kBaseSize - tail.size())));
    tailed.insert(tailed.end(), tail.begin(), tail.end());
    stored.shortName = Compose(tailed, ext);
    if (!taken(stored.shortName)) break;
  }
  return stored;
}

std::vector<std::array<std::uint8_t, kEntrySize>> LongNameEntries(std::u16string_view longName,
                                                                  const ShortName11& shortName) {
  using namespace long_name;
  const std::size_t parts = (longName.size() + kUnitsPerPart - 1) / kUnitsPerPart;
  const std::uint8_t checksum = ShortNameChecksum(shortName);
  std::vector<std::array<std::uint8_t, kEntrySize>> entries;
  for (std::size_t part = parts; part >= 1; --part) {
    std::array<std::uint8_t, kEntrySize> entry{};
    entry[0] = static_cast<std::uint8_t>(part | (part == parts ? kLastPart : 0));
    entry[short_entry::kAttributes] = kLongNameAttributes;
    entry[kLongChecksum] = checksum;
    for (std::size_t i = 0; i < kUnitsPerPart; ++i) {
      const std::size_t at = (part - 1) * kUnitsPerPart + i;
      const std::uint16_t unit = at < longName.size()    ? longName[at]
                                 : at == longName.size() ? 0x0000
                                                         : 0xFFFF;
      Write16(entry, kUnitOffsets[i], unit);
    }
    entries.push_back(entry);
  }
  return entries;
}

Label MakeLabel(std::string_view label) {
  Label made;
  made.bytes.fill(' ');
  const auto cps = CodePoints(label);
  if (!cps) {
    made.problem = LabelProblem::kNotUtf8;
    return made;
  }
  std::u32string_view text(*cps);
  while (!text.empty() && text.back() == U' ') text.remove_suffix(1);
  if (text.empty()) {
    constexpr std::string_view kNoName = "NO NAME";
    std::ranges::copy(kNoName, made.bytes.begin());
    return made;
  }
  made.empty = false;
  if (text.size() > kShortNameSize) made.problem = LabelProblem::kTooLong;
  for (std::size_t i = 0; i < text.size() && made.problem == LabelProblem::kNone; ++i) {
    if (IsControl(text[i]) || kNotInLabels.find(text[i]) != std::u32string_view::npos) {
      made.problem = LabelProblem::kForbiddenCharacter;
    } else if (text[i] < 0x80) {
      made.bytes[i] = static_cast<std::uint8_t>(text::UpperLatin(text[i]));
    } else {
      made.problem = LabelProblem::kBeyondAscii;
    }
  }
  return made;
}

}  // namespace diskimage::fat12
