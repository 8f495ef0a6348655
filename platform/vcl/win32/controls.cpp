// The base of the controls over child windows: their making, the messages their parents hand
// them, bounds, alignment and anchors, visibility, focus and hints; the areas that hold them;
// fonts and the dots per inch.
#include <algorithm>

#include "platform/vcl/win32/peers.h"

namespace vcl {
namespace win32 {
namespace {

constexpr const wchar_t* kAreaClass = L"VrekArea";
constexpr const wchar_t* kControlProperty = L"VrekControl";
constexpr const wchar_t* kAreaProperty = L"VrekArea";

unsigned nextOrder = 0;

// Child ids above those a dialog's keys send (IDOK, IDCANCEL), below the commands' ids.
WORD NextChildId() {
  static WORD last = 0x1000;
  last = last >= 0x7FFF ? 0x1000 : static_cast<WORD>(last + 1);
  return last;
}

LRESULT CALLBACK ControlSubclass(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR /*id*/,
                                 DWORD_PTR data) {
  auto* peer = reinterpret_cast<TControl::Peer*>(data);
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, ControlSubclass, 0);
    RemovePropW(window, kControlProperty);
    peer->window.Forget();
    return DefSubclassProc(window, message, w, l);
  }
  LRESULT result = 0;
  if (peer->onMessage && peer->onMessage(message, w, l, result)) return result;
  return DefSubclassProc(window, message, w, l);
}

LRESULT CALLBACK AreaProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  LRESULT result = 0;
  if (ReflectToControl(message, w, l, result)) return result;
  switch (message) {
    case WM_SIZE:
      LayOutArea(window);
      return 0;
    case WM_NCDESTROY:
      RemovePropW(window, kAreaProperty);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

// The parent the control stands in, and that parent's layout done again.
void LayOutParentOf(const TControl::Peer& peer) {
  if (peer.bar) {
    LayOutForm(*peer.form);
  } else if (peer.window) {
    LayOutArea(peer.window.Parent());
  }
}

}  // namespace

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon, HICON smallIcon) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.style = CS_DBLCLKS;
  type.lpfnWndProc = procedure;
  type.hInstance = Instance();
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  type.lpszClassName = name;
  type.hIcon = icon;
  type.hIconSm = smallIcon;
  RegisterClassExW(&type);
}

void RegisterAreaClass() {
  RegisterWindowClass(kAreaClass, AreaProc);
}

const wchar_t* AreaClassName() {
  return kAreaClass;
}

HWND MakeArea(HWND parent, AreaKind kind) {
  const HWND area = CreateWindowExW(WS_EX_CONTROLPARENT, kAreaClass, L"",
                                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                    0, 0, parent, nullptr, Instance(), nullptr);
  MarkArea(area, kind);
  return area;
}

void MarkArea(HWND window, AreaKind kind) {
  SetPropW(window, kAreaProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(kind) + 1));
}

bool IsArea(HWND window) {
  return GetPropW(window, kAreaProperty) != nullptr;
}

AreaKind KindOf(HWND area) {
  const auto kind = reinterpret_cast<UINT_PTR>(GetPropW(area, kAreaProperty));
  return kind == 0 ? AreaKind::kPanel : static_cast<AreaKind>(kind - 1);
}

void CreateControlWindow(TControl::Peer& peer, TForm* owner, const wchar_t* className, DWORD style,
                         DWORD exStyle, HWND parent) {
  const HWND area = parent ? parent : ClientAreaOf(*owner);
  const HWND window = CreateWindowExW(
      exStyle, className, L"", style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
      Scaled(area, 100), Scaled(area, 24), area,
      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(NextChildId())), Instance(), nullptr);
  if (!window) throw Exception("A control of the window cannot be made.");
  peer.window = Window(window);
  peer.form = owner;
  peer.joinOrder = ++nextOrder;
  SetPropW(window, kControlProperty, &peer);
  SetWindowSubclass(window, ControlSubclass, 0, reinterpret_cast<DWORD_PTR>(&peer));
  ApplyFormFont(*owner, peer);
}

TControl::Peer* ControlOf(HWND window) {
  return window ? static_cast<TControl::Peer*>(GetPropW(window, kControlProperty)) : nullptr;
}

bool ReflectToControl(UINT message, WPARAM w, LPARAM l, LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      TControl::Peer* peer = ControlOf(reinterpret_cast<HWND>(l));
      if (!peer || !peer->onCommand) return false;
      peer->onCommand(HIWORD(w));
      result = 0;
      return true;
    }
    case WM_NOTIFY: {
      auto& header = *reinterpret_cast<NMHDR*>(l);
      TControl::Peer* peer = ControlOf(header.hwndFrom);
      if (!peer || !peer->onNotify) return false;
      result = peer->onNotify(header);
      return true;
    }
    case WM_DRAWITEM: {
      auto& item = *reinterpret_cast<DRAWITEMSTRUCT*>(l);
      TControl::Peer* peer = ControlOf(item.hwndItem);
      if (!peer || !peer->onDraw) return false;
      peer->onDraw(item);
      result = TRUE;
      return true;
    }
    default:
      return false;
  }
}

std::vector<TControl::Peer*> ControlsOf(const TForm& form) {
  std::vector<TControl::Peer*> peers;
  for (TComponent* component : form.Components()) {
    if (auto* control = dynamic_cast<TControl*>(component)) peers.push_back(&control->GetPeer());
  }
  return peers;
}

void ApplyFormFont(TForm& form, TControl::Peer& peer) {
  if (!peer.ownFont && peer.window) peer.window.SetFont(form.GetPeer().font);
}

