// The form over a top-level window with the system's menu bar, the window system's connection,
// the message loop of Application->Run, the command line, and the drops a form takes.
#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "platform/vcl/win32/peers.h"

#include <shellapi.h>

namespace vcl {
namespace win32 {
namespace {

constexpr const wchar_t* kFormClass = L"VrekForm";
constexpr const wchar_t* kFormProperty = L"VrekForm";

TForm::Peer& PeerOf(TForm& form) {
  return form.GetPeer();
}

// Sizes the window so that the area below its menu bar has the designed size: a menu bar that
// wraps in a narrow window takes more than one line.
void ApplyClientSize(TForm::Peer& peer) {
  if (!peer.clientSize) return;
  const HWND window = peer.window.Handle();
  const int width = Scaled(window, peer.clientSize->cx);
  const int height = Scaled(window, peer.clientSize->cy);
  RECT frame{0, 0, width, height};
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(peer.window.Style()), peer.menuShown,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)),
                           peer.window.Dpi());
  const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, flags);
  const RECT client = peer.window.ClientRect();
  const int missing = height - (client.bottom - client.top);
  if (missing != 0) {
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left,
                 frame.bottom - frame.top + missing, flags);
  }
}

// A form's window moved so that the middle of `shown` (its area on the screen) falls on `at`,
// its title bar kept within `within`.
void CentreOn(HWND window, const RECT& shown, POINT at, const RECT& within) {
  RECT frame{};
  GetWindowRect(window, &frame);
  int dx = at.x - (shown.left + shown.right) / 2;
  int dy = at.y - (shown.top + shown.bottom) / 2;
  dx = std::max(dx, static_cast<int>(within.left - frame.left));
  dy = std::max(dy, static_cast<int>(within.top - frame.top));
  SetWindowPos(window, nullptr, frame.left + dx, frame.top + dy, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT ScreenClientRect(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

POINT Middle(const RECT& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void CloseForm(TForm& form) {
  TCloseAction action = caHide;
  if (form.OnClose) form.OnClose(&form, action);
  if (action == caNone) return;
  PeerOf(form).window.Show(false);
  if (PeerOf(form).onClosed) PeerOf(form).onClosed();
  form.Closed(action);
}

// The names as the shell gives them, in UTF-16: Windows-1250 is made of them at the framework's
// edge, so that a name the system's own ANSI code page would spoil is never read through it.
std::vector<WideString> DroppedPaths(::HDROP drop) {
  std::vector<WideString> paths;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
    paths.push_back(FromWide(name.c_str(), name.size()));
  }
  return paths;
}

void TakeDrop(TForm& form, ::HDROP drop) {
  const std::vector<WideString> paths = DroppedPaths(drop);
  ::DragFinish(drop);
  if (!paths.empty() && AcceptsDroppedFiles(&form)) wing::DeliverDrop(form, paths);
}

// The form as an OLE drop target, beside DragAcceptFiles: the shell's drag tells it where the
// pointer is, so that the line under it can be marked; the files dropped are delivered as a
// WM_DROPFILES drop is, after the drag has ended.
class FilesDropTarget final : public IDropTarget {
 public:
  explicit FilesDropTarget(TForm& form) : form_(&form) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at,
                                      DWORD* effect) override {
    FORMATETC format = FilesFormat();
    files_ = data && data->QueryGetData(&format) == S_OK;
    return DragOver(keys, at, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD /*keys*/, POINTL at, DWORD* effect) override {
    TForm* form = form_.get();
    const bool takes = files_ && form && AcceptsDroppedFiles(form);
    *effect = takes ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    const POINT point{at.x, at.y};
    if (form) MarkDropLine(*form, takes ? &point : nullptr);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (TForm* form = form_.get()) MarkDropLine(*form, nullptr);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD /*keys*/, POINTL /*at*/,
                                 DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    TForm* form = form_.get();
    if (!form) return S_OK;
    MarkDropLine(*form, nullptr);
    FORMATETC format = FilesFormat();
    STGMEDIUM medium{};
    if (!data || data->GetData(&format, &medium) != S_OK) return S_OK;
    const std::vector<WideString> paths = DroppedPaths(static_cast<::HDROP>(medium.hGlobal));
    ReleaseStgMedium(&medium);
    if (paths.empty() || !AcceptsDroppedFiles(form)) return S_OK;
    *effect = DROPEFFECT_COPY;
    // Posted, as the shell posts WM_DROPFILES: the drag's source is let go before any dialog.
    wing::PostToWindowThread([target = form_, paths] {
      if (TForm* shown = target.get()) wing::DeliverDrop(*shown, paths);
    });
    return S_OK;
  }

 private:
  static FORMATETC FilesFormat() {
    return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  }
  ~FilesDropTarget() = default;

  TWeakRef<TForm> form_;
  ULONG references_ = 1;
  bool files_ = false;
};

void StopTakingDrags(TForm::Peer& peer) {
  if (!peer.dropTarget) return;
  RevokeDragDrop(peer.window.Handle());
  peer.dropTarget->Release();
  peer.dropTarget = nullptr;
}

// The keyboard goes back to the control that had it when the form was left; a form shown for
// the first time gives it to its first control.
bool RestoreFocus(TForm::Peer& peer) {
  const HWND window = peer.window.Handle();
  HWND target = peer.lastFocus;
  if (!target || !IsWindow(target) || !IsChild(window, target) || !IsWindowVisible(target)) {
    target = GetNextDlgTabItem(window, nullptr, FALSE);
  }
  if (!target) return false;
  SetFocus(target);
  return true;
}

// Another monitor's dots per inch: the fonts and the designed sizes follow.
void ChangeDpi(TForm& form, UINT dpi, const RECT& suggested) {
  TForm::Peer& peer = PeerOf(form);
  const UINT old = peer.dpi;
  peer.dpi = dpi;
  if (old == 0 || old == dpi) return;
  ScaleControls(form, old, dpi);
  SetWindowPos(peer.window.Handle(), nullptr, suggested.left, suggested.top,
               suggested.right - suggested.left, suggested.bottom - suggested.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    SetPropW(window, kFormProperty, form);
    PeerOf(*form).window = Window(window);
  }
  LRESULT result = 0;
  if (ReflectToControl(message, w, l, result)) return result;
  TForm* form = FormOf(window);
  if (!form) return DefWindowProcW(window, message, w, l);
  TForm::Peer& peer = PeerOf(*form);
  switch (message) {
    case WM_COMMAND:
      if (l == 0 && RunCommand(window, LOWORD(w))) return 0;
      break;
    case WM_SIZE:
      if (w != SIZE_MINIMIZED) LayOutForm(*form);  // an icon's size would squeeze the controls
      return 0;
    case WM_CLOSE:
      CloseForm(*form);
      return 0;
    case WM_DROPFILES:
      TakeDrop(*form, reinterpret_cast<::HDROP>(w));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(w) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(window, focus)) peer.lastFocus = focus;
        return 0;
      }
      // Another program may have changed what the form shows meanwhile: it looks, once the
      // activation is over.
      wing::PostToWindowThread([target = TWeakRef<TForm>(form)] {
        TForm* shown = target.get();
        if (shown && shown->OnActivate) {
          Application->HandleMessage([shown] { shown->OnActivate(shown); });
        }
      });
      if (!HIWORD(w) && RestoreFocus(peer)) return 0;
      break;
    case WM_DESTROY:
      StopTakingDrags(peer);
      break;
    case WM_DPICHANGED:
      ChangeDpi(*form, HIWORD(w), *reinterpret_cast<RECT*>(l));
      return 0;
    case WM_NCDESTROY:
      RemovePropW(window, kFormProperty);
      peer.window.Forget();
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

// The program's icon (resource 1 of the program file), where it has one.
HICON ProgramIcon(int size) {
  return static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size,
                                       LR_DEFAULTCOLOR | LR_SHARED));
}

void RegisterFormClass() {
  RegisterWindowClass(kFormClass, FormProc, ProgramIcon(GetSystemMetrics(SM_CXICON)),
                      ProgramIcon(GetSystemMetrics(SM_CXSMICON)));
}

std::wstring ModuleFileName() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

bool connected = false;

}  // namespace

