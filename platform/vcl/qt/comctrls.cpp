// The status line over QStatusBar, the progress bar over QProgressBar, the tool bar over
// QToolBar, and the tree over QTreeWidget.
#include "platform/vcl/comctrls.h"

#include <QDrag>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "platform/vcl/menus.h"
#include "platform/vcl/qt/file_drag.h"
#include "platform/vcl/qt/peers.h"
#include "platform/vcl/qt/qtext.h"

namespace vcl {

// ---- TStatusBar

namespace {

// The status line's text is a label of its own: permanent, so that a temporary message (a menu
// item's status tip on hover) never hides it.
QStatusBar* MakeStatusBar(TForm* owner) {
  auto* bar = new QStatusBar(&WindowOf(*owner));
  WindowOf(*owner).setStatusBar(bar);
  auto* label = new QLabel(bar);
  // Plain text keeps QLabel from reading a text with tags in it as markup.
  label->setTextFormat(Qt::PlainText);
  // A long text is cut at the edge instead of widening the window.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Stretch 1 gives this label the free width; the panel, added with 0, takes only the width of
  // its own text.
  bar->addPermanentWidget(label, 1);
  auto* panel = new QLabel(bar);
  panel->setObjectName(QStringLiteral("panel"));
  panel->setTextFormat(Qt::PlainText);
  // Hidden until SetPanelText gives it a text.
  panel->setVisible(false);
  bar->addPermanentWidget(panel, 0);
  return bar;
}

// Asks for a QLabel without naming one, so the first one created in the bar is found.
// MakeStatusBar must therefore create this label before the panel, or the two texts change places.
QLabel* StatusLabelOf(const TControl& bar) {
  return WidgetOf(bar)->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

QLabel* PanelLabelOf(const TControl& bar) {
  return WidgetOf(bar)->findChild<QLabel*>(QStringLiteral("panel"), Qt::FindDirectChildrenOnly);
}

}  // namespace

TStatusBar::TStatusBar(TForm* owner) : TControl(owner, MakePeer(owner, MakeStatusBar(owner))) {}

TStatusBar::~TStatusBar() = default;

AnsiString TStatusBar::SimpleText() const {
  return simpleText_;
}

// The text is kept as given, because the label holds a form converted for display; SimpleText
// returns the kept one.
void TStatusBar::SetSimpleText(const AnsiString& text) {
  simpleText_ = text;
  StatusLabelOf(*this)->setText(ToQStringForDisplay(text));
}

void TStatusBar::SetHeight(int pixels) {
  WidgetOf(*this)->setFixedHeight(pixels);
}

void TStatusBar::SetPanelText(const WideString& text) {
  // An empty text set on a fresh bar ends here too, which is right because the panel starts
  // hidden.
  if (text == panelText_) return;
  panelText_ = text;
  QLabel* panel = PanelLabelOf(*this);
  panel->setText(ToQString(text));
  // An empty panel is hidden, so that it takes no room from the status text.
  panel->setVisible(!text.empty());
}

// ---- TProgressBar

namespace {

// The cast is unchecked: `bar` must be a TProgressBar, whose constructor puts a QProgressBar in
// the peer.
QProgressBar* ProgressOf(const TControl& bar) {
  return static_cast<QProgressBar*>(WidgetOf(bar));
}

QProgressBar* MakeProgressBar(TForm* owner) {
  auto* bar = new QProgressBar(ClientAreaOf(*owner));
  bar->setTextVisible(false);
  return bar;
}

}  // namespace

TProgressBar::TProgressBar(TForm* owner)
    : TControl(owner, MakePeer(owner, MakeProgressBar(owner))) {}

TProgressBar::~TProgressBar() = default;

// Set the range before the position: QProgressBar resets itself when its value falls outside the
// new range. With 0 and 0 it shows a busy indicator instead of a share.
void TProgressBar::SetRange(int min, int max) {
  ProgressOf(*this)->setRange(min, max);
}

int TProgressBar::Min() const {
  return ProgressOf(*this)->minimum();
}

int TProgressBar::Max() const {
  return ProgressOf(*this)->maximum();
}

// QProgressBar ignores a value outside its range and keeps the old one: with 0 to 100, setting 120
// after 40 leaves 40. The exception is the range 0 to 0.
void TProgressBar::SetPosition(int position) {
  ProgressOf(*this)->setValue(position);
}

// Before a first value is set, or after a reset, this is one below the minimum, so -1 for a range
// that starts at 0.
int TProgressBar::Position() const {
  return ProgressOf(*this)->value();
}

// ---- TToolBar

namespace {

// A bar of the form's window: QMainWindow keeps the room of its tool bars out of the client
// area, so that the controls anchored there follow.
QToolBar* MakeToolBar(TForm* owner) {
  auto* bar = new QToolBar(&WindowOf(*owner));
  // The user can neither drag the bar nor float it; its side changes through TControl::SetAlign,
  // which adds it to the window again.
  bar->setMovable(false);
  bar->setFloatable(false);
  WindowOf(*owner).addToolBar(Qt::TopToolBarArea, bar);
  return bar;
}

}  // namespace

TToolBar::TToolBar(TForm* owner) : TControl(owner, MakePeer(owner, MakeToolBar(owner))) {}

TToolBar::~TToolBar() = default;

// ---- TTreeNode

namespace {

constexpr int kNodeRole = Qt::UserRole;

// Reads back the pointer that the TTreeNode constructor stored in column 0. It stays good only
// while the node lives, so an item must not be asked for its node after nodes_ has dropped it.
TTreeNode* NodeOf(const QTreeWidgetItem* item) {
  return reinterpret_cast<TTreeNode*>(item->data(0, kNodeRole).value<quintptr>());
}

// The tree that drags: it asks for the files when a drag begins.
class FileTree : public QTreeWidget {
 public:
  // Runs while the TTreeView is still being constructed, so it may only bind the reference and
  // must not use the view.
  FileTree(QWidget* parent, TTreeView& tree) : QTreeWidget(parent), tree_(tree) {}

