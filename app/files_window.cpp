// The window of one FAT12 disk's files: the tree the core reads, shown; extraction and drags
// through the core's ExtractNodes.
#include "app/files_window.h"

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>

#include "container/own_files.h"
#include "diskimage/fat12_problem.h"
#include "diskimage/fat12_tree.h"
#include "platform/vcl/file_drag.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal.h"

namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;

enum Column { kName, kSize, kModified, kAttributes };
constexpr int kNodeRole = Qt::UserRole;
// A message names at most this many files; the rest are counted.
constexpr std::size_t kNamedItems = 12;
const QString kExtractCaption = QStringLiteral("Extract");

QString FromUtf8(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A path of the file system as it is shown, and one that a dialog returned as it is opened:
// the same characters on every system.
QString ShownPath(const fs::path& path) {
  return QString::fromStdU16String(path.u16string());
}

fs::path NativePath(const QString& path) {
  return fs::path(path.toStdU16String());
}

QString TimeText(const fat12::DosTime& t) {
  return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                           t.minute, t.second);
}

// "Hry řeší/PRINCE.EXE: not written, the file is damaged: ..." for each item (only the name
// without `why`), as many as a box can hold.
QString ItemLines(const std::vector<const fat12::ExtractItem*>& items, const fs::path& folder,
                  bool why = true) {
  QStringList lines;
  for (std::size_t i = 0; i < items.size() && i < kNamedItems; ++i) {
    const fat12::ExtractItem& item = *items[i];
    QString line = ShownPath(item.target.lexically_relative(folder));
    if (why)
      line += QStringLiteral(": ") + FromUtf8(std::string(fat12::ExtractStatusText(item.status)));
    if (why && item.status == fat12::ExtractStatus::kDamaged) {
      line += QStringLiteral(": ") + FromUtf8(std::string(fat12::ProblemText(item.damage)));
    }
    lines << line;
  }
  if (items.size() > kNamedItems) {
    lines << QStringLiteral("... and %1 more").arg(items.size() - kNamedItems);
  }
  return lines.join(QLatin1Char('\n'));
}

std::vector<const fat12::ExtractItem*> ItemsWith(
    const fat12::ExtractReport& report, const std::function<bool(fat12::ExtractStatus)>& which) {
  std::vector<const fat12::ExtractItem*> items;
  for (const fat12::ExtractItem& item : report.items) {
    if (which(item.status)) items.push_back(&item);
  }
  return items;
}

// "3 files, 1 folder", "1 file", "nothing".
QString Files(qsizetype files, qsizetype folders) {
  QStringList parts;
  if (files > 0)
    parts << (files == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(files));
  if (folders > 0) {
    parts << (folders == 1 ? QStringLiteral("1 folder")
                           : QStringLiteral("%1 folders").arg(folders));
  }
  return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
}

int Ask(const QString& text, const QString& caption, int flags) {
  return vcl::Application->MessageBoxW(text, caption, flags);
}

// The tree that drags: it asks its window for the files when a drag begins.
class FileTree : public QTreeWidget {
 public:
  FileTree(QWidget* parent, std::function<std::unique_ptr<QMimeData>()> dragData)
      : QTreeWidget(parent), dragData_(std::move(dragData)) {}

 protected:
  void startDrag(Qt::DropActions /*supportedActions*/) override {
    std::unique_ptr<QMimeData> files;
    // Not while a command of the main window runs; a failure is said in a box.
    vcl::Application->HandleMessage([&] { files = dragData_(); });
    if (files) vcl::DragFilesOut(this, std::move(files));
  }

 private:
  std::function<std::unique_ptr<QMimeData>()> dragData_;
};

}  // namespace

FilesWindow::FilesWindow(QWidget* owner, int position, diskimage::DiskFiles files)
    : QWidget(owner, Qt::Window), position_(position) {
  setAttribute(Qt::WA_DeleteOnClose);
  // One of each for all items: an icon is decoded once, however many items show it.
  folderIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
  fileIcon_ = style()->standardIcon(QStyle::SP_FileIcon);
  tree_ = new FileTree(this, [this] { return DragData(); });
  tree_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"),
                          QStringLiteral("Modified"), QStringLiteral("Attributes")});
  tree_->headerItem()->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
  tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree_->setDragEnabled(true);
  tree_->setDragDropMode(QAbstractItemView::DragOnly);
  tree_->setUniformRowHeights(true);
  tree_->setAllColumnsShowFocus(true);

  damage_ = new QLabel(this);
  damage_->setWordWrap(true);
  damage_->setTextFormat(Qt::PlainText);
  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  extract_ = new QPushButton(QStringLiteral("Extract\u2026"), this);
  auto* closeButton = new QPushButton(QStringLiteral("Close"), this);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(status_, 1);
  buttons->addWidget(extract_);
  buttons->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tree_, 1);
  layout->addWidget(damage_);
  layout->addLayout(buttons);

  // The same command from the tree's own menu.
  auto* extractAction = new QAction(extract_->text(), tree_);
  tree_->addAction(extractAction);
  tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
  const auto extract = [this] { vcl::Application->HandleMessage([this] { ExtractSelection(); }); };
  connect(extract_, &QPushButton::clicked, this, extract);
  connect(extractAction, &QAction::triggered, this, extract);
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this, extractAction] {
    const bool any = !tree_->selectedItems().isEmpty();
    extract_->setEnabled(any);
    extractAction->setEnabled(any);
  });
  new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { close(); });

  resize(640, 440);
  if (owner) move(owner->geometry().center() - rect().center());
  ShowFiles(std::move(files));
}

