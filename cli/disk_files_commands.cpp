// The commands that look inside disks: files (a folder of a FAT12 disk), get (its files out)
// and find (disks by their names and the names of their files).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/disk_files.h"
#include "cli/commands.h"
#include "cli/files_json.h"
#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "container/own_files.h"
#include "diskimage/disk_files.h"
#include "diskimage/disk_find.h"
#include "diskimage/fat12_extract.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/text/utf8.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;
using diskimage::DiskFiles;
using diskimage::DiskFilesStatus;

void PrintOut(const std::string& text) {
  console::Write(console::Stream::kOutput, text);
}

// A name from a disk as the terminal may show it: control characters, and the characters that
// act on the text around them (text::IsInvisibleControl), become "?", so that no disk image can
// send the terminal commands nor make a name look like another.
std::string Printable(std::string_view utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto cp = text::NextUtf8(utf8, pos);
    if (!cp) ++pos;
    if (!cp || text::IsInvisibleControl(*cp)) {
      out.push_back('?');
    } else {
      text::AppendUtf8(out, *cp);
    }
  }
  return out;
}

std::string AtPosition(int position) {
  return "position " + std::to_string(position);
}

// A path of the file system in a message: as UTF-8 (the names we made are UTF-8 already).
std::string PathText(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return Printable(std::string(utf8.begin(), utf8.end()));
}

// The disk at the command's position read whole; says why and returns nothing when its files
// cannot be shown.
std::optional<DiskFiles> ReadFat12Disk(const Arguments& arguments) {
  DiskFiles files = diskimage::ReadDiskFiles(NativePath(arguments.container), arguments.position);
  switch (files.status) {
    case DiskFilesStatus::kRead:
      if (!files.tree.volume) {
        PrintError(AtPosition(arguments.position) + ": " +
                   actions::DamageText(files.tree.damage.front()) +
                   ", so its files cannot be shown.");
        return std::nullopt;
      }
      return files;
    case DiskFilesStatus::kCannotOpen:
      PrintFailure({vrx::FailureKind::kOpenContainer}, arguments.container);
      break;
    case DiskFilesStatus::kReadFailed:
      PrintFailure({vrx::FailureKind::kReadContainer}, arguments.container);
      break;
    case DiskFilesStatus::kNoDisk:
      PrintError(AtPosition(arguments.position) + " holds no virtual disk.");
      break;
    case DiskFilesStatus::kSdos:
    case DiskFilesStatus::kNotFat12:
      PrintError(AtPosition(arguments.position) + ": " +
                 std::string(actions::NoFilesReason(files.disk.kind)) + ".");
      break;
  }
  return std::nullopt;
}

// Says each damage of the tree on standard error; returns whether there was any.
bool ReportDamage(int position, const fat12::DiskTree& tree) {
  for (const fat12::Damage& damage : tree.damage) {
    PrintError(AtPosition(position) + ": " + Printable(actions::DamageText(damage)) + ".");
  }
  return tree.Damaged();
}

