// The main window TForm1: its components, all of the program's state, and its commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/batch_import.h"
#include "actions/change.h"
#include "actions/listing.h"
#include "actions/open.h"
#include "actions/texts.h"
#include "container/failure.h"
#include "container/layout.h"
#include "container/rewrite.h"
#include "container/rewrite_plan.h"
#include "diskimage/fat12_write.h"
#include "diskimage/image_reader.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/stdctrls.h"

class FilesWindow;
class FindBar;
class ListFill;
namespace vcl {
class TTimer;
class TShellChangeNotifier;
}  // namespace vcl

// The position prompt's answer when it yields no position.
inline constexpr int kCancelResult = 65536;

// Whether the data-loss question is about one virtual disk or a batch of dropped files.
enum TConfirmForm { cfSingle, cfBatch };

class TForm1 : public vcl::TForm {
 public:
  // Builds the window from its form description (Unit1Form.cpp); the text fields stay empty
  // until FormCreate.
  TForm1();
  ~TForm1() override;

  // Components, in the order of the form description.
  vcl::TStatusBar* StatusBar1;
  vcl::TMainMenu* MainMenu1;
  vcl::TMenuItem* File1;
  vcl::TMenuItem* Image1;
  vcl::TMenuItem* Help1;
  vcl::TListBox* ListBox1;
  vcl::TMenuItem* MenuImportD80;
  vcl::TOpenDialog* OpenDialog1;
  vcl::TMenuItem* Open1;
  vcl::TMenuItem* Createnewdisk1;
  vcl::TMenuItem* N1;
  vcl::TMenuItem* Deletedisk2;
  vcl::TMenuItem* ExportD4080file1;
  vcl::TSaveDialog* SaveDialog1;
  vcl::TMenuItem* About1;
  vcl::TMenuItem* N2;
  vcl::TMenuItem* Moveup1;
  vcl::TListBox* ListBox3;  // hidden: the full paths of the last drop
  vcl::TMenuItem* Imoprtrewrite1;
  vcl::TPopupMenu* PopupMenu1;  // ListBox1's: what can be done with one disk
  vcl::TMenuItem* Filesonthisdisk1;
  FindBar* FindBar1;              // Ctrl+F, F3 (the File menu's)
  vcl::TMenuItem* FormatFloppy1;  // the Image menu's "Format as PC floppy…"
  vcl::TMenuItem* FormatFloppy2;  // the same in the list's popup menu, for the line
  // After the form description's items, in the File menu.
  vcl::TSaveDialog* NewDialog1;
  vcl::TMenuItem* Newcontainer1;
  vcl::TMenuItem* N3;
  vcl::TMenuItem* Find1;
  vcl::TMenuItem* Findnext1;
  vcl::TMenuItem* N4;
  vcl::TMenuItem* Quit1;
  vcl::TShellChangeNotifier* ContainerWatch;  // another program's changes to the container
  vcl::TTimer* OutsideCheck;                  // looks once no command runs

  // The program's state.
  std::uint8_t* DiskBuffer = nullptr;  // the working buffer, vrx::kBufferSize bytes
  int LoadResult = 0;
  int DataSize = 0;
  int DiskCount = 0;
  vcl::AnsiString AppDir;
  vcl::AnsiString ImportDir;
  vcl::AnsiString OpenDir;
  vcl::AnsiString ImportFileName;
  vcl::AnsiString ContainerFileName;
  vcl::AnsiString ContainerPath;
  vcl::AnsiString UnknownDiskText;
  vcl::AnsiString ExportPath;
  vcl::AnsiString ReadyText;

  // Window handlers.
  void FormCreate(vcl::TObject* Sender);
  void FormDestroy(vcl::TObject* Sender);

  // Menu commands.
  void Open1Click(vcl::TObject* Sender);
  void About1Click(vcl::TObject* Sender);
  void Createnewdisk1Click(vcl::TObject* Sender);
  void Deletedisk2Click(vcl::TObject* Sender);
  void ExportD4080file1Click(vcl::TObject* Sender);
  void Moveup1Click(vcl::TObject* Sender);
  void MenuImportD80Click(vcl::TObject* Sender);
  void Imoprtrewrite1Click(vcl::TObject* Sender);

