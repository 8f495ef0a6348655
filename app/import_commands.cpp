// Importing image files: one chosen in the open dialog, or every file of a drop in turn.
#include "app/Unit1.h"

#include "container/batch_import.h"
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

void TForm1::MenuImportD80Click(TObject* /*Sender*/) {
  StatusBar1->SetSimpleText("Import D80 running...");
  const int n = AskDiskNumber("Import D80 to position x");
  if (n != kCancelResult) {
    const vrx::RewriteMode mode = ChooseImportMode(n, cfSingle);
    OpenDialog1->InitialDir = ImportDir;
    OpenDialog1->FileName = ImportFileName;
    if (OpenDialog1->Execute()) {
      const AnsiString file = OpenDialog1->FileName;
      ImportDir = ExtractFilePath(file);
      ImportFileName = ExtractFileName(file);
      StatusBar1->SetSimpleText("Reading " + file + "...");
      Application->ProcessMessages();
      LoadResult = LoadImage(file);
      if (LoadResult != 0) {
        RewriteContainer(ContainerPath, mode, n, 0);
      } else if (!loadFailureShown_) {
        ShowImportReport({file}, {});
      }
      ListBox1->SetItemIndex(n);
    }
  }
  StatusBar1->SetSimpleText(ReadyText);
}

void TForm1::WMDropFiles(TMessage& Message) {
  const auto drop = reinterpret_cast<HDROP>(Message.WParam);
  const unsigned int count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  ListBox3->Items->Clear();
  for (unsigned int i = 0; i < count; ++i) {
    // Ask for the length first, so that no name is ever cut short.
    const unsigned int length = DragQueryFileA(drop, i, nullptr, 0);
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
  const int n = AskDiskNumber("Import D80 to position x");
  if (n != kCancelResult) {
    const vrx::RewriteMode mode = ChooseImportMode(n, cfBatch);
    vrx::BatchSteps steps;
    steps.load = [this](const std::string& file) { return (LoadResult = LoadImage(file)) != 0; };
    steps.write = [this, mode](int position) {
      return RewriteContainer(ContainerPath, mode, position, 0);
    };
    steps.afterFile = [this](int position) {
      ListBox1->SetItemIndex(position);
      Application->ProcessMessages();
    };
    const auto dropList = [this] { return ListBox3->Items->Lines(); };
    const vrx::BatchOutcome outcome = vrx::ImportBatch(dropList, n, steps);
    ShowImportReport(outcome.unread, outcome.notImported);
  }
  StatusBar1->SetSimpleText(ReadyText);
}