void ApplyFormFontToAll(TForm& form) {
  for (TControl::Peer* peer : ControlsOf(form)) ApplyFormFont(form, *peer);
}

// Every control's place and distances at the new size, and the fonts made anew.
void ScaleControls(TForm& form, UINT from, UINT to) {
  const auto scale = [from, to](LONG value) { return MulDiv(value, static_cast<int>(to), from); };
  TForm::Peer& formPeer = form.GetPeer();
  const HFONT old = formPeer.font;
  formPeer.font = MakeFont(formPeer.window.Handle(), formPeer.fontFamily, formPeer.fontSize,
                           DEFAULT_CHARSET, DEFAULT_PITCH);
  for (TControl::Peer* peer : ControlsOf(form)) {
    if (!peer->window) continue;
    if (peer->align == alNone) {
      const RECT r = peer->window.Bounds();
      peer->window.Move({scale(r.left), scale(r.top), scale(r.right), scale(r.bottom)});
    }
    if (peer->anchorMargins) {
      RECT& m = *peer->anchorMargins;
      m = {scale(m.left), scale(m.top), scale(m.right), scale(m.bottom)};
    }
    if (peer->onDpiChanged) peer->onDpiChanged();
  }
  ApplyFormFontToAll(form);
  if (old) DeleteObject(old);
}

int Scaled(HWND window, int value) {
  const UINT dpi = window ? GetDpiForWindow(window) : GetDpiForSystem();
  return MulDiv(value, static_cast<int>(dpi ? dpi : 96), 96);
}

int Unscaled(HWND window, int value) {
  const UINT dpi = window ? GetDpiForWindow(window) : GetDpiForSystem();
  return MulDiv(value, 96, static_cast<int>(dpi ? dpi : 96));
}

HFONT MakeFont(HWND window, const WideString& family, int pointSize, BYTE charset, BYTE pitch) {
  LOGFONTW font{};
  const UINT dpi = window ? GetDpiForWindow(window) : GetDpiForSystem();
  font.lfHeight = -MulDiv(pointSize, static_cast<int>(dpi ? dpi : 96), 72);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = charset;
  font.lfPitchAndFamily = pitch;
  font.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(font.lfFaceName, Wide(family), LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

SIZE TextExtent(HWND window, const WideString& text) {
  const HDC dc = GetDC(window);
  HFONT font = Window(window).Font();
  const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  GetTextExtentPoint32W(dc, Wide(text), static_cast<int>(text.size()), &size);
  size.cy = std::max(size.cy, metrics.tmHeight);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size;
}

}  // namespace win32

using win32::Scaled;
using win32::Unscaled;

// ---- TControl

TControl::TControl(TForm* owner, std::unique_ptr<Peer> peer)
    : TComponent(owner), owner_(owner), peer_(std::move(peer)) {
  peer_->control = this;
}

TControl::~TControl() {
  if (!peer_->window) return;
  if (!peer_->hint.empty()) SetHint({});
  DestroyWindow(peer_->window.Handle());
}

void TControl::SetParent(TControl* parent) {
  const ::HWND area = parent ? parent->GetPeer().window.Handle() : win32::ClientAreaOf(*owner_);
  const ::HWND old = peer_->window.Parent();
  ::SetParent(peer_->window.Handle(), area);
  peer_->joinOrder = ++win32::nextOrder;
  peer_->window.Show(visible_);
  win32::LayOutArea(old);
  win32::LayOutArea(area);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  const ::HWND window = peer_->window.Handle();
  peer_->window.Move({Scaled(window, left), Scaled(window, top), Scaled(window, left + width),
                      Scaled(window, top + height)});
  if (peer_->anchorMargins) {
    peer_->anchorMargins.reset();  // taken again from where it stands now
    win32::LayOutArea(peer_->window.Parent());
  }
}

TRect TControl::BoundsRect() const {
  const ::HWND window = peer_->window.Handle();
  const RECT r = peer_->window.Bounds();
  return {Unscaled(window, r.left), Unscaled(window, r.top), Unscaled(window, r.right),
          Unscaled(window, r.bottom)};
}

void TControl::SetAlign(TAlign align) {
  peer_->align = align;
  peer_->alignOrder = ++win32::nextOrder;
  win32::LayOutParentOf(*peer_);
}

void TControl::SetAnchorsAll(bool all) {
  peer_->anchoredAll = all;
  peer_->anchorMargins.reset();
  win32::LayOutArea(peer_->window.Parent());
}

void TControl::SetConstraints(int minWidth, int maxWidth) {
  peer_->minWidth = minWidth;
  peer_->maxWidth = maxWidth;
  win32::LayOutParentOf(*peer_);
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  peer_->window.Show(visible);
  win32::LayOutParentOf(*peer_);
}

bool TControl::Showing() const {
  return peer_->window.Visible();
}

void TControl::SetEnabled(bool enabled) {
  peer_->window.Enable(enabled);
}

bool TControl::Enabled() const {
  return peer_->window.Enabled();
}

// The form's tool tip shows it over the control.
void TControl::SetHint(const WideString& hint) {
  const win32::ToolTipWindow& tips = owner_->GetPeer().tips;
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = peer_->window.Parent();
  tool.uId = reinterpret_cast<UINT_PTR>(peer_->window.Handle());
  if (!peer_->hint.empty()) tips.Remove(tool);
  peer_->hint = hint;
  if (hint.empty()) return;
  tool.lpszText = const_cast<wchar_t*>(win32::Wide(peer_->hint));
  tips.Add(tool);
}

WideString TControl::Hint() const {
  return peer_->hint;
}

void TControl::SetFocus() {
  peer_->window.Focus();
}

bool TControl::Focused() const {
  return peer_->window.HasFocus();
}

}  // namespace vcl