  // A new PC floppy: from the Image menu at a position asked for, from the popup menu at the
  // line; the label asked for, then the data-loss question as an import over it would ask.
  void FormatFloppy1Click(vcl::TObject* Sender);
  void FormatFloppy2Click(vcl::TObject* Sender);
  void FormatFloppy(int position);
  // Writes what `writer` changed over the disk of `window` (at its position of `container`, the
  // one it read), in place, as every change of the window is written (progress, failures, the
  // list read anew after it); the window stays that line's. Whether the change was made.
  bool WriteDiskFiles(FilesWindow* window, const std::filesystem::path& container,
                      const diskimage::fat12::DiskWriter& writer);

  // Looking inside a disk: the list's popup menu, and Enter or a double click on a line.
  void PopupMenu1Popup(vcl::TObject* Sender);
  void Filesonthisdisk1Click(vcl::TObject* Sender);
  void ListBox1DblClick(vcl::TObject* Sender);
  void ListBox1KeyDown(vcl::TObject* Sender, vcl::WORD& Key, vcl::TShiftState Shift);
  // Opens the window of the files of the FAT12 disk at `position` (the one already open for it
  // shows them anew), or says why they cannot be shown.
  void ShowDiskFiles(int position);

  // Dropped files.
  void Dispatch(vcl::TMessage& Message) override;
  void WMDropFiles(vcl::TMessage& Message);
  void ImportDroppedFiles();

  // The position prompt: 0 to 4953, or kCancelResult. Throws EConvertError for a text that is
  // no number.
  int AskDiskNumber(const vcl::AnsiString& caption);
  // Returns when the command may go on; otherwise ends it through Abort (emptying the status
  // line first when `clearStatus`).
  void ConfirmDataLoss(int position, TConfirmForm form, bool clearStatus);

  // Open once a container is chosen (in the dialog, or on the command line): remembers its
  // folder, name and path, lists it (or says why it cannot), then shows ReadyText.
  void OpenContainer(const vcl::AnsiString& path);

  // Before the container is changed or listed again: a find under way is stopped and its
  // matches, which name the lines as they were, forgotten. The files windows open stay (they
  // hold what they read), and are checked against their disks once the list is made anew.
  void ListChanging();
  // After the list is made anew: each files window whose disk changed lists it again, or says
  // it is gone and closes.
  void CheckFilesWindows();

  // ---- The listing behind the window (list_behind.cpp) ----
  // Lists `path` behind the window: returns once it opened (true; its lines follow) or could not
  // be opened (reported; the lines stay as they were).
  bool StartListing(const vcl::AnsiString& path);
  // Returns once the listing is complete, the window answering and the panel saying how far it
  // is meanwhile: what a command decides, it decides on the whole listing.
  void WaitForListing();
  // Whether a listing is under way.
  bool ListingBehind() const;
  // The permanent panel beside the status line, as the state is now.
  void UpdatePanel();
  // What the last command said in the panel (a position with no disk, where a disk went).
  void SetPanelNote(const std::string& note);
  // Whether another program changed the container since it was listed: then it is listed
  // again, the selection and the scroll position kept. A handler of its own (activation, the
  // watch's timer): no command runs meanwhile.
  void CheckOutsideChange();
  // The watch told of a change, maybe while a command runs: looked at by the timer.
  void NoteOutsideChange();
  // File menu: an empty container of a name chosen in the Save dialog, then opened.
  void Newcontainer1Click(vcl::TObject* Sender);

  // Operations on the container and the working buffer; each reports its own failures.
  int ScanContainer(const vcl::AnsiString& path, int exportPosition, int loadOnly);
  // Returns false when the rewrite failed or was refused (already reported); true when the
  // change was made, though its folder could not be synced (reported too).
  bool RewriteContainer(const vcl::AnsiString& path, actions::RewriteMode mode, int position,
                        int count);
  // Moves the virtual disk at `source` to `target` of ContainerPath in one pass.
  bool MoveDisk(int source, int target, const actions::ChangeOptions& options = {});
  int LoadImage(const vcl::AnsiString& path);
  int DescribeDisk(int position);
  void ClearBuffer();
  vcl::AnsiString FieldText(int start, int length, char fill);
  vcl::AnsiString PadNumber(int number, int width, const vcl::AnsiString& pad);

