// The window system's own modal seam on Windows: MessageBoxW, the input prompt and the progress
// dialog from dialog templates made in memory, the common open and save dialogs, the folder
// chooser (IFileDialog), and popup menus with their items' hints.
#include <algorithm>
#include <chrono>

#include "platform/vcl/win32/peers.h"

#include <shobjidl.h>

namespace vcl {
namespace win32 {
namespace {

// ---- dialog templates

constexpr WORD kPromptId = 1000;
// One id for two controls: the edit field in the input prompt and the bar in the progress dialog.
// No dialog here holds both, so GetDlgItem finds the right one.
constexpr WORD kFieldId = 1001;
// A template names a system class by one of these numbers after a 0xFFFF word; any other class is
// written out as text.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

// A dialog described in memory, as DialogBoxIndirectParamW takes it: the dialog, then its items,
// each on a DWORD boundary. Sizes are in dialog units.
class DialogTemplate {
 public:
  // The style fills words 0 and 1 and the extended style words 2 and 3, so the item count stands
  // in word 4, where StartItem raises it. Nothing may be put in before it.
  DialogTemplate(const WideString& title, DWORD style, short width, short height) {
    Put(style | DS_SHELLFONT);
    Put(DWORD{0});        // extended style
    words_.push_back(0);  // the number of items, counted as they come
    for (const short value : {short{0}, short{0}, width, height}) Put(value);
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the dialog class
    PutText(title);
    // DS_SHELLFONT includes DS_SETFONT, so a point size and a face name must follow the title.
    // Without them the system would read the first item's words as the font.
    words_.push_back(8);
    PutText(u"MS Shell Dlg 2");
  }

  // For the system classes: 0xFFFF and the class number stand where the other overload writes a
  // name. Items keep the order of the calls, which is also their tab order.
  void Add(WORD id, WORD systemClass, const WideString& text, DWORD style, short x, short y,
           short width, short height) {
    StartItem(id, style, x, y, width, height);
    words_.push_back(0xFFFF);
    words_.push_back(systemClass);
    PutText(text);
    words_.push_back(0);  // no creation data
  }

  // For a class known only by its name, such as the progress bar; its text is left empty.
  void Add(WORD id, const wchar_t* className, DWORD style, short x, short y, short width,
           short height) {
    StartItem(id, style, x, y, width, height);
    PutText(FromWide(className));
    PutText({});
    words_.push_back(0);
  }

