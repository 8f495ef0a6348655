// The commands that write FAT12 disks: format (a new disk in a slot), put (files and folders
// onto a disk), mkdir, rm and mv. Each changes one disk's slot: the writer works on a copy of
// the disk read first, every refusal is told before anything is written, and the sectors it
// changed are written in place under the journal, only over the disk it read.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "actions/change.h"
#include "actions/disk_write.h"
#include "actions/texts.h"
#include "cli/change_steps.h"
#include "cli/commands.h"
#include "cli/confirmation.h"
#include "cli/disk_reading.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/terminal_text.h"
#include "diskimage/fat12_tree.h"
#include "diskimage/fat12_write.h"
#include "diskimage/put_sources.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;

// Whether the change was made; false after telling why it was refused.
bool Made(const Arguments& arguments, const fat12::WriteResult& result) {
  if (result.Ok()) return true;
  PrintError(AtPosition(arguments.position) + ": " + Printable(actions::RefusalText(result)) +
             ": nothing was changed.");
  return false;
}

// A path on the disk from the command line.
std::string DiskPath(const std::string& word) {
  return NativeToUtf8(word);
}

// The folder of a path on the disk and the last name in it.
std::pair<std::string, std::string> Split(std::string_view path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return {"/", std::string(path)};
  const std::string folder(path.substr(0, slash));
  return {folder.empty() ? "/" : folder, std::string(path.substr(slash + 1))};
}

// Whether `path` names a folder of the disk, by its long or its short names.
bool IsFolder(const fat12::DiskWriter& writer, std::string_view path) {
  std::string_view rest = path;
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  if (rest.empty()) return true;
  int parent = -1;
  const auto& nodes = writer.Tree().nodes;
  while (!rest.empty()) {
    const std::size_t slash = rest.find_first_of("/\\");
    const std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (name.empty()) continue;
    int found = -1;
    for (std::size_t i = 0; i < nodes.size() && found < 0; ++i) {
      const fat12::EntryInfo& e = nodes[i].entry;
      if (nodes[i].parent == parent &&
          (fat12::SameFatName(e.name, name) || fat12::SameFatName(e.shortName, name))) {
        found = static_cast<int>(i);
      }
    }
    if (found < 0 || !nodes[static_cast<std::size_t>(found)].entry.IsFolder()) return false;
    parent = found;
  }
  return true;
}

// The disk at the command's position, read and opened for writing; then `change` made on it,
// then its sectors written back under the lock. Every refusal comes before anything is written:
// `change` returns false after telling why.
int ChangeDisk(const Arguments& arguments, const std::function<bool(fat12::DiskWriter&)>& change) {
  if (!MayChangeContainer(arguments)) return kFailure;
  const std::optional<diskimage::DiskFiles> disk = ReadFat12Disk(arguments);
  if (!disk) return kFailure;
  fat12::OpenedDisk opened = fat12::DiskWriter::Open(disk->area);
  if (!opened.writer) {
    Made(arguments, opened.result);  // says why
    return kFailure;
  }
  if (!change(*opened.writer)) return kFailure;
  InterruptCatcher interrupts;
  actions::ChangeResult result;
  {
    ProgressBar bar;
    result = actions::WriteDiskChanges(NativePath(arguments.container), arguments.position,
                                       *opened.writer, bar.Callback(), ChangeOptionsOf(arguments));
  }
  return FinishChange(result, arguments);
}

}  // namespace

int FormatCommand(const Arguments& arguments) {
  const std::string label = NativeToUtf8(arguments.label);
  if (const std::string refused = actions::LabelRefusal(label); !refused.empty()) {
    PrintError(Printable(refused) + ": nothing was changed.");
    return kFailure;
  }
  WorkingBuffer buffer;
  Listing listing;
  if (!ListForChange(arguments, buffer.Span(), listing)) return kFailure;
  // Written as an import over the disk there is: asked about when that disk is recognised.
  if (actions::AsksBeforeLoss(listing, arguments.position, 1) &&
      (!MayChangeContainer(arguments) ||
       !ConfirmDataLoss(actions::DataLossQuestion(arguments.position), arguments.yes))) {
    return kFailure;
  }
  InterruptCatcher interrupts;
  actions::ChangeResult result;
  {
    ProgressBar bar;
    result = actions::FormatFloppy(
        NativePath(arguments.container), buffer.Span(), arguments.position, label, bar.Callback(),
        actions::DecidedOn(listing, arguments.position, 1, ChangeOptionsOf(arguments)));
  }
  return FinishChange(result, arguments);
}

int PutCommand(const Arguments& arguments) {
  std::vector<fs::path> paths;
  for (const std::string& file : arguments.files) paths.push_back(NativePath(file));
  const diskimage::Sources sources = diskimage::GatherSources(paths, DiskPath(arguments.toFolder));
  if (!sources.skipped.empty()) {
    for (const fs::path& skipped : sources.skipped) {
      PrintError("'" + PathForMessage(NativeWord(skipped)) +
                 "' is neither a file nor a folder that can be read: nothing was changed.");
    }
    return kFailure;
  }
  const fat12::IfExists ifExists =
      arguments.force ? fat12::IfExists::kReplace : fat12::IfExists::kRefuse;
  return ChangeDisk(arguments, [&](fat12::DiskWriter& writer) {
    const diskimage::PutOutcome outcome = diskimage::PutSources(writer, sources.items, ifExists);
    if (!outcome.unreadable.empty()) {
      PrintError("'" + PathForMessage(NativeWord(outcome.unreadable)) +
                 "' could not be read whole: nothing was changed.");
      return false;
    }
    return Made(arguments, outcome.result);
  });
}

int MkdirCommand(const Arguments& arguments) {
  const auto [folder, name] = Split(DiskPath(arguments.diskPath));
  return ChangeDisk(arguments, [&](fat12::DiskWriter& writer) {
    return Made(arguments, writer.MakeFolder(folder, name, diskimage::NowDosTime()));
  });
}

int RmCommand(const Arguments& arguments) {
  return ChangeDisk(arguments, [&](fat12::DiskWriter& writer) {
    for (const std::string& path : arguments.diskPaths) {
      if (!Made(arguments, writer.Remove(DiskPath(path), arguments.recursive))) return false;
    }
    return true;
  });
}

int MvCommand(const Arguments& arguments) {
  const std::string from = DiskPath(arguments.diskPath);
  const std::string to = DiskPath(arguments.newPath);
  const fat12::IfExists ifExists =
      arguments.force ? fat12::IfExists::kReplace : fat12::IfExists::kRefuse;
  return ChangeDisk(arguments, [&](fat12::DiskWriter& writer) {
    // Into a folder that is there, under its own name; else to the path's folder and name.
    if (IsFolder(writer, to)) {
      return Made(arguments, writer.Move(from, to, Split(from).second, ifExists));
    }
    const auto [folder, name] = Split(to);
    return Made(arguments, writer.Move(from, folder, name, ifExists));
  });
}

}  // namespace cli