  QIcon folderIcon;  // one of each for all items: an icon is decoded once, however many show it
  QIcon fileIcon;
  std::vector<bool> fitShown;  // the columns made as wide as the rows shown

  // The fitted columns as wide as their shown texts, never narrower than their captions.
  void FitColumns() {
    for (int i = 0; i < static_cast<int>(fitShown.size()); ++i) {
      // Other columns keep the width that SetColumns or the user gave them.
      if (!fitShown[static_cast<std::size_t>(i)]) continue;
      resizeColumnToContents(i);
      header()->resizeSection(i, std::max(header()->sectionSize(i), header()->sectionSizeHint(i)));
    }
  }

 protected:
  // Enter opens or closes the current folder, as a double click does.
  void keyPressEvent(QKeyEvent* event) override {
    QTreeWidgetItem* item = currentItem();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && item &&
        item->childCount() > 0) {
      item->setExpanded(!item->isExpanded());
      // The key is used up here, so the base class does not act on it as well. An item without
      // children, or no current item, goes on to the base class.
      return;
    }
    QTreeWidget::keyPressEvent(event);
  }

  // Replaces the base class's drag of the items themselves: what leaves the tree is the files the
  // handler names. If the handler does not run or fails, `files` stays empty and no drag starts.
  void startDrag(Qt::DropActions /*supportedActions*/) override {
    if (!tree_.OnDragFiles) return;
    std::vector<std::filesystem::path> files;
    // Not while a command runs; a failure is said in a box.
    Application->HandleMessage([&] { files = tree_.OnDragFiles(); });
    if (!files.empty()) DragFilesOut(this, FileDragData(files));
  }