  // Points into words_, so it holds only until the next Add or the end of this object. Every item
  // must be in before the dialog is made from it.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  // The low word goes first, as a DWORD lies in memory. The argument's type decides how many words
  // are written, two here and one for a short, which is why the zeros passed in spell out their
  // type.
  void Put(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void Put(short value) { words_.push_back(static_cast<WORD>(value)); }
  // The closing zero is written for an empty text too; that single zero word is how a template
  // says there is no text.
  void PutText(const WideString& text) {
    words_.insert(words_.end(), text.begin(), text.end());
    words_.push_back(0);
  }
  void StartItem(WORD id, DWORD style, short x, short y, short width, short height) {
    // Two words make a DWORD, so an odd count needs one word of padding. With a three-letter title
    // the header ends after 31 words, and the first item then starts at word 32.
    if (words_.size() % 2) words_.push_back(0);
    ++words_[4];  // cdit
    Put(style | WS_CHILD | WS_VISIBLE);
    Put(DWORD{0});
    for (const short value : {x, y, width, height}) Put(value);
    words_.push_back(id);
  }
  std::vector<WORD> words_;
};

// A button's text as the system's own message boxes write it, in the user's language.
WideString ButtonText(int id, const char16_t* fallback) {
  using GetString = LPCWSTR(WINAPI*)(UINT);
  // Looked up once, at run time, so that the program still starts where user32.dll has no such
  // function; the fallback text is used then.
  static const auto get = reinterpret_cast<GetString>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "MB_GetString")));
  // The strings count from 0 where the button ids count from 1: IDOK (1) asks for string 0,
  // IDCANCEL (2) for string 1.
  const wchar_t* text = get ? get(static_cast<UINT>(id - 1)) : nullptr;
  return text && *text ? FromWide(text) : WideString(fallback);
}

// Wide enough that the title bar shows the whole title, the only sign of which command asks:
// the controls grow with the dialog, its buttons move along its right edge.
void FitTitle(HWND dialog) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // The metrics are asked for at the dialog's own DPI, so that the title is measured in the font
  // size its title bar is drawn with.
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                             GetDpiForWindow(dialog));
  const HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  const HDC dc = GetDC(dialog);
  const HGDIOBJ old = SelectObject(dc, font);
  const WideString title = Window(dialog).Text();
  SIZE text{};
  GetTextExtentPoint32W(dc, Wide(title), static_cast<int>(title.size()), &text);
  // The old font goes back before ours is deleted: a font still selected into a device context
  // must not be deleted.
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  DeleteObject(font);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  // The scaled 160 is room beside the title's text. If that comes to 160 pixels, a title of 400 in
  // a dialog 450 wide gives 400 + 160 - 450 = 110 to grow. Zero or less means the title already
  // fits, and the dialog keeps its size.
  const int grow = text.cx + Scaled(dialog, 160) - (frame.right - frame.left);
  if (grow <= 0) return;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT box = Window(child).Bounds();
    const int id = GetDlgCtrlID(child);
    if (id == IDOK || id == IDCANCEL) {
      OffsetRect(&box, grow, 0);
    } else {
      box.right += grow;
    }
    Window(child).Move(box);
  }
  // Half of the growth goes to the left, so the dialog stays centred where it was: growing by 110
  // moves its left edge by 55.
  SetWindowPos(dialog, nullptr, frame.left - grow / 2, frame.top, frame.right - frame.left + grow,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the input prompt

struct InputState {
  // Borrowed from InputQuery's caller, which waits until the dialog has ended. The text is filled
  // in only on OK.
  const InputRequest* request = nullptr;
  WideString text;
};

// A question's buttons take the ids from here on, in their order.
constexpr WORD kFirstChoiceId = 2000;

// Ends the dialog with the index of the pressed button, so id 2001 gives 1, or with -1 when it is
// dismissed. Choose turns the -1 into no answer.
INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetFocus(GetDlgItem(dialog, kFirstChoiceId));
      FitTitle(dialog);
      return FALSE;  // the focus is set
    case WM_COMMAND: {
      const WORD id = LOWORD(w);
      // IDCANCEL comes from Esc or the title bar's close box, though no button of the question has
      // that id.
      if (id == IDCANCEL || id >= kFirstChoiceId) {
        EndDialog(dialog, id == IDCANCEL ? -1 : id - kFirstChoiceId);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Runs the prompt for InputQuery: the state arrives with WM_INITDIALOG, is kept in the dialog's
// user data, and takes the typed text on OK. Other commands, such as the field's own
// notifications, are left unhandled.
INT_PTR CALLBACK InputProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  // Null until WM_INITDIALOG has stored it. Some messages, WM_SETFONT among them, come earlier, so
  // only the branches below may use it.
  auto* state = reinterpret_cast<InputState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<InputState*>(l);
      SetWindowLongPtrW(dialog, DWLP_USER, l);
      SetWindowTextW(dialog, Wide(state->request->caption));
      SetDlgItemTextW(dialog, kPromptId, Wide(state->request->prompt));
      const EditWindow field(GetDlgItem(dialog, kFieldId));
      field.Limit(state->request->maxLength);
      field.SetText(state->request->value);
      field.SelectAll();  // the proposed text, fully selected
      field.Focus();
      FitTitle(dialog);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(w) == IDOK) {
        // Read before the dialog ends, because the field is gone by the time
        // DialogBoxIndirectParamW returns.
        state->text = Window(GetDlgItem(dialog, kFieldId)).Text();
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(w) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// ---- the progress dialog

constexpr int kProgressSteps = 1000;
constexpr auto kProgressDelay = std::chrono::milliseconds(500);

// Lives inside the Win32Progress, and the dialog keeps its address. The session's destructor
// destroys the dialog first, so the address stays good for as long as the dialog can use it.
struct ProgressState {
  bool cancelled = false;
};

// Cancel does not close this dialog, it only sets the flag. The next return from Update hands that
// to the work, and the dialog goes when the session is destroyed.
INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, l);
      FitTitle(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) != IDCANCEL) return FALSE;
      reinterpret_cast<ProgressState*>(GetWindowLongPtrW(dialog, DWLP_USER))->cancelled = true;
      // One cancel is enough; the greyed button shows that it was taken while the work comes to
      // its end.
      EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
      return TRUE;
    default:
      return FALSE;
  }
}

