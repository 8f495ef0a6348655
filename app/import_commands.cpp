// Importing image files: one chosen in the open dialog, or every file of a drop, read in turn
// and written in one pass.
#include "app/Unit1.h"

#include "container/batch_import.h"
#include "container/staged_images.h"
#include "diskimage/image_reader.h"
#include "platform/vcl/shellapi.h"

using namespace vcl;

void TForm1::Imoprtrewrite1Click(TObject* /*Sender*/) {
  Imoprtrewrite1->SetChecked(!Imoprtrewrite1->Checked());
}

vrx::RewriteMode TForm1::ChooseImportMode(int position, TConfirmForm form) {
  if (!Imoprtrewrite1->Checked()) return vrx::rmInsert;
  ConfirmDataLoss(position, form, true);  // writing over asks first
  return vrx::rmReplace;
}

bool TForm1::ChooseImportFile() {
  OpenDialog1->InitialDir = ImportDir;
  OpenDialog1->FileName = ImportFileName;
  try {
    return OpenDialog1->Execute();
  } catch (const EUnusableFileName& e) {
    ShowImportReport({}, {e.FileName});  // named as a drop names it, and the command ends
    return false;
  }
}

void TForm1::MenuImportD80Click(TObject* /*Sender*/) {
  StatusBar1->SetSimpleText("Import D80 running...");
  const int n = AskDiskNumber("Import D80 to position x");
  if (n != kCancelResult) {
    const vrx::RewriteMode mode = ChooseImportMode(n, cfSingle);
    if (ChooseImportFile()) {
      const AnsiString file = OpenDialog1->FileName;
      ImportDir = ExtractFilePath(file);
      ImportFileName = ExtractFileName(file);
      StatusBar1->SetSimpleText("Reading " + file + "...");
      Application->ProcessMessages();
      LoadResult = LoadImage(file);
      vrx::ImportReport report;
      if (LoadResult != 0) {
        const vrx::MessageText leftOut = diskimage::LeftOutNote(lastLoad_, file);
        // Writing over was confirmed for the disk the list shows at n.
        const vrx::ChangeOptions options =
            mode == vrx::rmReplace ? DecidedOnTheList(n, 1) : vrx::ChangeOptions{};
        const bool imported = vrx::ChangeMade(Rewrite(ContainerPath, mode, n, 0, options));
        if (imported && !leftOut.text.empty()) report.leftOut.push_back(leftOut.text);
      } else if (const vrx::Failure failure = diskimage::LoadFailure(lastLoad_.status)) {
        ShowFailure(failure, file);  // the read's own words for the one file
      } else {
        report.unread.push_back(file);
      }
      ShowImportReport(report);
      ListBox1->SetItemIndex(n);
    }
  }
  StatusBar1->SetSimpleText(ReadyText);
}

void TForm1::WMDropFiles(TMessage& Message) {
  const auto drop = reinterpret_cast<HDROP>(Message.WParam);
  const unsigned int count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  ListBox3->Items->Clear();
  unusableDropped_.clear();
  for (unsigned int i = 0; i < count; ++i) {
    // Ask for the length first, so that no name is ever cut short.
    const unsigned int length = DragQueryFileA(drop, i, nullptr, 0);
    if (length == 0) {
      // Windows-1250 cannot write this name: it is skipped, and named in the report.
      WideString full(DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
      full.resize(DragQueryFileW(drop, i, full.data(), static_cast<unsigned int>(full.size())));
      unusableDropped_.push_back(full);
      continue;
    }
    AnsiString name(length + 1, '\0');
    DragQueryFileA(drop, i, name.data(), length + 1);
    name.resize(length);
    ListBox3->Items->Add(name);
  }
  DragFinish(drop);
  Application->ProcessMessages();
  ImportDroppedFiles();
}

void TForm1::ImportDroppedFiles() {
  if (!Image1->Enabled()) {
    StatusBar1->SetSimpleText(ReadyText);
    return;
  }
  StatusBar1->SetSimpleText("Import D80 running...");
  if (ListBox3->Items->Count() == 0) {
    ShowImportReport({}, unusableDropped_);  // no name could be used: nothing to ask
    StatusBar1->SetSimpleText(ReadyText);
    return;
  }
  const int n = AskDiskNumber("Import D80 to position x");
  if (n != kCancelResult) {
    const vrx::RewriteMode mode = ChooseImportMode(n, cfBatch);
    // Writing over was confirmed for the disks the list shows.
    const vrx::ChangeOptions options = mode == vrx::rmReplace
                                           ? DecidedOnTheList(n, ListBox3->Items->Count())
                                           : vrx::ChangeOptions{};
    vrx::ImportReport report;
    std::vector<std::string> leftOut;  // the notes of the images read, told once they are in
    vrx::BatchSteps steps;
    steps.load = [&](const std::string& file) {
      LoadResult = LoadImage(file);
      const std::string note = diskimage::LeftOutNote(lastLoad_, file).text;
      if (!note.empty()) leftOut.push_back(note);
      return LoadResult != 0;
    };
    steps.afterFile = [this](int position) {
      ListBox1->SetItemIndex(position);
      Application->ProcessMessages();
    };
    // An image file is read again by the pass, as it was read first.
    steps.pathOf = [](const std::string& file) { return NativePath(file); };
    steps.reread = [](const std::filesystem::path& file, vrx::BufferSpan into) {
      return diskimage::LoadImage(file, into).status == diskimage::LoadStatus::kLoaded;
    };
    steps.write = [&](vrx::StagedImages& images) {
      // One pass, under one progress dialog, for the whole batch.
      const vrx::Failure failure = ImportImages(images, mode, options);
      if (failure.kind == vrx::FailureKind::kCancelled) report.cancelled = true;
      // Only the folder's sync failed: the images are in, and that was reported.
      const bool made = vrx::ChangeMade(failure);
      if (made) report.leftOut = leftOut;
      return made;
    };
    const auto dropList = [this] { return ListBox3->Items->Lines(); };
    const vrx::BatchOutcome outcome =
        vrx::ImportBatch(dropList, n, vrx::SlotImage(Buffer()), steps);
    ShowFailure(outcome.staging, ContainerPath);
    // The list is the container's as the sequence would leave it: its last position selected.
    if (outcome.lastPosition >= 0) ListBox1->SetItemIndex(outcome.lastPosition);
    report.unread = outcome.unread;
    report.notImported = outcome.notImported;
    ShowImportReport(report, unusableDropped_);
  }
  StatusBar1->SetSimpleText(ReadyText);
}
