// The copy that is to take a file's place.
#include "container/copy_file.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace vrx {
namespace {

// With "~", 16 digits and ".new" after it, a short name has at most 32 + 21 = 53 bytes.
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

// UTF-8 bytes after a character's first are 10xxxxxx: č is C4 8D, and 8D & C0 gives 80.
bool ContinuesACharacter(char8_t c) {
  return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80;
}

}  // namespace

std::filesystem::path CopyPathFor(const std::filesystem::path& path) {
  std::filesystem::path copy = path;
  copy += ".new";
  return copy;
}

std::filesystem::path ShortCopyPathFor(const std::filesystem::path& path) {
  const std::u8string name = path.filename().u8string();
  // A name of up to 32 bytes stays whole. A longer one is cut further back while the first byte
  // dropped continues a character: a letter at indexes 31 and 32 leaves 31 bytes.
  std::size_t kept = std::min(name.size(), kKeptNameBytes);
  while (kept > 0 && kept < name.size() && ContinuesACharacter(name[kept])) --kept;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::u8string tail = u8"~";
  const std::uint64_t hash = Hash(name);
  // Highest four bits first, leading zeros kept, so the tail's length is fixed.
  for (int shift = 60; shift >= 0; shift -= 4) {
    tail.push_back(static_cast<char8_t>(kDigits[(hash >> shift) & 0xF]));
  }
  tail += u8".new";
  return path.parent_path() / std::filesystem::path(name.substr(0, kept) + tail);
}

files::Creation CreateCopyBeside(const std::filesystem::path& path, std::filesystem::path& name) {
  name = CopyPathFor(path);
  files::Creation created = files::CreateCopy(name);
  // Only a name too long gets a second try; success or another failure returns with `name` still
  // the long one.
  if (created.status != files::CreateStatus::kNameTooLong) return created;
  name = ShortCopyPathFor(path);
  return files::CreateCopy(name);
}

}  // namespace vrx
