// The window of one FAT12 disk's files: its folders and files with size, date and attributes,
// Extract… of the selection to a folder, and files dragged out to a file manager or the desktop.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "diskimage/disk_files.h"
#include "diskimage/fat12_extract.h"

class QLabel;
class QMimeData;
class QPushButton;
class QTemporaryDir;
class QTreeWidget;
class QTreeWidgetItem;

class FilesWindow : public QWidget {
 public:
  // A window over `owner` (the main window) for the disk at `position`, whose files `files`
  // holds: read (kRead) and with a volume. It deletes itself when closed.
  FilesWindow(QWidget* owner, int position, diskimage::DiskFiles files);
  // Removes the temporary folders of its drags.
  ~FilesWindow() override;

  int Position() const { return position_; }
  // Shows `files` (the same disk read anew) in place of what it showed.
  void ShowFiles(diskimage::DiskFiles files);

  // Extract…: asks for a folder and writes the selected files and folders (with all they hold)
  // into it. Asks before anything there is replaced; says what could not be written.
  void ExtractSelection();

  // What a drag of the selection carries: the selected files and folders written into a fresh
  // temporary folder (kept until the window goes, as the drop's target copies them after the
  // drop), as the URLs of the top ones. Nothing, after saying why, when they could not all be
  // written there; nothing when nothing is selected.
  std::unique_ptr<QMimeData> DragData();

  // The nodes of the tree that the selection holds, in the tree's order.
  std::vector<int> SelectedNodes() const;

  QTreeWidget* Tree() const { return tree_; }
  QPushButton* ExtractButton() const { return extract_; }
  // The line below the tree: what the disk holds, or what the last extraction did.
  QString StatusText() const;
  // The line that says what is damaged; empty for a sound disk.
  QString DamageText() const;

 private:
  void Fill();
  QTreeWidgetItem* MakeItem(int node) const;
  // "2 files, 1 folder": of the report's items that were written, or that were not.
  QString Counted(const diskimage::fat12::ExtractReport& report, bool written) const;
  // Writes `nodes` into `folder`; without `replace` nothing at all when anything is in the way.
  diskimage::fat12::ExtractReport Extract(const std::vector<int>& nodes,
                                          const std::filesystem::path& folder, bool replace) const;

  int position_;
  diskimage::DiskFiles files_;
  QTreeWidget* tree_;
  QLabel* damage_;
  QLabel* status_;
  QPushButton* extract_;
  QIcon folderIcon_;
  QIcon fileIcon_;
  QString lastFolder_;  // where the last Extract… wrote
  std::vector<std::unique_ptr<QTemporaryDir>> drags_;
};
