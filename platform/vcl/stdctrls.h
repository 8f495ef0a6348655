// The list box and the status line, over Qt widgets.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/vcl/classes.h"

class QLabel;
class QListWidget;
class QStatusBar;
class QWidget;

namespace vcl {

class TForm;
class TPopupMenu;

// A key as OnKeyDown gets it: the virtual-key code, which a handler sets to 0 to take the key.
using WORD = std::uint16_t;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_ESCAPE = 0x1B;
enum TShiftStateItem { ssShift, ssAlt, ssCtrl };
using TShiftState = std::set<TShiftStateItem>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

// The lines of a list box, as Windows-1250 text.
class TStrings {
 public:
  explicit TStrings(QListWidget* list) : list_(list) {}
  int Count() const;
  AnsiString Strings(int index) const;  // throws Exception for an index out of range
  AnsiString operator[](int index) const { return Strings(index); }
  void Add(const AnsiString& line);
  void Clear();
  std::vector<AnsiString> Lines() const;  // every line, in order

 private:
  QListWidget* list_;
};

struct TFontSpec {
  QString family;  // falls back to a fixed-pitch font when missing and `fixedPitch`
  int pointSize = 8;
  bool fixedPitch = false;
};

class TListBox : public TComponent {
 public:
  explicit TListBox(TForm* owner);
  ~TListBox() override;

  TStrings* const Items;

  // -1 when no line is selected. Setting an index outside the lines selects none.
  int ItemIndex() const;
  void SetItemIndex(int index);

  void SetBounds(int left, int top, int width, int height);
  void SetAnchorsAll(bool all);  // keep the distance to all four sides when the form resizes
  void SetFont(const TFontSpec& font);
  void SetItemHeight(int pixels);
  void SetVisible(bool visible);

  // The menu comes up on a line only: the one under the mouse, which becomes the selected line,
  // or for the Menu key the selected line.
  void SetPopupMenu(TPopupMenu* menu);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  // A double click on a line.
  TNotifyEvent OnDblClick;
  // A key pressed while the list has the focus: the keys that have a code above (VK_RETURN,
  // VK_ESCAPE), letters and digits. Setting Key to 0 takes the key from the list.
  TKeyEvent OnKeyDown;

  QListWidget* Widget() const { return list_; }

 private:
  friend class ListBoxEvents;
  QListWidget* list_;
  TPopupMenu* popupMenu_ = nullptr;
};

class TStatusBar : public TComponent {
 public:
  explicit TStatusBar(TForm* owner);
  AnsiString SimpleText() const;
  void SetSimpleText(const AnsiString& text);  // shown at once, repainted with the next paint
  void SetHeight(int pixels);

  QStatusBar* Widget() const { return bar_; }

 private:
  QStatusBar* bar_;
  QLabel* label_;
};

}  // namespace vcl