// Shown only once the work has taken half a second, so that a short one never flashes a
// dialog; modal to the program's windows while it is shown.
class Win32Progress : public ProgressSession {
 public:
  // The half second counts from here, not from the first Update.
  Win32Progress(const WideString& title, const WideString& label)
      : title_(title), label_(label), start_(std::chrono::steady_clock::now()) {}

  ~Win32Progress() override {
    // Without a dialog the owner was never disabled, so there is nothing to undo.
    if (!dialog_) return;
    if (owner_) EnableWindow(owner_, TRUE);  // before the dialog goes, so the owner is active
    DestroyWindow(dialog_);
  }

  // The work has to call this regularly: only here is the delay checked, the bar moved and a click
  // on Cancel noticed. Returns false from the moment the user has cancelled, and keeps doing so.
  bool Update(std::uint64_t done, std::uint64_t total) override {
    // If the dialog could not be created, dialog_ is still null and the next call tries again.
    if (!dialog_ && std::chrono::steady_clock::now() - start_ >= kProgressDelay) Open();
    // 3 of 8 gives step 375 of 1000. A total of 0, or more done than the total, shows a full bar,
    // which also keeps the division away from zero.
    if (dialog_) {
      // Scaled to a fixed range: the control's range is int, a container's size is not.
      const int step = total == 0 || done >= total
                           ? kProgressSteps
                           : static_cast<int>(done * kProgressSteps / total);
      ProgressWindow(GetDlgItem(dialog_, kFieldId)).SetPosition(step);
    }
    // Runs whether or not the dialog is up, so input, timers and posted calls can be handled
    // inside Update, and the caller must expect that. It comes before the flag is read, so a click
    // waiting in the queue counts at once.
    HandlePendingMessages();
    return !state_.cancelled;
  }

 private:
  void Open() {
    // WS_VISIBLE is needed because CreateDialogIndirectParamW does not show a dialog by itself.
    // There is no system menu, and so no close box.
    DialogTemplate form(title_, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_VISIBLE, 220,
                        62);
    form.Add(kPromptId, kStaticClass, label_, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_PATHELLIPSIS, 7,
             7, 206, 10);
    form.Add(kFieldId, PROGRESS_CLASSW, PBS_SMOOTH, 7, 21, 206, 10);
    form.Add(IDCANCEL, kButtonClass, ButtonText(IDCANCEL, u"Cancel"), WS_TABSTOP | BS_DEFPUSHBUTTON,
             163, 41, 50, 14);
    owner_ = DialogOwnerWindow();
    // This returns at once, unlike the modal calls. The dialog lives on the messages that Update
    // handles, and HandleThreadMessage gives it its keys through IsDialogMessageW.
    dialog_ = CreateDialogIndirectParamW(Instance(), form.Get(), owner_, ProgressProc,
                                         reinterpret_cast<LPARAM>(&state_));
    // Left before the owner is disabled, as the destructor enables it again only if there is a
    // dialog.
    if (!dialog_) return;
    ProgressWindow(GetDlgItem(dialog_, kFieldId)).SetRange(0, kProgressSteps);
    // A dialog made this way does not disable its owner, so it is done by hand, and undone in the
    // destructor.
    if (owner_) EnableWindow(owner_, FALSE);
  }

  // Title and label are kept as copies, since the dialog may be opened long after the constructor
  // has returned.
  WideString title_;
  WideString label_;
  std::chrono::steady_clock::time_point start_;
  ProgressState state_;
  // Null until Open succeeds; this is also the sign that the owner has been disabled.
  HWND dialog_ = nullptr;
  HWND owner_ = nullptr;
};

