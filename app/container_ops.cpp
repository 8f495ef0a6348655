// The window's operations on the container and the working buffer: thin calls into the actions
// and the core that fill ListBox1 or show the message a failure calls for.
#include <functional>
#include <optional>
#include <vector>

#include "actions/open.h"
#include "actions/texts.h"
#include "app/Unit1.h"
#include "container/rewrite_plan.h"
#include "container/scan.h"
#include "container/working_buffer.h"
#include "diskimage/identify.h"
#include "diskimage/image_reader.h"
#include "diskimage/text_fields.h"
#include "platform/text/cp1250.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/sysutils.h"

using namespace vcl;

// Rebuilds ListBox1, and the listing it shows, while the core scans, one line per virtual disk.
class ListFiller : public vrx::ScanListener {
 public:
  explicit ListFiller(TForm1& form) : form_(form) {}
  void ContainerOpened() override {
    form_.DiskCount = 0;
    form_.ListBox1->Items->Clear();
    form_.listing_.disks.clear();
  }
  std::uint64_t DescribeDisk(int position) override {
    form_.DiskCount = position;
    return static_cast<std::uint64_t>(form_.DescribeDisk(position));
  }

 private:
  TForm1& form_;
};

vrx::BufferSpan TForm1::Buffer() {
  return vrx::BufferSpan(DiskBuffer, vrx::kBufferSize);
}

void TForm1::ShowFailure(const vrx::Failure& failure, const AnsiString& path) {
  // The copy's native name is UTF-8, as every path the window hands to the core.
  const actions::MessageText message =
      actions::FailureMessage(failure, path, text::Utf8ToCp1250Lossy(failure.file.string()));
  if (!message.text.empty()) {
    Application->MessageBox(message.text, message.caption, MB_ICONERROR);
  }
}

void TForm1::ShowNote(const actions::Note& note, const AnsiString& path) {
  // Nothing is lost where a change cut off was undone, or a copy it left stands beside.
  const actions::MessageText message =
      actions::NoteMessage(note, path, text::Utf8ToCp1250Lossy(note.copy.string()));
  Application->MessageBox(message.text, message.caption, MB_ICONWARNING);
}

void TForm1::ShowRecovered(const actions::Recovered& recovered, const AnsiString& path) {
  for (const vrx::Failure& failure : recovered.failures) ShowFailure(failure, path);
  if (recovered.undone) ShowNote({actions::NoteKind::kChangeUndone}, path);
}

void TForm1::ShowImportReport(const actions::ImportReport& report,
                              const std::vector<WideString>& unusable) {
  actions::ImportReport counted = report;
  counted.unusableNames = unusable.size();
  const actions::MessageText message = actions::ImportReportMessage(counted);
  if (message.caption.empty()) return;
  // The names Windows-1250 cannot write stay Unicode: the box is put together here.
  WideString text;
  if (!unusable.empty()) {
    text = ToWideForDisplay(actions::UnusableNamesHeading());
    for (const WideString& name : unusable) text += u'\n' + name;
    if (!message.text.empty()) text += u"\n\n";
  }
  text += ToWideForDisplay(message.text);
  Application->MessageBoxW(text, ToWideForDisplay(message.caption),
                           counted.HasErrors() ? MB_ICONERROR : MB_ICONWARNING);
}

void TForm1::ClearBuffer() {
  vrx::ClearBuffer(Buffer());
}

AnsiString TForm1::FieldText(int start, int length, char fill) {
  return diskimage::FieldText(Buffer(), static_cast<std::size_t>(start), length, fill);
}

AnsiString TForm1::PadNumber(int number, int width, const AnsiString& pad) {
  return diskimage::PadNumber(number, width, pad);
}

int TForm1::DescribeDisk(int position) {
  listing_.disks.push_back(
      actions::DescribeListed(position, vrx::ProbeArea(Buffer()), UnknownDiskText));
  const actions::ListedDisk& listed = listing_.disks.back();
  ListBox1->Items->Add(listed.line);
  return static_cast<int>(listed.disk.imageSize);
}

