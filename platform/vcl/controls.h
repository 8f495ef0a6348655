// The base of the window's controls: where a control stands in its form, how it follows the
// form's size, and what it shows of itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/classes.h"

namespace vcl {

class TForm;

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;  // past the last column, as the framework counts
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

// How a control fills its parent: docked to a side in the order the controls were aligned, or
// the room left (alClient). In a tool bar the controls stand in a row in the order they joined
// it, and alClient takes the room left there.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// 0x00BBGGRR, as the framework writes colours; clDefault is the window system's own.
using TColor = std::uint32_t;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clMaroon = 0x000080;

struct TFontSpec {
  std::string family;  // falls back to a fixed-pitch font when missing and `fixedPitch`
  int pointSize = 8;
  bool fixedPitch = false;
};

class TControl : public TComponent {
 public:
  // The window system's control behind it, which only the wing knows.
  struct Peer;
  ~TControl() override;

  TForm* Owner() const { return owner_; }
  // Puts the control into `parent`, a TPanel or a TToolBar (by default it is in the form's
  // client area, below the menu bar).
  void SetParent(TControl* parent);

  void SetBounds(int left, int top, int width, int height);
  // Where the control is now, in its parent, as the window system placed it.
  TRect BoundsRect() const;
  void SetAlign(TAlign align);
  // Keeps the distances to all four sides of the parent when it resizes.
  void SetAnchorsAll(bool all);
  // The narrowest and widest the control may be made; 0 for no limit.
  void SetConstraints(int minWidth, int maxWidth);

  // Visible: as set; Showing: on the screen, the control and all it stands in shown.
  void SetVisible(bool visible);
  bool Visible() const { return visible_; }
  bool Showing() const;
  void SetEnabled(bool enabled);
  bool Enabled() const;
  // Shown as the control's tooltip.
  void SetHint(const WideString& hint);
  WideString Hint() const;

  void SetFocus();
  bool Focused() const;

  // For the wing.
  Peer& GetPeer() const { return *peer_; }

 protected:
  TControl(TForm* owner, std::unique_ptr<Peer> peer);

 private:
  TForm* owner_;
  std::unique_ptr<Peer> peer_;
  bool visible_ = true;
};

}  // namespace vcl
