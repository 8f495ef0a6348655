// The main window's own handlers: creation, destruction, Open, About, and the routing of drops.
#include "app/Unit1.h"

#include "actions/open.h"
#include "app/list_fill.h"
#include "diskimage/identify.h"
#include "platform/vcl/shellapi.h"
#include "platform/vcl/sysutils.h"

using namespace vcl;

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
  fill_.reset();  // the listing behind the window stops with it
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
  ScanContainer(ContainerPath, -1, 0);
  if (const std::optional<actions::Note> copy = actions::LeftoverCopy(NativePath(ContainerPath))) {
    ShowNote(*copy, ContainerPath);
  }
  StatusBar1->SetSimpleText(ReadyText);
}

void TForm1::Newcontainer1Click(TObject* /*Sender*/) {
  NewDialog1->InitialDir = OpenDir;
  NewDialog1->FileName = "";
  if (!NewDialog1->Execute()) return;
  const AnsiString path = NewDialog1->FileName;
  const std::filesystem::path native = NativePath(path);
  // Never over a file that is there: an empty container in its place would lose every disk.
  std::optional<files::OutputFile> made = files::CreateNew(native);
  if (!made || !made->Close()) {
    const bool there = files::WhatStandsAt(native).has_value();
    Application->MessageBox(there
                                ? path + " already exists: a new container needs a name of its own."
                                : path + " cannot be created.",
                            Application->Title(), MB_ICONERROR);
    return;
  }
  files::SyncFolder(native.parent_path().empty() ? std::filesystem::path(".")
                                                 : native.parent_path());
  OpenContainer(path);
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
