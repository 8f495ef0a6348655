// The main window's own handlers: creation, destruction, Open, About, and the routing of drops.
#include "app/Unit1.h"

#include "actions/open.h"
#include "diskimage/identify.h"
#include "platform/vcl/shellapi.h"
#include "platform/vcl/sysutils.h"

using namespace vcl;

// Holds the window's start and end of life, and the one route by which a container gets opened.
// FormCreate must run before OpenContainer, because the scan uses the buffer allocated here and
// the status line ends on ReadyText; FormDestroy frees that buffer. The Open dialog and the
// command line both end in OpenContainer, which sets the path fields before it scans.
void TForm1::FormCreate(TObject* /*Sender*/) {
  DragAcceptFiles(Handle(), true);
  AppDir = ExtractFilePath(ParamStr(0));
  ImportDir = AppDir;
  OpenDir = AppDir;
  ImportFileName = "";
  ContainerFileName = "";
  DiskBuffer = new std::uint8_t[vrx::kBufferSize];
  DataSize = static_cast<int>(vrx::kDataSize);
  UnknownDiskText = AnsiString(diskimage::kUnknownDiskText);
  ReadyText = "Ready to work my lord  :)";
}

void TForm1::FormDestroy(TObject* /*Sender*/) {
  delete[] DiskBuffer;
  DiskBuffer = nullptr;
}

void TForm1::Open1Click(TObject* /*Sender*/) {
  OpenDialog1->InitialDir = OpenDir;
  OpenDialog1->FileName = ContainerFileName;
  if (OpenDialog1->Execute()) {
    OpenContainer(OpenDialog1->FileName);
  } else {
    StatusBar1->SetSimpleText(ReadyText);
  }
}

void TForm1::OpenContainer(const AnsiString& path) {
  OpenDir = ExtractFilePath(path);
  ContainerFileName = ExtractFileName(path);
  ContainerPath = path;
  // With -1 as the export position ScanContainer only starts a listing and returns once the
  // container opened or failed, so lines may still arrive after ReadyText is shown.
  ScanContainer(ContainerPath, -1, 0);
  if (const std::optional<actions::Note> copy = actions::LeftoverCopy(NativePath(ContainerPath))) {
    ShowNote(*copy, ContainerPath);
  }
  StatusBar1->SetSimpleText(ReadyText);
}

void TForm1::About1Click(TObject* /*Sender*/) {
  Application->MessageBox("Yes. It works! (BUT BE CAREFUL :)", "About", MB_ICONWARNING);
}

void TForm1::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_DROPFILES) {
    WMDropFiles(Message);
  } else {
    TForm::Dispatch(Message);
  }
}