HINSTANCE Instance() {
  return GetModuleHandleW(nullptr);
}

TForm* FormOf(HWND window) {
  return window ? static_cast<TForm*>(GetPropW(window, kFormProperty)) : nullptr;
}

HWND ClientAreaOf(const TForm& form) {
  return form.GetPeer().client.Handle();
}

bool IsDialog(HWND window) {
  wchar_t name[16] = {};
  return GetClassNameW(window, name, 16) && std::wstring_view(name) == L"#32770";
}

HWND DialogOwnerWindow() {
  const TForm* form = DialogParent();
  HWND owner = form ? form->GetPeer().window.Handle() : GetActiveWindow();
  if (!owner) return nullptr;
  // A dialog of the program that is open: the new one opens over it.
  const HWND popup = GetLastActivePopup(owner);
  if (popup && popup != owner && IsWindowVisible(popup) && IsWindowEnabled(popup) &&
      IsDialog(popup)) {
    return popup;
  }
  return owner;
}

}  // namespace win32

using win32::PeerOf;

// ---- TForm

TForm::TForm(TForm* owner) : TComponent(owner), peer_(std::make_unique<Peer>()), owner_(owner) {
  peer_->form = this;
  const ::HWND ownerWindow = owner ? owner->GetPeer().window.Handle() : nullptr;
  CreateWindowExW(WS_EX_CONTROLPARENT, win32::kFormClass, L"",
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300,
                  ownerWindow, nullptr, win32::Instance(), this);
  if (!peer_->window) throw Exception("The window cannot be made.");
  const ::HWND window = peer_->window.Handle();
  peer_->dpi = peer_->window.Dpi();
  peer_->fontFamily = u"MS Shell Dlg 2";
  peer_->fontSize = 8;
  peer_->font =
      win32::MakeFont(window, peer_->fontFamily, peer_->fontSize, DEFAULT_CHARSET, DEFAULT_PITCH);
  peer_->client = win32::Window(win32::MakeArea(window, win32::AreaKind::kClient));
  peer_->tips = win32::ToolTipWindow(
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                      WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, win32::Instance(), nullptr));
  peer_->tips.SetMaxWidth(win32::Scaled(window, 400));
  win32::LayOutForm(*this);
}

