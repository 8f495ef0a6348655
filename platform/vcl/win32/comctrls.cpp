// The status line over the system's status bar, the progress bar, the tool bar over an area of
// the wing's own, and the tree over a report list view whose rows are indented as the tree's
// levels, a folder's rows shown under it while it is open.
#include "platform/vcl/comctrls.h"

#include <algorithm>

#include "platform/vcl/menus.h"
#include "platform/vcl/win32/peers.h"

#include <shellapi.h>
#include <windowsx.h>

namespace vcl {
namespace win32 {
namespace {

// A bar stands in the form, along its bottom unless aligned otherwise.
void JoinBars(TControl& bar) {
  TControl::Peer& peer = bar.GetPeer();
  peer.bar = true;
  peer.align = alBottom;
  // Listed before the layout below, so that the form already counts the new bar when it places its
  // parts.
  peer.form->GetPeer().bars.push_back(&bar);
  LayOutForm(*peer.form);
}

// Needs the control's peer, so the bars call it from their own destructors, while the TControl
// base still stands.
void LeaveBars(TControl& bar) {
  TControl::Peer& peer = bar.GetPeer();
  std::erase(peer.form->GetPeer().bars, &bar);
  LayOutForm(*peer.form);
}

// What the bar's size handler, SetPanelText and SetHeight share; the handlers in MakeStatusBar
// read it at each call, so a new value needs only a new layout.
struct StatusPeer : TControl::Peer {
  int height = 0;    // 96 dpi; 0 for the font's
  WideString panel;  // the second part's text; one simple part while it is empty
};

// The panel as wide as its text at the right end, the status line's text in the part before it.
void LayOutParts(StatusPeer& peer, int width) {
  const StatusBarWindow bar(peer.window.Handle());
  if (peer.panel.empty()) {
    bar.SetSimple(true);
    return;
  }
  // The text's width plus 24 units scaled to the window's dpi, which is 36 pixels at 150%.
  const int panelWidth =
      TextExtent(peer.window.Handle(), peer.panel).cx + Scaled(peer.window.Handle(), 24);
  // The first part ends where the panel begins: a bar 400 wide with a panel of 100 is split at
  // 300. In a bar narrower than its panel the first part shrinks to nothing instead of going
  // negative.
  bar.SetTwoParts(std::max(0, width - panelWidth));
  bar.SetPartText(1, peer.panel);
  bar.SetSimple(false);
}

}  // namespace
}  // namespace win32

// ---- TStatusBar

namespace {

std::unique_ptr<TControl::Peer> MakeStatusBar(TForm* owner) {
  // The CCS styles stop the status bar from sizing and placing itself at the parent's edge, which
  // would work against the form's own layout.
  auto peer = win32::MakePeer<win32::StatusPeer>(
      owner, STATUSCLASSNAMEW, SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0,
      owner->GetPeer().window.Handle());
  win32::StatusBarWindow(peer->window.Handle()).SetSimple(true);
  peer->statusLine = true;
  peer->onMessage = [raw = peer.get()](UINT message, WPARAM, LPARAM l, LRESULT&) {
    // The split is a pixel position, so it is worked out again for every new width. Returning
    // false leaves the message to the status bar as well.
    if (message == WM_SIZE) win32::LayOutParts(*raw, LOWORD(l));
    return false;
  };
  // Asked during layout: takes the width offered and answers with the height set by SetHeight, or,
  // when that is 0 or less, one line of the font plus 6 scaled units.
  peer->preferred = [raw = peer.get()](int width) {
    const ::HWND window = raw->window.Handle();
    const int height = raw->height > 0
                           ? win32::Scaled(window, raw->height)
                           : win32::TextExtent(window, u"X").cy + win32::Scaled(window, 6);
    return SIZE{width, height};
  };
  return peer;
}

}  // namespace

TStatusBar::TStatusBar(TForm* owner) : TControl(owner, MakeStatusBar(owner)) {
  win32::JoinBars(*this);
}

TStatusBar::~TStatusBar() {
  win32::LeaveBars(*this);
}

AnsiString TStatusBar::SimpleText() const {
  return simpleText_;
}

void TStatusBar::SetSimpleText(const AnsiString& text) {
  simpleText_ = text;
  const win32::StatusBarWindow bar(GetPeer().window.Handle());
  bar.SetSimpleText(ToWideForDisplay(text));
  bar.SetPartText(0, ToWideForDisplay(text));  // shown while the panel stands beside it
}

void TStatusBar::SetPanelText(const WideString& text) {
  // The same text again costs no new layout, so callers may set it repeatedly.
  if (text == panelText_) return;
  panelText_ = text;
  auto& peer = static_cast<win32::StatusPeer&>(GetPeer());
  peer.panel = text;
  // A change of text brings no WM_SIZE, so the parts are laid out here from the present width.
  const RECT box = peer.window.ClientRect();
  win32::LayOutParts(peer, box.right - box.left);
}

void TStatusBar::SetHeight(int pixels) {
  static_cast<win32::StatusPeer&>(GetPeer()).height = pixels;
  win32::LayOutForm(*Owner());
}

// ---- TProgressBar

namespace {

win32::ProgressWindow ProgressOf(const TControl& bar) {
  return win32::ProgressWindow(bar.GetPeer().window.Handle());
}

std::unique_ptr<TControl::Peer> MakeProgressBar(TForm* owner) {
  auto peer = win32::MakePeer(owner, PROGRESS_CLASSW, PBS_SMOOTH);
  peer->preferred = [raw = peer.get()](int /*width*/) {
    const ::HWND window = raw->window.Handle();
    return SIZE{win32::Scaled(window, 100), win32::Scaled(window, 16)};
  };
  return peer;
}

}  // namespace

TProgressBar::TProgressBar(TForm* owner) : TControl(owner, MakeProgressBar(owner)) {}

TProgressBar::~TProgressBar() = default;

// A range of 0 to 0 shows the bar running, as the system shows work of unknown length.
void TProgressBar::SetRange(int min, int max) {
  const win32::ProgressWindow bar = ProgressOf(*this);
  const bool busy = min == 0 && max == 0;
  // The style has to be there before the marquee is started, as the system's bar ignores the
  // request without it. Going back to a real range such as 0 to 100 takes the style off again.
  bar.SetStyle(busy ? bar.Style() | PBS_MARQUEE
                    : bar.Style() & ~static_cast<LONG_PTR>(PBS_MARQUEE));
  bar.SetMarquee(busy);
  bar.SetRange(min, max);
}

int TProgressBar::Min() const {
  return ProgressOf(*this).Min();
}

int TProgressBar::Max() const {
  return ProgressOf(*this).Max();
}

void TProgressBar::SetPosition(int position) {
  ProgressOf(*this).SetPosition(position);
}

int TProgressBar::Position() const {
  return ProgressOf(*this).Position();
}

// ---- TToolBar

namespace {

std::unique_ptr<TControl::Peer> MakeToolBar(TForm* owner) {
  // WS_EX_CONTROLPARENT lets the Tab key go into the controls standing on the bar; WS_CLIPCHILDREN
  // keeps the bar from painting over them.
  auto peer = win32::MakePeer(owner, win32::AreaClassName(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
                              owner->GetPeer().window.Handle());
  const ::HWND window = peer->window.Handle();
  win32::MarkArea(window, win32::AreaKind::kRow);
  peer->preferred = [window](int width) { return win32::AreaPreferred(window, width); };
  return peer;
}

}  // namespace

TToolBar::TToolBar(TForm* owner) : TControl(owner, MakeToolBar(owner)) {
  win32::JoinBars(*this);
}

TToolBar::~TToolBar() {
  win32::LeaveBars(*this);
}

// ---- TTreeNode

struct TTreeNode::Peer {
  TTreeView* tree = nullptr;
  std::vector<WideString> texts;
  TNodeImage image = niNone;
  WideString hint;
  TColor color = clDefault;
  bool expanded = false;
  bool selected = false;  // kept while a closed folder hides its row, as the tree shows it again
  int row = -1;           // where it was last found: rows move as folders open and close
};

namespace win32 {
namespace {

// The tree's own state beside its list view. The nodes hold the full data; the view has rows only
// for nodes whose folders are all open, and each row carries its node's address.
struct TreePeer : TControl::Peer {
  TPopupMenu* menu = nullptr;
  int columns = 0;
  std::vector<TTreeColumn> columnsSet;  // as SetColumns was given them
  std::vector<WideString> hints;        // of the header, by column
  std::vector<bool> fitShown;           // the columns fitted to the rows shown
  ToolTipWindow tips;                   // the form's, which shows the header's hints too
  int headerTips = 0;                   // the header's columns that have a tool of it
  int folderImage = -1;
  int openFolderImage = -1;
  int fileImage = -1;
  bool takeChar = false;
};

TreePeer& TreePeerOf(const TTreeView& tree) {
  return static_cast<TreePeer&>(tree.GetPeer());
}

ListViewWindow ViewOf(const TTreeView& tree) {
  return ListViewWindow(tree.GetPeer().window.Handle());
}

// The way back from a row to its node, through the pointer InsertRow stored. Null for a negative
// row or one the view does not have.
TTreeNode* NodeAt(const ListViewWindow& view, int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (row < 0 || !view.Get(item)) return nullptr;
  return reinterpret_cast<TTreeNode*>(item.lParam);
}

// The row the node stands at; -1 while a folder above it is closed.
int RowOf(const TTreeNode& node) {
  TTreeNode::Peer& peer = node.GetPeer();
  const ListViewWindow view = ViewOf(*peer.tree);
  // The remembered row is only a guess, proved by asking which node stands there now. If it is
  // another one, the view is searched from its start, and the result, -1 included, is remembered.
  if (NodeAt(view, peer.row) == &node) return peer.row;
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = reinterpret_cast<LPARAM>(&node);
  peer.row = static_cast<int>(
      view.Send(LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
  return peer.row;
}

// 0 for a node at the top level. The list view indents by this many image widths.
int Depth(const TTreeNode& node) {
  int depth = 0;
  for (const TTreeNode* up = node.Parent(); up; up = up->Parent()) ++depth;
  return depth;
}

int ImageOf(const TTreeNode& node) {
  const TTreeNode::Peer& peer = node.GetPeer();
  const TreePeer& tree = TreePeerOf(*peer.tree);
  // A folder's image depends on whether it is open, so SetExpanded sets the image again after each
  // change.
  switch (peer.image) {
    case niFolder:
      return peer.expanded ? tree.openFolderImage : tree.folderImage;
    case niFile:
      return tree.fileImage;
    default:
      return I_IMAGENONE;
  }
}

void SetCell(const ListViewWindow& view, int row, int column, const WideString& text) {
  LVITEMW item{};
  item.iSubItem = column;
  // The cast only suits the structure's type: this message reads the text and does not write to
  // it.
  item.pszText = const_cast<wchar_t*>(Wide(text));
  view.Send(LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void InsertRow(TTreeNode& node, int at) {
  TTreeNode::Peer& peer = node.GetPeer();
  const ListViewWindow view = ViewOf(*peer.tree);
  const WideString first = peer.texts.empty() ? WideString() : peer.texts[0];
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_INDENT | LVIF_IMAGE | LVIF_STATE;
  item.iItem = at;
  // Brings back a selection made before the folder closed, or while the node was hidden.
  item.state = peer.selected ? LVIS_SELECTED : 0;
  item.stateMask = LVIS_SELECTED;
  item.pszText = const_cast<wchar_t*>(Wide(first));
  item.lParam = reinterpret_cast<LPARAM>(&node);
  item.iIndent = Depth(node);
  item.iImage = ImageOf(node);
  peer.row = view.Insert(item);
  // The insertion carries the first column only; the others can be set once the row exists.
  for (std::size_t column = 1; column < peer.texts.size(); ++column) {
    SetCell(view, peer.row, static_cast<int>(column), peer.texts[column]);
  }
}

// The rows under an open node, from `row` (its own) on; returns the last of them.
int ShowChildren(const TTreeView& tree, const TTreeNode& node, int row) {
  // Each child goes just below the last row written, with its own open subtree before the next
  // sibling. For a folder at row 3 with an open child A holding one file, then B: A gets 4, the
  // file 5, B 6, and 6 is returned.
  for (TTreeNode* child : tree.Children(&node)) {
    InsertRow(*child, ++row);
    if (child->GetPeer().expanded) row = ShowChildren(tree, *child, row);
  }
  return row;
}

int ShownBelow(const TTreeView& tree, const TTreeNode& node) {
  // A closed folder counts as 0 whatever lies under it. An open one with an open child A holding
  // one file, and a child B, counts 3.
  if (!node.GetPeer().expanded) return 0;
  int count = 0;
  for (const TTreeNode* child : tree.Children(&node)) count += 1 + ShownBelow(tree, *child);
  return count;
}

// Whether every folder above the node is open, so that it has a row.
bool Reachable(const TTreeNode& node) {
  for (const TTreeNode* up = node.Parent(); up; up = up->Parent()) {
    if (!up->GetPeer().expanded) return false;
  }
  return true;
}

void Toggle(TTreeNode* node) {
  // A node without children is left alone, so a double click or Enter on a file changes nothing
  // here.
  if (node && !node->GetPeer().tree->Children(node).empty()) node->SetExpanded(!node->Expanded());
}

void SetUpImages(TreePeer& peer) {
  SHFILEINFOW info{};
  const auto index = [&info](DWORD attributes, UINT more) {
    const auto list =
        SHGetFileInfoW(L"x", attributes, &info, sizeof info,
                       SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | more);
    // The icon number is copied out, because the next call writes to the same info.
    return std::pair{reinterpret_cast<HIMAGELIST>(list), info.iIcon};
  };
  const auto [list, folder] = index(FILE_ATTRIBUTE_DIRECTORY, 0);
  peer.folderImage = folder;
  peer.openFolderImage = index(FILE_ATTRIBUTE_DIRECTORY, SHGFI_OPENICON).second;
  peer.fileImage = index(FILE_ATTRIBUTE_NORMAL, 0).second;
  if (list) ListViewWindow(peer.window.Handle()).SetImageList(list);
}

// The fitted columns as wide as the texts of the rows shown: the first with its indentation and
// image, each with the margins of a header section; never narrower than its caption.
void FitColumns(const TTreeView& tree) {
  const TreePeer& peer = TreePeerOf(tree);
  const ListViewWindow view = ViewOf(tree);
  const int margin = Scaled(view.Handle(), 16);
  const int image = GetSystemMetrics(SM_CXSMICON);
  for (std::size_t c = 0; c < peer.columnsSet.size(); ++c) {
    if (c >= peer.fitShown.size() || !peer.fitShown[c]) continue;
    int width = view.StringWidth(peer.columnsSet[c].caption) + margin;
    // Only rows in the view are measured, so the contents of closed folders do not widen a column.
    for (int row = 0; row < view.Count(); ++row) {
      const TTreeNode* node = NodeAt(view, row);
      if (!node) continue;
      const auto& texts = node->GetPeer().texts;
      const int text = c < texts.size() ? view.StringWidth(texts[c]) : 0;
      // One image for the icon itself and one for each level: a node two levels down with 16 pixel
      // images starts after 48 pixels.
      const int before = c == 0 ? (Depth(*node) + 1) * image : 0;
      width = std::max(width, text + before + margin);
    }
    view.SetColumnWidth(static_cast<int>(c), width);
  }
}

// A tool of the form's tool tip over each header section that has a hint, where the section
// is now (columns are made wider by the user and by fitting).
void PlaceHeaderTips(const TTreeView& tree) {
  TreePeer& peer = TreePeerOf(tree);
  const ::HWND header = ViewOf(tree).Header();
  if (!header || !peer.tips.Handle()) return;
  for (std::size_t c = 0; c < peer.columnsSet.size(); ++c) {
    // A column without a hint gets no tool, so nothing pops up over its header.
    if (c >= peer.hints.size() || peer.hints[c].empty()) continue;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = header;
    tool.uId = c;
    SendMessageW(header, HDM_GETITEMRECT, c, reinterpret_cast<LPARAM>(&tool.rect));
    // Below headerTips the tool was added by an earlier call and only its rectangle is moved; the
    // others are added. This holds only if the tools are removed whenever the hints change, as
    // SetColumnHint and SetColumns do.
    if (static_cast<int>(c) < peer.headerTips) {
      peer.tips.Send(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
      tool.lpszText = const_cast<wchar_t*>(Wide(peer.hints[c]));
      peer.tips.Add(tool);
    }
  }
  peer.headerTips = static_cast<int>(peer.hints.size());
}

void RemoveHeaderTips(const TTreeView& tree) {
  TreePeer& peer = TreePeerOf(tree);
  for (int c = 0; c < peer.headerTips; ++c) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // Window and id together name a tool, so both must be the same as in PlaceHeaderTips.
    tool.hwnd = ViewOf(tree).Header();
    tool.uId = static_cast<UINT_PTR>(c);
    peer.tips.Remove(tool);
  }
  peer.headerTips = 0;
}

LRESULT CustomDraw(NMLVCUSTOMDRAW& draw) {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // Without this answer the list view sends no item stage, and the nodes' colours would never
      // be applied.
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const auto* node = reinterpret_cast<const TTreeNode*>(draw.nmcd.lItemlParam);
      if (node && node->GetPeer().color != clDefault) {
        draw.clrText = node->GetPeer().color;
        return CDRF_NEWFONT;
      }
      return CDRF_DODEFAULT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

// The row's hint, as the list view's tip for it.
void InfoTip(const ListViewWindow& view, NMLVGETINFOTIPW& tip) {
  const TTreeNode* node = NodeAt(view, tip.iItem);
  // Returning without writing leaves the tip as the list view prepared it.
  if (!node || node->GetPeer().hint.empty() || tip.cchTextMax <= 0) return;
  // Cuts a long hint to the buffer and ends it with a zero.
  lstrcpynW(tip.pszText, Wide(node->GetPeer().hint), tip.cchTextMax);
}

}  // namespace
}  // namespace win32

TTreeNode::TTreeNode(TTreeView& tree, TTreeNode* parent)
    : parent_(parent), peer_(std::make_unique<Peer>()) {
  // The node has no row yet; TTreeView::Add gives it one if it can be seen.
  peer_->tree = &tree;
}

TTreeNode::~TTreeNode() = default;

WideString TTreeNode::Text(int column) const {
  const std::size_t at = static_cast<std::size_t>(column);
  return column >= 0 && at < peer_->texts.size() ? peer_->texts[at] : WideString();
}

void TTreeNode::SetText(int column, const WideString& text) {
  if (column < 0) return;
  const std::size_t at = static_cast<std::size_t>(column);
  // Columns skipped on the way become empty: setting column 3 of a node with one text leaves 1 and
  // 2 blank.
  if (peer_->texts.size() <= at) peer_->texts.resize(at + 1);
  peer_->texts[at] = text;
  // A hidden node only keeps the text; InsertRow writes it when the row comes.
  const int row = win32::RowOf(*this);
  if (row >= 0) win32::SetCell(win32::ViewOf(*peer_->tree), row, column, text);
}

void TTreeNode::SetImage(TNodeImage image) {
  peer_->image = image;
  const int row = win32::RowOf(*this);
  if (row < 0) return;
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = win32::ImageOf(*this);
  win32::ViewOf(*peer_->tree).Set(item);
}

void TTreeNode::SetHint(const WideString& hint) {
  peer_->hint = hint;
}

WideString TTreeNode::Hint() const {
  return peer_->hint;
}

void TTreeNode::SetTextColor(TColor color) {
  peer_->color = color;
  const int row = win32::RowOf(*this);
  if (row >= 0) win32::ViewOf(*peer_->tree).Send(LVM_REDRAWITEMS, row, row);
}

bool TTreeNode::Selected() const {
  return peer_->selected;
}

// A row's change is told by the list view; a hidden node's here.
void TTreeNode::SetSelected(bool selected) {
  if (peer_->selected == selected) return;
  // A node under a closed folder has no row, so the check on the folders spares a search through
  // the whole view.
  const int row = win32::Reachable(*this) ? win32::RowOf(*this) : -1;
  if (row >= 0) {
    // The view answers with LVN_ITEMCHANGED, and the tree's handler for it stores the new state
    // and calls OnChange. Doing either here too would tell the change twice.
    win32::ViewOf(*peer_->tree).SetState(row, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
    return;
  }
  peer_->selected = selected;
  if (peer_->tree->OnChange) peer_->tree->OnChange(peer_->tree);
}

bool TTreeNode::Expanded() const {
  return peer_->expanded;
}

// The rows under a folder come when it opens and go when it closes; what was selected among
// them stays so.
void TTreeNode::SetExpanded(bool expanded) {
  if (peer_->expanded == expanded) return;
  TTreeView& tree = *peer_->tree;
  const win32::ListViewWindow view = win32::ViewOf(tree);
  const int row = win32::Reachable(*this) ? win32::RowOf(*this) : -1;
  if (!expanded && row >= 0) {
    // The rows are counted while the folder is still marked open, since ShownBelow gives 0 for a
    // closed one. Each deletion moves the rest up, so the next to go is again at row + 1.
    for (int n = win32::ShownBelow(tree, *this); n > 0; --n) view.Delete(row + 1);
    peer_->expanded = false;
  } else {
    // Without a row only the mark changes; the children appear when the folders above open and
    // ShowChildren meets this one.
    peer_->expanded = expanded;
    if (row >= 0) win32::ShowChildren(tree, *this, row);
  }
  if (row >= 0) SetImage(peer_->image);
  if (row >= 0) win32::FitColumns(tree);
}

void TTreeNode::MakeVisible() {
  std::vector<TTreeNode*> above;
  for (TTreeNode* up = parent_; up; up = up->Parent()) above.push_back(up);
  // From the outermost folder inwards, so that each one has its row by the time it opens.
  for (auto it = above.rbegin(); it != above.rend(); ++it) (*it)->SetExpanded(true);
  const int row = win32::RowOf(*this);
  if (row >= 0) win32::ViewOf(*peer_->tree).EnsureVisible(row);
}

// ---- TTreeView

namespace {

std::unique_ptr<TControl::Peer> MakeTree(TForm* owner) {
  // LVS_SHAREIMAGELISTS matters because the images are the system's shared list, which the view
  // would otherwise destroy with itself. LVS_SHOWSELALWAYS keeps the selection visible without the
  // focus.
  auto peer = win32::MakePeer<win32::TreePeer>(
      owner, WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS,
      WS_EX_CLIENTEDGE);
  const win32::ListViewWindow view(peer->window.Handle());
  view.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_LABELTIP |
                        LVS_EX_DOUBLEBUFFER);
  win32::SetUpImages(*peer);
  peer->tips = owner->GetPeer().tips;
  return peer;
}

int ColumnFormat(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return LVCFMT_RIGHT;
    case taCenter:
      return LVCFMT_CENTER;
    default:
      return LVCFMT_LEFT;
  }
}

}  // namespace

TTreeView::TTreeView(TForm* owner) : TControl(owner, MakeTree(owner)) {
  win32::TreePeer& peer = win32::TreePeerOf(*this);
  peer.onNotify = [this](NMHDR& header) -> LRESULT {
    const win32::ListViewWindow view = win32::ViewOf(*this);
    switch (header.code) {
      case LVN_ITEMCHANGED: {
        const auto& change = reinterpret_cast<NMLISTVIEW&>(header);
        // The notification also comes for changes of focus and other states. The exclusive or
        // leaves the selected bit only if it differs between old and new, so a mere move of the
        // focus ends here.
        if (!(change.uChanged & LVIF_STATE) ||
            !((change.uNewState ^ change.uOldState) & LVIS_SELECTED)) {
          return 0;
        }
        const bool selected = change.uNewState & LVIS_SELECTED;
        // The list view tells a change made to all its items at once with the item -1, which comes
        // with no single node.
        if (change.iItem < 0) {
          for (const auto& node : nodes_) node->GetPeer().selected = selected;
        } else if (auto* node = reinterpret_cast<TTreeNode*>(change.lParam)) {
          node->GetPeer().selected = selected;
        }
        if (OnChange) OnChange(this);
        return 0;
      }
      case NM_DBLCLK:
        win32::Toggle(win32::NodeAt(view, reinterpret_cast<NMITEMACTIVATE&>(header).iItem));
        return 0;
      case NM_RETURN:
        win32::Toggle(win32::NodeAt(view, view.NextItem(-1, LVNI_FOCUSED)));
        return 0;
      case NM_CUSTOMDRAW: {
        auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
        // A section that changes its width brings a repaint, so the tips follow their sections
        // from here.
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) win32::PlaceHeaderTips(*this);
        return win32::CustomDraw(draw);
      }
      case LVN_COLUMNCLICK: {
        const int column = reinterpret_cast<NMLISTVIEW&>(header).iSubItem;
        if (OnColumnClick) Application->HandleMessage([&] { OnColumnClick(column); });
        return 0;
      }
      case LVN_GETINFOTIPW:
        win32::InfoTip(view, reinterpret_cast<NMLVGETINFOTIPW&>(header));
        return 0;
      case LVN_BEGINDRAG: {
        // The files the selection carries (nothing: no drag); not while a command runs, and a
        // failure is said in a box.
        if (!OnDragFiles) return 0;
        std::vector<std::filesystem::path> files;
        Application->HandleMessage([&] { files = OnDragFiles(); });
        // The list stays empty when the handler has nothing to give or did not get to finish, and
        // then no drag starts.
        if (!files.empty()) win32::DragFilesOut(files);
        return 0;
      }
      default:
        return 0;
    }
  };
  peer.onMessage = [this, &peer](UINT message, WPARAM w, LPARAM l, LRESULT& result) {
    if (message == WM_GETDLGCODE) {
      return win32::WantEnterAndEscape(peer.window.Handle(), w, l, result);
    }
    if (message != WM_CONTEXTMENU || !peer.menu) return false;
    // Read as signed numbers: a point on a screen left of or above the main one is negative.
    POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    // A position of -1 means the menu was asked for by keyboard. It then opens under the focused
    // row, or at the view's top left corner when no row has the focus.
    if (l == -1) {
      const win32::ListViewWindow view = win32::ViewOf(*this);
      const int row = view.NextItem(-1, LVNI_FOCUSED);
      const RECT box = row >= 0 ? view.ItemRect(row) : RECT{};
      at = {box.left, box.bottom};
      ClientToScreen(view.Handle(), &at);
    }
    peer.menu->Popup(at.x, at.y);
    result = 0;
    return true;
  };
}

TTreeView::~TTreeView() {
  GetPeer().onNotify = nullptr;  // no change is told while the rows go
  // The rows go before the nodes, as each row holds a pointer to its node.
  win32::ViewOf(*this).DeleteAll();
  nodes_.clear();
}

// Wide enough for the texts a column must show: the sample's width or the caption's, whichever
// is wider, and the margins of a header section.
void TTreeView::SetColumns(const std::vector<TTreeColumn>& columns) {
  win32::TreePeer& peer = win32::TreePeerOf(*this);
  const win32::ListViewWindow view = win32::ViewOf(*this);
  const ::HWND window = view.Handle();
  // Counts down to 0, from where the loop below numbers the new columns.
  for (; peer.columns > 0; --peer.columns) view.DeleteColumn(peer.columns - 1);
  win32::RemoveHeaderTips(*this);
  peer.columnsSet = columns;
  // Hints and fitting belong to the old columns, so SetColumnHint and FitColumnToShown have to be
  // called again after this.
  peer.hints.assign(columns.size(), {});
  peer.fitShown.assign(columns.size(), false);
  const int margin = win32::Scaled(window, 16);
  for (const TTreeColumn& column : columns) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
    // The list view keeps its first column left-aligned whatever is asked, so the column's own
    // alignment counts from the second on.
    c.fmt = peer.columns == 0 ? LVCFMT_LEFT : ColumnFormat(column.alignment);
    c.pszText = const_cast<wchar_t*>(win32::Wide(column.caption));
    c.iSubItem = peer.columns;
    if (column.width > 0) {
      c.cx = win32::Scaled(window, column.width);
    } else {
      // A sample 80 wide under a caption of 50 gives 96 with a margin of 16.
      c.cx = std::max(view.StringWidth(column.fitText), view.StringWidth(column.caption)) + margin;
    }
    view.InsertColumn(peer.columns++, c);
  }
}

void TTreeView::SetColumnHint(int column, const WideString& hint) {
  win32::TreePeer& peer = win32::TreePeerOf(*this);
  // Columns are known only after SetColumns; a hint for any other is dropped.
  if (column < 0 || static_cast<std::size_t>(column) >= peer.hints.size()) return;
  win32::RemoveHeaderTips(*this);  // each made again, with its text as it is now
  peer.hints[static_cast<std::size_t>(column)] = hint;
  win32::PlaceHeaderTips(*this);
}

void TTreeView::FitColumnToShown(int column) {
  win32::TreePeer& peer = win32::TreePeerOf(*this);
  if (column < 0 || static_cast<std::size_t>(column) >= peer.fitShown.size()) return;
  peer.fitShown[static_cast<std::size_t>(column)] = true;
  win32::FitColumns(*this);
}

void TTreeView::SetSortMark(int column, bool ascending) {
  const win32::HeaderWindow header(win32::ViewOf(*this).Header());
  for (int c = 0; c < header.Count(); ++c) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    header.Get(c, item);
    // Both arrows are cleared on every section before one is set, so at most one column is marked.
    // A column of -1 takes the mark away.
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (c == column) item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
    header.Send(HDM_SETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
  }
}

std::pair<int, bool> TTreeView::SortMark() const {
  // Reads the mark back from the header itself, with no copy kept beside it; -1 when no section
  // has an arrow.
  const win32::HeaderWindow header(win32::ViewOf(*this).Header());
  for (int c = 0; c < header.Count(); ++c) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    header.Get(c, item);
    if (item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) return {c, (item.fmt & HDF_SORTUP) != 0};
  }
  return {-1, true};
}

int TTreeView::ColumnWidth(int column) const {
  return static_cast<int>(
      win32::ViewOf(*this).Send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
}

WideString TTreeView::ColumnHint(int column) const {
  const win32::TreePeer& peer = win32::TreePeerOf(*this);
  // Empty until PlaceHeaderTips has run for the columns.
  if (column >= peer.headerTips || !peer.tips.Handle()) return {};
  wchar_t text[1024] = {};
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = win32::ViewOf(*this).Header();
  tool.uId = static_cast<UINT_PTR>(column);
  tool.lpszText = text;
  peer.tips.Send(TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
  return win32::FromWide(text);
}

void TTreeView::BeginUpdate() {
  GetPeer().window.Redraw(false);
}

void TTreeView::EndUpdate() {
  // Fitted while drawing is still off, so that the changes of width are not painted one by one;
  // the whole view is then marked for painting, as nothing was drawn since BeginUpdate.
  win32::FitColumns(*this);
  GetPeer().window.Redraw(true);
  GetPeer().window.Invalidate();
}

TTreeNode* TTreeView::Add(TTreeNode* parent) {
  // Nodes are held by pointer, so the address given out stays good as the vector grows, until
  // Clear or the tree's end. Their order here is the order Children returns.
  nodes_.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(*this, parent)));
  TTreeNode& node = *nodes_.back();
  if (!parent) {
    win32::InsertRow(node, win32::ViewOf(*this).Count());
  } else if (parent->Expanded() && win32::Reachable(*parent) && win32::RowOf(*parent) >= 0) {
    // After the rows already under the parent.
    win32::InsertRow(node, win32::RowOf(*parent) + win32::ShownBelow(*this, *parent));
  }
  return &node;
}

void TTreeView::Clear() {
  // Asked before the nodes go; OnChange is then called with the tree already empty.
  const bool hadSelection =
      std::ranges::any_of(nodes_, [](const auto& node) { return node->GetPeer().selected; });
  win32::ViewOf(*this).DeleteAll();
  nodes_.clear();
  if (hadSelection && OnChange) OnChange(this);
}

std::vector<TTreeNode*> TTreeView::Children(const TTreeNode* parent) const {
  std::vector<TTreeNode*> children;
  // Goes through all nodes of the tree on each call, and callers that recurse do so once per node.
  // Null gives the top level.
  for (const auto& node : nodes_) {
    if (node->Parent() == parent) children.push_back(node.get());
  }
  return children;
}

namespace {

void CollectSelected(const TTreeView& tree, const TTreeNode* parent,
                     std::vector<TTreeNode*>& selected) {
  for (TTreeNode* node : tree.Children(parent)) {
    // A node comes before those under it, and closed folders are searched too, so hidden selected
    // nodes are part of the result.
    if (node->Selected()) selected.push_back(node);
    CollectSelected(tree, node, selected);
  }
}

}  // namespace

std::vector<TTreeNode*> TTreeView::Selection() const {
  std::vector<TTreeNode*> selected;
  CollectSelected(*this, nullptr, selected);
  return selected;
}

void TTreeView::ClearSelection() {
  // Reaches hidden nodes as well. Each node that was selected tells its own change, so OnChange
  // can run several times.
  for (const auto& node : nodes_) node->SetSelected(false);
}

void TTreeView::SetPopupMenu(TPopupMenu* menu) {
  // Only the pointer is kept, so the menu must outlive its use here; null turns the context menu
  // off.
  win32::TreePeerOf(*this).menu = menu;
}

}  // namespace vcl
