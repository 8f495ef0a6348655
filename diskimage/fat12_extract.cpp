// Copying files of a FAT12 disk out to a folder, safely.
#include "diskimage/fat12_extract.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "platform/files/files.h"
#include "platform/text/search_fold.h"
#include "platform/text/utf8.h"

namespace diskimage::fat12 {
namespace {

namespace fs = std::filesystem;

constexpr char kSafe = '_';
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::string_view kForbidden = "/\\:*?\"<>|";

bool IsControl(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
}

// Whether `name` is a device of DOS or Windows, whatever follows a dot: "CON", "nul.txt".
bool IsDeviceName(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  static constexpr std::array<std::string_view, 7> kDevices = {"CON",    "PRN",     "AUX",   "NUL",
                                                               "CONIN$", "CONOUT$", "CLOCK$"};
  if (std::ranges::find(kDevices, base) != kDevices.end()) return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

// Cuts UTF-8 text to at most `bytes` bytes, at the start of a character.
void CutAtCharacter(std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

bool IsRealFolder(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// "name (2).ext", the n-th of several entries whose safe names are the same.
std::string Numbered(const std::string& name, int n) {
  const std::size_t dot = name.rfind('.');
  const std::size_t at = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, at) + " (" + std::to_string(n) + ")" + name.substr(at);
}

// A copy of what the disk keeps: written and closed, not synced file by file (hundreds of
// syncs would make a user wait long on a slow card, and the disk still holds every byte).
bool WriteWhole(files::OutputFile& out, std::span<const std::uint8_t> bytes) {
  return out.Write(bytes) && out.Close();
}

// Where each chosen node goes: its folder's target, or `folder` for the top of a choice; names
// that would meet in one folder (they differ only in characters made safe, or in case) are
// numbered.
std::vector<ExtractItem> PlanTargets(const DiskTree& tree, std::span<const int> chosen,
                                     const fs::path& folder) {
  const std::size_t count = tree.nodes.size();
  std::vector<bool> picked(count, false);
  for (const int node : chosen) {
    if (node >= 0 && static_cast<std::size_t>(node) < count) {
      picked[static_cast<std::size_t>(node)] = true;
    }
  }
  std::vector<std::optional<std::size_t>> itemOf(count);  // a node's item, once placed
  std::vector<ExtractItem> items;
  std::set<std::pair<long, std::u32string>> used;  // (the folder's item, a folded name)
  for (std::size_t i = 0; i < count; ++i) {
    const Node& node = tree.nodes[i];
    const auto parent = node.parent >= 0 ? itemOf[static_cast<std::size_t>(node.parent)]
                                         : std::optional<std::size_t>();
    // Parents come before their entries, so a folder's item is known when its entries come.
    if (!picked[i] && !parent) continue;
    const fs::path& into = parent ? items[*parent].target : folder;
    const long key = parent ? static_cast<long>(*parent) : -1;
    const std::string safe = SafeFileName(node.entry.name);
    std::string name = safe;
    for (int n = 2; !used.insert({key, text::FoldUtf8(name)}).second; ++n) {
      name = SafeFileName(Numbered(safe, n));
    }
    ExtractItem item;
    item.node = static_cast<int>(i);
    item.target = into / PathFromUtf8(name);
    itemOf[i] = items.size();
    items.push_back(std::move(item));
  }
  return items;
}

// What is in the way of writing `item`, when nothing may be replaced.
bool InTheWay(const DiskTree& tree, const ExtractItem& item) {
  const bool folder = tree.nodes[static_cast<std::size_t>(item.node)].entry.IsFolder();
  return folder ? Exists(item.target) && !IsRealFolder(item.target) : Exists(item.target);
}

}  // namespace

std::string SafeFileName(std::string_view name) {
  std::string out;
  for (std::size_t pos = 0; pos < name.size();) {
    const auto cp = text::NextUtf8(name, pos);
    if (!cp) {
      ++pos;
      out.push_back(kSafe);
    } else if (IsControl(*cp) ||
               (*cp < 0x80 && kForbidden.find(static_cast<char>(*cp)) != std::string_view::npos)) {
      out.push_back(kSafe);
    } else {
      text::AppendUtf8(out, *cp);
    }
  }
  CutAtCharacter(out, kMaxNameBytes - 1);  // room for a "_" in front of a device name
  // Windows drops trailing dots and blanks: "A." would be another name of "A".
  for (auto c = out.rbegin(); c != out.rend() && (*c == '.' || *c == ' '); ++c) *c = kSafe;
  if (out.empty()) out.push_back(kSafe);
  if (IsDeviceName(out)) out.insert(out.begin(), kSafe);
  return out;
}

fs::path PathFromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string_view ExtractStatusText(ExtractStatus status) {
  switch (status) {
    case ExtractStatus::kWritten:
      return "written";
    case ExtractStatus::kExists:
      return "is there already";
    case ExtractStatus::kNotStarted:
      return "not written";
    case ExtractStatus::kDamaged:
      return "not written, the file is damaged";
    case ExtractStatus::kCannotCreate:
      return "cannot be made";
    case ExtractStatus::kCannotWrite:
      return "cannot be written";
  }
  return "not written";
}

bool ExtractReport::Complete() const {
  return std::ranges::all_of(
      items, [](const ExtractItem& item) { return item.status == ExtractStatus::kWritten; });
}

ExtractReport ExtractNodes(std::span<const std::uint8_t> area, const DiskTree& tree,
                           std::span<const int> chosen, const fs::path& folder,
                           const ExtractOptions& options) {
  ExtractReport report;
  report.items = PlanTargets(tree, chosen, folder);
  if (!tree.volume) return report;
  if (!options.replace) {
    bool blocked = false;
    for (ExtractItem& item : report.items) {
      if (InTheWay(tree, item)) {
        item.status = ExtractStatus::kExists;
        blocked = true;
      }
    }
    if (blocked) return report;
  }
  std::vector<bool> failedFolder(tree.nodes.size(), false);
  for (ExtractItem& item : report.items) {
    const Node& node = tree.nodes[static_cast<std::size_t>(item.node)];
    if (node.parent >= 0 && failedFolder[static_cast<std::size_t>(node.parent)]) {
      item.status = ExtractStatus::kCannotCreate;
      failedFolder[static_cast<std::size_t>(item.node)] = node.entry.IsFolder();
      continue;
    }
    if (node.entry.IsFolder()) {
      const bool made = files::MakeFolder(item.target) != files::FolderStatus::kFailed;
      item.status = made ? ExtractStatus::kWritten : ExtractStatus::kCannotCreate;
      failedFolder[static_cast<std::size_t>(item.node)] = !made;
      continue;
    }
    const FileBytes file = ReadFileBytes(area, *tree.volume, node.entry);
    if (file.problem != Problem::kNone) {
      item.status = ExtractStatus::kDamaged;
      item.damage = file.problem;
      continue;
    }
    item.status = WriteNewFile(item.target, file.bytes, options.replace);
  }
  return report;
}

ExtractStatus WriteNewFile(const fs::path& target, std::span<const std::uint8_t> bytes,
                           bool replace) {
  if (auto out = files::CreateNew(target)) {
    return WriteWhole(*out, bytes) ? ExtractStatus::kWritten : ExtractStatus::kCannotWrite;
  }
  if (!Exists(target)) return ExtractStatus::kCannotCreate;
  if (!replace) return ExtractStatus::kExists;
  if (IsRealFolder(target)) return ExtractStatus::kCannotCreate;
  // Written beside it first, so that a failed write leaves the old file as it was.
  fs::path beside = target;
  beside += ".vrx-new";
  files::Creation created = files::CreateCopy(beside);
  if (created.status != files::CreateStatus::kCreated) return ExtractStatus::kCannotCreate;
  if (!created.file->Write(bytes)) return ExtractStatus::kCannotWrite;
  // The name is replaced (a link too, never written through); a failure removes the new file.
  if (created.file->RenameOver(target) != files::RenameStatus::kRenamed) {
    return ExtractStatus::kCannotCreate;
  }
  return ExtractStatus::kWritten;
}

}  // namespace diskimage::fat12
