// Looking inside a disk from the list: its popup menu, "Files on this disk…" (also Enter or a
// double click on a line) and the window of the disk's files; and the find bar's part in
// commands that change the list.
#include <algorithm>
#include <string>

#include "actions/disk_files.h"
#include "app/Unit1.h"
#include "app/files_window.h"
#include "app/find_bar.h"
#include "diskimage/disk_files.h"
#include "platform/text/cp1250.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/sysutils.h"

using namespace vcl;

void TForm1::PopupMenu1Popup(TObject* /*Sender*/) {
  // The disk as the container holds it now, as the window would show it: its first bytes only.
  const std::string reason = actions::NoFilesText(NativePath(ContainerPath), ListBox1->ItemIndex());
  Filesonthisdisk1->SetEnabled(reason.empty());
  Filesonthisdisk1->SetHint(text::Utf8ToCp1250Lossy(reason));
}

void TForm1::Filesonthisdisk1Click(TObject* /*Sender*/) {
  ShowDiskFiles(ListBox1->ItemIndex());
}

void TForm1::ListBox1DblClick(TObject* /*Sender*/) {
  ShowDiskFiles(ListBox1->ItemIndex());
}

void TForm1::ListBox1KeyDown(TObject* /*Sender*/, WORD& Key, TShiftState /*Shift*/) {
  if (Key != VK_RETURN || ListBox1->ItemIndex() < 0) return;
  Key = 0;
  ShowDiskFiles(ListBox1->ItemIndex());
}

void TForm1::ShowDiskFiles(int position) {
  if (position < 0) return;
  diskimage::DiskFiles files = diskimage::ReadDiskFiles(NativePath(ContainerPath), position);
  switch (files.status) {
    case diskimage::DiskFilesStatus::kCannotOpen:
      ShowFailure({vrx::FailureKind::kOpenContainer}, ContainerPath);
      return;
    case diskimage::DiskFilesStatus::kReadFailed:
      ShowFailure({vrx::FailureKind::kReadContainer}, ContainerPath);
      return;
    default:
      break;
  }
  if (const std::string reason = actions::NoFilesText(files); !reason.empty()) {
    Application->MessageBox(
        "Disk " + IntToStr(position) + ": " + text::Utf8ToCp1250Lossy(reason) + ".",
        "Files on this disk", MB_ICONWARNING);
    return;
  }
  std::erase_if(filesWindows_, [](const TWeakRef<FilesWindow>& window) { return !window; });
  const auto open = std::ranges::find_if(
      filesWindows_, [position](const auto& window) { return window->Position() == position; });
  FilesWindow* window = nullptr;
  if (open != filesWindows_.end()) {
    window = open->get();
    window->ShowFiles(std::move(files));
  } else {
    window = new FilesWindow(this, position, std::move(files));
    window->OnWriteDisk = [this, window](const std::filesystem::path& container,
                                         const diskimage::fat12::DiskWriter& writer) {
      return WriteDiskFiles(window, container, writer);
    };
    // Each a step further down and right than the last, so that none hides another.
    constexpr int kStep = 28;
    const int step = static_cast<int>(filesWindows_.size() % 6) * kStep;
    window->SetPositionOffset(step, step);
    filesWindows_.push_back(window);
  }
  // After a find, the match it selected.
  if (const std::optional<std::string> path = FindBar1->ShownPath(position)) window->Reveal(*path);
  window->Show();
  window->BringToFront();
}

void TForm1::ListChanging() {
  FindBar1->ListingChanged();
}

void TForm1::CheckFilesWindows() {
  std::erase_if(filesWindows_, [](const TWeakRef<FilesWindow>& window) { return !window; });
  std::vector<FilesWindow*> windows;
  for (const TWeakRef<FilesWindow>& window : filesWindows_) windows.push_back(window.get());
  for (FilesWindow* window : windows) {
    diskimage::DiskFiles now =
        diskimage::ReadDiskFiles(window->DiskShown().container, window->Position());
    const actions::ShownDiskCheck check =
        actions::CheckShownDisk(window->DiskShown(), now, window->Position());
    if (check.change == actions::ShownDiskChange::kSame) continue;
    if (check.change == actions::ShownDiskChange::kListAgain) {
      window->ShowFiles(std::move(now), check.text);
      continue;
    }
    const DialogOwner owner(window);
    Application->MessageBox(text::Utf8ToCp1250Lossy(check.text), "Files on this disk",
                            MB_ICONWARNING);
    std::erase_if(filesWindows_, [window](const auto& ref) { return ref.get() == window; });
    window->Close();
  }
}
