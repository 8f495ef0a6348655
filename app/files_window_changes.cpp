// Changing a FAT12 disk's files from its window: files and folders added (Add files…, or
// dropped from the desktop), New folder…, Delete and Rename, each one change of the disk written
// in place through the core; and the main window's list shown anew after it.
#include <algorithm>
#include <optional>

#include "actions/disk_write.h"
#include "app/Unit1.h"
#include "app/files_window.h"
#include "app/find_bar.h"
#include "diskimage/fat12_tree.h"
#include "diskimage/put_sources.h"
#include "platform/text/cp1250.h"
#include "platform/text/native_names.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/shellapi.h"

using namespace vcl;

namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;

constexpr std::size_t kNamed = 12;  // a question names at most this many paths

// Takes UTF-8 and widens it for the message box. The return value is the id of the button pressed,
// which the questions below compare with IDYES.
int Box(const std::string& text, const char16_t* caption, int flags) {
  return Application->MessageBoxW(Utf8ToWide(text), caption, flags);
}

// u8string gives char8_t, which std::string does not accept directly, so the bytes are copied over
// unchanged: the result is UTF-8, as Box expects.
std::string Shown(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// Each path is preceded by its line break, so the result can follow a sentence directly, and an
// empty list adds nothing. With 14 paths, 12 are named and the last line reads "... and 2 more".
std::string Lines(const std::vector<std::string>& paths) {
  std::string lines;
  for (std::size_t i = 0; i < paths.size() && i < kNamed; ++i) lines += "\n" + paths[i];
  if (paths.size() > kNamed)
    lines += "\n... and " + std::to_string(paths.size() - kNamed) + " more";
  return lines;
}

// The folder of a path on the disk.
std::string FolderOf(const std::string& path) {
  // "/DOS/A.TXT" has its last slash at 4 and gives "/DOS". For "/A.TXT" the slash is at 0 and the
  // substring would be empty, so the root is returned by name.
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

// Rename needs exactly one entry, the same condition RenameSelection checks again; the other
// commands take any selection that is not empty.
void FilesWindow::UpdateCommands() {
  const std::size_t selected = tree_->Selection().size();
  extract_->SetEnabled(selected > 0);
  extractItem_->SetEnabled(selected > 0);
  deleteItem_->SetEnabled(selected > 0);
  renameItem_->SetEnabled(selected == 1);
}

// Where additions go: into the one selected folder, or beside the one selected file. With nothing
// or several entries selected there is no single answer, so the root is used.
std::string FilesWindow::CurrentFolder() const {
  const std::vector<int> nodes = SelectedNodes();
  if (nodes.size() != 1) return "/";
  const fat12::Node& node = files_.tree.nodes[static_cast<std::size_t>(nodes.front())];
  return node.entry.IsFolder() ? node.path : FolderOf(node.path);
}

// Runs `change` on a writer opened from files_.area and hands that writer to OnWriteDisk only when
// the change succeeded. `change` can be called twice, first with kRefuse and, after a Yes, with
// kReplace, so it must not use up what it captures. It is not kept after the return, so callers
// may capture their locals by reference. `done` is shown only when the write succeeded.
bool FilesWindow::ChangeDisk(const DiskChangeFn& change, const std::string& done) {
  const DialogOwner owner(this);
  const char16_t* caption = u"Files on this disk";
  fat12::IfExists ifExists = fat12::IfExists::kRefuse;
  for (;;) {
    // Every try starts from the disk as read: a refused change leaves no trace.
    fat12::OpenedDisk opened = fat12::DiskWriter::Open(files_.area);
    if (!opened.writer) {
      Box("Nothing was changed: " + actions::RefusalText(opened.result) + ".", caption,
          MB_ICONERROR);
      return false;
    }
    const DiskChange made = change(*opened.writer, ifExists);
    // Checked ahead of the result, so a reason given by the change itself ends the attempt before
    // any question about replacing.
    if (!made.why.empty()) {
      Box("Nothing was changed: " + made.why + ".", caption, MB_ICONERROR);
      return false;
    }
    // The question is asked only on the first pass. If a name still clashes under kReplace, the
    // refusal falls through to the error below, so the loop cannot ask again and again.
    if (made.result.refusal == fat12::Refusal::kNameExists &&
        ifExists == fat12::IfExists::kRefuse) {
      // A change that lists no clashing paths still names one: the path its result carries.
      const std::vector<std::string> existing =
          made.existing.empty() ? std::vector<std::string>{made.result.path} : made.existing;
      const std::string question = "These are on the disk already:" + Lines(existing) +
                                   "\n\nReplace them? No and Cancel change nothing.";
      if (Box(question, caption, MB_ICONWARNING | MB_YESNOCANCEL) != IDYES) {
        SetStatus("Nothing was changed.");
        return false;
      }
      ifExists = fat12::IfExists::kReplace;
      continue;
    }
    if (!made.result.Ok()) {
      Box("Nothing was changed: " + actions::RefusalText(made.result) + ".", caption, MB_ICONERROR);
      return false;
    }

    // With no handler set, this counts as not written.
    const bool written = OnWriteDisk && OnWriteDisk(files_.container, *opened.writer);
    // What the disk holds now, whether the change was made or another program's stands.
    diskimage::DiskFiles now = diskimage::ReadDiskFiles(files_.container, position_);
    // If the disk cannot be read back, or holds no volume, the window keeps the list it had.
    if (now.status == diskimage::DiskFilesStatus::kRead && now.tree.volume) {
      ShowFiles(std::move(now));
    }
    if (!written) return false;
    SetStatus(done);
    return true;
  }
}

// Shared by the file dialog and by drops. It is all or nothing: a single path that cannot be used
// stops the whole addition before the disk is opened.
void FilesWindow::PutPaths(const std::vector<fs::path>& paths) {
  if (paths.empty()) return;
  const std::string folder = CurrentFolder();
  const diskimage::Sources sources = diskimage::GatherSources(paths, folder);
  if (!sources.skipped.empty()) {
    std::vector<std::string> named;
    for (const fs::path& path : sources.skipped) named.push_back(Shown(path));
    const DialogOwner owner(this);
    Box("Nothing was added: these are neither files nor folders that can be read:" + Lines(named),
        u"Files on this disk", MB_ICONERROR);
    return;
  }
  std::size_t files = 0;
  std::size_t folders = 0;
  // Counts the gathered items, not the paths passed in, as these are what PutSources is given.
  for (const diskimage::SourceItem& item : sources.items) {
    (item.planned.isFolder ? folders : files) += 1;
  }
  ChangeDisk(
      [&sources](fat12::DiskWriter& writer, fat12::IfExists ifExists) {
        // The sources are gathered once, outside the lambda, so a second pass after a Yes puts the
        // same items with kReplace.
        const diskimage::PutOutcome outcome =
            diskimage::PutSources(writer, sources.items, ifExists);
        DiskChange change{outcome.result, {}, {}};
        if (outcome.result.refusal == fat12::Refusal::kNameExists)
          change.existing = outcome.replaced;
        // Setting `why` makes ChangeDisk give up the whole change, including items already put
        // into the writer.
        if (!outcome.unreadable.empty()) {
          change.why = Shown(outcome.unreadable) + " could not be read whole";
        }
        return change;
      },
      "Added to " + folder + ": " + FilesAndFolders(files, folders) + ".");
}

void FilesWindow::AddFiles() {
  const DialogOwner owner(this);
  FileDialogRequest request;
  request.multiple = true;
  request.fileMustExist = true;
  request.title = u"Add files";
  request.initialDir = lastAddFolder_.empty() ? GetHomePath() : lastAddFolder_;
  const std::optional<std::vector<WideString>> chosen = Modal().FileDialogFiles(request);
  if (!chosen || chosen->empty()) return;
  std::vector<fs::path> paths;
  for (const WideString& file : *chosen) paths.emplace_back(file);
  // Remembered before the files are put, so the next dialog opens there even if this addition is
  // refused.
  lastAddFolder_ = paths.front().parent_path().u16string();
  PutPaths(paths);
}

void FilesWindow::NewFolder() {
  const DialogOwner owner(this);
  const std::string folder = CurrentFolder();
  const std::optional<WideString> name = Modal().InputQuery(
      {u"New folder", Utf8ToWide("A new folder in " + folder + ":"), u"New folder", 255});
  if (!name || name->empty()) return;
  const std::string utf8 = WideToUtf8(*name);
  ChangeDisk(
      [&](fat12::DiskWriter& writer, fat12::IfExists) {
        return DiskChange{writer.MakeFolder(folder, utf8, diskimage::NowDosTime()), {}, {}};
      },
      "Made the folder " + fat12::ChildPath(folder, utf8) + ".");
}

// Collects the paths first, asks once about them all, then removes them as one change.
void FilesWindow::DeleteSelection() {
  const std::vector<int> nodes = SelectedNodes();
  if (nodes.empty()) return;
  std::vector<std::string> paths;
  std::size_t files = 0;
  std::size_t folders = 0;
  for (const int node : nodes) {
    // With "/DOS" collected, "/DOS/A.TXT" is skipped, since removing the folder takes it along and
    // a second Remove would name a path already gone. The added slash keeps "/DOS2" from being
    // taken for part of "/DOS". Only paths collected earlier are compared.
    const fat12::Node& n = files_.tree.nodes[static_cast<std::size_t>(node)];
    // A folder's own selected entries go with it.
    if (std::ranges::any_of(paths,
                            [&n](const std::string& p) { return n.path.starts_with(p + "/"); })) {
      continue;
    }
    paths.push_back(n.path);
    (n.entry.IsFolder() ? folders : files) += 1;
  }
  const DialogOwner owner(this);
  const std::string question = "Delete these from the disk" +
                               std::string(folders > 0 ? ", the folders with all they hold" : "") +
                               "?" + Lines(paths);
  if (Box(question, u"Delete", MB_ICONWARNING | MB_YESNOCANCEL) != IDYES) return;
  ChangeDisk(
      [&paths](fat12::DiskWriter& writer, fat12::IfExists) {
        // The first refusal ends the loop. Removals made before it exist only in this writer,
        // which ChangeDisk then drops, so the disk never loses just some of the entries.
        for (const std::string& path : paths) {
          const fat12::WriteResult removed = writer.Remove(path, true);
          if (!removed.Ok()) return DiskChange{removed, {}, {}};
        }
        return DiskChange{};
      },
      "Deleted " + FilesAndFolders(files, folders) + ".");
}

void FilesWindow::RenameSelection() {
  const std::vector<int> nodes = SelectedNodes();
  if (nodes.size() != 1) return;
  const fat12::Node& node = files_.tree.nodes[static_cast<std::size_t>(nodes.front())];
  const std::string path = node.path;
  const DialogOwner owner(this);
  const std::optional<WideString> name = Modal().InputQuery(
      {u"Rename", Utf8ToWide("New name of " + path + ":"), Utf8ToWide(node.entry.name), 255});
  // The comparison is exact, so a new name differing only in case goes on to Move.
  if (!name || name->empty() || WideToUtf8(*name) == node.entry.name) return;
  const std::string utf8 = WideToUtf8(*name);
  const std::string folder = FolderOf(path);
  ChangeDisk(
      [&](fat12::DiskWriter& writer, fat12::IfExists ifExists) {
        // A rename is a move within the same folder. Passing ifExists on lets a name already taken
        // lead to ChangeDisk's question.
        return DiskChange{writer.Move(path, folder, utf8, ifExists), {}, {}};
      },
      "Renamed " + path + " to " + utf8 + ".");
}

void FilesWindow::Dispatch(TMessage& Message) {
  if (Message.Msg != WM_DROPFILES) return TForm::Dispatch(Message);
  const auto drop = reinterpret_cast<HDROP>(Message.WParam);
  // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
  const unsigned int count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<fs::path> paths;
  for (unsigned int i = 0; i < count; ++i) {
    // Without a buffer the call returns the length less the terminator, hence the + 1. The second
    // call's return leaves the terminator out too, so resizing trims it: a name of 8 characters
    // gets a buffer of 9 and ends at 8.
    WideString name(DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), static_cast<unsigned int>(name.size())));
    paths.emplace_back(name);
  }
  // Releases the drop's memory, so the names must have been copied out by now.
  DragFinish(drop);
  PutPaths(paths);
}

bool TForm1::WriteDiskFiles(FilesWindow* window, const fs::path& container,
                            const fat12::DiskWriter& writer) {
  const int position = window->Position();
  // A path that CP1250 cannot express is passed to RunRewrite in a lossy form; the write itself
  // uses `container`, so it still reaches the right file.
  const AnsiString path =
      text::Cp1250FromNativePath(container).value_or(text::Utf8ToCp1250Lossy(Shown(container)));
  const actions::ChangeResult result = RunRewrite(path, [&](const actions::ProgressFn& progress) {
    return actions::WriteDiskChanges(container, position, writer, progress);
  });
  // Nothing moved: the line of the window's disk stays the one selected.
  if (container == NativePath(ContainerPath) && position < ListBox1->Items->Count()) {
    ListBox1->SetItemIndex(position);
  }
  return result.made;
}
