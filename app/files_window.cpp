// The window of one FAT12 disk's files: the tree the core reads, shown; extraction and drags
// through the core's ExtractNodes.
#include "app/files_window.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <system_error>

#include "actions/disk_files.h"
#include "container/own_files.h"
#include "diskimage/fat12_order.h"
#include "diskimage/fat12_problem.h"
#include "diskimage/fat12_tree.h"
#include "diskimage/name_pattern.h"
#include "platform/text/cp1250.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/shellapi.h"

using namespace vcl;

namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;

// These numbers index the row texts, follow the order of the columns set in Fill and pick the sort
// key from kKeys in AddEntries. A column added or moved here has to be added or moved in both of
// those too.
enum Column { kName, kSize, kModified, kAttributes };
// A message names at most this many files; the rest are counted.
constexpr std::size_t kNamedItems = 12;
constexpr const char16_t* kExtractCaption = u"Extract";

// A path of the file system as it is shown, the same characters on every system.
std::string ShownPath(const fs::path& path) {
  // u8string gives UTF-8 whatever the system's own path encoding is. Its char8_t characters are of
  // another type than a std::string holds, so they are copied over.
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// Zero padding keeps each field at its width, so month 3 prints as 03. With a four-digit year the
// text is 19 characters long, the same shape as the template that sets the Modified column's width
// in Fill.
std::string TimeText(const fat12::DosTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// "Hry řeší/PRINCE.EXE: not written, the file is damaged: ..." for each item (only the name
// without `why`), as many as a box can hold.
std::string ItemLines(const std::vector<const fat12::ExtractItem*>& items, const fs::path& folder,
                      bool why = true) {
  std::string lines;
  for (std::size_t i = 0; i < items.size() && i < kNamedItems; ++i) {
    const fat12::ExtractItem& item = *items[i];
    // The break goes before each line but the first, so the text ends without one and a caller can
    // append its own paragraph.
    if (i > 0) lines += '\n';
    lines += ShownPath(item.target.lexically_relative(folder));
    if (why) lines += ": " + std::string(actions::ExtractStatusText(item.status));
    // Only these two statuses carry a cause worth adding from item.damage; the others are told by
    // the status text alone.
    if (why && (item.status == fat12::ExtractStatus::kDamaged ||
                item.status == fat12::ExtractStatus::kPartial)) {
      lines += ": " + std::string(actions::ProblemText(item.damage));
    }
  }
  // With 15 items the loop names 12 and this line adds "... and 3 more".
  if (items.size() > kNamedItems) {
    lines += "\n... and " + std::to_string(items.size() - kNamedItems) + " more";
  }
  return lines;
}

// The pointers lead into report.items, so the list is good only while that report lives and is not
// assigned anew.
std::vector<const fat12::ExtractItem*> ItemsWith(
    const fat12::ExtractReport& report, const std::function<bool(fat12::ExtractStatus)>& which) {
  std::vector<const fat12::ExtractItem*> items;
  for (const fat12::ExtractItem& item : report.items) {
    if (which(item.status)) items.push_back(&item);
  }
  return items;
}

// Whether the file or folder is there now: whole, or a damaged file as far as it reads.
bool Saved(fat12::ExtractStatus status) {
  return status == fat12::ExtractStatus::kWritten || status == fat12::ExtractStatus::kPartial;
}

// A partial file also counts as Saved: it is in the total of written files, and is named apart
// only to tell that it is damaged.
bool Partial(fat12::ExtractStatus status) {
  return status == fat12::ExtractStatus::kPartial;
}

int Ask(const std::string& text, int flags) {
  return Application->MessageBoxW(Utf8ToWide(text), kExtractCaption, flags);
}

}  // namespace

// "3 files, 1 folder", "1 file", "nothing".
std::string FilesAndFolders(std::size_t files, std::size_t folders) {
  std::string text;
  // A count of zero is left out, so 0 files and 2 folders give "2 folders" with no comma before
  // it. The text stays empty only when both are zero.
  if (files > 0) text = files == 1 ? "1 file" : std::to_string(files) + " files";
  if (folders > 0) {
    if (!text.empty()) text += ", ";
    text += folders == 1 ? "1 folder" : std::to_string(folders) + " folders";
  }
  return text.empty() ? "nothing" : text;
}

// Makes the controls first, then their handlers, and shows the files last. The handlers capture
// the window itself, and the controls are made with it as owner.
FilesWindow::FilesWindow(TForm* owner, int position, diskimage::DiskFiles files)
    : TForm(owner), position_(position) {
  // caFree destroys the window once it closes, so whoever keeps a pointer to it needs one that
  // notices, as the main window's weak references do.
  OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  tree_ = new TTreeView(this);
  tree_->SetAlign(alClient);
  tree_->OnDragFiles = [this] { return DragFiles(); };
  tree_->OnColumnClick = [this](int column) { SortBy(column); };

  // Below the tree: the counts or what an extraction did, then the buttons at the right.
  auto* buttons = new TPanel(this);
  buttons->SetAlign(alBottom);
  auto* closeButton = new TButton(this);
  closeButton->SetCaption(u"Close");
  closeButton->SetParent(buttons);
  closeButton->SetAlign(alRight);
  extract_ = new TButton(this);
  extract_->SetCaption(u"Extract\u2026");
  extract_->SetParent(buttons);
  extract_->SetAlign(alRight);
  status_ = new TLabel(this);
  status_->SetParent(buttons);
  status_->SetAlign(alClient);
  damage_ = new TLabel(this);
  damage_->SetWordWrap(true);
  damage_->SetAlign(alBottom);

  addFiles_ = new TButton(this);
  addFiles_->SetCaption(u"Add files\u2026");
  addFiles_->SetParent(buttons);
  addFiles_->SetAlign(alRight);
  newFolder_ = new TButton(this);
  newFolder_->SetCaption(u"New folder\u2026");
  newFolder_->SetParent(buttons);
  newFolder_->SetAlign(alRight);

  // The same commands from the tree's own menu.
  auto* menu = new TPopupMenu(this);
  extractItem_ = new TMenuItem(this);
  extractItem_->SetCaption(text::Cp1250("Extract…"));
  menu->Add(extractItem_);
  // Makes one menu item and returns it, so that its member can be set here and its handler further
  // down. scNone leaves the item without a key.
  const auto item = [this, menu](const char* caption, TShortCut shortcut) {
    auto* made = new TMenuItem(this);
    made->SetCaption(text::Cp1250(caption));
    if (shortcut != scNone) made->SetShortCut(shortcut);
    menu->Add(made);
    return made;
  };
  addItem_ = item("Add files…", scNone);
  newFolderItem_ = item("New folder…", scNone);
  // A menu item's key works anywhere in the window.
  deleteItem_ = item("Delete", TextToShortCut("Del"));
  renameItem_ = item("Rename", TextToShortCut("F2"));
  tree_->SetPopupMenu(menu);
  addFiles_->OnClick = [this](TObject*) { AddFiles(); };
  addItem_->OnClick = [this](TObject*) { AddFiles(); };
  newFolder_->OnClick = [this](TObject*) { NewFolder(); };
  newFolderItem_->OnClick = [this](TObject*) { NewFolder(); };
  deleteItem_->OnClick = [this](TObject*) { DeleteSelection(); };
  renameItem_->OnClick = [this](TObject*) { RenameSelection(); };
  // Files dropped from the shell reach a window as messages to its handle, and only after this
  // call; Dispatch is where they are taken.
  vcl::DragAcceptFiles(Handle(), true);
  extract_->OnClick = [this](TObject*) { ExtractSelection(); };
  extractItem_->OnClick = [this](TObject*) { ExtractSelection(); };
  closeButton->OnClick = [this](TObject*) { Close(); };
  tree_->OnChange = [this](TObject*) { UpdateCommands(); };
  // Escape, Ctrl+F and F3 have no button or menu item here, so each gets an action that exists for
  // its key.
  auto* escape = new TAction(this);
  escape->SetShortCut(VK_ESCAPE);
  escape->OnExecute = [this](TObject*) { Close(); };
  auto* find = new TAction(this);
  find->SetShortCut(ShortCut('F', {ssCtrl}));
  find->OnExecute = [this](TObject*) { FindOnDisk(); };
  auto* next = new TAction(this);
  next->SetShortCut(VK_F3);
  next->OnExecute = [this](TObject*) { FindNextOnDisk(); };

  SetClientSize(640, 440);
  SetPosition(poOwnerFormCenter);
  // Has to come after all the controls are made: filling the window writes to the tree and to both
  // labels, and updates the commands.
  ShowFiles(std::move(files));
}

FilesWindow::~FilesWindow() = default;

// Replaces the disk shown but keeps the position, the sort column and its direction. Node numbers
// taken before this call mean nothing afterwards, as they index the old tree.
void FilesWindow::ShowFiles(diskimage::DiskFiles files, const std::string& note) {
  files_ = std::move(files);
  // The matches are node numbers of the tree just replaced. With the list empty, F3 asks for a
  // pattern again instead of going to a wrong entry.
  found_.clear();
  const std::string label = files_.tree.label;
  const std::string title = "Files on disk " + std::to_string(position_);
  SetCaption(Utf8ToWide(label.empty() ? title : title + ": " + label));
  Fill();
  // Fill has just set the counts as the status, so the note can only be added after it; set
  // earlier, it would be overwritten.
  if (!note.empty()) SetStatus(StatusText() + "; " + note);
}

bool FilesWindow::Reveal(const std::string& path) {
  const std::optional<int> node = fat12::FindNode(files_.tree, path);
  // A negative number is no entry: -1 stands for the root, which has no row to select.
  if (!node || *node < 0) return false;
  for (int i = 0; i < tree_->Count(); ++i) {
    TTreeNode* item = tree_->Node(i);
    // A row's place depends on the sorting, so the row is found by the node number it carries, not
    // by its index.
    if (item->Data != *node) continue;
    tree_->ClearSelection();
    item->MakeVisible();
    item->SetSelected(true);
    return true;
  }
  return false;
}

// Goes down the tree depth first, each entry before its children: a folder A holding B, followed
// by C, gives A, B, C. The walk is a std::function so that it can call itself.
std::vector<TTreeNode*> FilesWindow::ShownOrder() const {
  std::vector<TTreeNode*> order;
  std::function<void(const TTreeNode*)> walk = [&](const TTreeNode* parent) {
    for (TTreeNode* node : tree_->Children(parent)) {
      order.push_back(node);
      walk(node);
    }
  };
  walk(nullptr);
  return order;
}

void FilesWindow::FindOnDisk() {
  const DialogOwner owner(this);
  const std::optional<WideString> text = Modal().InputQuery(
      {u"Find on this disk", u"Name or pattern (*.exe, games/*):", findText_, 255});
  // A cancelled question leaves the last matches as they are, and F3 goes on through them.
  if (!text) return;
  findText_ = *text;
  const std::optional<diskimage::NamePattern> pattern =
      diskimage::NamePattern::Compile(WideToUtf8(*text));
  found_.clear();
  foundShown_ = 0;
  // Text that makes no pattern ends the find with the old matches already dropped, so the next F3
  // asks again. The selection in the tree is not touched.
  if (!pattern) return;
  tree_->ClearSelection();
  // Going through the rows as shown puts found_ in that order too, so F3 moves down the tree
  // rather than by node number.
  for (TTreeNode* item : ShownOrder()) {
    const fat12::Node& node = files_.tree.nodes[static_cast<std::size_t>(item->Data)];
    // A pattern meant for paths is tried on the entry's whole path from the root, any other on its
    // name alone.
    if (pattern->MatchesText(pattern->MatchesPaths() ? node.path : node.entry.name)) {
      found_.push_back(static_cast<int>(item->Data));
      item->SetSelected(true);
    }
  }
  if (found_.empty()) {
    SetStatus("Nothing on this disk matches " + WideToUtf8(*text));
    return;
  }
  ShowFound();
}

void FilesWindow::FindNextOnDisk() {
  if (found_.empty()) {
    FindOnDisk();
    return;
  }
  // Goes round at the end: with 3 matches the index runs 0, 1, 2, 0. The check above keeps the
  // divisor from being zero.
  foundShown_ = (foundShown_ + 1) % found_.size();
  ShowFound();
}

// The match shown in view (all of them stay selected), and the line below the tree naming it.
void FilesWindow::ShowFound() {
  // Needs at least one match and foundShown_ below their number; both callers see to that first.
  const int node = found_[foundShown_];
  for (int i = 0; i < tree_->Count(); ++i) {
    if (tree_->Node(i)->Data == node) tree_->Node(i)->MakeVisible();
  }
  // The index counts from 0 and the text from 1, so the first of three matches reads "1 of 3".
  SetStatus(files_.tree.nodes[static_cast<std::size_t>(node)].path + "  (" +
            std::to_string(foundShown_ + 1) + " of " + std::to_string(found_.size()) +
            " found; F3 the next)");
}

TTreeNode* FilesWindow::AddNode(int node, TTreeNode* parent) {
  const fat12::Node& n = files_.tree.nodes[static_cast<std::size_t>(node)];
  const fat12::EntryInfo& e = n.entry;
  TTreeNode* item = tree_->Add(parent);
  // The link from a row back to its entry: finding, sorting, selecting and extracting all go
  // through this index into files_.tree.nodes.
  item->Data = node;
  item->SetText(kName, Utf8ToWide(e.name));
  item->SetImage(e.IsFolder() ? niFolder : niFile);
  // A folder's size cell stays empty instead of showing a number.
  if (!e.IsFolder()) item->SetText(kSize, Utf8ToWide(std::to_string(e.size)));
  item->SetText(kModified, Utf8ToWide(TimeText(e.modified)));
  item->SetText(kAttributes, Utf8ToWide(fat12::AttributeLetters(e.attributes)));
  std::string hint;
  if (n.damage != fat12::Problem::kNone) {
    item->SetTextColor(clMaroon);
    hint = "Damaged: " + std::string(actions::ProblemText(n.damage));
  }
  // The name DOS and old programs know it by, where the disk gives it a long one.
  if (!e.shortName.empty() && e.shortName != e.name) {
    // The line break is added only when a damage text stands before it.
    hint += (hint.empty() ? "" : "\n") + std::string("Short name: ") + e.shortName;
  }
  if (!hint.empty()) item->SetHint(Utf8ToWide(hint));
  return item;
}

// The entries of `folder` (-1: the root) under `parent`, in the order chosen, each folder's
// own entries after it.
void FilesWindow::AddEntries(int folder, TTreeNode* parent, std::size_t& folders) {
  // Indexed by the clicked column's number, so the order must be that of Column.
  static constexpr fat12::SortKey kKeys[] = {fat12::SortKey::kName, fat12::SortKey::kSize,
                                             fat12::SortKey::kModified,
                                             fat12::SortKey::kAttributes};
  std::vector<int> entries = fat12::Children(files_.tree, folder);
  // Before any header is clicked the column is -1 and the entries stay in the order Children gives
  // them.
  if (sortColumn_ >= 0) {
    entries = fat12::SortedNodes(files_.tree, std::move(entries),
                                 kKeys[static_cast<std::size_t>(sortColumn_)], ascending_);
  }
  for (const int node : entries) {
    TTreeNode* item = AddNode(node, parent);
    if (!files_.tree.nodes[static_cast<std::size_t>(node)].entry.IsFolder()) continue;
    // One counter is passed by reference through the whole recursion, so it ends as the total for
    // all levels. The caller starts it at zero.
    ++folders;
    AddEntries(node, item, folders);
  }
}

void FilesWindow::Fill() {
  tree_->Clear();
  // Wide enough for what any disk holds, folded or not: the sizes of a disk area have six
  // digits at most.
  tree_->SetColumns({{u"Name", 300, {}, taLeftJustify},
                     {u"Size", 0, u"8888888", taRightJustify},
                     {u"Modified", 0, u"8888-88-88 88:88:88", taLeftJustify},
                     {u"Attributes", 0, u"d-rhsa", taLeftJustify}});
  tree_->SetColumnHint(kAttributes,
                       u"d folder, r read-only, h hidden, s system, a archive; - not set");
  std::size_t folders = 0;
  tree_->BeginUpdate();
  AddEntries(-1, nullptr, folders);
  tree_->EndUpdate();
  // Measures the rows, so it has to wait until they are all added.
  tree_->FitColumnToShown(kName);
  tree_->SetSortMark(sortColumn_, ascending_);
  UpdateCommands();

  const std::vector<fat12::Damage>& damage = files_.tree.damage;
  if (damage.empty()) {
    // The caption is emptied as well as hidden, because DamageText reads it and must give nothing
    // for a sound disk, even after a damaged one was shown.
    damage_->SetCaption({});
    damage_->SetVisible(false);
  } else {
    std::string text = "This disk is damaged, so not everything on it can be read: " +
                       actions::DamageText(damage.front());
    // Only the first damage is described: three of them give its text and "(and 2 more)".
    if (damage.size() > 1) text += " (and " + std::to_string(damage.size() - 1) + " more)";
    damage_->SetCaption(Utf8ToWide(text + "."));
    damage_->SetVisible(true);
  }
  // Each node that is no folder counts as a file: 10 nodes with 2 folders give "8 files, 2
  // folders".
  SetStatus(FilesAndFolders(files_.tree.nodes.size() - folders, folders));
}

void FilesWindow::SortBy(int column) {
  // Compares with the column sorted by until now, so it must run before the next line. Clicking
  // Size, Size, Name sorts ascending, descending, ascending.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  // The same folders open and the same entries selected, in the new order.
  std::set<int> open;
  // Node numbers are remembered rather than rows: Clear destroys the rows, while files_ and its
  // numbering stay the same through a sort.
  std::set<int> selected;
  for (int i = 0; i < tree_->Count(); ++i) {
    const TTreeNode* node = tree_->Node(i);
    if (node->Expanded()) open.insert(static_cast<int>(node->Data));
    if (node->Selected()) selected.insert(static_cast<int>(node->Data));
  }
  tree_->Clear();
  // AddEntries needs a counter, but the total is not used here: a sort leaves the status line as
  // it was, for instance with the result of an extraction.
  std::size_t folders = 0;
  tree_->BeginUpdate();
  AddEntries(-1, nullptr, folders);
  tree_->EndUpdate();
  // Folders open in the order added: each after the one it is in.
  for (int i = 0; i < tree_->Count(); ++i) {
    TTreeNode* node = tree_->Node(i);
    if (open.contains(static_cast<int>(node->Data))) node->SetExpanded(true);
  }
  for (int i = 0; i < tree_->Count(); ++i) {
    TTreeNode* node = tree_->Node(i);
    if (selected.contains(static_cast<int>(node->Data))) node->SetSelected(true);
  }
  tree_->SetSortMark(sortColumn_, ascending_);
  UpdateCommands();
}

std::vector<int> FilesWindow::SelectedNodes() const {
  std::vector<int> nodes;
  for (const TTreeNode* node : tree_->Selection()) nodes.push_back(static_cast<int>(node->Data));
  // The selection is put in node order, so what is extracted does not depend on how the rows are
  // sorted.
  std::ranges::sort(nodes);
  return nodes;
}

std::string FilesWindow::StatusText() const {
  return WideToUtf8(status_->Caption());
}

std::string FilesWindow::DamageText() const {
  return WideToUtf8(damage_->Caption());
}

void FilesWindow::SetStatus(const std::string& utf8) {
  status_->SetCaption(Utf8ToWide(utf8));
}

std::string FilesWindow::Counted(const fat12::ExtractReport& report, bool written) const {
  std::size_t files = 0;
  std::size_t folders = 0;
  for (const fat12::ExtractItem& item : report.items) {
    // Of four files that are written, partial, damaged and already there, `written` counts the
    // first two and its opposite only the third. The one already there is in neither count.
    if (Saved(item.status) != written || item.status == fat12::ExtractStatus::kExists) continue;
    const bool folder = files_.tree.nodes[static_cast<std::size_t>(item.node)].entry.IsFolder();
    (folder ? folders : files) += 1;
  }
  return FilesAndFolders(files, folders);
}

// Damaged files are always written as far as they read, and the container's own files are passed
// as targets to keep out of, whether or not replacing is allowed.
fat12::ExtractReport FilesWindow::Extract(const std::vector<int>& nodes, const fs::path& folder,
                                          bool replace, std::vector<int> skip) const {
  return fat12::ExtractNodes(files_.area, files_.tree, nodes, folder,
                             {.replace = replace,
                              .keepOut = vrx::OwnFilesOf(files_.container),
                              .partial = true,
                              .skip = std::move(skip)});
}

// Works in up to two passes. The first may not replace anything: with nothing in the way it does
// the whole job, otherwise it writes nothing and reports the names in the way. The second runs
// once each of those has an answer.
void FilesWindow::ExtractSelection() {
  const std::vector<int> nodes = SelectedNodes();
  if (nodes.empty()) return;
  const DialogOwner owner(this);
  FileDialogRequest request;
  request.folder = true;
  request.title = u"Extract to folder";
  request.initialDir = lastFolder_.empty() ? GetHomePath() : lastFolder_;
  const std::optional<WideString> chosen = Modal().FileDialog(request);
  if (!chosen) return;
  lastFolder_ = *chosen;
  const fs::path folder(*chosen);
  const std::string shown = WideToUtf8(*chosen);
  std::error_code error;
  // The form with an error code does not throw, so a path that cannot be examined gets the same
  // message as one that is no folder.
  if (!fs::is_directory(folder, error)) {
    Ask(shown + " is no folder: nothing was written.", MB_ICONERROR);
    return;
  }

  fat12::ExtractReport report = Extract(nodes, folder, false, {});
  const auto inTheWay =
      ItemsWith(report, [](fat12::ExtractStatus s) { return s == fat12::ExtractStatus::kExists; });
  if (!inTheWay.empty()) {
    // One question for each name, until one answer is for all of them.
    std::optional<bool> all;
    std::vector<int> skip;
    for (std::size_t i = 0; i < inTheWay.size(); ++i) {
      bool replace = all.value_or(false);
      if (!all) {
        std::string text = ShownPath(inTheWay[i]->target.lexically_relative(folder)) + " is in " +
                           shown + " already.";
        if (inTheWay.size() > 1) {
          text += " (" + std::to_string(i + 1) + " of " + std::to_string(inTheWay.size()) + ")";
        }
        const std::optional<int> choice =
            Modal().Choose({Utf8ToWide(text + "\n\nReplace it with the disk's?"),
                            kExtractCaption,
                            MB_ICONWARNING,
                            {u"Replace", u"Skip", u"Replace all", u"Skip all"}});
        // The first pass wrote nothing when names were in the way, so leaving here leaves the
        // folder as it was.
        if (!choice) {
          SetStatus("Nothing was extracted.");
          return;
        }
        // The choices count from 0 in the order of the buttons: 0 and 2 replace, 2 and 3 settle
        // all that follow. With three names, Skip and then Replace all puts only the first into
        // `skip` and asks no third question.
        replace = *choice == 0 || *choice == 2;
        if (*choice >= 2) all = replace;
      }
      if (!replace) skip.push_back(inTheWay[i]->node);
    }
    // Assigning the report ends the items that inTheWay points to, so that list must not be used
    // after this. The files skipped are looked for below as kExists.
    report = Extract(nodes, folder, true, skip);
  }

  const auto failed = ItemsWith(report, [](fat12::ExtractStatus s) {
    return !Saved(s) && s != fat12::ExtractStatus::kExists;
  });
  const auto partial = ItemsWith(report, Partial);
  const auto skipped =
      ItemsWith(report, [](fat12::ExtractStatus s) { return s == fat12::ExtractStatus::kExists; });
  // Failed and skipped items never overlap, so this cannot go below zero: 10 items with 2 failed
  // and 3 skipped leave 5. Partial files are among those written.
  const std::size_t written = report.items.size() - failed.size() - skipped.size();
  std::string status = "Extracted to " + shown + ": " + Counted(report, true);
  if (!partial.empty()) status += ", " + std::to_string(partial.size()) + " of them damaged";
  if (!skipped.empty()) status += "; " + std::to_string(skipped.size()) + " left as they were";
  if (!failed.empty()) status += "; " + Counted(report, false) + " could not be";
  SetStatus(status);
  if (!failed.empty() || !partial.empty()) {
    // The failures go first, because ItemLines names only the first twelve and counts the rest.
    std::vector<const fat12::ExtractItem*> named = failed;
    named.insert(named.end(), partial.begin(), partial.end());
    std::string text = (failed.empty() ? "Damaged files were extracted to " + shown +
                                             " as far as they can be read:\n"
                                       : "Not everything could be extracted to " + shown + ":\n") +
                       ItemLines(named, folder);
    if (!failed.empty() && written > 0) text += "\n\nThe others were written.";
    Ask(text, failed.empty() ? MB_ICONWARNING : MB_ICONERROR);
  }
}

// All or nothing: one item that cannot be saved cancels the drag. Partial files are still carried,
// and the status line names them.
std::vector<fs::path> FilesWindow::DragFiles() {
  const std::vector<int> nodes = SelectedNodes();
  if (nodes.empty()) return {};
  const DialogOwner owner(this);
  std::string why;
  std::unique_ptr<TemporaryFolder> dir = TemporaryFolder::Make(why);
  if (!dir) {
    Ask("The files cannot be dragged out: no temporary folder can be made (" + why + ").",
        MB_ICONERROR);
    return {};
  }
  const fs::path& folder = dir->Path();
  const fat12::ExtractReport report = Extract(nodes, folder, false, {});
  // The folder is fresh, so there is nothing to ask about replacing; whatever is not saved counts
  // as a failure here, kExists included.
  const auto failed = ItemsWith(report, [](fat12::ExtractStatus s) { return !Saved(s); });
  if (!failed.empty()) {
    Ask("The files cannot be dragged out:\n" + ItemLines(failed, folder), MB_ICONERROR);
    return {};  // the temporary folder goes with what was written into it
  }
  // No box while the mouse drags: the line below the tree says what is damaged.
  const auto partial = ItemsWith(report, Partial);
  if (!partial.empty()) {
    std::string names;
    for (std::size_t i = 0; i < partial.size() && i < kNamedItems; ++i) {
      names += (i > 0 ? ", " : "") + ShownPath(partial[i]->target.lexically_relative(folder));
    }
    if (partial.size() > kNamedItems) names += ", ...";
    SetStatus("Dragged out as far as it can be read (damaged): " + names);
  }
  std::vector<fs::path> paths;
  for (const fat12::ExtractItem& item : report.items) {
    // Only what lies directly in the temporary folder is handed over. A folder brings its contents
    // along, so for games and games/prince.exe just games is listed.
    if (item.target.parent_path() == folder) paths.push_back(item.target);
  }
  // Without this the folder would be removed on return, and the paths would lead to nothing when
  // the drop's target comes to copy them.
  drags_.push_back(std::move(dir));
  return paths;
}
