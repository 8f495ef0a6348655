// Copying files of a FAT12 disk out to a folder, safely: the folder's own file system says which
// names are taken, never a guess of its rules.
#include "diskimage/fat12_extract.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <utility>

#include "platform/files/files.h"
#include "platform/text/native_names.h"
#include "platform/text/search_fold.h"
#include "platform/text/utf8.h"

namespace diskimage::fat12 {
namespace {

namespace fs = std::filesystem;

constexpr char kSafe = '_';
constexpr std::string_view kForbidden = "/\\:*?\"<>|";
// Tries at a fresh temporary name before giving up: each is one of 2^64.
constexpr int kTemporaryTries = 8;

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

// How a name's length is counted: as this system's file systems count it, or in bytes of
// UTF-8, as a folder of a file system that counts bytes does under a Windows program (Wine's
// drives on Linux, a share of a Linux server).
enum class Measure { kNative, kUtf8 };

std::size_t UnitsOf(char32_t cp, Measure measure) {
  return measure == Measure::kNative ? text::NativeUnits(cp) : text::Utf8Units(cp);
}

std::size_t LengthOf(std::string_view utf8, Measure measure) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto cp = text::NextUtf8(utf8, pos);
    if (!cp) ++pos;  // SafeFileName's names hold no such byte
    units += cp ? UnitsOf(*cp, measure) : 1;
  }
  return units;
}

// The longest start of `utf8` of at most `units` units, cut before a character.
std::string_view CutTo(std::string_view utf8, std::size_t units, Measure measure) {
  std::size_t used = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t next = pos;
    const auto cp = text::NextUtf8(utf8, next);
    if (!cp) next = pos + 1;
    const std::size_t width = cp ? UnitsOf(*cp, measure) : 1;
    if (used + width > units) break;
    used += width;
    pos = next;
  }
  return utf8.substr(0, pos);
}

// `name` with `suffix` (" (2)") before its extension, within the longest name: the stem is cut
// to make room, and the extension kept wherever a character of the stem can stay before it.
std::string Fitted(std::string_view name, std::string_view suffix, Measure measure) {
  const std::size_t dot = name.rfind('.');
  const std::size_t at = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
  std::string_view stem = name.substr(0, at);
  std::string_view extension = name.substr(at);
  const std::size_t tail = LengthOf(suffix, measure) + LengthOf(extension, measure);
  if (tail >= text::kLongestNativeName) {  // an "extension" that is most of the name
    stem = name;
    extension = {};
  }
  const std::size_t room =
      text::kLongestNativeName - LengthOf(suffix, measure) - LengthOf(extension, measure);
  std::string out(CutTo(stem, room, measure));
  out.append(suffix).append(extension);
  return out;
}

// Windows drops trailing dots and blanks: "A." would be another name of "A".
void SafeEnd(std::string& name) {
  for (auto c = name.rbegin(); c != name.rend() && (*c == '.' || *c == ' '); ++c) *c = kSafe;
}

std::string Numbered(std::string_view name, int n, Measure measure) {
  return Fitted(name, " (" + std::to_string(n) + ")", measure);
}

// A copy of what the disk keeps: written and closed, not synced file by file (hundreds of
// syncs would make a user wait long on a slow card, and the disk still holds every byte).
// The file keeps the disk's time where it has one (a file system that keeps none is no failure).
bool WriteWhole(files::OutputFile& out, std::span<const std::uint8_t> bytes,
                std::optional<std::int64_t> modified) {
  if (!out.Write(bytes)) return false;
  if (modified) out.SetModified(*modified);
  return out.Close();
}

// A name in `folder` that nobody can foresee, for the file that is to replace another there.
fs::path TemporaryName(const fs::path& folder) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device random;
  const std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) ^ random();
  std::string name = "~vrx-";
  for (int shift = 60; shift >= 0; shift -= 4) name.push_back(kDigits[(value >> shift) & 0xF]);
  name += ".tmp";
  return folder / name;
}

