// The form description of the main window: its components with their settings, the menus, and
// the one place where every handler is connected.
#include "app/Unit1.h"

#include "app/find_bar.h"
#include "platform/text/cp1250.h"

using namespace vcl;

// Builds the main window in code and ties its events to the TForm1 methods. The constructor first
// creates the components, then hangs the items into their menus, then sizes the form, and calls
// ConnectHandlers last, since that writes through the component pointers and needs them set. The
// handlers are lambdas that capture the form and pass the sender on, so the work itself stays in
// the methods.
TForm1* Form1 = nullptr;

namespace {

TMenuItem* MakeItem(TForm* owner, const char* caption, const char* shortcut = nullptr) {
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  if (shortcut) item->SetShortCut(TextToShortCut(shortcut));
  return item;
}

}  // namespace

TForm1::TForm1() {
  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetHeight(19);
  StatusBar1->SetSimpleText("Ready");

  MainMenu1 = new TMainMenu(this);
  File1 = MakeItem(this, "File");
  Image1 = MakeItem(this, "Image");
  Help1 = MakeItem(this, "Help");

  ListBox1 = new TListBox(this);
  // The bounds fit the client size set below: 2 + 434 = 436, which is 455 less the 19 of the
  // status bar, and the width is the full 694. Change these numbers together.
  ListBox1->SetBounds(0, 2, 694, 434);
  ListBox1->SetAnchorsAll(true);
  ListBox1->SetFont({"Courier New", 11, true});
  ListBox1->SetItemHeight(17);

  MenuImportD80 = MakeItem(this, "  Import D40/80 image", "Ctrl+I");

  OpenDialog1 = new TOpenDialog(this);
  // Shown text and pattern alternate, so this string holds six choices, with all files first.
  OpenDialog1->Filter = "*.*|*.*|*.d80|*.d80|*.d40|*.d40|*.img|*.img|*.raw|*.raw|*.vrx|*.vrx";
  OpenDialog1->Options = {ofReadOnly,      ofHideReadOnly, ofPathMustExist,
                          ofFileMustExist, ofEnableSizing, ofForceShowHidden};

  Open1 = MakeItem(this, "Open", "Ctrl+O");
  Createnewdisk1 = MakeItem(this, "  Create empty disk", "Ctrl+N");
  N1 = MakeItem(this, "-");
  Deletedisk2 = MakeItem(this, "  Delete disk", "Shift+Del");
  ExportD4080file1 = MakeItem(this, "  Export D40/80 image", "Ctrl+E");

  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->DefaultExt = "d80";
  SaveDialog1->Options = {ofOverwritePrompt, ofEnableSizing};

  About1 = MakeItem(this, "About", "F1");
  N2 = MakeItem(this, "-");
  Moveup1 = MakeItem(this, "  Move disk", "Ctrl+M");

  ListBox3 = new TListBox(this);
  ListBox3->SetVisible(false);

  Imoprtrewrite1 = MakeItem(this, "  Import means rewrite");
  Imoprtrewrite1->SetCheckable(true);
  Imoprtrewrite1->SetChecked(false);

  PopupMenu1 = new TPopupMenu(this);
  // The ellipsis is not ASCII, so the caption is converted to Windows-1250 first. The converted
  // string is a temporary that lives until this statement ends, long enough for MakeItem to set
  // the caption.
  Filesonthisdisk1 = MakeItem(this, text::Cp1250("Files on this disk…").c_str());
  PopupMenu1->Add(Filesonthisdisk1);
  ListBox1->SetPopupMenu(PopupMenu1);
  FindBar1 = new FindBar(*this);

  File1->Add(Open1);
  // The order of this list is the order in the menu, not the order of creation above; N1 and N2
  // are the separator lines.
  for (TMenuItem* item : {Createnewdisk1, Deletedisk2, N1, Imoprtrewrite1, MenuImportD80,
                          ExportD4080file1, N2, Moveup1}) {
    Image1->Add(item);
  }
  Help1->Add(About1);
  MainMenu1->Add(File1);
  MainMenu1->Add(Image1);
  MainMenu1->Add(Help1);
  Image1->SetEnabled(false);  // until a container has been listed

  SetCaption("Vrek Tools (v0.x development!)");
  SetFont("Tahoma", 8);
  SetMenu(MainMenu1);
  SetClientSize(694, 455);
  SetPosition(poDesktopCenter);

  ConnectHandlers();
}

TForm1::~TForm1() = default;

void TForm1::ConnectHandlers() {
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  Open1->OnClick = [this](TObject* s) { Open1Click(s); };
  Createnewdisk1->OnClick = [this](TObject* s) { Createnewdisk1Click(s); };
  Deletedisk2->OnClick = [this](TObject* s) { Deletedisk2Click(s); };
  Imoprtrewrite1->OnClick = [this](TObject* s) { Imoprtrewrite1Click(s); };
  MenuImportD80->OnClick = [this](TObject* s) { MenuImportD80Click(s); };
  ExportD4080file1->OnClick = [this](TObject* s) { ExportD4080file1Click(s); };
  Moveup1->OnClick = [this](TObject* s) { Moveup1Click(s); };
  About1->OnClick = [this](TObject* s) { About1Click(s); };
  PopupMenu1->OnPopup = [this](TObject* s) { PopupMenu1Popup(s); };
  Filesonthisdisk1->OnClick = [this](TObject* s) { Filesonthisdisk1Click(s); };
  ListBox1->OnDblClick = [this](TObject* s) { ListBox1DblClick(s); };
  // The key goes on by reference, so a change ListBox1KeyDown makes to it reaches the list box.
  ListBox1->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) {
    ListBox1KeyDown(s, key, shift);
  };
}
