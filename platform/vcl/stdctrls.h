// The list box and the status line, over Qt widgets.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/vcl/classes.h"

class QLabel;
class QListWidget;
class QStatusBar;
class QWidget;

namespace vcl {

class TForm;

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

  QListWidget* Widget() const { return list_; }

 private:
  QListWidget* list_;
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