std::string ListingLine(const fat12::Node& node) {
  const fat12::EntryInfo& e = node.entry;
  const fat12::DosTime& t = e.modified;
  char columns[64];
  const std::string size = e.IsFolder() ? "<DIR>" : std::to_string(e.size);
  std::snprintf(columns, sizeof columns, "%s  %10s  %04d-%02d-%02d %02d:%02d:%02d  ",
                fat12::AttributeLetters(e.attributes).c_str(), size.c_str(), t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  std::string line = columns + ToTerminal(Printable(e.name));
  if (node.damage != fat12::Problem::kNone) {
    line += "  (damaged: " + std::string(actions::ProblemText(node.damage)) + ")";
  }
  return line + "\n";
}

// The node at the operand `path` (in the terminal's encoding); says so and returns nothing when
// the disk has none.
std::optional<int> NodeAt(const Arguments& arguments, const fat12::DiskTree& tree,
                          const std::string& path) {
  const std::string utf8 = NativeToUtf8(path);
  const std::optional<int> node = fat12::FindNode(tree, utf8);
  if (!node) {
    PrintError(AtPosition(arguments.position) + ": the disk holds no '" + Printable(utf8) + "'.");
  }
  return node;
}

std::string StatusText(fat12::ExtractStatus status) {
  return std::string(actions::ExtractStatusText(status));
}

// What `get` never writes: the container and its own files.
fat12::ExtractOptions GetOptions(const Arguments& arguments) {
  return {.replace = arguments.force, .keepOut = vrx::OwnFilesOf(NativePath(arguments.container))};
}

// The path of a node on the disk, as the disk names it.
std::string DiskPath(const fat12::DiskTree& tree, int node) {
  return tree.nodes[static_cast<std::size_t>(node)].path;
}

// Says of each file and folder whose name is not the disk's where it went.
void ReportRenamed(const fat12::DiskTree& tree, const fat12::ExtractReport& report) {
  for (const fat12::ExtractItem& item : report.items) {
    if (!item.renamed || item.status != fat12::ExtractStatus::kWritten) continue;
    PrintError("'" + Printable(DiskPath(tree, item.node)) + "' was written as " +
               PathText(item.target) + ".");
  }
}

// Whether `path` names a folder to write into: one there already ("Z:" too, a drive's current
// folder).
bool IsFolder(const fs::path& path) {
  return files::KindOf(files::SystemPath(path)) == files::PathKind::kFolder;
}

int GetOne(const Arguments& arguments, const DiskFiles& files) {
  const fat12::DiskTree& tree = files.tree;
  const std::optional<int> index = NodeAt(arguments, tree, arguments.diskPath);
  if (!index) return kFailure;
  if (*index < 0 || tree.nodes[static_cast<std::size_t>(*index)].entry.IsFolder()) {
    PrintError(AtPosition(arguments.position) + ": '" +
               Printable(NativeToUtf8(arguments.diskPath)) +
               "' is a folder; 'vrx get CONTAINER POSITION --all FOLDER' copies every file.");
    return kFailure;
  }
  const fat12::Node& node = tree.nodes[static_cast<std::size_t>(*index)];
  const fat12::FileBytes file = fat12::ReadFileBytes(files.area, *tree.volume, node.entry);
  if (file.problem != fat12::Problem::kNone) {
    PrintError(AtPosition(arguments.position) + ": " +
               Printable(actions::DamageText({file.problem, node.path})) +
               ": nothing was written.");
    return kFailure;
  }
  if (arguments.output == "-") {
    std::fflush(stdout);
    if (!files::WriteStandardOutput(file.bytes)) {
      PrintError("cannot write to standard output.");
      return kFailure;
    }
    return kSuccess;
  }
  // Into the current folder, or into a folder named as OUTPUT, under the file's own name; or as
  // the file (or device) OUTPUT.
  const fs::path output = NativePath(arguments.output);
  fs::path target = output;
  fat12::ExtractStatus status = fat12::ExtractStatus::kCannotCreate;
  if (arguments.output.empty() || IsFolder(output)) {
    const std::vector<int> chosen = {*index};
    const fat12::ExtractReport report =
        fat12::ExtractNodes(files.area, tree, chosen, output, GetOptions(arguments));
    target = report.items.front().target;
    status = report.items.front().status;
    ReportRenamed(tree, report);
  } else {
    status = fat12::WriteFileAs(output, file.bytes, GetOptions(arguments));
  }
  if (status == fat12::ExtractStatus::kWritten) return kSuccess;
  PrintError(PathText(target) + ": " + StatusText(status) +
             (status == fat12::ExtractStatus::kExists
                  ? "; nothing was written. Give --force to replace it."
                  : "; nothing was written."));
  return kFailure;
}

int GetAll(const Arguments& arguments, const DiskFiles& files) {
  const fs::path folder = NativePath(arguments.output);
  if (!IsFolder(folder) &&
      files::MakeFolder(files::SystemPath(folder)) == files::FolderStatus::kFailed) {
    PrintError(PathText(folder) + ": cannot be made as a folder; nothing was written.");
    return kFailure;
  }
  const std::vector<int> everything = fat12::Children(files.tree, -1);
  const fat12::ExtractReport report =
      fat12::ExtractNodes(files.area, files.tree, everything, folder, GetOptions(arguments));
  bool inTheWay = false;
  bool written = false;
  for (const fat12::ExtractItem& item : report.items) {
    written |= item.status == fat12::ExtractStatus::kWritten;
    if (item.status == fat12::ExtractStatus::kWritten ||
        item.status == fat12::ExtractStatus::kNotStarted) {
      continue;
    }
    inTheWay |= item.status == fat12::ExtractStatus::kExists;
    PrintError(PathText(item.target) + ": " + StatusText(item.status) + ".");
  }
  ReportRenamed(files.tree, report);
  if (inTheWay) {
    PrintError(std::string(written ? "" : "nothing was written. ") +
               "Give --force to replace what is there.");
  }
  const bool damaged = ReportDamage(arguments.position, files.tree);
  return report.Complete() && !damaged ? kSuccess : kFailure;
}

// Prints each match as it is found: the disk's list line, and the path of a file or folder.
class MatchPrinter final : public diskimage::FindListener {
 public:
  explicit MatchPrinter(bool json) : json_(json) {}

  void Matched(const diskimage::FindMatch& match) override {
    if (json_) {
      PrintOut((matches_ == 0 ? "[\n  " : ",\n  ") + FindMatchJson(match));
    } else {
      // A disk often matches through several files: its line is made for the terminal once.
      if (match.position != linePosition_) {
        terminalLine_ = Cp1250ToTerminal(match.line);
        linePosition_ = match.position;
      }
      std::string line = terminalLine_;
      if (match.what != diskimage::FindMatch::What::kDisk) {
        line.append("  ").append(ToTerminal(Printable(match.path)));
        if (match.what == diskimage::FindMatch::What::kFolder) line.push_back('/');
      }
      line.push_back('\n');
      PrintOut(line);
    }
    ++matches_;
  }

  void Damaged(int position, const fat12::Damage& damage) override {
    PrintError(AtPosition(position) + ": " + Printable(actions::DamageText(damage)) +
               "; its files were searched in part.");
  }

  void Finish() const {
    if (json_) PrintOut(matches_ == 0 ? "[]\n" : "\n]\n");
  }
  int Matches() const { return matches_; }

 private:
  bool json_;
  int matches_ = 0;
  int linePosition_ = -1;
  std::string terminalLine_;
};

}  // namespace

