// The list box over an owner-drawn LISTBOX (Windows-1250 kept beside the shown text, a
// fixed-pitch font with every Central European letter), and the label, the edit field and the
// buttons over the system's own controls.
#include "platform/vcl/stdctrls.h"

#include <algorithm>
#include <string>

#include "platform/text/cp1250.h"
#include "platform/vcl/win32/peers.h"

#include <windowsx.h>

namespace vcl {
namespace win32 {

// `lines` and `shown` run in step with the window's items: index n names the same line in all
// three. TStrings::Add and TStrings::Clear change them together, and DrawLine relies on it.
struct ListBoxPeer : TControl::Peer {
  ~ListBoxPeer() override {
    if (font) DeleteObject(font);
  }
  std::vector<AnsiString> lines;  // as they went in: the shown text may not give them back
  std::vector<std::wstring> shown;
  // Kept as asked, since the face the system really picks may be another; TListBox::Font reports
  // that one.
  TFontSpec asked;
  // Owned here. Null until SetFont is called, and drawing then takes the window's font.
  HFONT font = nullptr;
  int itemHeight = 0;  // 96 dpi; 0 for the font's
  // Set by the first Add of a burst and cleared by the call that Add posts, so a burst posts one
  // call.
  bool redrawHeld = false;
  bool takeChar = false;  // the key pressed was taken: its character too
  // -1 for none. Change it through SetDropLine, which also repaints the lines concerned.
  int dropLine = -1;      // the line a drag of files marks
};

namespace {

// The glyph is read at each drawing, so a new one needs no more than a repaint.
struct SpeedButtonPeer : TControl::Peer {
  TGlyph glyph = glNone;
};

struct EditPeer : TControl::Peer {
  bool setting = false;  // the program sets the text: no change of the user's
  bool takeChar = false;
};

// An unchecked downcast that also drops const, so that const methods can reach the lines. The peer
// must be a list box's: for any other control's the cast is undefined behaviour.
ListBoxPeer& ListPeerOf(const TControl::Peer* peer) {
  return *static_cast<ListBoxPeer*>(const_cast<TControl::Peer*>(peer));
}

ListBoxWindow ListOf(const TControl::Peer& peer) {
  return ListBoxWindow(peer.window.Handle());
}

// ---- the list's font

// Every character a list line can show: the bytes 0x20 to 0xFF as the list shows them.
std::wstring EveryShownCharacter() {
  // 224 characters. Control bytes below 0x20 are left out, so a font is not turned down for
  // lacking them.
  std::string bytes;
  for (int b = 0x20; b < 0x100; ++b) bytes.push_back(static_cast<char>(b));
  const WideString shown = ToWideForDisplay(bytes);
  return std::wstring(Wide(shown));
}

// The face GDI really selected, which differs from the one asked for when the system substitutes a
// font.
std::wstring FaceOf(HDC dc) {
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  return face;
}

// Whether the font selected into `dc` is fixed-pitch and draws every character of a line
// itself: one it lacks would be drawn by another font, whose width shifts the columns.
bool ShowsEveryLineInCells(HDC dc) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  if (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) return false;  // set for a variable pitch
  const std::wstring every = EveryShownCharacter();
  std::vector<WORD> glyphs(every.size());
  // The flag makes a missing character come back as 0xFFFF, which the search below looks for;
  // without it a missing one gets the font's default glyph and passes unseen.
  if (GetGlyphIndicesW(dc, every.c_str(), static_cast<int>(every.size()), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
    return false;
  }
  return std::ranges::find(glyphs, 0xFFFF) == glyphs.end();
}

int CALLBACK AddFixedFamily(const LOGFONTW* font, const TEXTMETRICW* /*metrics*/, DWORD /*type*/,
                            LPARAM into) {
  // The low two bits hold the pitch. A name starting with @ is the variant of a family turned for
  // vertical writing.
  if ((font->lfPitchAndFamily & 0x3) == FIXED_PITCH && font->lfFaceName[0] != L'@') {
    reinterpret_cast<std::vector<std::wstring>*>(into)->push_back(font->lfFaceName);
  }
  // Nonzero goes on with the enumeration; 0 would end it at this family.
  return 1;
}

// `family` where it is fixed-pitch and holds every character of a list line; else the first
// of the usual fixed-pitch families, then of every other one the system has, that does.
HFONT FixedPitchFont(HWND window, const WideString& family, int pointSize) {
  constexpr BYTE kPitch = FIXED_PITCH | FF_MODERN;
  const HDC dc = GetDC(window);
  // With `face` given, the font must really be of that family: the system answers a request for a
  // missing family with a substitute, which would otherwise be judged under the wrong name. The
  // old font goes back into the DC first, because a font still selected cannot be deleted.
  const auto fits = [&](HFONT font, const std::wstring* face) {
    const HGDIOBJ old = SelectObject(dc, font);
    const bool good =
        (!face || lstrcmpiW(FaceOf(dc).c_str(), face->c_str()) == 0) && ShowsEveryLineInCells(dc);
    SelectObject(dc, old);
    return good;
  };
  // Tested without a face name: a substitute for a missing `family` will do, as long as it shows
  // every line in cells.
  HFONT preferred = MakeFont(window, family, pointSize, EASTEUROPE_CHARSET, kPitch);
  if (fits(preferred, nullptr)) {
    ReleaseDC(window, dc);
    return preferred;
  }
  // The order is the preference. The enumeration appends the system's families behind these, so
  // one named here may come up again and is then merely tested twice.
  std::vector<std::wstring> candidates = {
      L"Courier New", L"Liberation Mono", L"DejaVu Sans Mono", L"Noto Sans Mono",
      L"Noto Mono",   L"FreeMono",        L"Lucida Console",   L"Consolas"};
  // DEFAULT_CHARSET with no face name asks for the families of every character set.
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &all, AddFixedFamily, reinterpret_cast<LPARAM>(&candidates), 0);
  for (const std::wstring& candidate : candidates) {
    const HFONT font =
        MakeFont(window, FromWide(candidate.c_str()), pointSize, EASTEUROPE_CHARSET, kPitch);
    if (fits(font, &candidate)) {
      // One font leaves this function, and the caller owns it; each one turned down is deleted on
      // the way.
      DeleteObject(preferred);
      ReleaseDC(window, dc);
      return font;
    }
    DeleteObject(font);
  }
  ReleaseDC(window, dc);
  return preferred;  // the least bad of them
}

// ---- keys

// The keys OnKeyDown gets: VK_RETURN, VK_ESCAPE, letters and digits (their own codes here).
WORD KeyDownCode(WPARAM key) {
  if (key == VK_RETURN || key == VK_ESCAPE) return static_cast<WORD>(key);
  // Virtual key codes, not characters: letters have their capital's code whatever Shift is. A
  // lower-case range would be wrong, since 0x70 is 'p' as a character but F1 as a key. The numeric
  // pad's digits have codes of their own and give 0.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return static_cast<WORD>(key);
  return 0;
}

// ---- drawing a line

void DrawLine(const ListBoxPeer& peer, const DRAWITEMSTRUCT& item) {
  // An empty list asks for drawing with item -1, to show its focus; there is no line to draw.
  if (item.itemID == static_cast<UINT>(-1)) return;
  const bool selected = item.itemState & ODS_SELECTED;
  const HDC dc = item.hDC;
  // The whole line is filled first, as the text below is drawn with a transparent background.
  FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (item.itemID < peer.shown.size()) {
    const HGDIOBJ old = SelectObject(dc, peer.font ? peer.font : peer.window.Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(!IsWindowEnabled(item.hwndItem) ? COLOR_GRAYTEXT
                                 : selected                      ? COLOR_HIGHLIGHTTEXT
                                                                 : COLOR_WINDOWTEXT));
    RECT text = item.rcItem;
    text.left += Scaled(item.hwndItem, 2);
    const std::wstring& line = peer.shown[item.itemID];
    // DT_VCENTER works only together with DT_SINGLELINE. DT_NOPREFIX keeps an & in a line as it
    // is, instead of underlining the next letter.
    DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    SelectObject(dc, old);
  }
  // Only a selected line may look selected: focus alone must not pass for a selection, since
  // the commands act on the selected line.
  if (selected && (item.itemState & ODS_FOCUS)) DrawFocusRect(dc, &item.rcItem);
  // Where a drop would go: a frame over whatever else the line shows.
  if (static_cast<int>(item.itemID) == peer.dropLine) {
    // FrameRect draws a border one pixel wide, so thicker frames are nested, each a pixel further
    // in: 2 at 96 dpi, 3 at 144. The brush is the opposite of the line's own fill, to stand out on
    // selected lines too.
    const int edge = Scaled(item.hwndItem, 2);
    RECT frame = item.rcItem;
    const HBRUSH brush = GetSysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_HIGHLIGHT);
    for (int i = 0; i < edge; ++i) {
      FrameRect(dc, &frame, brush);
      InflateRect(&frame, -1, -1);
    }
  }
}

void SetDropLine(ListBoxPeer& peer, int line) {
  if (peer.dropLine == line) return;
  const ListBoxWindow list = ListOf(peer);
  for (const int changed : {peer.dropLine, line}) {
    if (changed < 0 || changed >= list.Count()) continue;
    const RECT box = list.ItemRect(changed);
    InvalidateRect(list.Handle(), &box, TRUE);
  }
  peer.dropLine = line;
}

// The list names the nearest line even for a point that is on none, so the line's own rectangle
// decides. The coordinates are read as signed: they are negative left of or above the list while
// the mouse is captured.
bool OnLine(const ListBoxWindow& list, LPARAM at) {
  const POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  const int line = LOWORD(list.ItemFromPoint(point));
  if (line >= list.Count()) return false;
  const RECT box = list.ItemRect(line);
  return PtInRect(&box, point) != 0;
}

}  // namespace

