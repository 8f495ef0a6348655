// "Format as PC floppy…": a new 720 KB FAT12 disk written over a position, as an import with
// "  Import means rewrite" writes an image there, from the Image menu or the list's popup menu.
#include "app/Unit1.h"

#include "diskimage/disk_change.h"
#include "diskimage/fat12_format.h"
#include "diskimage/put_sources.h"
#include "platform/text/cp1250.h"

using namespace vcl;

namespace {

constexpr const char* kFormatCaption = "Format as PC floppy";

}  // namespace

void TForm1::FormatFloppy1Click(TObject* /*Sender*/) {
  StatusBar1->SetSimpleText("Format PC floppy running...");
  const int n = AskDiskNumber(kFormatCaption);
  if (n != kCancelResult) FormatFloppy(n);
  StatusBar1->SetSimpleText(ReadyText);
}

void TForm1::FormatFloppy2Click(TObject* /*Sender*/) {
  if (ListBox1->ItemIndex() < 0) return;
  StatusBar1->SetSimpleText("Format PC floppy running...");
  FormatFloppy(ListBox1->ItemIndex());
  StatusBar1->SetSimpleText(ReadyText);
}

void TForm1::FormatFloppy(int position) {
  AnsiString label;
  if (!InputQuery(kFormatCaption, "Volume label (up to 11 letters and digits; empty for none)",
                  label)) {
    return;
  }
  diskimage::fat12::FormatOptions options;
  options.label = text::Cp1250ToUtf8(label);
  options.time = diskimage::NowDosTime(&options.hundredths);
  if (const diskimage::fat12::LabelProblem problem =
          diskimage::fat12::MakeLabel(options.label).problem;
      problem != diskimage::fat12::LabelProblem::kNone) {
    Application->MessageBox("The label '" + label + "' " +
                                text::Utf8ToCp1250Lossy(diskimage::LabelProblemText(problem)) +
                                ": nothing was changed.",
                            kFormatCaption, MB_ICONERROR);
    return;
  }
  ConfirmDataLoss(position, cfSingle, true);  // as writing an image over it asks
  diskimage::fat12::FormatSlot(Buffer(), options);
  // The question was about the disk the list shows there.
  if (vrx::ChangeMade(
          Rewrite(ContainerPath, vrx::rmReplace, position, 0, DecidedOnTheList(position, 1)))) {
    ListBox1->SetItemIndex(std::min(position, ListBox1->Items->Count() - 1));
  }
}