// ---- file dialogs

// "description\0mask;mask\0...\0\0", the common dialogs' filter. "*.*" is every file there.
std::wstring FilterText(const std::vector<FileFilter>& filters) {
  // One filter "Text" with the masks *.txt and *.md becomes "Text\0*.txt;*.md\0\0". The zeros are
  // part of the string's length, so it must be handed on whole and not as an ordinary C string.
  std::wstring text;
  for (const FileFilter& filter : filters) {
    text += Wide(filter.description);
    text += L'\0';
    for (std::size_t i = 0; i < filter.masks.size(); ++i) {
      if (i > 0) text += L';';
      text += Wide(filter.masks[i]);
    }
    text += L'\0';
  }
  // The second zero in a row ends the list.
  text += L'\0';
  return text;
}

std::optional<std::vector<WideString>> FileNameDialog(const FileDialogRequest& request) {
  // Used both ways: the proposed name goes in, and the chosen path or paths come out. It is large
  // because several chosen files share it.
  std::wstring file(32768, L'\0');
  // At most 32767 characters are copied, so the last one stays zero and ends the name. A longer
  // proposal is cut.
  std::copy_n(Wide(request.fileName), std::min(request.fileName.size(), file.size() - 1),
              file.begin());
  // Held in a variable because the dialog structure only points to it until the call is over.
  const std::wstring filter = FilterText(request.filters);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = DialogOwnerWindow();
  dialog.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = request.initialDir.empty() ? nullptr : Wide(request.initialDir);
  dialog.lpstrTitle = request.title.empty() ? nullptr : Wide(request.title);
  dialog.lpstrDefExt = request.defaultSuffix.empty() ? nullptr : Wide(request.defaultSuffix);
  // The current folder stays where it was: relative paths of the command line mean it.
  dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                 OFN_LONGNAMES | OFN_PATHMUSTEXIST;
  if (request.fileMustExist) dialog.Flags |= OFN_FILEMUSTEXIST;
  if (request.overwritePrompt) dialog.Flags |= OFN_OVERWRITEPROMPT;
  if (request.showHidden) dialog.Flags |= OFN_FORCESHOWHIDDEN;
  // Only opening can take several files. They must exist, even if the request did not ask for
  // that.
  if (request.multiple && !request.save) dialog.Flags |= OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
  const BOOL chosen = request.save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  // A dismissed dialog and a failed call both give FALSE, and both count as no choice.
  if (!chosen) return std::nullopt;
  // Several files come as the folder, then each name, every one ended by a zero; one file as
  // its full path.
  std::vector<WideString> files;
  const std::wstring first(file.c_str());
  // nFileOffset tells the two forms apart. For "C:\docs\a.txt" it is 8, inside the 13 characters,
  // so this is one full path. For the folder "C:\docs" with names after it, it is again 8, but
  // past the folder's 7 characters.
  if (!request.multiple || dialog.nFileOffset <= first.size()) {
    files.push_back(FromWide(first.c_str()));
    return files;
  }
  // Each step skips a name and its zero until an empty name ends the list. After "C:\docs" come
  // a.txt at 8 and b.txt at 14, and the zero at 20 stops the loop.
  for (std::size_t at = first.size() + 1; at < file.size() && file[at] != L'\0';) {
    const std::wstring name(file.c_str() + at);
    files.push_back(FromWide((first + L"\\" + name).c_str()));
    at += name.size() + 1;
  }
  return files;
}

// Releases a COM object on every way out of a function, exceptions included. The pointer is open
// so that its address can be given to the calls that fill it. A copy would release the object
// twice, so use it as a plain local.
template <typename T>
struct Released {
  T* object = nullptr;
  ~Released() {
    if (object) object->Release();
  }
};

