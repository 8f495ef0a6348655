// The position prompt and the data-loss question shared by the commands.
#include "app/Unit1.h"

#include "actions/change.h"
#include "actions/copy_check.h"
#include "actions/texts.h"
#include "platform/vcl/sysutils.h"

using namespace vcl;

int TForm1::AskDiskNumber(const AnsiString& caption) {
  // Propose the selected line, or the first position past the list.
  int proposed = ListBox1->ItemIndex();
  if (proposed == -1) proposed = ListBox1->Items->Count();
  AnsiString value = IntToStr(proposed);
  if (!InputQuery(caption, "Input virtual disk number (0 - 4953)", value)) return kCancelResult;

  const int number = StrToInt(value);
  if (number < 0 || number > vrx::kLastPosition) {
    const actions::MessageText refusal = actions::PositionRangeMessage();
    Application->MessageBox(refusal.text, refusal.caption, MB_ICONERROR);
    return kCancelResult;
  }
  return number;
}

void TForm1::ConfirmDataLoss(int position, TConfirmForm form, bool clearStatus) {
  // A batch overwrites one position per dropped file: ask when any of them holds a disk, by its
  // kind as listed (a label cannot make a disk unknown).
  const int count = form == cfBatch ? ListBox3->Items->Count() : 1;
  if (!actions::AsksBeforeLoss(listing_, position, count)) return;
  // Nobody is asked about a change that cannot be made: a container this user may not write,
  // nor one whose copy could not be made beside it where the change goes by the copy.
  if (const vrx::Failure refused = actions::MayChange(NativePath(ContainerPath))) {
    ShowFailure(refused, ContainerPath);
    if (clearStatus) StatusBar1->SetSimpleText("");
    Abort();
  }
  // Delete asks without emptying the status line; the imports that ask write over.
  const bool deletes = form == cfSingle && !clearStatus;
  if (const vrx::Failure refused = actions::CopyCannotBeMade(NativePath(ContainerPath), listing_,
                                                             position, count, deletes)) {
    ShowFailure(refused, ContainerPath);
    if (clearStatus) StatusBar1->SetSimpleText("");
    Abort();
  }

  const actions::MessageText question =
      form == cfSingle ? actions::DataLossQuestion(position)
                       : actions::BatchDataLossQuestion(ListBox3->Items->Count(), position);
  if (Application->MessageBox(question.text, question.caption, MB_ICONWARNING | MB_YESNOCANCEL) ==
      IDYES) {
    return;
  }
  if (clearStatus) StatusBar1->SetSimpleText("");
  Abort();
}