 private:
  void ConnectHandlers();
  vrx::BufferSpan Buffer();
  void ShowFailure(const vrx::Failure& failure, const vcl::AnsiString& path);
  // A note that loses nothing (a warning), and what an open did with a journal found there.
  void ShowNote(const actions::Note& note, const vcl::AnsiString& path);
  void ShowRecovered(const actions::Recovered& recovered, const vcl::AnsiString& path);
  // The one box after an import: what could not be read or was left, the images taken only in
  // part, and `unusable`, the names Windows-1250 cannot write (shown as they are). Nothing
  // when there is nothing to tell.
  void ShowImportReport(const actions::ImportReport& report,
                        const std::vector<vcl::WideString>& unusable = {});
  // Runs a long change of the container with the progress dialog; tells a change cut off that it
  // undid first and its failure, and lists the container again unless it was refused before
  // anything was written.
  actions::ChangeResult RunRewrite(
      const vcl::AnsiString& path,
      const std::function<actions::ChangeResult(const actions::ProgressFn&)>& change);
  // RewriteContainer, with what failed.
  vrx::Failure Rewrite(const vcl::AnsiString& path, actions::RewriteMode mode, int position,
                       int count, const actions::ChangeOptions& options = {});
  // The options of a change decided on the list shown that writes over, deletes or moves the
  // `count` disks from `first` on.
  actions::ChangeOptions DecidedOnTheList(int first, int count) const;
  // The import dialog; false when it was cancelled or the chosen name cannot be used (then
  // reported).
  bool ChooseImportFile();

  // What the panel says after a batch: the count, and the files imported at `importedAt` that
  // list as no disk image (UTF-8).
  std::string BatchNote(const std::vector<int>& importedAt,
                        const actions::ImportRequest& request) const;
  // `options`, telling the window the plan of the change (RelistFromPlan).
  actions::ChangeOptions Planned(actions::ChangeOptions options);
  // What the listing behind the window brought: put into the list and the listing.
  void ListingArrived();
  // Puts `disks` into the list and the listing; with `finished`, the listing's end: its result,
  // the view put back, a failure told, the files windows following their disks.
  void AddListed(std::vector<actions::ListedDisk>& disks,
                 const std::optional<vrx::ScanResult>& finished, const vcl::AnsiString& path);
  // Brings the listing up to date after a change of our own whose plan was decided on the
  // container as listed; false when it must be listed anew.
  bool RelistFromPlan(const files::FileStamp& before, const std::vector<vrx::Piece>& plan);
  // Shows `listing` in the list, the scroll position kept.
  void ShowListing(actions::Listing listing);
  // The selection and the first line in view to put back once the listing reaches them.
  void RestoreView(bool atEnd);

  // The switch "  Import means rewrite" chooses the mode; writing over is confirmed first.
  actions::RewriteMode ChooseImportMode(int position, TConfirmForm form);

  // What the last LoadImage found, for the import's report.
  diskimage::LoadedImage lastLoad_;
  // The container as the list shows it (the last scan that opened it): each line's disk, its
  // kind and first bytes, and the container's stamp.
  friend class ListFiller;
  actions::Listing listing_;
  // The names of the last drop that Windows-1250 cannot write: not in ListBox3, reported.
  std::vector<vcl::WideString> unusableDropped_;
  // The files windows open, for the lines of this listing.
  std::vector<vcl::TWeakRef<FilesWindow>> filesWindows_;
  // The listing behind the window, and what it puts back once it gets there.
  std::unique_ptr<ListFill> fill_;
  int fillTotal_ = 0;
  files::FileStamp fillStamp_;  // of the container the listing under way reads
  // The plan of the change under way, as the change decided it.
  struct PlannedChange {
    files::FileStamp before;
    std::vector<vrx::Piece> plan;
  };
  std::optional<PlannedChange> planned_;
  int restoreTop_ = -1;
  int restoreSelected_ = -1;
  std::string panelNote_;
};

extern TForm1* Form1;

// The program's entry: creates the window and runs the message loop.
int WinMain();