TForm::~TForm() {
  DestroyContents();
  if (peer_->window) DestroyWindow(peer_->window.Handle());
  if (peer_->bar && !peer_->menuShown) DestroyMenu(peer_->bar);
  if (peer_->accelerators) DestroyAcceleratorTable(peer_->accelerators);
  if (peer_->font) DeleteObject(peer_->font);
}

void TForm::SetCaption(const AnsiString& caption) {
  caption_ = caption;
  captionW_ = ToWideForDisplay(caption);
  peer_->window.SetText(captionW_);
}

void TForm::SetCaption(const WideString& caption) {
  caption_ = FromWideLossy(caption);
  captionW_ = caption;
  peer_->window.SetText(caption);
}

AnsiString TForm::Caption() const {
  return caption_;
}

WideString TForm::CaptionW() const {
  return peer_->window.Text();
}

void TForm::SetClientSize(int width, int height) {
  peer_->clientSize = SIZE{width, height};
  win32::ApplyClientSize(*peer_);
}

int TForm::ClientWidth() const {
  const RECT client = peer_->window.ClientRect();
  return win32::Unscaled(peer_->window.Handle(), client.right - client.left);
}

int TForm::ClientHeight() const {
  const RECT client = peer_->window.ClientRect();
  return win32::Unscaled(peer_->window.Handle(), client.bottom - client.top);
}

void TForm::SetPosition(TPosition position) {
  position_ = position;
}

void TForm::SetFont(const std::string& family, int pointSize) {
  peer_->fontFamily = Utf8ToWide(family);
  peer_->fontSize = pointSize;
  const HFONT old = peer_->font;
  peer_->font = win32::MakeFont(peer_->window.Handle(), peer_->fontFamily, pointSize,
                                DEFAULT_CHARSET, DEFAULT_PITCH);
  win32::ApplyFormFontToAll(*this);
  if (old) DeleteObject(old);
  win32::LayOutForm(*this);
}

// The bar is the form's; TMainMenu fills it.
void TForm::SetMenu(TMainMenu* menu) {
  if (menu && !peer_->bar) peer_->bar = CreateMenu();
  peer_->menuShown = menu != nullptr;
  ::SetMenu(peer_->window.Handle(), menu ? peer_->bar : nullptr);
  win32::ApplyClientSize(*peer_);
}

