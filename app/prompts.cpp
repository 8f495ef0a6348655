// The position prompt and the data-loss question shared by the commands.
#include "app/Unit1.h"

#include "actions/change.h"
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
  // Nobody is asked about a change that cannot be made.
  if (const vrx::Failure refused = actions::MayChange(NativePath(ContainerPath))) {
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
