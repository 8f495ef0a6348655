// The standard controls: the list box, the label, the edit field and the button.
#pragma once

#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/keys.h"

namespace vcl {

class TPopupMenu;

// The lines of a list box, as Windows-1250 text.
class TStrings {
 public:
  explicit TStrings(TControl::Peer* list) : list_(list) {}
  int Count() const;
  AnsiString Strings(int index) const;  // throws Exception for an index out of range
  AnsiString operator[](int index) const { return Strings(index); }
  void Add(const AnsiString& line);
  void Clear();
  std::vector<AnsiString> Lines() const;  // every line, in order

 private:
  TControl::Peer* list_;
};

// A list of one-line texts with one selected line at most.
class TListBox : public TControl {
 public:
  explicit TListBox(TForm* owner);
  ~TListBox() override;

  TStrings* const Items;

  // -1 when no line is selected. Setting an index outside the lines selects none; a line set is
  // scrolled into view.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // Scrolls so that `index` is in the middle of the list, with the lines around it.
  void CentreOn(int index);
  // The first line in view (0 for an empty list); setting it scrolls so that `index` is the
  // first, as far as the lines go.
  int TopIndex() const;
  void SetTopIndex(int index);
  // The line marked while files are dragged over it (where a drop there would go), or -1: the
  // wing marks it, the selection stays.
  int DropLine() const;

  void SetFont(const TFontSpec& font);
  // The font the lines are drawn in, as the window system resolved the one asked for.
  TFontSpec Font() const;
  void SetItemHeight(int pixels);

  // The menu comes up on a line only: the one under the mouse, which becomes the selected line,
  // or for the Menu key the selected line.
  void SetPopupMenu(TPopupMenu* menu);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  // A double click on a line.
  TNotifyEvent OnDblClick;
  // A key pressed while the list has the focus: VK_RETURN, VK_ESCAPE, letters and digits.
  // Setting Key to 0 takes the key from the list.
  TKeyEvent OnKeyDown;

 private:
  TPopupMenu* popupMenu_ = nullptr;
};

// One line or more of plain text.
class TLabel : public TControl {
 public:
  explicit TLabel(TForm* owner);
  ~TLabel() override;
  void SetCaption(const WideString& caption);
  WideString Caption() const;
  // Breaks the text into lines at the control's width (else a long text is cut at its edge).
  void SetWordWrap(bool wrap);
};

// A field of one line of text the user edits.
class TEdit : public TControl {
 public:
  explicit TEdit(TForm* owner);
  ~TEdit() override;
  WideString Text() const;
  void SetText(const WideString& text);
  // Shown greyed in the empty field.
  void SetTextHint(const WideString& hint);
  void SelectAll();
  // The user changed the text.
  TNotifyEvent OnChange;
  // A key pressed in the field, as TListBox::OnKeyDown. The window's shortcuts (its menus'
  // among them) never reach the field: they work in it as everywhere in the window.
  TKeyEvent OnKeyDown;
};

// A push button with a caption.
class TButton : public TControl {
 public:
  explicit TButton(TForm* owner);
  ~TButton() override;
  void SetCaption(const WideString& caption);
  WideString Caption() const;

  TNotifyEvent OnClick;
  // What a user's click does: OnClick through the application's handler; nothing while
  // disabled.
  void Click();
};

// What a speed button shows.
enum TGlyph { glNone, glClose };

// A flat button that shows a glyph, as in a tool bar.
class TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TForm* owner);
  ~TSpeedButton() override;
  void SetGlyph(TGlyph glyph);

  TNotifyEvent OnClick;
  // As TButton::Click.
  void Click();
};

}  // namespace vcl