void MarkDropLine(TForm& form, const POINT* screen) {
  TForm::Peer& formPeer = form.GetPeer();
  ListBoxPeer* list = nullptr;
  int line = -1;
  if (screen) {
    const HWND under = WindowFromPoint(*screen);
    // A window outside this form is ignored, even when it stands for a control of another form.
    TControl::Peer* peer =
        under && IsChild(formPeer.window.Handle(), under) ? ControlOf(under) : nullptr;
    wchar_t className[16] = {};
    // The class is checked because ListPeerOf casts unchecked. A longer class name is cut to fit
    // the buffer and simply fails to match.
    if (peer && GetClassNameW(under, className, 16) && lstrcmpiW(className, L"LISTBOX") == 0) {
      list = &ListPeerOf(peer);
      POINT at = *screen;
      ScreenToClient(under, &at);
      const DWORD hit = ListOf(*list).ItemFromPoint(at);
      // A nonzero high word means the point is outside; `line` then stays -1 and the list shows no
      // mark.
      if (!HIWORD(hit)) line = LOWORD(hit);
    }
  }
  // The list marked before loses its mark when the drag moves to another list or leaves them all;
  // a null `screen` comes here with no list and so clears everything.
  if (formPeer.dropMarked && formPeer.dropMarked != list) SetDropLine(*formPeer.dropMarked, -1);
  formPeer.dropMarked = list;
  if (list) SetDropLine(*list, line);
}

