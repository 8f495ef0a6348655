// Importing image files: one chosen in the open dialog, or every file of a drop, read in turn
// and written in one pass.
#include "app/Unit1.h"

#include "actions/batch_import.h"
#include "actions/texts.h"
#include "diskimage/image_reader.h"
#include "platform/vcl/shellapi.h"

using namespace vcl;

void TForm1::Imoprtrewrite1Click(TObject* /*Sender*/) {
  Imoprtrewrite1->SetChecked(!Imoprtrewrite1->Checked());
}

actions::RewriteMode TForm1::ChooseImportMode(int position, TConfirmForm form) {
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
    const actions::RewriteMode mode = ChooseImportMode(n, cfSingle);
    if (ChooseImportFile()) {
      const AnsiString file = OpenDialog1->FileName;
      ImportDir = ExtractFilePath(file);
      ImportFileName = ExtractFileName(file);
      StatusBar1->SetSimpleText("Reading " + file + "...");
      Application->ProcessMessages();
      LoadResult = LoadImage(file);
      actions::ImportReport report;
      if (LoadResult != 0) {
        const actions::MessageText leftOut = actions::LeftOutNote(lastLoad_, file);
        // Writing over was confirmed for the disk the list shows at n.
        const actions::ChangeOptions options =
            mode == vrx::rmReplace ? DecidedOnTheList(n, 1) : actions::ChangeOptions{};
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
    actions::ImportRequest request;
    request.files = ListBox3->Items->Lines();
    request.first = n;
    request.mode = ChooseImportMode(n, cfBatch);
    // Writing over was confirmed for the disks the list shows.
    if (request.mode == vrx::rmReplace) {
      request.options = DecidedOnTheList(n, static_cast<int>(request.files.size()));
    }
    request.pathOf = [](const std::string& file) { return NativePath(file); };
    request.nameOf = [](const std::string& file) { return file; };
    request.afterFile = [this](int position, bool read) {
      LoadResult = read ? 1 : 0;
      ListBox1->SetItemIndex(position);
      Application->ProcessMessages();
    };
    // One pass, under one progress dialog, for the whole batch.
    request.run = [this](const auto& pass) { return RunRewrite(ContainerPath, pass); };
    const actions::ImportResult imported =
        actions::ImportFiles(NativePath(ContainerPath), Buffer(), request);
    ShowFailure(imported.outcome.staging, ContainerPath);
    // The list is the container's as the sequence would leave it: its last position selected.
    if (imported.outcome.lastPosition >= 0) ListBox1->SetItemIndex(imported.outcome.lastPosition);
    ShowImportReport(imported.report, unusableDropped_);
  }
  StatusBar1->SetSimpleText(ReadyText);
}