FilesWindow::~FilesWindow() = default;

void FilesWindow::ShowFiles(diskimage::DiskFiles files) {
  files_ = std::move(files);
  const QString label = FromUtf8(files_.tree.label);
  setWindowTitle(label.isEmpty()
                     ? QStringLiteral("Files on disk %1").arg(position_)
                     : QStringLiteral("Files on disk %1: %2").arg(position_).arg(label));
  Fill();
}

QTreeWidgetItem* FilesWindow::MakeItem(int node) const {
  const fat12::Node& n = files_.tree.nodes[static_cast<std::size_t>(node)];
  const fat12::EntryInfo& e = n.entry;
  auto* item = new QTreeWidgetItem;
  item->setData(kName, kNodeRole, node);
  item->setText(kName, FromUtf8(e.name));
  item->setIcon(kName, e.IsFolder() ? folderIcon_ : fileIcon_);
  if (!e.IsFolder()) item->setText(kSize, QString::number(e.size));
  item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
  item->setText(kModified, TimeText(e.modified));
  item->setText(kAttributes, FromUtf8(fat12::AttributeLetters(e.attributes)));
  if (n.damage != fat12::Problem::kNone) {
    const QString why = FromUtf8(std::string(fat12::ProblemText(n.damage)));
    for (int column = kName; column <= kAttributes; ++column) {
      item->setForeground(column, QBrush(Qt::darkRed));
      item->setToolTip(column, QStringLiteral("Damaged: ") + why);
    }
  }
  return item;
}

void FilesWindow::Fill() {
  tree_->clear();
  const std::vector<fat12::Node>& nodes = files_.tree.nodes;
  std::vector<QTreeWidgetItem*> items(nodes.size());
  QList<QTreeWidgetItem*> top;
  int folders = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    items[i] = MakeItem(static_cast<int>(i));
    // A folder comes before its entries, so their parent's item is there.
    if (nodes[i].parent < 0) {
      top << items[i];
    } else {
      items[static_cast<std::size_t>(nodes[i].parent)]->addChild(items[i]);
    }
    folders += nodes[i].entry.IsFolder() ? 1 : 0;
  }
  tree_->addTopLevelItems(top);
  // Wide enough for what any disk holds, folded or not: the sizes of a disk area have six
  // digits at most.
  QHeaderView* header = tree_->header();
  const QFontMetrics metrics(tree_->font());
  const int margin = 2 * tree_->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
  header->resizeSection(kName, 300);
  header->resizeSection(kSize, metrics.horizontalAdvance(QStringLiteral("8888888")) + margin);
  header->resizeSection(kModified,
                        metrics.horizontalAdvance(QStringLiteral("8888-88-88 88:88:88")) + margin);
  header->resizeSection(kAttributes, std::max(metrics.horizontalAdvance(QStringLiteral("d-rhsa")),
                                              header->sectionSizeHint(kAttributes)) +
                                         margin);
  extract_->setEnabled(false);

  const std::vector<fat12::Damage>& damage = files_.tree.damage;
  if (damage.empty()) {
    damage_->clear();
    damage_->hide();
  } else {
    QString text = QStringLiteral("This disk is damaged, so not everything on it can be read: ") +
                   FromUtf8(fat12::DamageText(damage.front()));
    if (damage.size() > 1) text += QStringLiteral(" (and %1 more)").arg(damage.size() - 1);
    damage_->setText(text + QLatin1Char('.'));
    damage_->show();
  }
  status_->setText(Files(static_cast<qsizetype>(nodes.size()) - folders, folders));
}

