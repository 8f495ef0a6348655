// The names a FAT12 writer gives: long names checked, short names made as Windows makes them (in
// code page 852, unique within their folder), the VFAT entries of a long name, volume labels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/fat12_folder.h"

namespace diskimage::fat12 {

// The 11 bytes of a short name as its entry holds them: base and extension filled with blanks.
using ShortName11 = std::array<std::uint8_t, kShortNameSize>;

enum class NameProblem {
  kNone,
  kNotUtf8,             // the name is no valid UTF-8
  kEmpty,               // no name at all
  kTooLong,             // more than 255 UTF-16 units
  kForbiddenCharacter,  // a control character or one of \ / : * ? " < > |
  kTrailingDotOrBlank,  // it ends in a dot or a blank, which FAT drops ("." and ".." too)
};

// Whether `name` (UTF-8) can name a file or folder of a FAT disk as it is.
NameProblem CheckName(std::string_view name);

// Whether two names (UTF-8) are the same name to FAT, which tells no case apart: equal but for
// the case of the letters of ASCII, Latin-1 and Latin Extended-A ("Kůň.TXT", "KŮŇ.txt").
bool SameFatName(std::string_view a, std::string_view b);

// How a new file or folder is named in its entries.
struct StoredName {
  ShortName11 shortName{};     // as stored: a first byte 0xE5 is kept as 0x05
  std::uint8_t caseFlags = 0;  // short_entry::kLowerName, kLowerExtension
  std::u16string longName;     // empty where the short name and its case flags say it all
  // How many entries the name takes: the parts of its long name and the short entry.
  std::size_t Entries() const;
};

// The entries that store `name` (which CheckName passes) in a folder where `taken` tells the
// short names already in use. The short name is made as Windows makes it: the name in capitals
// and in code page 852, a character the code page lacks (or one no short name may hold, such
// as "+") as "_"; blanks, leading dots and all dots but the last dropped; 8 characters of base
// and 3 of extension. A name that is its short name as it stands ("README.TXT", "readme.txt",
// whose lower case the flags keep) gets no long name; any other gets one, and a short name
// with the first free tail "~1" to "~999999" ("PROGRA~1").
StoredName MakeStoredName(std::string_view name,
                          const std::function<bool(const ShortName11&)>& taken);

// The long-name entries of `longName` for the short name `shortName`, in the order they are
// stored (its last part first): 13 UTF-16 units each, the name ended by a zero unit and filled
// with 0xFFFF, each with the short name's checksum.
std::vector<std::array<std::uint8_t, kEntrySize>> LongNameEntries(std::u16string_view longName,
                                                                  const ShortName11& shortName);

enum class LabelProblem {
  kNone,
  kNotUtf8,
  kTooLong,             // more than 11 characters
  kForbiddenCharacter,  // a control character or one of * ? / \ | . , ; : + = [ ] < > "
  kBeyondAscii,         // a letter such as "Ř": see MakeLabel
};

struct Label {
  ShortName11 bytes{};  // in capitals, code page 852, filled with blanks; "NO NAME" for none
  bool empty = true;    // no label was given: no label entry goes into the root folder
  LabelProblem problem = LabelProblem::kNone;
};

// The volume label `label` (UTF-8) as the boot sector and the root folder hold it: in capitals,
// as Windows writes it; blanks at its end dropped. ASCII only: the container's list shows a
// label's bytes as they are, in Windows-1250, where the letters of code page 852 would read as
// others, and Debian's fsck.fat takes a label byte past 0x7F for a control character.
Label MakeLabel(std::string_view label);

}  // namespace diskimage::fat12