// The menu on a line only: the one under the mouse, which becomes the selected line, or for the
// keyboard's menu key the selected line, at its lower left corner.
void ShowListPopup(TListBox& box, LPARAM at) {
  const ListBoxWindow list = ListOf(box.GetPeer());
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  // WM_CONTEXTMENU carries -1 instead of a position when it comes from the keyboard.
  if (at == -1) {
    const int line = box.ItemIndex();
    if (line < 0) return;
    // Selecting the line again scrolls it into view, so that its rectangle below is a visible
    // place for the menu.
    list.Select(line);
    const RECT shown = list.ItemRect(line);
    point = {shown.left, shown.bottom};
    ClientToScreen(list.Handle(), &point);
  } else {
    // The message gives screen coordinates: the hit test needs them relative to the list, the menu
    // takes them as they are.
    POINT inList = point;
    ScreenToClient(list.Handle(), &inList);
    if (!OnLine(list, MAKELPARAM(inList.x, inList.y))) return;
    box.SetItemIndex(LOWORD(list.ItemFromPoint(inList)));
  }
  // The caller has made sure there is a menu. The selection is set before this, so the menu's
  // commands act on the line clicked.
  box.PopupMenu()->Popup(point.x, point.y);
}

TShiftState ShiftNow() {
  TShiftState shift;
  // The state's high bit means held, which makes the SHORT negative. The low bit is only the
  // toggle.
  if (GetKeyState(VK_SHIFT) < 0) shift.insert(ssShift);
  if (GetKeyState(VK_MENU) < 0) shift.insert(ssAlt);
  if (GetKeyState(VK_CONTROL) < 0) shift.insert(ssCtrl);
  return shift;
}