 private:
  TTreeView& tree_;
};

// Unchecked like ProgressOf: only for a TTreeView, whose constructor makes the widget a FileTree.
FileTree* TreeOf(const TControl& tree) {
  return static_cast<FileTree*>(WidgetOf(tree));
}

Qt::Alignment AlignmentOf(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
      return Qt::AlignCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

// Makes the item without attaching it; TTreeView::Add or EndUpdate does that. The item holds this
// node's address, so a node must not move in memory; nodes_ keeps it behind a unique_ptr, and
// growing the vector moves only the pointers.
TTreeNode::TTreeNode(TTreeView& tree, TTreeNode* parent)
    : parent_(parent), peer_(std::make_unique<Peer>()) {
  auto* item = new QTreeWidgetItem;
  item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
  QTreeWidget* widget = TreeOf(tree);
  // Alignments are copied from the header once, so SetColumns must come before the nodes are
  // added; a later change does not reach existing rows.
  for (int column = 0; column < widget->columnCount(); ++column) {
    const int alignment = widget->headerItem()->textAlignment(column);
    if (alignment != 0) item->setTextAlignment(column, Qt::Alignment::fromInt(alignment));
  }
  peer_->item = item;
  peer_->tree = widget;
}

TTreeNode::~TTreeNode() = default;  // the tree deletes the items

WideString TTreeNode::Text(int column) const {
  return ToWide(peer_->item->text(column));
}

void TTreeNode::SetText(int column, const WideString& text) {
  peer_->item->setText(column, ToQString(text));
}

// A value other than niFolder and niFile takes the icon away. The copies share the tree's one
// decoded icon.
void TTreeNode::SetImage(TNodeImage image) {
  const auto* tree = static_cast<const FileTree*>(peer_->tree);
  peer_->item->setIcon(0, image == niFolder ? tree->folderIcon
                          : image == niFile ? tree->fileIcon
                                            : QIcon());
}

// Set on each column, so the tooltip appears wherever the pointer is in the row; Hint can then
// read column 0 alone.
void TTreeNode::SetHint(const WideString& hint) {
  for (int column = 0; column < peer_->tree->columnCount(); ++column) {
    peer_->item->setToolTip(column, ToQString(hint));
  }
}

WideString TTreeNode::Hint() const {
  return ToWide(peer_->item->toolTip(0));
}

// TColor keeps red in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128,
// blue 255. For clDefault the empty brush removes the item's own color, and the palette's shows
// again.
void TTreeNode::SetTextColor(TColor color) {
  const QBrush brush =
      color == clDefault ? QBrush()
                         : QBrush(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
  for (int column = 0; column < peer_->tree->columnCount(); ++column) {
    peer_->item->setForeground(column, brush);
  }
}

bool TTreeNode::Selected() const {
  return peer_->item->isSelected();
}

// Selection and expansion belong to the view, not the item: on a node still waiting for EndUpdate,
// setting either has no effect.
void TTreeNode::SetSelected(bool selected) {
  peer_->item->setSelected(selected);
}

bool TTreeNode::Expanded() const {
  return peer_->item->isExpanded();
}

void TTreeNode::SetExpanded(bool expanded) {
  peer_->item->setExpanded(expanded);
}

// Opens the folders above the node but not the node itself. A node not yet in the tree has no
// treeWidget, and the scrolling is skipped.
void TTreeNode::MakeVisible() {
  for (TTreeNode* up = parent_; up; up = up->Parent()) up->SetExpanded(true);
  if (QTreeWidget* tree = peer_->item->treeWidget()) tree->scrollToItem(peer_->item);
}

// ---- TTreeView

namespace {

// Nodes added at the top between BeginUpdate and EndUpdate, added to the tree in one go.
constexpr const char* kPendingProperty = "vcl-pending";

}  // namespace

TTreeView::TTreeView(TForm* owner)
    : TControl(owner, MakePeer(owner, new FileTree(ClientAreaOf(*owner), *this))) {
  FileTree* tree = TreeOf(*this);
  tree->folderIcon = tree->style()->standardIcon(QStyle::SP_DirIcon);
  tree->fileIcon = tree->style()->standardIcon(QStyle::SP_FileIcon);
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree->setDragEnabled(true);
  tree->setDragDropMode(QAbstractItemView::DragOnly);
  // Lets the view measure one row for all of them, which keeps long lists quick; it holds only
  // while the rows are equally high.
  tree->setUniformRowHeights(true);
  tree->setAllColumnsShowFocus(true);
  // Makes the widget emit customContextMenuRequested, which SetPopupMenu connects to.
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this] {
    if (OnChange) OnChange(this);
  });
  // Opening or closing a folder changes which rows are shown, and with them the width that fitted
  // columns need.
  QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [tree] { tree->FitColumns(); });
  QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [tree] { tree->FitColumns(); });
  tree->header()->setSectionsClickable(true);
  QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [this](int column) {
    if (OnColumnClick) Application->HandleMessage([&] { OnColumnClick(column); });
  });
}

