// The listing behind the window: the lines as they are read, the panel beside the status line,
// the commands that wait for the whole listing, the listing brought up to date from a change's
// plan, and another program's changes noticed.
#include <system_error>

#include "actions/listing_after.h"
#include "actions/panel_texts.h"
#include "app/Unit1.h"
#include "app/find_bar.h"
#include "app/list_fill.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/shellctrls.h"
#include "platform/vcl/sysutils.h"

using namespace vcl;

namespace {

// Lines past the first in view that come before it is put back: a screenful and more.
constexpr int kLinesBeyondTop = 60;

std::optional<files::FileStamp> StampOf(const std::filesystem::path& path) {
  const std::optional<files::InputFile> file = files::InputFile::Open(path);
  if (!file) return std::nullopt;
  return file->Stamp();
}

}  // namespace

bool TForm1::ListingBehind() const {
  return fill_ && fill_->Running();
}

bool TForm1::StartListing(const AnsiString& path) {
  if (!fill_) fill_ = std::make_unique<ListFill>([this] { ListingArrived(); });
  const std::filesystem::path native = NativePath(path);
  const std::optional<files::FileStamp> stamp = StampOf(native);
  fillStamp_ = stamp.value_or(files::FileStamp{});
  fillTotal_ = stamp ? actions::ListedPositions(stamp->size) : 0;
  fill_->Start(native, UnknownDiskText);
  // Whether it opens is known after one read: a container that does not open leaves the list.
  for (;;) {
    ListFill::Batch batch = fill_->Take();
    if (batch.opened && !*batch.opened) {
      fill_->Stop();
      ShowFailure(
          batch.finished ? batch.finished->listing : vrx::Failure{vrx::FailureKind::kOpenContainer},
          path);
      UpdatePanel();
      return false;
    }
    if (batch.opened) {
      DiskCount = 0;
      ListBox1->Items->Clear();
      listing_ = {};
      ContainerWatch->SetFile(native);
      Image1->SetEnabled(true);
      // What came with it is put in at once; the rest as it comes.
      AddListed(batch.disks, batch.finished, path);
      return true;
    }
    fill_->WaitForMore(std::chrono::milliseconds(100));
  }
}

void TForm1::ListingArrived() {
  if (!fill_ || !fill_->Running()) return;
  ListFill::Batch batch = fill_->Take();
  AddListed(batch.disks, batch.finished, ContainerPath);
}

void TForm1::AddListed(std::vector<actions::ListedDisk>& disks,
                       const std::optional<vrx::ScanResult>& finished, const AnsiString& path) {
  for (actions::ListedDisk& disk : disks) {
    ListBox1->Items->Add(disk.line);
    listing_.disks.push_back(std::move(disk));
  }
  DiskCount = static_cast<int>(listing_.disks.size());
  if (!finished) {
    RestoreView(false);
    UpdatePanel();
    return;
  }
  listing_.scan = *finished;
  DiskCount = listing_.scan.diskCount;
  RestoreView(true);
  UpdatePanel();
  if (listing_.scan.listing) ShowFailure(listing_.scan.listing, path);
  CheckFilesWindows();  // the files windows open follow their disks
}

void TForm1::RestoreView(bool atEnd) {
  if (restoreTop_ < 0 && restoreSelected_ < 0) return;
  const int lines = ListBox1->Items->Count();
  if (!atEnd && lines <= std::max(restoreTop_ + kLinesBeyondTop, restoreSelected_)) return;
  if (restoreSelected_ >= 0) ListBox1->SetItemIndex(restoreSelected_);
  if (restoreTop_ >= 0) ListBox1->SetTopIndex(restoreTop_);
  restoreTop_ = restoreSelected_ = -1;
}

void TForm1::WaitForListing() {
  while (ListingBehind()) {
    ListingArrived();
    if (!ListingBehind()) break;
    Application->ProcessMessages();  // the panel says how far it is; keys scroll the list
    if (fill_) fill_->WaitForMore(std::chrono::milliseconds(50));
  }
}

void TForm1::UpdatePanel() {
  std::string text;
  if (ListingBehind()) {
    text = actions::ReadingText(static_cast<int>(listing_.disks.size()), fillTotal_);
  } else if (Image1->Enabled()) {
    text =
        actions::PanelText(panelNote_, actions::CountsText(DiskCount, Imoprtrewrite1->Checked()));
  }
  StatusBar1->SetPanelText(Utf8ToWide(text));
}

void TForm1::SetPanelNote(const std::string& note) {
  panelNote_ = note;
  UpdatePanel();
}

bool TForm1::RelistFromPlan(const files::FileStamp& before, const std::vector<vrx::Piece>& plan) {
  // Only a whole listing of the very container the change was made on can be carried over.
  if (ListingBehind() || !listing_.scan.opened || listing_.scan.listing ||
      before != listing_.scan.stamp) {
    return false;
  }
  std::optional<actions::Listing> after =
      actions::ListingAfter(listing_, plan, NativePath(ContainerPath), UnknownDiskText);
  if (!after) return false;
  ShowListing(*std::move(after));
  return true;
}

void TForm1::ShowListing(actions::Listing listing) {
  const int top = ListBox1->TopIndex();
  ListBox1->Items->Clear();
  for (const actions::ListedDisk& disk : listing.disks) ListBox1->Items->Add(disk.line);
  listing_ = std::move(listing);
  DiskCount = listing_.scan.diskCount;
  ListBox1->SetTopIndex(top);
  Image1->SetEnabled(true);
  UpdatePanel();
  CheckFilesWindows();
}

void TForm1::NoteOutsideChange() {
  // Looked at once no command runs (a command's own change is listed by the command).
  OutsideCheck->SetEnabled(true);
}

void TForm1::CheckOutsideChange() {
  OutsideCheck->SetEnabled(false);
  if (!Image1->Enabled() || ContainerPath.empty()) return;
  const std::optional<files::FileStamp> now = StampOf(NativePath(ContainerPath));
  // Gone, or being replaced: the list stays until it can be read.
  if (!now || *now == (ListingBehind() ? fillStamp_ : listing_.scan.stamp)) return;
  restoreTop_ = ListBox1->TopIndex();
  restoreSelected_ = ListBox1->ItemIndex();
  ScanContainer(ContainerPath, -1, 0);
}
