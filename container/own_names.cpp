// The names of the files this program keeps beside a container.
#include "container/own_names.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace vrx {
namespace {

// Builds the names of the copy and the journals kept beside a container, purely from its path and
// without touching the disk. Each name comes in a long form, the full file name plus a suffix, and
// a short form that keeps at most 32 bytes of it and adds a hash. Both forms are recomputed on
// every call, so changing a suffix, this length or the hash would leave files already on disk
// unfound.
constexpr std::size_t kKeptNameBytes = 32;

// FNV-1a: cheap, and spreads names that differ only near their end.
std::uint64_t Hash(const std::u8string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char8_t c : text) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

bool ContinuesACharacter(char8_t c) {
  return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80;
}

std::u8string JournalSuffix(int alternative) {
  std::u8string suffix = u8".journal";
  if (alternative > 0) {
    // Alternative 0 gives ".journal" and 1 gives ".journal-2"; no name ends in "-1".
    const std::string number = std::to_string(alternative + 1);
    suffix += u8"-";
    suffix.append(number.begin(), number.end());
  }
  return suffix;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const std::u8string& suffix) {
  std::filesystem::path named = path;
  // += adds no separator and keeps the extension: "a.vrx" becomes "a.vrx.new".
  named += std::filesystem::path(suffix);
  return named;
}

// The first bytes of the name, "~", the hash of the whole name, then `suffix`.
std::filesystem::path ShortName(const std::filesystem::path& path, const std::u8string& suffix) {
  const std::u8string name = path.filename().u8string();
  // The cut moves back to the start of a UTF-8 character: if a three-byte one fills bytes 31 to
  // 33, 31 bytes are kept.
  std::size_t kept = std::min(name.size(), kKeptNameBytes);
  while (kept > 0 && kept < name.size() && ContinuesACharacter(name[kept])) --kept;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::u8string tail = u8"~";
  const std::uint64_t hash = Hash(name);
  // Highest digit first with leading zeros kept, so the hash always takes 16 characters.
  for (int shift = 60; shift >= 0; shift -= 4) {
    tail.push_back(static_cast<char8_t>(kDigits[(hash >> shift) & 0xF]));
  }
  tail += suffix;
  return path.parent_path() / std::filesystem::path(name.substr(0, kept) + tail);
}

}  // namespace

std::filesystem::path CopyPathFor(const std::filesystem::path& path) {
  return WithSuffix(path, u8".new");
}

std::filesystem::path ShortCopyPathFor(const std::filesystem::path& path) {
  return ShortName(path, u8".new");
}

std::filesystem::path JournalPathFor(const std::filesystem::path& container, int alternative) {
  return WithSuffix(container, JournalSuffix(alternative));
}

std::filesystem::path ShortJournalPathFor(const std::filesystem::path& container, int alternative) {
  return ShortName(container, JournalSuffix(alternative));
}

std::vector<std::filesystem::path> OwnNamesBeside(const std::filesystem::path& container) {
  std::vector<std::filesystem::path> names = {CopyPathFor(container), ShortCopyPathFor(container)};
  for (int alternative = 0; alternative < kJournalNames; ++alternative) {
    names.push_back(JournalPathFor(container, alternative));
    names.push_back(ShortJournalPathFor(container, alternative));
  }
  return names;
}

}  // namespace vrx