std::optional<WideString> FolderDialog(const FileDialogRequest& request) {
  Released<IFileOpenDialog> dialog;
  // COM must already be initialized on this thread; otherwise the call fails and ends in the
  // exception below.
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&dialog.object)))) {
    throw Exception("The folder dialog cannot be shown.");
  }
  FILEOPENDIALOGOPTIONS options = 0;
  // Read first and then added to, so that the dialog's default options stay on.
  dialog.object->GetOptions(&options);
  // FOS_PICKFOLDERS makes the file dialog choose folders. FOS_FORCEFILESYSTEM keeps the choice to
  // items that have a path, which SIGDN_FILESYSPATH asks for below.
  options |= FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
  if (request.showHidden) options |= FOS_FORCESHOWHIDDEN;
  dialog.object->SetOptions(options);
  if (!request.title.empty()) dialog.object->SetTitle(Wide(request.title));
  if (!request.initialDir.empty()) {
    // A start folder that cannot be resolved, such as a deleted one, is passed over, and the
    // dialog opens where it would by itself.
    Released<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(Wide(request.initialDir), nullptr,
                                              IID_PPV_ARGS(&folder.object)))) {
      dialog.object->SetFolder(folder.object);
    }
  }
  if (!request.fileName.empty()) dialog.object->SetFileName(Wide(request.fileName));
  if (FAILED(dialog.object->Show(DialogOwnerWindow()))) return std::nullopt;  // cancelled
  Released<IShellItem> chosen;
  if (FAILED(dialog.object->GetResult(&chosen.object))) return std::nullopt;
  wchar_t* path = nullptr;
  if (FAILED(chosen.object->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  const WideString result = FromWide(path);
  // The path was allocated for the caller, who has to free it; the result above is already a copy.
  CoTaskMemFree(path);
  return result;
}

// ---- popup menus

// The owner of a popup menu while it is up: a window of its own, in the program's window, that
// shows the hint of the item the mouse or the keys are on beside it.
struct PopupHints {
  const PopupRequest* request = nullptr;
  HMENU menu = nullptr;
  ToolTipWindow tip;
  // The one tool of the tip. The same structure goes with each message, since its window and id
  // tell the tip which tool is meant.
  TOOLINFOW tool{};
  // Owns the characters that tool.lpszText points to while the tip is up.
  WideString shown;
};

constexpr const wchar_t* kPopupOwnerClass = L"VrekPopupOwner";

// Follows the selection in the open menu: WM_MENUSELECT comes on each move of the mouse or the
// keys, and shows, changes or hides the tip.
LRESULT CALLBACK PopupOwnerProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  // Null while the window is being created, before ShowPopupMenu has stored the hints; the default
  // procedure takes those messages.
  auto* hints = reinterpret_cast<PopupHints*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message != WM_MENUSELECT || !hints) return DefWindowProcW(window, message, w, l);
  const UINT id = LOWORD(w);
  // A high word of 0xFFFF comes when the menu closes. For an item that opens a submenu the low
  // word is a position and not an id, so it must not be used as one.
  const bool onItem = HIWORD(w) != 0xFFFF && id >= 1 && id <= hints->request->items.size() &&
                      !(HIWORD(w) & MF_POPUP);
  const WideString hint = onItem ? hints->request->items[id - 1].hint : WideString();
  if (hint.empty()) {
    hints->tip.Send(TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&hints->tool));
    return 0;
  }
  hints->shown = hint;
  hints->tool.lpszText = const_cast<wchar_t*>(Wide(hints->shown));
  hints->tip.SetText(hints->tool);
  RECT item{};
  // Item ids start at 1 and positions at 0, hence the - 1. The rectangle is in screen coordinates,
  // as TTM_TRACKPOSITION takes them.
  GetMenuItemRect(window, hints->menu, id - 1, &item);
  hints->tip.Send(TTM_TRACKPOSITION, 0, MAKELPARAM(item.right + Scaled(window, 4), item.top));
  hints->tip.Send(TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&hints->tool));
  return 0;
}

// "Cut & Paste" becomes "Cut && Paste", which the menu draws with a single '&'. What follows the
// tab is set in the column for shortcuts.
std::wstring PopupItemText(const PopupItem& item) {
  std::wstring text;
  for (const char16_t c : item.caption) {
    if (c == u'&') text += L'&';  // shown as written: no access key
    text += static_cast<wchar_t>(c);
  }
  if (item.shortcut != scNone) {
    text += L'\t';
    text += Wide(ToWide(ShortCutToText(item.shortcut)));
  }
  return text;
}

