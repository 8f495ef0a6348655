// The window's operations on the container and the working buffer: thin calls into the core
// that fill ListBox1 or show the message the core's failure calls for.
#include <functional>

#include "app/Unit1.h"
#include "container/journal.h"
#include "container/scan.h"
#include "container/staged_images.h"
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

namespace {

// Refusals before the copy was begun change nothing, so the list stays as it is.
bool CopyWasBegun(vrx::FailureKind kind) {
  switch (kind) {
    case vrx::FailureKind::kOpenContainer:
    case vrx::FailureKind::kBusy:
    case vrx::FailureKind::kOpenCopy:
    case vrx::FailureKind::kCopyNameTaken:
    case vrx::FailureKind::kNoSpace:
    case vrx::FailureKind::kContainerFull:
    case vrx::FailureKind::kIncompleteSource:
    case vrx::FailureKind::kOpenJournal:
    case vrx::FailureKind::kUndoFailed:
    case vrx::FailureKind::kJournalWaits:
    case vrx::FailureKind::kNoLock:
    case vrx::FailureKind::kReadOnlyContainer:
    case vrx::FailureKind::kUntrustedLink:
    case vrx::FailureKind::kStageImages:
      return false;
    default:
      return true;
  }
}

}  // namespace

vrx::BufferSpan TForm1::Buffer() {
  return vrx::BufferSpan(DiskBuffer, vrx::kBufferSize);
}

void TForm1::ShowFailure(const vrx::Failure& failure, const AnsiString& path) {
  // The copy's native name is UTF-8, as every path the window hands to the core.
  const vrx::MessageText message =
      vrx::FailureMessage(failure, path, text::Utf8ToCp1250Lossy(failure.copy.string()));
  // Nothing is lost where a change cut off was undone, or a copy it left stands beside.
  const bool note = failure.kind == vrx::FailureKind::kChangeUndone ||
                    failure.kind == vrx::FailureKind::kLeftoverCopy;
  if (!message.text.empty()) {
    Application->MessageBox(message.text, message.caption, note ? MB_ICONWARNING : MB_ICONERROR);
  }
}

void TForm1::ShowRecovery(const vrx::Recovery& recovery, const AnsiString& path) {
  for (const vrx::Failure& note : vrx::RecoveryNotes(recovery)) ShowFailure(note, path);
}

void TForm1::ShowImportReport(const vrx::ImportReport& report,
                              const std::vector<WideString>& unusable) {
  vrx::ImportReport counted = report;
  counted.unusableNames = unusable.size();
  const vrx::MessageText message = vrx::ImportReportMessage(counted);
  if (message.caption.empty()) return;
  // The names Windows-1250 cannot write stay Unicode: the box is put together here.
  WideString text;
  if (!unusable.empty()) {
    text = ToWideForDisplay(vrx::UnusableNamesHeading());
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
      diskimage::DescribeListed(position, vrx::ProbeArea(Buffer()), UnknownDiskText));
  const diskimage::ListedDisk& listed = listing_.disks.back();
  ListBox1->Items->Add(listed.line);
  return static_cast<int>(listed.disk.imageSize);
}

int TForm1::ScanContainer(const AnsiString& path, int exportPosition, int loadOnly) {
  ListChanging();
  // Every open of the container first undoes a change that was cut off there (a change under
  // way in another program is left to it).
  ShowRecovery(vrx::RecoverContainer(NativePath(path)), path);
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
  if (result.exported) ShowFailure(result.exported, ExportPath);
  if (result.listing) ShowFailure(result.listing, path);
  CheckFilesWindows();
  return 1;
}

vrx::ChangeOptions TForm1::DecidedOnTheList(int first, int count) const {
  vrx::ChangeOptions options;
  listing_.DecideOn(first, count, options);
  return options;
}

vrx::Failure TForm1::RunRewrite(
    const AnsiString& path,
    const std::function<vrx::Failure(const vrx::ProgressFn&, const vrx::ChangeOptions&)>& rewrite,
    const vrx::ChangeOptions& options) {
  ListChanging();  // no find reads the container while it is replaced
  // A long rewrite shows a progress dialog with Cancel; the status line keeps the command's text.
  auto progress = Modal().BeginProgress(
      ToWideForDisplay("Writing " + ExtractFileName(path)),
      ToWideForDisplay("Writing " + path + "...\nCancel leaves the container as it was."));
  // A change cut off in another program since the list was made is told after the dialog.
  vrx::Recovery recovered;
  vrx::ChangeOptions told = options;
  told.recovered = [&recovered](const vrx::Recovery& recovery) { recovered = recovery; };
  const vrx::Failure failure =
      rewrite([&progress](std::uint64_t done,
                          std::uint64_t total) { return progress->Update(done, total); },
              told);
  // Gone before any box: it would come up over the box once its show delay passed.
  progress.reset();
  // A journal that stays is told by the failure it causes; what was never applied was told when
  // the container was listed.
  if (recovered.kind == vrx::RecoveryKind::kUndone)
    ShowFailure({vrx::FailureKind::kChangeUndone}, path);
  ShowFailure(failure, path);
  if (!failure || CopyWasBegun(failure.kind)) ScanContainer(ContainerPath, -1, 0);
  return failure;
}

vrx::Failure TForm1::Rewrite(const AnsiString& path, vrx::RewriteMode mode, int position, int count,
                             const vrx::ChangeOptions& options) {
  const auto nativePath = NativePath(path);
  return RunRewrite(
      path,
      [&](const vrx::ProgressFn& progress, const vrx::ChangeOptions& told) {
        return vrx::RewriteContainer(nativePath, Buffer(), mode, position, count, progress, told);
      },
      options);
}

bool TForm1::RewriteContainer(const AnsiString& path, vrx::RewriteMode mode, int position,
                              int count) {
  return vrx::ChangeMade(Rewrite(path, mode, position, count));
}

bool TForm1::MoveDisk(int source, int target, const vrx::ChangeOptions& options) {
  const auto nativePath = NativePath(ContainerPath);
  return vrx::ChangeMade(RunRewrite(
      ContainerPath,
      [&](const vrx::ProgressFn& progress, const vrx::ChangeOptions& told) {
        return vrx::MoveDisk(nativePath, source, target, progress, told);
      },
      options));
}

vrx::Failure TForm1::ImportImages(vrx::StagedImages& images, vrx::RewriteMode mode,
                                  const vrx::ChangeOptions& options) {
  const auto nativePath = NativePath(ContainerPath);
  return RunRewrite(
      ContainerPath,
      [&](const vrx::ProgressFn& progress, const vrx::ChangeOptions& told) {
        return vrx::ImportImages(nativePath, images, mode, progress, told);
      },
      options);
}

// Shows nothing: the import commands name a file that could not be read once, in their report.
int TForm1::LoadImage(const AnsiString& path) {
  lastLoad_ = diskimage::LoadImage(NativePath(path), Buffer());
  return lastLoad_.status == diskimage::LoadStatus::kLoaded ? 1 : 0;
}