int FilesCommand(const Arguments& arguments) {
  const std::optional<DiskFiles> files = ReadFat12Disk(arguments);
  if (!files) return kFailure;
  const fat12::DiskTree& tree = files->tree;
  const std::optional<int> folder = NodeAt(arguments, tree, arguments.diskPath);
  if (!folder) return kFailure;
  // A file is listed by itself, as ls lists one.
  const bool single =
      *folder >= 0 && !tree.nodes[static_cast<std::size_t>(*folder)].entry.IsFolder();
  const std::vector<int> entries =
      single ? std::vector<int>{*folder} : fat12::Children(tree, *folder);
  if (arguments.json) {
    // The folder listed: a file's own folder when a file is listed by itself.
    const int listed = single ? tree.nodes[static_cast<std::size_t>(*folder)].parent : *folder;
    const std::string path = listed < 0 ? "/" : tree.nodes[static_cast<std::size_t>(listed)].path;
    PrintOut(FilesJson(arguments.position, tree, path, entries));
  } else {
    for (const int i : entries) PrintOut(ListingLine(tree.nodes[static_cast<std::size_t>(i)]));
  }
  return ReportDamage(arguments.position, tree) ? kFailure : kSuccess;
}

int GetCommand(const Arguments& arguments) {
  const std::optional<DiskFiles> files = ReadFat12Disk(arguments);
  if (!files) return kFailure;
  return arguments.all ? GetAll(arguments, *files) : GetOne(arguments, *files);
}

int FindCommand(const Arguments& arguments) {
  const auto pattern = diskimage::NamePattern::Compile(NativeToUtf8(arguments.pattern));
  if (!pattern) return kWrongUsage;  // the command line refuses an empty pattern first
  MatchPrinter printer(arguments.json);
  const diskimage::FindResult result =
      diskimage::FindInContainer(NativePath(arguments.container), *pattern, printer);
  if (!result.scan.opened) {
    PrintFailure({vrx::FailureKind::kOpenContainer}, arguments.container);
    return kFailure;
  }
  printer.Finish();
  PrintFailure(result.scan.listing, arguments.container);
  return printer.Matches() > 0 && !result.scan.listing ? kSuccess : kFailure;
}

}  // namespace cli