// Builds the menu, its hidden owner and the tip, waits for the choice, and takes them down again.
// Gives the index of the chosen item, or nothing.
std::optional<int> ShowPopupMenu(const PopupRequest& request) {
  const HWND parent = DialogOwnerWindow();
  if (!parent) return std::nullopt;
  // The comma expression registers the class on the first call only; the static's value itself has
  // no use.
  static const bool registered = (RegisterWindowClass(kPopupOwnerClass, PopupOwnerProc), true);
  (void)registered;
  PopupHints hints;
  hints.request = &request;
  hints.menu = CreatePopupMenu();
  for (std::size_t i = 0; i < request.items.size(); ++i) {
    const PopupItem& item = request.items[i];
    const std::wstring text = PopupItemText(item);
    UINT flags = item.separator ? MF_SEPARATOR : MF_STRING;
    if (!item.enabled) flags |= MF_GRAYED;
    if (item.checked) flags |= MF_CHECKED;
    // Ids are the index plus 1, because TrackPopupMenuEx returns 0 when nothing is chosen. The
    // third item has index 2 and id 3, and comes back as 2.
    AppendMenuW(hints.menu, flags, i + 1, item.separator ? nullptr : text.c_str());
  }
  const HWND owner = CreateWindowExW(0, kPopupOwnerClass, L"", WS_CHILD, 0, 0, 0, 0, parent,
                                     nullptr, Instance(), nullptr);
  // From here on the window procedure uses the hints, so the request and the menu are set before.
  // They are a local, which is enough, as the window is destroyed before this function returns.
  SetWindowLongPtrW(owner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&hints));
  hints.tip = ToolTipWindow(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                            WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                            owner, nullptr, Instance(), nullptr));
  hints.tool.cbSize = sizeof hints.tool;
  // A tracking tip shows only when told to and does not follow the mouse; TTF_ABSOLUTE puts it
  // exactly at the given point.
  hints.tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  hints.tool.hwnd = owner;
  hints.tool.lpszText = const_cast<wchar_t*>(L"");
  hints.tip.Add(hints.tool);
  // Runs a message loop of its own until the menu closes. TPM_RETURNCMD makes the chosen id the
  // return value, so no WM_COMMAND is sent for it.
  const int chosen = static_cast<int>(TrackPopupMenuEx(hints.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                       request.x, request.y, owner, nullptr));
  DestroyWindow(owner);  // and its tip
  // The menu belongs to no window, so nothing else would destroy it.
  DestroyMenu(hints.menu);
  if (chosen <= 0) return std::nullopt;
  return chosen - 1;
}

// Keeps no state between calls: each one asks anew for the owner window and builds its dialog from
// the request.
class Win32Modal : public ModalSeam {
 public:
  // A box without an owner (no form yet) is modal to every window of the program. A box with
  // one button that is closed gave its OK.
  int MessageBox(const MessageBoxRequest& request) override {
    const HWND owner = DialogOwnerWindow();
    const int answer = MessageBoxW(owner, Wide(request.text), Wide(request.caption),
                                   static_cast<UINT>(request.flags) | (owner ? 0 : MB_TASKMODAL));
    return answer == IDCANCEL && (request.flags & MB_TYPEMASK) == MB_OK ? IDOK : answer;
  }