// Writes `bytes` under a fresh name beside `target` and renames that file over it, so that a
// failure leaves what is there as it was; the fresh file never outlives a failure.
ExtractStatus ReplaceWith(const fs::path& target, std::span<const std::uint8_t> bytes,
                          std::optional<std::int64_t> modified,
                          std::optional<files::FileIdentity>& made) {
  for (int i = 0; i < kTemporaryTries; ++i) {
    files::Creation created = files::CreateExclusive(TemporaryName(target.parent_path()), true);
    if (created.status == files::CreateStatus::kTaken) continue;
    if (created.status != files::CreateStatus::kCreated) return ExtractStatus::kCannotCreate;
    files::OutputFile& out = *created.file;
    if (!out.Write(bytes)) return ExtractStatus::kCannotWrite;
    if (modified) out.SetModified(*modified);
    // The name is replaced (a link too, never written through).
    if (out.RenameOver(target) != files::RenameStatus::kRenamed) {
      out.Remove();
      return ExtractStatus::kCannotCreate;
    }
    made = out.Identity();
    return out.Close() ? ExtractStatus::kWritten : ExtractStatus::kCannotWrite;
  }
  return ExtractStatus::kCannotCreate;
}

// The names never written, and the files they lead to where they exist.
class KeptOut {
 public:
  explicit KeptOut(const std::vector<fs::path>& names) {
    for (const fs::path& name : names) {
      const fs::path path = files::SystemPath(name);
      paths_.push_back(path);
      if (const auto identity = files::IdentityOf(path)) files_.push_back(*identity);
      if (const auto facts = files::WhatStandsAt(path)) files_.push_back(facts->identity);
      const fs::path parent = path.parent_path();
      if (const auto folder = files::IdentityOf(parent.empty() ? fs::path(".") : parent)) {
        folders_.push_back(*folder);
      }
    }
  }

  // Whether what stands at `path` (`facts`) is, or leads to, one of the files.
  bool Holds(const fs::path& path, const files::NameFacts& facts) const {
    const std::optional<files::FileIdentity> led = files::IdentityOf(path);
    return Known(facts.identity) || (led && Known(*led));
  }

  // Whether `made`, just made at `path`, stands where one of the names leads: the folder's file
  // system took them for one name.
  bool NamedAs(const fs::path& path, const std::optional<files::FileIdentity>& made) const {
    if (paths_.empty() || !made) return false;
    const fs::path parent = path.parent_path();
    const auto folder = files::IdentityOf(parent.empty() ? fs::path(".") : parent);
    if (!folder || std::ranges::find(folders_, *folder) == folders_.end()) return false;
    return std::ranges::any_of(paths_, [&](const fs::path& name) {
      const std::optional<files::FileIdentity> at = files::IdentityOf(name);
      return at && *at == *made;
    });
  }

 private:
  bool Known(const files::FileIdentity& identity) const {
    return std::ranges::find(files_, identity) != files_.end();
  }
  std::vector<fs::path> paths_;
  std::vector<files::FileIdentity> files_;
  std::vector<files::FileIdentity> folders_;
};

// The outcome of trying one name.
enum class Attempt {
  kDone,     // the status says what happened
  kOurs,     // the name holds a file or folder this extraction made: number it
  kTaken,    // a name of our own making is taken: number on
  kTooLong,  // the folder's file system takes no name this long
};

// One extraction: the files and folders it made, so that none of them is ever replaced, and the
// next number to try for each name.
class Extraction {
 public:
  Extraction(const DiskTree& tree, const ExtractOptions& options)
      : tree_(tree), options_(options), keptOut_(options.keepOut) {}

  // Writes `bytes` at `path`. `first`: the name is the file's own, not one made up for it.
  // `devices`: a device standing there is written where it stands (a name the user gave).
  Attempt PutFile(const fs::path& path, std::span<const std::uint8_t> bytes, bool first,
                  bool devices, ExtractStatus& status) {
    files::Creation created = files::CreateExclusive(path);
    switch (created.status) {
      case files::CreateStatus::kCreated: {
        files::OutputFile& out = *created.file;
        const std::optional<files::FileIdentity> made = out.Identity();
        if (keptOut_.NamedAs(path, made)) {
          out.Remove();
          status = ExtractStatus::kOwnFile;
          return Attempt::kDone;
        }
        if (made) ours_.insert(*made);
        status = WriteWhole(out, bytes, modified_) ? ExtractStatus::kWritten
                                                   : ExtractStatus::kCannotWrite;
        return Attempt::kDone;
      }
      case files::CreateStatus::kTaken:
        return Taken(path, bytes, first, devices, status);
      case files::CreateStatus::kNameTooLong:
        return Attempt::kTooLong;
      case files::CreateStatus::kFailed:
        break;
    }
    status = ExtractStatus::kCannotCreate;
    return Attempt::kTooLong;  // perhaps: a file system that counts bytes says "not found"
  }

