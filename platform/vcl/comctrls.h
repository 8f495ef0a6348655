// The common controls: the status line, the progress bar, the tool bar, and the tree of items
// with columns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/keys.h"

namespace vcl {

class TPopupMenu;

// The line at the bottom of the form.
class TStatusBar : public TControl {
 public:
  explicit TStatusBar(TForm* owner);
  ~TStatusBar() override;
  AnsiString SimpleText() const;
  void SetSimpleText(const AnsiString& text);  // shown at once, repainted with the next paint
  void SetHeight(int pixels);
  // A panel of its own at the right end, beside the simple text, as wide as its text; none while
  // it is empty.
  void SetPanelText(const WideString& text);
  WideString PanelText() const { return panelText_; }

 private:
  AnsiString simpleText_;
  WideString panelText_;
};

// How far a long task is. With a range of 0 to 0 it only shows that work goes on.
class TProgressBar : public TControl {
 public:
  explicit TProgressBar(TForm* owner);
  ~TProgressBar() override;
  void SetRange(int min, int max);
  int Min() const;
  int Max() const;
  void SetPosition(int position);
  int Position() const;
};

// A row of controls along a side of the form (alTop or alBottom; the form's client area gives
// it its room), which controls join through SetParent.
class TToolBar : public TControl {
 public:
  explicit TToolBar(TForm* owner);
  ~TToolBar() override;
};

// A column of a TTreeView: its caption, and its width in pixels, or wide enough for `fitText`
// (and its caption) in the tree's font.
struct TTreeColumn {
  WideString caption;
  int width = 0;
  WideString fitText;
  TAlignment alignment = taLeftJustify;  // of its caption and of its texts
};

// What a node shows before its first column's text.
enum TNodeImage { niNone, niFolder, niFile };

class TTreeView;

// One item of a tree: a text for each column, under its parent.
class TTreeNode {
 public:
  struct Peer;
  ~TTreeNode();
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  TTreeNode* Parent() const { return parent_; }
  WideString Text(int column = 0) const;
  void SetText(int column, const WideString& text);
  void SetImage(TNodeImage image);
  // The tooltip of every column, and the colour of its texts.
  void SetHint(const WideString& hint);
  WideString Hint() const;
  void SetTextColor(TColor color);
  bool Selected() const;
  void SetSelected(bool selected);
  bool Expanded() const;
  void SetExpanded(bool expanded);
  // Opens the folders above it and scrolls its row into view.
  void MakeVisible();

  std::intptr_t Data = 0;  // the program's own

  Peer& GetPeer() const { return *peer_; }

 private:
  friend class TTreeView;
  TTreeNode(TTreeView& tree, TTreeNode* parent);
  TTreeNode* parent_;
  std::unique_ptr<Peer> peer_;
};

// A tree of items with columns and a header, several of them selected at a time.
class TTreeView : public TControl {
 public:
  explicit TTreeView(TForm* owner);
  ~TTreeView() override;

  void SetColumns(const std::vector<TTreeColumn>& columns);
  // Between the two, nodes are added without the tree being laid out anew for each.
  void BeginUpdate();
  void EndUpdate();
  // A new node, the last under `parent` (nullptr: at the top).
  TTreeNode* Add(TTreeNode* parent);
  void Clear();
  // Every node, in the order added.
  int Count() const { return static_cast<int>(nodes_.size()); }
  TTreeNode* Node(int index) const { return nodes_.at(static_cast<std::size_t>(index)).get(); }
  // The nodes under `parent` (nullptr: at the top) in the order the tree shows them.
  std::vector<TTreeNode*> Children(const TTreeNode* parent) const;
  // The selected nodes, in the order the tree shows them.
  std::vector<TTreeNode*> Selection() const;
  void ClearSelection();

  // The menu of the tree, wherever it is asked for in it.
  void SetPopupMenu(TPopupMenu* menu);

  // After SetColumns: the tooltip of a column's header; and a column made as wide as the widest
  // text of the rows shown (their indentation and image included), and so again as folders open
  // and close, never narrower than its caption.
  void SetColumnHint(int column, const WideString& hint);
  void FitColumnToShown(int column);
  // The header's arrow: on `column` (-1: none), pointing up for an ascending order.
  void SetSortMark(int column, bool ascending);
  // What the window system shows: the column of the arrow (-1: none) and whether it points up;
  // a column's width in pixels and its header's tooltip.
  std::pair<int, bool> SortMark() const;
  int ColumnWidth(int column) const;
  WideString ColumnHint(int column) const;
  // A click on a column's header.
  std::function<void(int column)> OnColumnClick;
  // The selection changed.
  TNotifyEvent OnChange;
  // The user drags the selection out: the files it carries (nothing: no drag), through the
  // application's handler. They are dragged as a copy, to a file manager or the desktop.
  std::function<std::vector<std::filesystem::path>()> OnDragFiles;

 private:
  friend class TTreeNode;
  std::vector<std::unique_ptr<TTreeNode>> nodes_;
};

}  // namespace vcl