std::vector<int> FilesWindow::SelectedNodes() const {
  std::vector<int> nodes;
  for (const QTreeWidgetItem* item : tree_->selectedItems()) {
    nodes.push_back(item->data(kName, kNodeRole).toInt());
  }
  std::ranges::sort(nodes);
  return nodes;
}

QString FilesWindow::StatusText() const {
  return status_->text();
}

QString FilesWindow::DamageText() const {
  return damage_->text();
}

QString FilesWindow::Counted(const fat12::ExtractReport& report, bool written) const {
  qsizetype files = 0;
  qsizetype folders = 0;
  for (const fat12::ExtractItem& item : report.items) {
    if ((item.status == fat12::ExtractStatus::kWritten) != written) continue;
    const bool folder = files_.tree.nodes[static_cast<std::size_t>(item.node)].entry.IsFolder();
    (folder ? folders : files) += 1;
  }
  return Files(files, folders);
}

fat12::ExtractReport FilesWindow::Extract(const std::vector<int>& nodes, const fs::path& folder,
                                          bool replace) const {
  return fat12::ExtractNodes(files_.area, files_.tree, nodes, folder,
                             {.replace = replace, .keepOut = vrx::OwnFilesOf(files_.container)});
}

void FilesWindow::ExtractSelection() {
  const std::vector<int> nodes = SelectedNodes();
  if (nodes.empty()) return;
  const vcl::DialogOwner owner(this);
  vcl::FileDialogRequest request;
  request.folder = true;
  request.title = QStringLiteral("Extract to folder");
  request.initialDir = lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_;
  const std::optional<QString> chosen = vcl::Modal().FileDialog(request);
  if (!chosen) return;
  lastFolder_ = *chosen;
  const fs::path folder = NativePath(*chosen);
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    Ask(*chosen + QStringLiteral(" is no folder: nothing was written."), kExtractCaption,
        vcl::MB_ICONERROR);
    return;
  }

  fat12::ExtractReport report = Extract(nodes, folder, false);
  const auto inTheWay =
      ItemsWith(report, [](fat12::ExtractStatus s) { return s == fat12::ExtractStatus::kExists; });
  if (!inTheWay.empty()) {
    const QString question = QStringLiteral(
                                 "These are in %1 already:\n%2\n\nReplace them? No and "
                                 "Cancel write nothing.")
                                 .arg(*chosen, ItemLines(inTheWay, folder, false));
    if (Ask(question, kExtractCaption, vcl::MB_ICONWARNING | vcl::MB_YESNOCANCEL) != vcl::IDYES) {
      status_->setText(QStringLiteral("Nothing was extracted."));
      return;
    }
    report = Extract(nodes, folder, true);
  }

  const auto failed =
      ItemsWith(report, [](fat12::ExtractStatus s) { return s != fat12::ExtractStatus::kWritten; });
  const std::size_t written = report.items.size() - failed.size();
  status_->setText(QStringLiteral("Extracted to %1: %2").arg(*chosen, Counted(report, true)) +
                   (failed.empty()
                        ? QString()
                        : QStringLiteral("; %1 could not be").arg(Counted(report, false))));
  if (!failed.empty()) {
    QString text = QStringLiteral("Not everything could be extracted to %1:\n%2")
                       .arg(*chosen, ItemLines(failed, folder));
    if (written > 0) text += QStringLiteral("\n\nThe others were written.");
    Ask(text, kExtractCaption, vcl::MB_ICONERROR);
  }
}

std::unique_ptr<QMimeData> FilesWindow::DragData() {
  const std::vector<int> nodes = SelectedNodes();
  if (nodes.empty()) return nullptr;
  const vcl::DialogOwner owner(this);
  auto dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("vrek-XXXXXX")));
  if (!dir->isValid()) {
    Ask(QStringLiteral("The files cannot be dragged out: no temporary folder can be made (%1).")
            .arg(dir->errorString()),
        kExtractCaption, vcl::MB_ICONERROR);
    return nullptr;
  }
  const fs::path folder = NativePath(dir->path());
  const fat12::ExtractReport report = Extract(nodes, folder, false);
  if (!report.Complete()) {
    const auto failed = ItemsWith(
        report, [](fat12::ExtractStatus s) { return s != fat12::ExtractStatus::kWritten; });
    Ask(QStringLiteral("The files cannot be dragged out:\n%1").arg(ItemLines(failed, folder)),
        kExtractCaption, vcl::MB_ICONERROR);
    return nullptr;  // the temporary folder goes with what was written into it
  }
  QStringList paths;
  for (const fat12::ExtractItem& item : report.items) {
    if (item.target.parent_path() == folder) paths << ShownPath(item.target);
  }
  drags_.push_back(std::move(dir));
  return vcl::FileDragData(paths);
}
