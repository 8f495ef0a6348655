// The position prompt and the data-loss question shared by the commands.
#include "app/Unit1.h"

#include "diskimage/identify.h"
#include "platform/text/cp1250.h"

using namespace vcl;
using text::Cp1250;

int TForm1::AskDiskNumber(const AnsiString& caption) {
  // Propose the selected line, or the first position past the list.
  int proposed = ListBox1->ItemIndex();
  if (proposed == -1) proposed = ListBox1->Items->Count();
  AnsiString value = IntToStr(proposed);
  if (!InputQuery(caption, "Input virtual disk number (0 - 4953)", value)) return kCancelResult;

  const int number = StrToInt(value);
  if (number < 0 || number > vrx::kLastPosition) {
    Application->MessageBox(Cp1250("Povolený rozsah je 0 - 4953"), "Chyba", MB_ICONERROR);
    return kCancelResult;
  }
  return number;
}

bool TForm1::HoldsRecognisedDisk(int position) {
  if (position < 0 || position >= ListBox1->Items->Count()) return false;
  return diskimage::IsRecognisedLine(ListBox1->Items->Strings(position), UnknownDiskText);
}

void TForm1::ConfirmDataLoss(int position, TConfirmForm form, bool clearStatus) {
  // A batch overwrites one position per dropped file: ask when any of them holds a disk.
  const int last = form == cfBatch ? position + ListBox3->Items->Count() - 1 : position;
  bool atStake = false;
  for (int p = position; p <= last && !atStake; ++p) atStake = HoldsRecognisedDisk(p);
  if (!atStake) return;

  const vrx::MessageText question =
      form == cfSingle ? vrx::DataLossQuestion(position)
                       : vrx::BatchDataLossQuestion(ListBox3->Items->Count(), position);
  if (Application->MessageBox(question.text, question.caption, MB_ICONWARNING | MB_YESNOCANCEL) ==
      IDYES) {
    return;
  }
  if (clearStatus) StatusBar1->SetSimpleText("");
  Abort();
}
