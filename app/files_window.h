// The window of one FAT12 disk's files: its folders and files with size, date and attributes,
// Extract… of the selection to a folder, files dragged out to a file manager or the desktop, and
// the disk's files changed: files and folders added (Add files…, or dropped), New folder…,
// Delete and Rename.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/temporary_folder.h"
#include "diskimage/disk_files.h"
#include "diskimage/fat12_extract.h"
#include "diskimage/fat12_write.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"

// "3 files, 1 folder", "1 file", "nothing".
std::string FilesAndFolders(std::size_t files, std::size_t folders);

class FilesWindow : public vcl::TForm {
 public:
  // A window over `owner` (the main window) for the disk at `position`, whose files `files`
  // holds: read (kRead) and with a volume. It is destroyed when closed, or with its owner.
  FilesWindow(vcl::TForm* owner, int position, diskimage::DiskFiles files);
  // Removes the temporary folders of its drags.
  ~FilesWindow() override;

  int Position() const { return position_; }
  // What it shows: the disk as it was read.
  const diskimage::DiskFiles& DiskShown() const { return files_; }
  // Shows `files` (the same disk read anew) in place of what it showed; `note` (UTF-8), when
  // given, stands in the line below the tree after the counts.
  void ShowFiles(diskimage::DiskFiles files, const std::string& note = {});

  // Selects the file or folder at `path` (UTF-8, from the disk's root), its folders opened and
  // its row in view; false when the disk has none.
  bool Reveal(const std::string& path);
  // Ctrl+F: asks for a name or pattern (as the main window's find takes them), selects every
  // entry that matches and shows the first; F3: shows the next one, going round.
  void FindOnDisk();
  void FindNextOnDisk();

  // Extract…: asks for a folder and writes the selected files and folders (with all they hold)
  // into it. Asks of each name there already whether to replace it (Replace, Skip, Replace all,
  // Skip all; closing the question writes nothing); says what could not be written.
  void ExtractSelection();

  // What a drag of the selection carries: the selected files and folders written into a fresh
  // temporary folder (kept until the window goes, as the drop's target copies them after the
  // drop), the top ones. Nothing, after saying why, when they could not all be written there;
  // nothing when nothing is selected.
  std::vector<std::filesystem::path> DragFiles();

  // Changing the disk's files (files_window_changes.cpp). Each is one change of the disk in
  // place, decided on the disk as this window read it (refused when another program changed it
  // since), asked about where a name exists, shown anew once written.
  // "Add files…": the files chosen in the dialog, into the current folder.
  void AddFiles();
  // Files and folders of the computer (a drop), with all the folders hold, into the current
  // folder.
  void PutPaths(const std::vector<std::filesystem::path>& paths);
  // "New folder…": a folder of the name asked for, in the current folder.
  void NewFolder();
  // Delete (the Delete key): the selected files and folders, with all they hold, once asked.
  void DeleteSelection();
  // Rename (F2): the one selected file or folder, to the name asked for.
  void RenameSelection();
  // The folder of the disk that additions go into (UTF-8 from the root): the selected folder,
  // the folder of the selected file, else the root.
  std::string CurrentFolder() const;
  // Writes a writer's changes over this window's disk of `container`, as the main window writes
  // every change; whether the change was made.
  std::function<bool(const std::filesystem::path& container,
                     const diskimage::fat12::DiskWriter& writer)>
      OnWriteDisk;
  // Files dropped on the window are put onto the disk.
  void Dispatch(vcl::TMessage& Message) override;
  // Sorts the entries of each folder by the column (its header clicked), ascending, or the other
  // way when they are sorted by it already; folders first, names in natural order.
  void SortBy(int column);

  // The nodes of the tree that the selection holds, in the tree's order.
  std::vector<int> SelectedNodes() const;

  vcl::TTreeView* Tree() const { return tree_; }
  vcl::TButton* ExtractButton() const { return extract_; }
  // The line below the tree (UTF-8): what the disk holds, or what the last extraction did.
  std::string StatusText() const;
  // The line that says what is damaged (UTF-8); empty for a sound disk.
  std::string DamageText() const;

 private:
  void Fill();
  vcl::TTreeNode* AddNode(int node, vcl::TTreeNode* parent);
  void AddEntries(int folder, vcl::TTreeNode* parent, std::size_t& folders);
  // "2 files, 1 folder": of the report's items that were written, or that could not be (those
  // left as they were aside).
  std::string Counted(const diskimage::fat12::ExtractReport& report, bool written) const;
  // Writes `nodes` into `folder`; without `replace` nothing at all when anything is in the way,
  // with it all but the files `skip`.
  diskimage::fat12::ExtractReport Extract(const std::vector<int>& nodes,
                                          const std::filesystem::path& folder, bool replace,
                                          std::vector<int> skip) const;
  void SetStatus(const std::string& utf8);
  // One change of the disk: made on a writer over the disk as read, asked about where a name
  // exists (and made again replacing), written in place, the disk read and shown anew. False
  // when it was refused or failed (said why).
  struct DiskChange {
    diskimage::fat12::WriteResult result;
    std::vector<std::string> existing;  // for kNameExists: the paths that would be replaced
    std::string why;                    // a refusal of its own (UTF-8), before the disk's
  };
  using DiskChangeFn =
      std::function<DiskChange(diskimage::fat12::DiskWriter&, diskimage::fat12::IfExists)>;
  bool ChangeDisk(const DiskChangeFn& change, const std::string& done);
  void UpdateCommands();
  // The nodes of the tree in the order it shows them, folders open or not.
  std::vector<vcl::TTreeNode*> ShownOrder() const;
  void ShowFound();

  int position_;
  diskimage::DiskFiles files_;
  vcl::TTreeView* tree_;
  vcl::TLabel* damage_;
  vcl::TLabel* status_;
  vcl::TButton* extract_;
  vcl::TMenuItem* extractItem_;
  vcl::TButton* addFiles_;
  vcl::TButton* newFolder_;
  vcl::TMenuItem* addItem_;
  vcl::TMenuItem* newFolderItem_;
  vcl::TMenuItem* deleteItem_;
  vcl::TMenuItem* renameItem_;
  vcl::WideString lastAddFolder_;  // where the last Add files… chose
  vcl::WideString lastFolder_;     // where the last Extract… wrote
  vcl::WideString findText_;       // what Ctrl+F asked for last
  std::vector<int> found_;         // the nodes it matched, in the tree's order
  std::size_t foundShown_ = 0;     // the one shown last
  int sortColumn_ = -1;            // -1: the disk's own order
  bool ascending_ = true;
  std::vector<std::unique_ptr<TemporaryFolder>> drags_;
};