// The first showing lays the window out as designed; later ones keep what the user made of it.
void TForm::Show() {
  const ::HWND window = peer_->window.Handle();
  // The program's first window comes as its starter asked (a shortcut may start it minimized).
  const int how = !shownOnce_ && !owner_ ? SW_SHOWDEFAULT : SW_SHOW;
  if (!shownOnce_) {
    shownOnce_ = true;
    win32::ApplyClientSize(*peer_);
    if (position_ == poDesktopCenter) {
      const RECT work = win32::WorkAreaOf(window);
      win32::CentreOn(window, win32::ScreenClientRect(window), win32::Middle(work), work);
    } else if (position_ == poOwnerFormCenter && owner_) {
      const RECT over = owner_->GetPeer().window.ScreenRect();
      POINT at = win32::Middle(over);
      at.x += win32::Scaled(window, offsetX_);
      at.y += win32::Scaled(window, offsetY_);
      win32::CentreOn(window, peer_->window.ScreenRect(), at, win32::WorkAreaOf(window));
    }
  }
  ShowWindow(window, how);
  UpdateWindow(window);
  win32::LayOutForm(*this);  // the anchored controls take their distances once shown
}

void TForm::SetPositionOffset(int dx, int dy) {
  offsetX_ = dx;
  offsetY_ = dy;
}

void TForm::Close() {
  peer_->window.Send(WM_CLOSE);
}

void TForm::BringToFront() {
  const ::HWND window = peer_->window.Handle();
  BringWindowToTop(window);
  SetForegroundWindow(window);
  SetActiveWindow(window);
}

bool TForm::Visible() const {
  return peer_->window.Visible();
}

// The area below the menu bar, where the form's controls stand.
TRect TForm::BoundsRect() const {
  const ::HWND window = peer_->window.Handle();
  const RECT r = win32::ScreenClientRect(window);
  return {win32::Unscaled(window, r.left), win32::Unscaled(window, r.top),
          win32::Unscaled(window, r.right), win32::Unscaled(window, r.bottom)};
}

bool TForm::Active() const {
  return GetActiveWindow() == peer_->window.Handle();
}

// ---- TWindowSystem

struct TWindowSystem::Impl {
  Impl() {
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES |
                     ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES;
    InitCommonControlsEx(&controls);
    win32::RegisterFormClass();
    win32::RegisterAreaClass();
    win32::CreateThreadWindow();
    win32::connected = true;
  }
  ~Impl() {
    win32::connected = false;
    win32::DestroyThreadWindow();
    OleUninitialize();
  }
};

TWindowSystem::TWindowSystem(int& /*argc*/, char** /*argv*/) : impl_(std::make_unique<Impl>()) {}

TWindowSystem::~TWindowSystem() = default;

// The system's own texts are in the user's language already.
void TWindowSystem::TranslateOwnTexts() {}

// ---- TApplication: the parts that run the message loop

void TApplication::Initialize() {
  if (!win32::connected) {
    throw std::logic_error("a TWindowSystem must exist before Application->Initialize()");
  }
}

void TApplication::Run() {
  TForm* main = MainForm();
  if (!main) throw std::logic_error("Application->Run() without a form");
  bool running = true;
  PeerOf(*main).onClosed = [&running] { running = false; };
  main->Show();
  MSG message;
  while (running && main->Visible() && GetMessageW(&message, nullptr, 0, 0) > 0) {
    win32::HandleThreadMessage(message);
  }
  PeerOf(*main).onClosed = nullptr;
  DestroyForms();
}

// ---- what the shared part asks of the wing

// The program file's full path, then the words as the system splits its command line.
std::vector<WideString> wing::CommandLine() {
  std::vector<WideString> words = {win32::FromWide(win32::ModuleFileName().c_str())};
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; split && i < count; ++i) words.push_back(win32::FromWide(split[i]));
  if (split) LocalFree(split);
  return words;
}

// ---- drops

void DragAcceptFiles(HWND window, bool accept) {
  if (!window) return;
  TForm::Peer& peer = window->GetPeer();
  ::DragAcceptFiles(peer.window.Handle(), accept);
  if (!accept) {
    win32::StopTakingDrags(peer);
  } else if (!peer.dropTarget) {
    // Where OLE takes no target, the shell's WM_DROPFILES still brings the files.
    auto* target = new win32::FilesDropTarget(*window);
    if (RegisterDragDrop(peer.window.Handle(), target) == S_OK) {
      peer.dropTarget = target;
    } else {
      target->Release();
    }
  }
}

bool AcceptsDroppedFiles(HWND window) {
  return window &&
         (GetWindowLongPtrW(window->GetPeer().window.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

}  // namespace vcl
