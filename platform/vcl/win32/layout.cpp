// Where the controls stand: docked to the sides of their area in the order they were aligned,
// the room left to alClient; in a tool bar's row in the order they joined it; anchored ones at
// their distances to the sides; and the form's bars along its bottom and top.
#include <algorithm>
#include <array>

#include "platform/vcl/win32/peers.h"

namespace vcl::win32 {
namespace {

// At 96 dpi: the form's client area keeps a margin around its aligned controls, and docked
// controls a gap between them; a tool bar's row a little of both.
constexpr int kMargin = 6;
constexpr int kGap = 6;
constexpr int kRowPad = 2;
constexpr int kRowGap = 4;
constexpr std::array<TAlign, 5> kOrder = {alTop, alBottom, alLeft, alRight, alClient};

std::vector<TControl::Peer*> ChildrenOf(HWND area) {
  std::vector<TControl::Peer*> children;
  for (HWND child = GetWindow(area, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (TControl::Peer* peer = ControlOf(child)) children.push_back(peer);
  }
  return children;
}

bool Shown(const TControl::Peer& peer) {
  return peer.control && peer.control->Visible();
}

SIZE PreferredOf(const TControl::Peer& peer, int width) {
  if (peer.preferred) return peer.preferred(width);
  const RECT r = peer.window.Bounds();
  return {r.right - r.left, r.bottom - r.top};
}

// A width within the control's limits.
int Limited(const TControl::Peer& peer, int width) {
  const HWND window = peer.window.Handle();
  if (peer.maxWidth > 0) width = std::min(width, Scaled(window, peer.maxWidth));
  if (peer.minWidth > 0) width = std::max(width, Scaled(window, peer.minWidth));
  return width;
}

void Place(const TControl::Peer& peer, const RECT& box) {
  const RECT now = peer.window.Bounds();
  if (!EqualRect(&now, &box)) peer.window.Move(box);
}

std::vector<TControl::Peer*> Aligned(HWND area) {
  std::vector<TControl::Peer*> aligned;
  for (TControl::Peer* peer : ChildrenOf(area)) {
    if (peer->align != alNone && Shown(*peer)) aligned.push_back(peer);
  }
  std::ranges::sort(aligned, {}, &TControl::Peer::alignOrder);
  return aligned;
}

void LayOutDocked(HWND area, RECT room, int margin, int gap) {
  const std::vector<TControl::Peer*> aligned = Aligned(area);
  if (!aligned.empty()) InflateRect(&room, -margin, -margin);
  for (const TAlign side : kOrder) {
    for (TControl::Peer* peer : aligned) {
      if (peer->align != side) continue;
      if (side == alClient) {
        Place(*peer, room);
        continue;
      }
      RECT box = room;
      if (side == alTop || side == alBottom) {
        const int height = PreferredOf(*peer, room.right - room.left).cy;
        if (side == alTop) {
          box.bottom = box.top + height;
          room.top = box.bottom + gap;
        } else {
          box.top = box.bottom - height;
          room.bottom = box.top - gap;
        }
      } else {
        const int width = Limited(*peer, PreferredOf(*peer, 0).cx);
        if (side == alLeft) {
          box.right = box.left + width;
          room.left = box.right + gap;
        } else {
          box.left = box.right - width;
          room.right = box.left - gap;
        }
      }
      Place(*peer, box);
    }
  }
}

// Anchored controls take their distances to the sides once their area is on the screen (the
// form at its designed size), and keep them from then on.
void LayOutAnchored(HWND area, const RECT& room) {
  for (TControl::Peer* peer : ChildrenOf(area)) {
    if (!peer->anchoredAll) continue;
    if (!peer->anchorMargins) {
      if (!IsWindowVisible(area) || IsIconic(GetAncestor(area, GA_ROOT))) continue;
      const RECT box = peer->window.Bounds();
      peer->anchorMargins = RECT{box.left - room.left, box.top - room.top, room.right - box.right,
                                 room.bottom - box.bottom};
      continue;
    }
    const RECT& m = *peer->anchorMargins;
    Place(*peer,
          {room.left + m.left, room.top + m.top, room.right - m.right, room.bottom - m.bottom});
  }
}

// A tool bar's row: each control at its width, alClient the room left, all in the middle of the
// row's height.
void LayOutRow(HWND area, const RECT& room) {
  std::vector<TControl::Peer*> row;
  for (TControl::Peer* peer : ChildrenOf(area)) {
    if (Shown(*peer)) row.push_back(peer);
  }
  std::ranges::sort(row, {}, &TControl::Peer::joinOrder);
  const int pad = Scaled(area, kRowPad);
  const int gap = Scaled(area, kRowGap);
  std::vector<int> widths;
  int used = pad * 2;
  for (const TControl::Peer* peer : row) {
    widths.push_back(peer->align == alClient ? 0 : Limited(*peer, PreferredOf(*peer, 0).cx));
    used += widths.back() + gap;
  }
  const int left = std::max(0, static_cast<int>(room.right - room.left) - used + gap);
  int x = room.left + pad;
  for (std::size_t i = 0; i < row.size(); ++i) {
    TControl::Peer& peer = *row[i];
    const int width = peer.align == alClient ? Limited(peer, left) : widths[i];
    const int height = std::min(PreferredOf(peer, width).cy, room.bottom - room.top);
    const int top = room.top + (room.bottom - room.top - height) / 2;
    Place(peer, {x, top, x + width, top + height});
    x += width + gap;
  }
}

}  // namespace

void LayOutArea(HWND area) {
  if (!area || !IsArea(area)) return;
  RECT room{};
  GetClientRect(area, &room);
  switch (KindOf(area)) {
    case AreaKind::kRow:
      LayOutRow(area, room);
      return;
    case AreaKind::kClient:
      LayOutDocked(area, room, Scaled(area, kMargin), Scaled(area, kGap));
      break;
    case AreaKind::kPanel:
      LayOutDocked(area, room, 0, Scaled(area, kGap));
      break;
  }
  LayOutAnchored(area, room);
}

// Room for every aligned control: those docked to the sides at their size, the room left at
// least empty (a long text in it never widens the form).
SIZE AreaPreferred(HWND area, int width) {
  if (KindOf(area) == AreaKind::kRow) {
    int height = 0;
    for (const TControl::Peer* peer : ChildrenOf(area)) {
      if (Shown(*peer)) height = std::max(height, static_cast<int>(PreferredOf(*peer, 0).cy));
    }
    return {width, height + 2 * Scaled(area, kRowPad)};
  }
  const int gap = Scaled(area, kGap);
  SIZE size{0, 0};
  for (const TAlign side : {alRight, alLeft, alBottom, alTop}) {
    for (const TControl::Peer* peer : Aligned(area)) {
      if (peer->align != side) continue;
      const SIZE own = PreferredOf(*peer, width);
      if (side == alLeft || side == alRight) {
        size.cx += Limited(*peer, own.cx) + gap;
        size.cy = std::max(size.cy, own.cy);
      } else {
        size.cy += own.cy + gap;
        size.cx = std::max(size.cx, own.cx);
      }
    }
  }
  for (const TControl::Peer* peer : Aligned(area)) {
    if (peer->align == alClient) size.cy = std::max(size.cy, PreferredOf(*peer, width).cy);
  }
  return size;
}

// The status line at the very bottom, tool bars above it (or along the top) in the order they
// were made, and the client area in the room left.
void LayOutForm(TForm& form) {
  TForm::Peer& peer = form.GetPeer();
  if (!peer.window || !peer.client) return;
  RECT room = peer.window.ClientRect();
  const int width = room.right - room.left;
  std::vector<TControl*> bars = peer.bars;
  std::ranges::stable_partition(bars, [](TControl* bar) { return bar->GetPeer().statusLine; });
  for (TControl* control : bars) {
    TControl::Peer& bar = control->GetPeer();
    if (!Shown(bar)) continue;
    const int height = PreferredOf(bar, width).cy;
    RECT box = room;
    if (bar.align == alTop) {
      box.bottom = box.top + height;
      room.top = box.bottom;
    } else {
      box.top = box.bottom - height;
      room.bottom = box.top;
    }
    Place(bar, box);
  }
  const RECT now = peer.client.Bounds();
  if (EqualRect(&now, &room)) {
    LayOutArea(peer.client.Handle());  // the same size: its anchors may still be to take
  } else {
    peer.client.Move(room);
  }
}

}  // namespace vcl::win32