// A key press and the character it makes are two messages, and `takeChar` carries the decision
// from the first to the second. If the handler sets Enter's key to 0, the press is taken here and
// the WM_CHAR that follows is swallowed once. The flag must outlive the call, so it lives in the
// control's peer.
bool HandleKeyDown(TControl& control, const TKeyEvent& handler, UINT message, WPARAM w,
                   bool& takeChar, LRESULT& result) {
  if (message == WM_CHAR || message == WM_SYSCHAR) {
    if (!takeChar) return false;
    takeChar = false;
    result = 0;
    return true;
  }
  if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return false;
  // Cleared at every press: a key that was taken but made no character must not swallow the next
  // key's.
  takeChar = false;
  WORD key = KeyDownCode(w);
  if (key == 0 || !handler) return false;
  const TShiftState shift = ShiftNow();
  // `key` is captured by reference, as the handler's answer is read from it right after.
  Application->HandleMessage([&] { handler(&control, key, shift); });
  if (key != 0) return false;
  takeChar = true;
  result = 0;
  return true;
}

bool WantEnterAndEscape(HWND window, WPARAM w, LPARAM l, LRESULT& result) {
  const auto* message = reinterpret_cast<const MSG*>(l);
  // The dialog keyboard handling passes the key's message in `l` when it asks about one key, and
  // null when it asks in general. Other keys, Tab among them, keep their usual answer.
  if (!message || message->message != WM_KEYDOWN ||
      (message->wParam != VK_RETURN && message->wParam != VK_ESCAPE)) {
    return false;
  }
  // The control's own answer is kept and the wish for this key added. DefSubclassProc works only
  // inside a subclass procedure, so this must be called while the control's message is being
  // handled.
  result = DefSubclassProc(window, WM_GETDLGCODE, w, l) | DLGC_WANTMESSAGE;
  return true;
}

}  // namespace win32

using win32::ListPeerOf;

// ---- TStrings

int TStrings::Count() const {
  return static_cast<int>(ListPeerOf(list_).lines.size());
}

AnsiString TStrings::Strings(int index) const {
  const std::vector<AnsiString>& lines = ListPeerOf(list_).lines;
  if (index < 0 || index >= static_cast<int>(lines.size())) {
    throw Exception("List index out of bounds (" + IntToStr(index) + ")");
  }
  // The bytes as they were added, not converted back from the shown text.
  return lines[static_cast<std::size_t>(index)];
}

std::vector<AnsiString> TStrings::Lines() const {
  return ListPeerOf(list_).lines;
}