TTreeView::~TTreeView() {
  nodes_.clear();  // before the widget, which deletes the items
}

// Wide enough for the texts a column must show: the sample's width or the caption's, whichever
// is wider, and the margins of a header section.
void TTreeView::SetColumns(const std::vector<TTreeColumn>& columns) {
  FileTree* tree = TreeOf(*this);
  QStringList captions;
  for (const TTreeColumn& column : columns) captions << ToQString(column.caption);
  // Must come first: it creates missing columns and sets the captions that sectionSizeHint
  // measures below.
  tree->setHeaderLabels(captions);
  QHeaderView* header = tree->header();
  const QFontMetrics metrics(tree->font());
  const int margin = 2 * tree->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const TTreeColumn& column = columns[static_cast<std::size_t>(i)];
    tree->headerItem()->setTextAlignment(i, AlignmentOf(column.alignment));
    // A fixed width wins over the sample text; with neither, the section keeps its present width.
    // For a sample 60 wide, a caption hint of 50 and a header margin of 4, the column becomes 60 +
    // (2 * 4 + 8) = 76.
    if (column.width > 0) {
      header->resizeSection(i, column.width);
    } else if (!column.fitText.empty()) {
      const int text = metrics.horizontalAdvance(ToQString(column.fitText));
      const int caption = column.caption.empty() ? 0 : header->sectionSizeHint(i);
      header->resizeSection(i, std::max(text, caption) + margin);
    }
  }
  // Forgets earlier fits, so FitColumnToShown has to be called again after SetColumns.
  tree->fitShown.assign(columns.size(), false);
}

void TTreeView::SetColumnHint(int column, const WideString& hint) {
  TreeOf(*this)->headerItem()->setToolTip(column, ToQString(hint));
}

// Fits now and marks the column to be fitted again on opening, closing and EndUpdate. Add and
// SetText do not refit it. A column outside those of the last SetColumns is ignored.
void TTreeView::FitColumnToShown(int column) {
  FileTree* tree = TreeOf(*this);
  if (column < 0 || static_cast<std::size_t>(column) >= tree->fitShown.size()) return;
  tree->fitShown[static_cast<std::size_t>(column)] = true;
  tree->FitColumns();
}