  Attempt PutFolder(const fs::path& path, bool first, ExtractStatus& status) {
    const files::FolderStatus made = files::MakeFolder(path);
    const std::optional<files::NameFacts> facts = files::WhatStandsAt(path);
    if (made == files::FolderStatus::kMade && facts) {
      if (keptOut_.NamedAs(path, facts->identity)) {
        std::error_code error;
        fs::remove(path, error);  // empty: made a moment ago
        status = ExtractStatus::kOwnFile;
        return Attempt::kDone;
      }
      ours_.insert(facts->identity);
      status = ExtractStatus::kWritten;
      return Attempt::kDone;
    }
    if (!facts) {
      status = ExtractStatus::kCannotCreate;
      return Attempt::kTooLong;
    }
    if (ours_.contains(facts->identity)) return Attempt::kOurs;
    if (!first) return Attempt::kTaken;
    // A folder that was there already takes the disk's files; anything else stays.
    status = made == files::FolderStatus::kExisted ? ExtractStatus::kWritten
             : options_.replace                    ? ExtractStatus::kCannotCreate
                                                   : ExtractStatus::kExists;
    return Attempt::kDone;
  }

  // The time the next file placed takes (nothing: the moment it is written).
  void SetModified(std::optional<std::int64_t> modified) { modified_ = modified; }

  // Places the item's node in the folder `into` (its path for the system; `folderKey` its
  // item) under its own name or, where that is ours already, the next free number; a name its
  // file system finds too long is cut to bytes. Sets the item's target and status, and returns
  // the path for the system.
  fs::path Place(ExtractItem& item, const fs::path& into, std::size_t folderKey,
                 std::span<const std::uint8_t> bytes) {
    const Node& node = tree_.nodes[static_cast<std::size_t>(item.node)];
    const bool folder = node.entry.IsFolder();
    Measure measure = Measure::kNative;
    std::string own = SafeFileName(node.entry.name);
    const std::u32string key = text::FoldUtf8(own);
    int n = 1;
    for (;;) {
      const std::string name = n == 1 ? own : Numbered(own, n, measure);
      const fs::path path = into / PathFromUtf8(name);
      ExtractStatus status = ExtractStatus::kCannotCreate;
      const Attempt attempt =
          folder ? PutFolder(path, n == 1, status) : PutFile(path, bytes, n == 1, false, status);
      switch (attempt) {
        case Attempt::kDone:
          item.status = status;
          item.renamed = name != node.entry.name;
          item.target = item.target / PathFromUtf8(name);
          if (n > 1) nextNumber_[{folderKey, key}] = n + 1;
          return path;
        case Attempt::kOurs:
        case Attempt::kTaken:
          n = n == 1 ? std::max(2, nextNumber_[{folderKey, key}]) : n + 1;
          continue;
        case Attempt::kTooLong:
          if (measure == Measure::kNative &&
              LengthOf(name, Measure::kUtf8) > text::kLongestNativeName) {
            measure = Measure::kUtf8;
            if (n == 1) {
              own = Fitted(own, "", measure);
              SafeEnd(own);
            }
            continue;
          }
          item.status = status;
          item.target = item.target / PathFromUtf8(name);
          return path;
      }
    }
  }

  // The file at a name the user gave.
  ExtractStatus PutNamed(const fs::path& path, std::span<const std::uint8_t> bytes) {
    ExtractStatus status = ExtractStatus::kCannotCreate;
    PutFile(path, bytes, true, true, status);
    return status;
  }

  // Whether what stands at `path` keeps the node from being written there unless replacing is
  // asked: anything but a folder where a folder goes; where a file goes, anything but a device
  // or a file of the container's own, which stay either way.
  bool InTheWay(const fs::path& path, bool folder) const {
    const std::optional<files::NameFacts> facts = files::WhatStandsAt(path);
    if (!facts) return false;
    if (folder) return facts->kind != files::PathKind::kFolder;
    return facts->kind != files::PathKind::kDevice && !keptOut_.Holds(path, *facts);
  }

