// The commands on one virtual disk: create an empty one, delete, export its image, move it.
#include "app/Unit1.h"

using namespace vcl;

void TForm1::Createnewdisk1Click(TObject* /*Sender*/) {
  StatusBar1->SetSimpleText("Create emty virtual disk running....");
  const int n = AskDiskNumber("New virtual disk");
  if (n != kCancelResult) {
    RewriteContainer(ContainerPath, vrx::rmInsertBlank, n, 1);
    ListBox1->SetItemIndex(n);
  }
  StatusBar1->SetSimpleText(ReadyText);
}

void TForm1::Deletedisk2Click(TObject* /*Sender*/) {
  StatusBar1->SetSimpleText("Delete virtual disk running...");
  const int n = AskDiskNumber("Delete virtual disk");
  if (n != kCancelResult && n < ListBox1->Items->Count()) {
    ConfirmDataLoss(n, cfSingle, false);
    // The question was about the disk the list shows at n.
    Rewrite(ContainerPath, vrx::rmDelete, n, 0, DecidedOnTheList(n, 1));
  }
  StatusBar1->SetSimpleText(ReadyText);
}

void TForm1::ExportD4080file1Click(TObject* /*Sender*/) {
  StatusBar1->SetSimpleText("Export D80 virtual disk running...");
  const int n = AskDiskNumber("Export D80 from position x");
  if (n != kCancelResult && n < ListBox1->Items->Count()) {
    SaveDialog1->InitialDir = ImportDir;
    SaveDialog1->FileName = ContainerPath + ".export.d80";
    if (SaveDialog1->Execute()) {
      ExportPath = SaveDialog1->FileName;
      ScanContainer(ContainerPath, n, 0);
    }
    ListBox1->SetItemIndex(n);
  }
  StatusBar1->SetSimpleText(ReadyText);
}

void TForm1::Moveup1Click(TObject* /*Sender*/) {
  StatusBar1->SetSimpleText("Move D80 virtual disk running...");
  if (ListBox1->ItemIndex() == -1) ListBox1->SetItemIndex(0);
  const int n = AskDiskNumber("Move selected disk to position x");
  const int src = ListBox1->ItemIndex();
  if (n != kCancelResult && src >= 0 && n != src) {
    // The disk to move was picked on the list shown, before the load lists the container again.
    const vrx::ChangeOptions picked = DecidedOnTheList(src, 1);
    // The load leaves the moved disk in the slot image; the move itself is one pass, so the
    // disk is never only in memory. A container that cannot be opened is reported once.
    if (ScanContainer(ContainerPath, src, 1) && MoveDisk(src, n, picked)) {
      ListBox1->SetItemIndex(n);
    }
  }
  StatusBar1->SetSimpleText(ReadyText);
}
