// The position prompt and the data-loss question shared by the commands.
#include "app/Unit1.h"

#include <algorithm>
#include <vector>

#include "container/change_lock.h"
#include "container/rewrite_plan.h"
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
    const vrx::MessageText refusal = vrx::PositionRangeMessage();
    Application->MessageBox(refusal.text, refusal.caption, MB_ICONERROR);
    return kCancelResult;
  }
  return number;
}

vrx::Failure TForm1::CopyCannotBeMade(int position, int count, TConfirmForm form,
                                      bool clearStatus) const {
  // Delete asks without emptying the status line; the imports that ask write over.
  const bool deletes = form == cfSingle && !clearStatus;
  const std::uint64_t length = listing_.scan.stamp.size;
  const std::uint64_t target = vrx::SlotOffset(static_cast<std::uint64_t>(std::max(position, 0)));
  std::vector<vrx::BatchImage> images;
  for (int i = 0; i < count; ++i) images.push_back({position + i, i * vrx::kSlotSize});
  const vrx::Plan plan = deletes ? vrx::PlanRewrite(vrx::rmDelete, target, length, 0)
                                 : vrx::PlanBatch(vrx::rmReplace, images, length);
  const std::filesystem::path native = NativePath(ContainerPath);
  if (!vrx::GoesByTheCopy(native, plan)) return {};
  return vrx::MayCopyBeside(native);
}

void TForm1::ConfirmDataLoss(int position, TConfirmForm form, bool clearStatus) {
  // A batch overwrites one position per dropped file: ask when any of them holds a disk, by its
  // kind as listed (a label cannot make a disk unknown).
  const int count = form == cfBatch ? ListBox3->Items->Count() : 1;
  if (!listing_.LosesRecognisedDisk(position, count)) return;
  // Nobody is asked about a change that cannot be made: a container this user may not write,
  // nor one whose copy could not be made beside it where the change goes by the copy.
  if (const vrx::Failure refused = vrx::MayChange(NativePath(ContainerPath))) {
    ShowFailure(refused, ContainerPath);
    if (clearStatus) StatusBar1->SetSimpleText("");
    Abort();
  }
  if (const vrx::Failure refused = CopyCannotBeMade(position, count, form, clearStatus)) {
    ShowFailure(refused, ContainerPath);
    if (clearStatus) StatusBar1->SetSimpleText("");
    Abort();
  }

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