 private:
  // The name is taken: by our own, by a file of the user's to replace, or by what stays. A
  // numbered name replaces only a plain file (an extraction made again with replacing puts
  // each file where the first put it); anything else there makes it number on.
  Attempt Taken(const fs::path& path, std::span<const std::uint8_t> bytes, bool first, bool devices,
                ExtractStatus& status) {
    const std::optional<files::NameFacts> facts = files::WhatStandsAt(path);
    if (facts && ours_.contains(facts->identity)) return Attempt::kOurs;
    if (!first && !(options_.replace && facts && facts->kind == files::PathKind::kFile &&
                    !facts->readOnly && !keptOut_.Holds(path, *facts))) {
      return Attempt::kTaken;
    }
    status = Replacing(path, bytes, facts, devices);
    return Attempt::kDone;
  }

  ExtractStatus Replacing(const fs::path& path, std::span<const std::uint8_t> bytes,
                          const std::optional<files::NameFacts>& facts, bool devices) {
    // Nothing to be seen (Wine hides a link that leads nowhere): only a name to replace.
    if (facts && keptOut_.Holds(path, *facts)) return ExtractStatus::kOwnFile;
    if (facts && facts->kind == files::PathKind::kDevice) {
      return devices ? WriteDevice(path, bytes) : ExtractStatus::kDevice;
    }
    if (facts && facts->kind == files::PathKind::kFolder) {
      return options_.replace ? ExtractStatus::kCannotCreate : ExtractStatus::kExists;
    }
    if (!options_.replace) return ExtractStatus::kExists;
    if (facts && facts->readOnly) return ExtractStatus::kReadOnly;
    std::optional<files::FileIdentity> made;
    const ExtractStatus status = ReplaceWith(path, bytes, modified_, made);
    if (made) ours_.insert(*made);
    return status;
  }

  static ExtractStatus WriteDevice(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::optional<files::OutputFile> out = files::OpenDevice(path);
    if (!out) return ExtractStatus::kCannotCreate;
    return out->Write(bytes) && out->Finish() ? ExtractStatus::kWritten
                                              : ExtractStatus::kCannotWrite;
  }

  const DiskTree& tree_;
  const ExtractOptions& options_;
  KeptOut keptOut_;
  std::set<files::FileIdentity> ours_;
  std::map<std::pair<std::size_t, std::u32string>, int> nextNumber_;
  std::optional<std::int64_t> modified_;
};

// The nodes to write, parents first: each chosen node with all it holds.
std::vector<ExtractItem> ChosenItems(const DiskTree& tree, std::span<const int> chosen,
                                     std::vector<std::size_t>& parentItem) {
  const std::size_t count = tree.nodes.size();
  std::vector<bool> picked(count, false);
  for (const int node : chosen) {
    if (node >= 0 && static_cast<std::size_t>(node) < count) {
      picked[static_cast<std::size_t>(node)] = true;
    }
  }
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> itemOf(count, kNone);
  std::vector<ExtractItem> items;
  for (std::size_t i = 0; i < count; ++i) {
    const Node& node = tree.nodes[i];
    const std::size_t parent =
        node.parent >= 0 ? itemOf[static_cast<std::size_t>(node.parent)] : kNone;
    // Parents come before their entries, so a folder's item is known when its entries come.
    if (!picked[i] && parent == kNone) continue;
    ExtractItem item;
    item.node = static_cast<int>(i);
    itemOf[i] = items.size();
    items.push_back(item);
    parentItem.push_back(parent);
  }
  return items;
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
  SafeEnd(out);
  if (out.empty()) out.push_back(kSafe);
  if (IsDeviceName(out)) out.insert(out.begin(), kSafe);
  if (LengthOf(out, Measure::kNative) > text::kLongestNativeName) {
    out = Fitted(out, "", Measure::kNative);
    SafeEnd(out);
  }
  return out;
}

fs::path PathFromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::optional<std::int64_t> LocalSeconds(const DosTime& time) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > kDays[time.month - 1] ||
      time.hour > 23 || time.minute > 59 || time.second > 59) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = time.year - 1900;
  local.tm_mon = time.month - 1;
  local.tm_mday = time.day;
  local.tm_hour = time.hour;
  local.tm_min = time.minute;
  local.tm_sec = time.second;
  local.tm_isdst = -1;  // as the calendar had it that day
  const std::time_t seconds = std::mktime(&local);
  // mktime moves a 29 February of a common year on to March.
  if (seconds == static_cast<std::time_t>(-1) || local.tm_mday != time.day) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

