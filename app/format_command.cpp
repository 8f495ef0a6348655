// "Format as PC floppy…": a new 720 KB FAT12 disk written over a position, as an import with
// "  Import means rewrite" writes an image there, from the Image menu or the list's popup menu.
#include "app/Unit1.h"

#include <algorithm>

#include "actions/disk_write.h"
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
  const std::string utf8 = text::Cp1250ToUtf8(label);
  if (const std::string refused = actions::LabelRefusal(utf8); !refused.empty()) {
    Application->MessageBox(
        text::Utf8ToCp1250Lossy("The" + refused.substr(3)) + ": nothing was changed.",
        kFormatCaption, MB_ICONERROR);
    return;
  }
  ConfirmDataLoss(position, cfSingle, true);  // as writing an image over it asks
  // The question was about the disk the list shows there.
  const actions::ChangeOptions decided = DecidedOnTheList(position, 1);
  const auto nativePath = NativePath(ContainerPath);
  const actions::ChangeResult result =
      RunRewrite(ContainerPath, [&](const actions::ProgressFn& progress) {
        return actions::FormatFloppy(nativePath, Buffer(), position, utf8, progress, decided);
      });
  if (result.made) ListBox1->SetItemIndex(std::min(position, ListBox1->Items->Count() - 1));
}