// Only draws the arrow: the rows stay in the order they were added, and sorting them is the
// caller's work. A negative column hides the arrow, which SortMark reports as {-1, true}.
void TTreeView::SetSortMark(int column, bool ascending) {
  QHeaderView* header = TreeOf(*this)->header();
  header->setSortIndicatorShown(column >= 0);
  header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::pair<int, bool> TTreeView::SortMark() const {
  const QHeaderView* header = TreeOf(*this)->header();
  if (!header->isSortIndicatorShown()) return {-1, true};
  return {header->sortIndicatorSection(), header->sortIndicatorOrder() == Qt::AscendingOrder};
}

int TTreeView::ColumnWidth(int column) const {
  return TreeOf(*this)->header()->sectionSize(column);
}

WideString TTreeView::ColumnHint(int column) const {
  return ToWide(TreeOf(*this)->headerItem()->toolTip(column));
}

// A flag, not a counter: with nested calls, the first EndUpdate ends the update.
void TTreeView::BeginUpdate() {
  TreeOf(*this)->setProperty(kPendingProperty, true);
}

void TTreeView::EndUpdate() {
  FileTree* tree = TreeOf(*this);
  tree->setProperty(kPendingProperty, false);
  QList<QTreeWidgetItem*> top;
  // Goes through the nodes in the order of Add, so the top rows keep that order. Rows already in
  // the tree are skipped, and children come along with their parent: for A, A1 under A, and B,
  // only A and B are listed.
  for (const auto& node : nodes_) {
    QTreeWidgetItem* item = node->GetPeer().item;
    if (!node->Parent() && !item->treeWidget()) top << item;
  }
  tree->addTopLevelItems(top);
  tree->FitColumns();
}

// The view owns the node; the pointer returned is good until Clear or the view's end. `parent`
// must be a node of this same view.
TTreeNode* TTreeView::Add(TTreeNode* parent) {
  nodes_.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(*this, parent)));
  QTreeWidgetItem* item = nodes_.back()->GetPeer().item;
  if (parent) {
    // Done during an update too: the parent's item is either in the tree already or waiting
    // itself, and brings the child with it.
    parent->GetPeer().item->addChild(item);
  } else if (!TreeOf(*this)->property(kPendingProperty).toBool()) {
    TreeOf(*this)->addTopLevelItem(item);
  }
  return nodes_.back().get();
}

void TTreeView::Clear() {
  // Before the nodes go: clearing a selection can raise OnChange, and its handler may still read
  // nodes through Selection.
  TreeOf(*this)->clear();
  nodes_.clear();
}

// The children in the order shown; null asks for the top rows, which lack those still waiting for
// EndUpdate.
std::vector<TTreeNode*> TTreeView::Children(const TTreeNode* parent) const {
  std::vector<TTreeNode*> children;
  if (parent) {
    const QTreeWidgetItem* item = parent->GetPeer().item;
    for (int i = 0; i < item->childCount(); ++i) children.push_back(NodeOf(item->child(i)));
  } else {
    const FileTree* tree = TreeOf(*this);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      children.push_back(NodeOf(tree->topLevelItem(i)));
    }
  }
  return children;
}

std::vector<TTreeNode*> TTreeView::Selection() const {
  std::vector<TTreeNode*> selected;
  // Walks the tree from top to bottom, so the result follows the rows and not the order of
  // clicking. Selected nodes inside closed folders are included.
  for (QTreeWidgetItemIterator it(TreeOf(*this), QTreeWidgetItemIterator::Selected); *it; ++it) {
    selected.push_back(NodeOf(*it));
  }
  return selected;
}

void TTreeView::ClearSelection() {
  TreeOf(*this)->clearSelection();
}

void TTreeView::SetPopupMenu(TPopupMenu* menu) {
  FileTree* tree = TreeOf(*this);
  // Removes the previous menu's connection; without this, each call would add one more menu to the
  // same click.
  QObject::disconnect(tree, &QWidget::customContextMenuRequested, nullptr, nullptr);
  if (!menu) return;
  // The connection keeps the bare pointer, so `menu` must live as long as it is set; pass null
  // before deleting it.
  QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [tree, menu](QPoint at) {
    // A scroll area reports the point relative to its viewport, below the header, while Popup is
    // given screen coordinates.
    const QPoint global = tree->viewport()->mapToGlobal(at);
    menu->Popup(global.x(), global.y());
  });
}

}  // namespace vcl