int TForm1::ScanContainer(const AnsiString& path, int exportPosition, int loadOnly) {
  ListChanging();
  // Every open of the container first undoes a change that was cut off there (a change under
  // way in another program is left to it).
  ShowRecovered(actions::OpenWithRecovery(NativePath(path), false), path);
  // A plain listing fills the list behind the window; a copy or an export of a disk is read
  // here and now, as the command that asks for it waits for it anyway.
  if (exportPosition < 0) return StartListing(path) ? 1 : 0;
  if (fill_) WaitForListing();
  const int top = ListBox1->TopIndex();
  vrx::ScanRequest request;
  request.exportPosition = exportPosition;
  request.loadOnly = loadOnly == 1;
  if (exportPosition >= 0 && !request.loadOnly) request.exportPath = NativePath(ExportPath);
  ListFiller filler(*this);
  const vrx::ScanResult result = vrx::ScanContainer(NativePath(path), Buffer(), request, filler);
  if (!result.opened) {
    ShowFailure(result.listing, path);
    return 0;
  }
  DiskCount = result.diskCount;
  listing_.scan = result;
  Image1->SetEnabled(true);
  ListBox1->SetTopIndex(top);
  UpdatePanel();
  if (result.exported) ShowFailure(result.exported, ExportPath);
  if (result.listing) ShowFailure(result.listing, path);
  CheckFilesWindows();
  return 1;
}

actions::ChangeOptions TForm1::DecidedOnTheList(int first, int count) const {
  return actions::DecidedOn(listing_, first, count);
}

actions::ChangeResult TForm1::RunRewrite(
    const AnsiString& path,
    const std::function<actions::ChangeResult(const actions::ProgressFn&)>& change) {
  ListChanging();  // no find reads the container while it is replaced
  // A long rewrite shows a progress dialog with Cancel; the status line keeps the command's text.
  auto progress = Modal().BeginProgress(
      ToWideForDisplay("Writing " + ExtractFileName(path)),
      ToWideForDisplay("Writing " + path + "...\nCancel leaves the container as it was."));
  planned_.reset();
  const actions::ChangeResult result = change([&progress](std::uint64_t done, std::uint64_t total) {
    return progress->Update(done, total);
  });
  // Gone before any box: it would come up over the box once its show delay passed.
  progress.reset();
  // A change cut off in another program since the list was made is told after the dialog.
  if (result.undoneFirst) ShowNote({actions::NoteKind::kChangeUndone}, path);
  ShowFailure(result.failure, path);
  if (!result.failure || actions::ChangeWasBegun(result.failure.kind)) {
    // The list need not read again what the change's plan says did not move.
    const bool carried =
        result.made && planned_ && RelistFromPlan(planned_->before, planned_->plan);
    if (!carried) {
      ScanContainer(ContainerPath, -1, 0);
      WaitForListing();  // the command goes on with the container as it is now
    }
  }
  planned_.reset();
  return result;
}

actions::ChangeOptions TForm1::Planned(actions::ChangeOptions options) {
  options.planned = [this](const files::FileStamp& before, const std::vector<vrx::Piece>& plan) {
    planned_ = PlannedChange{before, plan};
  };
  return options;
}

vrx::Failure TForm1::Rewrite(const AnsiString& path, actions::RewriteMode mode, int position,
                             int count, const actions::ChangeOptions& options) {
  const auto nativePath = NativePath(path);
  return RunRewrite(path,
                    [&](const actions::ProgressFn& progress) {
                      return actions::Rewrite(nativePath, Buffer(), mode, position, count, progress,
                                              Planned(options));
                    })
      .failure;
}

bool TForm1::RewriteContainer(const AnsiString& path, actions::RewriteMode mode, int position,
                              int count) {
  return vrx::ChangeMade(Rewrite(path, mode, position, count));
}

bool TForm1::MoveDisk(int source, int target, const actions::ChangeOptions& options) {
  const auto nativePath = NativePath(ContainerPath);
  return RunRewrite(ContainerPath,
                    [&](const actions::ProgressFn& progress) {
                      return actions::MoveDisk(nativePath, source, target, progress,
                                               Planned(options));
                    })
      .made;
}

// Shows nothing: the import commands name a file that could not be read once, in their report.
int TForm1::LoadImage(const AnsiString& path) {
  lastLoad_ = diskimage::LoadImage(NativePath(path), Buffer());
  return lastLoad_.status == diskimage::LoadStatus::kLoaded ? 1 : 0;
}