// A long listing is added without the list drawn anew for each line: drawing resumes once the
// window's thread comes round to its messages.
void TStrings::Add(const AnsiString& line) {
  win32::ListBoxPeer& peer = ListPeerOf(list_);
  const win32::ListBoxWindow list = win32::ListOf(peer);
  if (!peer.redrawHeld) {
    peer.redrawHeld = true;
    list.Redraw(false);
    // The control may be gone when the call runs, hence the weak reference and the check of its
    // window.
    wing::PostToWindowThread([control = TWeakRef<TControl>(peer.control)] {
      TControl* shown = control.get();
      if (!shown || !shown->GetPeer().window) return;
      win32::ListBoxPeer& held = ListPeerOf(&shown->GetPeer());
      held.redrawHeld = false;
      win32::ListOf(held).Redraw(true);
      // Turning drawing on again does not repaint what was added meanwhile.
      held.window.Invalidate();
    });
  }
  const WideString shown = ToWideForDisplay(line);
  // Both vectors get the line before the window does, so that a drawing request for the new item
  // finds its text.
  peer.lines.push_back(line);
  peer.shown.emplace_back(win32::Wide(shown), shown.size());
  list.Add(shown);
}

void TStrings::Clear() {
  win32::ListBoxPeer& peer = ListPeerOf(list_);
  // The window is emptied before the vectors, so that it has no items left whose text is gone.
  win32::ListOf(peer).Reset();
  peer.lines.clear();
  peer.shown.clear();
}

// ---- TListBox

TListBox::TListBox(TForm* owner)
    : TControl(owner, win32::MakePeer<win32::ListBoxPeer>(owner, L"LISTBOX",
                                                          WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY |
                                                              LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                                                              LBS_NOINTEGRALHEIGHT,
                                                          WS_EX_CLIENTEDGE)),
      Items(new TStrings(&GetPeer())) {
  // The handlers below are kept in the peer they refer to, so their references to it stay good as
  // long as they exist. The list has no sorting style: sorted items would no longer match the
  // order of `lines`.
  win32::ListBoxPeer& peer = ListPeerOf(&GetPeer());
  peer.onDraw = [&peer](DRAWITEMSTRUCT& item) { win32::DrawLine(peer, item); };
  peer.onCommand = [this](WORD code) {
    if (code == LBN_DBLCLK && OnDblClick) Application->HandleMessage([this] { OnDblClick(this); });
  };
  peer.onMessage = [this, &peer](UINT message, WPARAM w, LPARAM l, LRESULT& result) {
    const win32::ListBoxWindow list = win32::ListOf(peer);
    switch (message) {
      // A click, a double click or a drag that hits no line (below the last) leaves the
      // selection alone: the commands propose the selected line.
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (win32::OnLine(list, l)) return false;
        // Taking the click also keeps the system from giving the list the keyboard, so that is
        // done here.
        list.Focus();
        return true;
      case WM_MOUSEMOVE:
        // With the button held, the system's list would move the selection along with the mouse.
        return (w & MK_LBUTTON) && !win32::OnLine(list, l);
      case WM_GETDLGCODE:
        return win32::WantEnterAndEscape(list.Handle(), w, l, result);
      case WM_CONTEXTMENU:
        if (!popupMenu_) return false;
        win32::ShowListPopup(*this, l);
        return true;
      default:
        return win32::HandleKeyDown(*this, OnKeyDown, message, w, peer.takeChar, result);
    }
  };
}

TListBox::~TListBox() {
  // Before the base class lets go of the peer, which Items points to.
  delete Items;
}

int TListBox::ItemIndex() const {
  return win32::ListOf(GetPeer()).Selected();
}

void TListBox::SetItemIndex(int index) {
  const win32::ListBoxWindow list = win32::ListOf(GetPeer());
  // An index outside the list clears the selection: with 5 lines, both 5 and -1 select none.
  list.Select(index >= 0 && index < list.Count() ? index : -1);  // a line set is scrolled to
}