  // The text above a row of buttons at the right, the first the default; in dialog units, the
  // text's lines as the system font wraps them at about 60 characters.
  std::optional<int> Choose(const ChoiceRequest& request) override {
    constexpr short kButtonWidth = 60;
    constexpr short kGap = 4;
    const auto count = static_cast<short>(request.buttons.size());
    // Three buttons take 3 * 60 + 2 * 4 = 188 units, so the dialog keeps its least width of 240
    // and the row starts at 240 - 7 - 188 = 45. Five take 316, which widens the dialog to 330 with
    // the row at 7.
    const short row = static_cast<short>(count * kButtonWidth + (count - 1) * kGap);
    const short width = std::max<short>(240, static_cast<short>(row + 14));
    short lines = 0;
    // The <= gives an empty text, and the empty end after a last line break, a line of its own.
    for (std::size_t from = 0; from <= request.text.size();) {
      std::size_t end = request.text.find(u'\n', from);
      if (end == WideString::npos) end = request.text.size();
      // Counts 55 characters to a line, fewer than the font usually fits, so the estimate tends to
      // leave room to spare. A paragraph of 120 characters counts as 1 + 120 / 55 = 3 lines.
      lines = static_cast<short>(lines + 1 + (end - from) / 55);
      from = end + 1;
    }
    const short textHeight = static_cast<short>(lines * 9);
    // The 35 units besides the text are 7 above it, 7 between text and buttons, 14 for the buttons
    // and 7 below.
    DialogTemplate form(request.caption,
                        DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, width,
                        static_cast<short>(textHeight + 35));
    form.Add(kPromptId, kStaticClass, request.text, SS_LEFT | SS_NOPREFIX, 7, 7,
             static_cast<short>(width - 14), textHeight);
    short x = static_cast<short>(width - 7 - row);
    for (short i = 0; i < count; ++i) {
      form.Add(static_cast<WORD>(kFirstChoiceId + i), kButtonClass,
               request.buttons[static_cast<std::size_t>(i)],
               WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x,
               static_cast<short>(textHeight + 14), kButtonWidth, 14);
      x = static_cast<short>(x + kButtonWidth + kGap);
    }
    const INT_PTR answer =
        DialogBoxIndirectParamW(Instance(), form.Get(), DialogOwnerWindow(), ChoiceProc, 0);
    // Negative for a dismissed question and also for a dialog that could not be made.
    if (answer < 0 || answer >= count) return std::nullopt;
    return static_cast<int>(answer);
  }

  std::optional<WideString> InputQuery(const InputRequest& request) override {
    DialogTemplate form(request.caption,
                        DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 62);
    form.Add(kPromptId, kStaticClass, request.prompt, SS_LEFT | SS_NOPREFIX, 7, 7, 186, 10);
    // ES_AUTOHSCROLL lets the text scroll; without it typing would stop at the field's right edge.
    form.Add(kFieldId, kEditClass, {}, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 19, 186, 14);
    form.Add(IDOK, kButtonClass, ButtonText(IDOK, u"OK"), WS_TABSTOP | BS_DEFPUSHBUTTON, 89, 41, 50,
             14);
    form.Add(IDCANCEL, kButtonClass, ButtonText(IDCANCEL, u"Cancel"), WS_TABSTOP | BS_PUSHBUTTON,
             143, 41, 50, 14);
    InputState state;
    state.request = &request;
    const INT_PTR answer = DialogBoxIndirectParamW(Instance(), form.Get(), DialogOwnerWindow(),
                                                   InputProc, reinterpret_cast<LPARAM>(&state));
    // Cancel, closing and a failed dialog all give nothing. An empty text confirmed with OK is
    // still an answer, so callers should tell the two apart.
    if (answer != IDOK) return std::nullopt;
    return state.text;
  }

  std::optional<WideString> FileDialog(const FileDialogRequest& request) override {
    if (request.folder) return FolderDialog(request);
    const std::optional<std::vector<WideString>> chosen = FileNameDialog(request);
    // If the request allows several files, only the first one chosen is returned.
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen->front();
  }

  std::optional<std::vector<WideString>> FileDialogFiles(
      const FileDialogRequest& request) override {
    if (request.folder) return ModalSeam::FileDialogFiles(request);
    return FileNameDialog(request);
  }

  std::optional<int> PopupMenu(const PopupRequest& request) override {
    return ShowPopupMenu(request);
  }

  // Nothing is shown yet. The caller owns the session, and destroying it takes the dialog down and
  // enables the owner again.
  std::unique_ptr<ProgressSession> BeginProgress(const WideString& title,
                                                 const WideString& label) override {
    return std::make_unique<Win32Progress>(title, label);
  }
};

}  // namespace
}  // namespace win32

// Made at the first call and kept until the program ends, so callers may hold on to the reference.
ModalSeam& SystemModal() {
  static win32::Win32Modal production;
  return production;
}

}  // namespace vcl