bool ExtractReport::Complete() const {
  return std::ranges::all_of(
      items, [](const ExtractItem& item) { return item.status == ExtractStatus::kWritten; });
}

ExtractReport ExtractNodes(std::span<const std::uint8_t> area, const DiskTree& tree,
                           std::span<const int> chosen, const fs::path& folder,
                           const ExtractOptions& options) {
  ExtractReport report;
  std::vector<std::size_t> parentItem;
  report.items = ChosenItems(tree, chosen, parentItem);
  const auto nodeOf = [&](const ExtractItem& item) -> const Node& {
    return tree.nodes[static_cast<std::size_t>(item.node)];
  };
  const std::size_t count = report.items.size();
  // Each item's path for the system: the files are written there.
  std::vector<fs::path> paths(count);
  const fs::path top = files::SystemPath(folder);
  const auto parentPath = [&](std::size_t i) -> const fs::path& {
    return parentItem[i] < count ? paths[parentItem[i]] : top;
  };
  const auto parentTarget = [&](std::size_t i) -> const fs::path& {
    return parentItem[i] < count ? report.items[parentItem[i]].target : folder;
  };
  Extraction extraction(tree, options);

  if (!options.replace || !tree.volume) {
    // Each under the disk's own names: what is in the way of those blocks everything.
    bool blocked = false;
    for (std::size_t i = 0; i < count; ++i) {
      ExtractItem& item = report.items[i];
      const std::string name = SafeFileName(nodeOf(item).entry.name);
      paths[i] = parentPath(i) / PathFromUtf8(name);
      item.target = parentTarget(i) / PathFromUtf8(name);
      item.renamed = name != nodeOf(item).entry.name;
      if (tree.volume && extraction.InTheWay(paths[i], nodeOf(item).entry.IsFolder())) {
        item.status = ExtractStatus::kExists;
        blocked = true;
      }
    }
    if (blocked || !tree.volume) return report;
  }

  std::vector<bool> failedFolder(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    ExtractItem& item = report.items[i];
    const Node& node = nodeOf(item);
    item.target = parentTarget(i);
    if (parentItem[i] < count && failedFolder[parentItem[i]]) {
      item.status = ExtractStatus::kCannotCreate;
      item.target /= PathFromUtf8(SafeFileName(node.entry.name));
      failedFolder[i] = node.entry.IsFolder();
      continue;
    }
    if (!node.entry.IsFolder() &&
        std::ranges::find(options.skip, item.node) != options.skip.end() &&
        extraction.InTheWay(parentPath(i) / PathFromUtf8(SafeFileName(node.entry.name)), false)) {
      item.status = ExtractStatus::kExists;
      item.target /= PathFromUtf8(SafeFileName(node.entry.name));
      continue;
    }
    if (node.entry.IsFolder()) {
      paths[i] = extraction.Place(item, parentPath(i), parentItem[i], {});
      failedFolder[i] = item.status != ExtractStatus::kWritten;
      continue;
    }
    const FileBytes file = ReadFileBytes(area, *tree.volume, node.entry);
    if (file.problem != Problem::kNone && !options.partial) {
      item.status = ExtractStatus::kDamaged;
      item.damage = file.problem;
      item.target /= PathFromUtf8(SafeFileName(node.entry.name));
      continue;
    }
    extraction.SetModified(LocalSeconds(node.entry.modified));
    paths[i] = extraction.Place(item, parentPath(i), parentItem[i], file.bytes);
    if (file.problem != Problem::kNone && item.status == ExtractStatus::kWritten) {
      item.status = ExtractStatus::kPartial;
      item.damage = file.problem;
    }
  }
  return report;
}

ExtractStatus WriteFileAs(const fs::path& target, std::span<const std::uint8_t> bytes,
                          const ExtractOptions& options) {
  const DiskTree none;
  Extraction extraction(none, options);
  return extraction.PutNamed(files::SystemPath(target), bytes);
}

}  // namespace diskimage::fat12