int TListBox::TopIndex() const {
  return std::max(0, win32::ListOf(GetPeer()).Top());
}

void TListBox::SetTopIndex(int index) {
  const win32::ListBoxWindow list = win32::ListOf(GetPeer());
  // An empty list is left out because std::clamp needs its lower bound no higher than the upper,
  // and that would be -1.
  if (list.Count() > 0) list.SetTop(std::clamp(index, 0, list.Count() - 1));
}

int TListBox::DropLine() const {
  return ListPeerOf(&GetPeer()).dropLine;
}

void TListBox::CentreOn(int index) {
  const win32::ListBoxWindow list = win32::ListOf(GetPeer());
  if (index < 0 || index >= list.Count()) return;
  const RECT client = list.ClientRect();
  const int lines =
      std::max(1, static_cast<int>(client.bottom - client.top) / std::max(1, list.ItemHeight()));
  list.SetTop(std::max(0, index - lines / 2));
}

void TListBox::SetFont(const TFontSpec& font) {
  win32::ListBoxPeer& peer = ListPeerOf(&GetPeer());
  peer.asked = font;
  const ::HWND window = peer.window.Handle();
  const WideString family = Utf8ToWide(font.family);
  const HFONT made = font.fixedPitch ? win32::FixedPitchFont(window, family, font.pointSize)
                                     : win32::MakeFont(window, family, font.pointSize,
                                                       DEFAULT_CHARSET, DEFAULT_PITCH);
  // The window gets the new font before the old one is deleted, so it never holds a deleted font.
  peer.window.SetFont(made);
  if (peer.font) DeleteObject(peer.font);
  peer.font = made;
  // Keeps the form's font from replacing this one.
  peer.ownFont = true;
  peer.onDpiChanged = [this, &peer] {
    SetFont(peer.asked);
    if (peer.itemHeight > 0) SetItemHeight(peer.itemHeight);
  };
}

TFontSpec TListBox::Font() const {
  const win32::ListBoxPeer& peer = ListPeerOf(&GetPeer());
  const ::HWND window = peer.window.Handle();
  const HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, peer.font ? peer.font : peer.window.Font());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const std::wstring face = win32::FaceOf(dc);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  const int dpi = static_cast<int>(GetDpiForWindow(window));
  // Describes the font in use. Height less internal leading is the size in pixels, turned into
  // points: 13 pixels at 96 dpi are 9.75, rounded to 10. The pitch flag is inverted, as it is set
  // for a variable pitch.
  return {WideToUtf8(win32::FromWide(face.c_str())),
          MulDiv(metrics.tmHeight - metrics.tmInternalLeading, 72, dpi ? dpi : 96),
          !(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH)};
}

void TListBox::SetItemHeight(int pixels) {
  win32::ListBoxPeer& peer = ListPeerOf(&GetPeer());
  peer.itemHeight = pixels;
  // `pixels` is a 96-dpi value and is stored so; the window gets it scaled, 20 becoming 30 at 144
  // dpi.
  win32::ListOf(peer).SetItemHeight(win32::Scaled(peer.window.Handle(), pixels));
  peer.window.Invalidate();
}

void TListBox::SetPopupMenu(TPopupMenu* menu) {
  // Not deleted by this class. With null, the list leaves WM_CONTEXTMENU to the system's handling.
  popupMenu_ = menu;
}

// ---- TLabel

