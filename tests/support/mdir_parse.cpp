// What `mdir -/ -a` lists, read from its text: on Linux from mdir itself, under Wine from a
// listing that a Linux script wrote beforehand.
#include <algorithm>
#include <string>

#include "tests/support/fat_tools.h"

namespace testing_support {
namespace {

// Turns the text of a recursive mdir listing into an MdirListing in one pass over its lines.
// ParseMdir keeps the folder from the latest folder line and hands it to EntryLine, which puts it
// before the entry's name, so the order of lines matters. Lines of no known shape are skipped
// without an error.
constexpr std::string_view kVolumeLine = " Volume in drive : is ";
constexpr std::string_view kFolderLine = "Directory for ::";
constexpr std::string_view kBytesFreeLine = " bytes free";

std::string TrimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Text that ends too early is simply no match, which lets EntryLine probe near the end of a
  // line.
  if (at + count > text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                     text.begin() + static_cast<std::ptrdiff_t>(at + count),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// "NAME     EXT      SIZE YYYY-MM-DD  HH:MM  long name": the short name's parts apart by
// blanks, the size or <DIR>, the date, the time, and the long name when there is one.
std::optional<MdirEntry> EntryLine(const std::string& line, const std::string& folder) {
  // Starts at 1 because the test looks at the character before the date.
  std::size_t date = 1;
  // The date is found by its shape, not by a fixed column. Each Digits call also proves that the
  // dash looked at next is within reach.
  while (date < line.size() &&
         !(line[date - 1] == ' ' && Digits(line, date, 4) && line[date + 4] == '-' &&
           Digits(line, date + 5, 2) && line[date + 7] == '-' && Digits(line, date + 8, 2))) {
    ++date;
  }
  if (date >= line.size()) return std::nullopt;
  // What is left ends in the size, as in "README   TXT      1234", so the last blank separates the
  // size from the short name.
  const std::string before = TrimmedRight(line.substr(0, date - 1));
  const std::size_t sizeAt = before.rfind(' ');
  if (sizeAt == std::string::npos) return std::nullopt;
  MdirEntry entry;
  const std::string size = before.substr(sizeAt + 1);
  entry.folder = size == "<DIR>";
  if (!entry.folder && !Digits(size, 0, size.size())) return std::nullopt;
  entry.size = entry.folder ? 0 : std::stoull(size);
  entry.date = line.substr(date, 10);
  std::size_t at = line.find_first_not_of(' ', date + 10);
  // When only blanks follow the date, `at` is npos and this search finds nothing either, so one
  // test below covers both.
  const std::size_t colon = line.find(':', at);
  if (at == std::string::npos || colon == std::string::npos) return std::nullopt;
  entry.hour = std::stoi(line.substr(at, colon - at));
  entry.minute = std::stoi(line.substr(colon + 1, 2));
  // Steps over the colon and the two digits of the minutes.
  at = colon + 3;
  std::string name =
      line.size() > at + 2 && line.compare(at, 2, "  ") == 0 ? line.substr(at + 2) : "";
  if (name.empty()) {
    const std::string shortName = TrimmedRight(before.substr(0, sizeAt));
    const std::size_t gap = shortName.find(' ');
    // The padded parts are joined by a dot: "README   TXT" becomes "README.TXT", while a name
    // without a gap stays whole.
    name = shortName.substr(0, gap);
    if (gap != std::string::npos)
      name += "." + shortName.substr(shortName.find_first_not_of(' ', gap));
  }
  // These stand for the folder itself and its parent, not for anything inside it.
  if (name == "." || name == "..") return std::nullopt;
  entry.path = folder + "/" + name;
  return entry;
}

}  // namespace

MdirListing ParseMdir(std::string_view out) {
  MdirListing listing;
  std::string folder;
  std::size_t from = 0;
  while (from < out.size()) {
    // A last line without a newline runs to the end of the text.
    const std::size_t end = std::min(out.find('\n', from), out.size());
    const std::string line(out.substr(from, end - from));
    from = end + 1;
    if (line.starts_with(kVolumeLine)) {
      listing.label = TrimmedRight(line.substr(kVolumeLine.size()));
    } else if (line.starts_with(kFolderLine)) {
      folder = line.substr(kFolderLine.size());
      // The root becomes empty because EntryLine adds the slash: "/NAME" instead of "//NAME".
      if (folder == "/") folder.clear();
    } else if (auto entry = EntryLine(line, folder)) {
      listing.entries.push_back(*entry);
    } else if (line.ends_with(kBytesFreeLine)) {
      // Gathering single digits copes with a number split into groups: "1 457 664 bytes free"
      // gives 1457664.
      std::string digits;
      for (const char c : line) {
        if (c >= '0' && c <= '9') digits.push_back(c);
      }
      // stoull throws on an empty string, so a line without digits leaves bytesFree as it was.
      if (!digits.empty()) listing.bytesFree = std::stoull(digits);
    }
  }
  return listing;
}

}  // namespace testing_support