namespace win32 {
namespace {

// SS_LEFT breaks lines at words, SS_LEFTNOWORDWRAP does not. LabelSize reads the choice back from
// the window's style, so no field keeps it.
DWORD LabelStyle(bool wrap) {
  return SS_NOPREFIX | (wrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
}

// One line of the text, or as many as it takes at `width` when it wraps.
SIZE LabelSize(const Window& label, int width) {
  const WideString text = label.Text();
  // An empty label is measured as a blank, so it keeps the height of a line.
  const SIZE line = TextExtent(label.Handle(), text.empty() ? WideString(u" ") : text);
  if ((label.Style() & SS_TYPEMASK) != SS_LEFT || width <= 0) return line;
  const HDC dc = GetDC(label.Handle());
  const HGDIOBJ old = SelectObject(dc, label.Font());
  // DT_CALCRECT draws nothing and stretches the box down to the height the text needs. Three lines
  // of 15 pixels at width 100 give 100 by 45; an empty text gives no height, and the max below
  // makes it one line.
  RECT box{0, 0, width, 0};
  DrawTextW(dc, Wide(text), static_cast<int>(text.size()), &box,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(label.Handle(), dc);
  return {width, std::max(line.cy, box.bottom)};
}

}  // namespace
}  // namespace win32

TLabel::TLabel(TForm* owner)
    : TControl(owner, win32::MakePeer(owner, L"STATIC", win32::LabelStyle(false))) {
  Peer& peer = GetPeer();
  peer.preferred = [&peer](int width) { return win32::LabelSize(peer.window, width); };
}

TLabel::~TLabel() = default;

void TLabel::SetCaption(const WideString& caption) {
  GetPeer().window.SetText(caption);
}

WideString TLabel::Caption() const {
  return GetPeer().window.Text();
}

void TLabel::SetWordWrap(bool wrap) {
  const win32::Window& label = GetPeer().window;
  // Only the type bits are exchanged; the window's other styles stay.
  label.SetStyle((label.Style() & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | win32::LabelStyle(wrap));
  label.Invalidate();
}

// ---- TEdit

namespace {

win32::EditPeer& EditPeerOf(const TControl& control) {
  return static_cast<win32::EditPeer&>(control.GetPeer());
}

}  // namespace

TEdit::TEdit(TForm* owner)
    : TControl(owner, win32::MakePeer<win32::EditPeer>(owner, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL,
                                                       WS_EX_CLIENTEDGE)) {
  win32::EditPeer& peer = EditPeerOf(*this);
  // The width is fixed, whatever is offered. With a text line of 13 pixels at 96 dpi the field
  // takes 200 by 21.
  peer.preferred = [&peer](int /*width*/) {
    const SIZE line = win32::TextExtent(peer.window.Handle(), u"X");
    return SIZE{win32::Scaled(peer.window.Handle(), 200),
                line.cy + win32::Scaled(peer.window.Handle(), 8)};
  };
  peer.onCommand = [this, &peer](WORD code) {
    if (code == EN_CHANGE && !peer.setting && OnChange) OnChange(this);
  };
  peer.onMessage = [this, &peer](UINT message, WPARAM w, LPARAM l, LRESULT& result) {
    if (message == WM_GETDLGCODE) {
      return win32::WantEnterAndEscape(peer.window.Handle(), w, l, result);
    }
    return win32::HandleKeyDown(*this, OnKeyDown, message, w, peer.takeChar, result);
  };
}

TEdit::~TEdit() = default;

WideString TEdit::Text() const {
  return GetPeer().window.Text();
}

void TEdit::SetText(const WideString& text) {
  win32::EditPeer& peer = EditPeerOf(*this);
  // EN_CHANGE arrives while SetText is still running, so a flag around the call is enough to keep
  // OnChange for the user's changes.
  peer.setting = true;
  peer.window.SetText(text);
  peer.setting = false;
}

void TEdit::SetTextHint(const WideString& hint) {
  win32::EditWindow(GetPeer().window.Handle()).SetCue(hint);
}

void TEdit::SelectAll() {
  win32::EditWindow(GetPeer().window.Handle()).SelectAll();
}

// ---- TButton and TSpeedButton

namespace {

// A click through the application's handler, as a menu item's.
void ClickThrough(TControl& button, const TNotifyEvent& onClick) {
  // Matters for a Click() from the program, which reaches a disabled button too.
  if (!button.Enabled()) return;
  Application->HandleMessage([&] {
    if (onClick) onClick(&button);
  });
}

SIZE ButtonSize(const win32::Window& button) {
  const ::HWND window = button.Handle();
  const SIZE text = win32::TextExtent(window, button.Text());
  // At 96 dpi a text 50 pixels wide gives the least width, 75, and one of 80 gives 96.
  return {
      std::max(win32::Scaled(window, 75), static_cast<int>(text.cx) + win32::Scaled(window, 16)),
      win32::Scaled(window, 23)};
}

// A flat face, sunk while it is pressed, with its glyph: the close glyph a cross of two strokes.
void DrawButtonFace(const DRAWITEMSTRUCT& item, TGlyph glyph) {
  const HDC dc = item.hDC;
  RECT box = item.rcItem;
  FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
  if (item.itemState & ODS_SELECTED) DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
  if (glyph != glClose) return;
  // In a box of 22 by 22 the size is 7 and the centre 11, 11, so the first stroke covers 8, 8 to
  // 14, 14. LineTo leaves out its end point, hence the extra pixel at each end.
  const int size = std::min(box.right - box.left, box.bottom - box.top) / 3;
  const int x = (box.left + box.right) / 2;
  const int y = (box.top + box.bottom) / 2;
  // One pixel wide at 96 dpi, two at 144, three at 192.
  const HPEN pen =
      CreatePen(PS_SOLID, std::max(1, win32::Scaled(item.hwndItem, 2) - 1),
                GetSysColor(IsWindowEnabled(item.hwndItem) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  const HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x - size / 2, y - size / 2, nullptr);
  LineTo(dc, x + size / 2 + 1, y + size / 2 + 1);
  MoveToEx(dc, x + size / 2, y - size / 2, nullptr);
  LineTo(dc, x - size / 2 - 1, y + size / 2 + 1);
  // The pen must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
  if (item.itemState & ODS_FOCUS) {
    InflateRect(&box, -2, -2);
    DrawFocusRect(dc, &box);
  }
}

}  // namespace

TButton::TButton(TForm* owner)
    : TControl(owner, win32::MakePeer(owner, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON)) {
  Peer& peer = GetPeer();
  peer.preferred = [&peer](int /*width*/) { return ButtonSize(peer.window); };
  peer.onCommand = [this](WORD code) {
    if (code == BN_CLICKED) Click();
  };
}

TButton::~TButton() = default;

void TButton::SetCaption(const WideString& caption) {
  GetPeer().window.SetText(caption);
}

WideString TButton::Caption() const {
  return GetPeer().window.Text();
}

void TButton::Click() {
  ClickThrough(*this, OnClick);
}

TSpeedButton::TSpeedButton(TForm* owner)
    : TControl(owner, win32::MakePeer<win32::SpeedButtonPeer>(owner, L"BUTTON", BS_OWNERDRAW)) {
  // Made without WS_TABSTOP, unlike TButton, so the Tab key passes it by.
  auto& peer = static_cast<win32::SpeedButtonPeer&>(GetPeer());
  peer.preferred = [&peer](int /*width*/) {
    const int side = win32::Scaled(peer.window.Handle(), 22);
    return SIZE{side, side};
  };
  peer.onDraw = [&peer](DRAWITEMSTRUCT& item) { DrawButtonFace(item, peer.glyph); };
  // Both the user's click and a call from the program go through Click, and so through the same
  // check of Enabled.
  peer.onCommand = [this](WORD code) {
    if (code == BN_CLICKED) Click();
  };
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGlyph(TGlyph glyph) {
  static_cast<win32::SpeedButtonPeer&>(GetPeer()).glyph = glyph;
  GetPeer().window.Invalidate();
}

void TSpeedButton::Click() {
  ClickThrough(*this, OnClick);
}

}  // namespace vcl
