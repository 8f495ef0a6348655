// The find bar: the core's find on a worker thread, its matches handed to the window by queued
// calls, and the selection of the next matching line.
#include "app/find_bar.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMetaObject>
#include <QProgressBar>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "app/Unit1.h"
#include "platform/vcl/qtext.h"
#include "platform/vcl/sysutils.h"

namespace {

// The search field. The window's shortcuts work while it has the focus: a line edit would take
// some of them for its own editing keys (Shift+Del cuts, Ctrl+E goes to the end on X11).
class FindField : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride &&
        IsWindowShortcut(*static_cast<QKeyEvent*>(event))) {
      event->ignore();
      return true;
    }
    return QLineEdit::event(event);
  }

 private:
  bool IsWindowShortcut(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    const QList<QAction*> actions = window()->actions();
    return std::ranges::any_of(actions, [&](const QAction* action) {
      return action->isEnabled() && !action->shortcut().isEmpty() &&
             action->shortcut().matches(pressed) == QKeySequence::ExactMatch;
    });
  }
};

}  // namespace

// One search of the container, on its thread. What it finds waits here until the bar takes it:
// one queued call at a time is on its way, however fast the matches come.
class FindBar::Search final : public diskimage::FindListener {
 public:
  struct Batch {
    std::vector<Hit> hits;
    int position = 0;
    int total = 0;
    int damaged = 0;
    bool finished = false;
    diskimage::FindResult result;
  };

  Search(FindBar& bar, int id, std::filesystem::path container, diskimage::NamePattern pattern,
         FindFunction find)
      : bar_(bar), id_(id), pattern_(std::move(pattern)) {
    thread_ = std::thread([this, container = std::move(container), find = std::move(find)] {
      const diskimage::FindResult result = find(container, pattern_, *this);
      {
        const std::lock_guard lock(mutex_);
        pending_.finished = true;
        pending_.result = result;
      }
      Post();
    });
  }

  ~Search() override {
    cancelled_ = true;
    thread_.join();
  }

  int Id() const { return id_; }

  // On the window's thread: what came since the last call.
  Batch Take() {
    const std::lock_guard lock(mutex_);
    Batch batch = std::move(pending_);
    pending_ = {};
    pending_.position = batch.position;
    pending_.total = batch.total;
    posted_ = false;
    return batch;
  }

  // On the search's thread.
  void Matched(const diskimage::FindMatch& match) override {
    {
      const std::lock_guard lock(mutex_);
      pending_.hits.push_back({match.position, match.what, match.path});
    }
    Post();
  }
  void Damaged(int position, const diskimage::fat12::Damage& /*damage*/) override {
    const std::lock_guard lock(mutex_);
    if (position != lastDamaged_) ++pending_.damaged;
    lastDamaged_ = position;
  }
  void Progress(int position, int total) override {
    {
      const std::lock_guard lock(mutex_);
      pending_.position = position;
      pending_.total = total;
    }
    Post();
  }
  bool Cancelled() override { return cancelled_; }

 private:
  void Post() {
    {
      const std::lock_guard lock(mutex_);
      if (posted_) return;
      posted_ = true;
    }
    // The bar is the context: a call still queued when it goes is dropped with it.
    QMetaObject::invokeMethod(
        &bar_, [bar = &bar_, id = id_] { bar->Deliver(id); }, Qt::QueuedConnection);
  }

  FindBar& bar_;
  const int id_;
  const diskimage::NamePattern pattern_;
  std::atomic<bool> cancelled_ = false;
  std::mutex mutex_;
  Batch pending_;
  bool posted_ = false;
  int lastDamaged_ = -1;
  std::thread thread_;  // last: it starts once everything it uses is there
};

FindBar::FindBar(TForm1& form)
    : QToolBar(form.Widget()), form_(form), find_(diskimage::FindInContainer) {
  setObjectName(QStringLiteral("FindBar"));
  setMovable(false);
  setFloatable(false);
  auto* label = new QLabel(QStringLiteral("Find:"), this);
  field_ = new FindField(this);
  field_->setPlaceholderText(QStringLiteral("name, label or file (*.exe)"));
  field_->setMaximumWidth(260);
  field_->setToolTip(QStringLiteral(
      "Disks whose name or label, or one of whose files, matches. Case and diacritics do not "
      "count; * ? [...] match whole names, a / paths. Enter or F3: the next one."));
  progress_ = new QProgressBar(this);
  progress_->setMaximumWidth(160);
  progress_->setTextVisible(false);
  info_ = new QLabel(this);
  info_->setTextFormat(Qt::PlainText);
  info_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);  // the room left
  info_->setMinimumWidth(120);
  auto* close = new QToolButton(this);
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close->setToolTip(QStringLiteral("Close (Escape)"));
  close->setAutoRaise(true);
  addWidget(label);
  addWidget(field_);
  // A tool bar shows and hides its widgets through their actions.
  progressShown_ = addWidget(progress_);
  progressShown_->setVisible(false);
  addWidget(info_);
  addWidget(close);

  QMainWindow* window = form.Widget();
  window->addToolBar(Qt::BottomToolBarArea, this);
  hide();
  // The window's own menu would offer to show and hide the bar: it has none, as before.
  window->setContextMenuPolicy(Qt::NoContextMenu);

  const auto command = [](auto step) { return [step] { vcl::Application->HandleMessage(step); }; };
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), window, command([this] { Open(); }));
  new QShortcut(QKeySequence(Qt::Key_F3), window, command([this] { FindNext(); }));
  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window, command([this] { Close(); }));
  escape_->setEnabled(false);
  connect(field_, &QLineEdit::returnPressed, this, command([this] { FindNext(); }));
  connect(field_, &QLineEdit::textEdited, this, [this] { Stop(); });
  connect(close, &QToolButton::clicked, this, command([this] { Close(); }));
}

FindBar::~FindBar() {
  search_.reset();
}

bool FindBar::Searching() const {
  return search_ && !finished_;
}

QString FindBar::Info() const {
  return info_->text();
}

void FindBar::Open() {
  if (!form_.Image1->Enabled()) return;  // no container listed yet
  show();
  escape_->setEnabled(true);
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void FindBar::Close() {
  Stop();
  hide();
  escape_->setEnabled(false);
  form_.ListBox1->Widget()->setFocus(Qt::OtherFocusReason);
}

void FindBar::Stop() {
  search_.reset();
  searchedText_.clear();
  hits_.clear();
  finished_ = false;
  wanted_.reset();
  shown_.reset();
  damaged_ = 0;
  failure_.clear();
  progressShown_->setVisible(false);
  info_->clear();
}

void FindBar::FindNext() {
  if (!form_.Image1->Enabled()) return;
  if (field_->text().isEmpty()) {
    Open();
    return;
  }
  if (isHidden()) {
    show();
    escape_->setEnabled(true);
  }
  if (!search_ || field_->text() != searchedText_) Start(field_->text());
  GoAfter(form_.ListBox1->ItemIndex());
}

void FindBar::Start(const QString& text) {
  Stop();
  const QByteArray utf8 = text.toUtf8();
  auto pattern = diskimage::NamePattern::Compile(std::string_view(utf8.constData(), utf8.size()));
  if (!pattern) return;
  searchedText_ = text;
  progress_->setRange(0, 0);  // busy until the search says how far it is
  progressShown_->setVisible(true);
  search_ = std::make_unique<Search>(*this, ++lastId_, vcl::NativePath(form_.ContainerPath),
                                     *std::move(pattern), find_);
}

void FindBar::Deliver(int id) {
  if (!search_ || search_->Id() != id) return;  // a search stopped since
  Search::Batch batch = search_->Take();
  for (Hit& hit : batch.hits) {
    if (hits_.empty() || hits_.back().position != hit.position) hits_.push_back(std::move(hit));
  }
  damaged_ += batch.damaged;
  if (batch.total > 0) {
    progress_->setRange(0, batch.total);
    progress_->setValue(batch.position);
  }
  if (batch.finished) {
    finished_ = true;
    progressShown_->setVisible(false);
    if (batch.result.scan.listing) {
      const vrx::MessageText message =
          vrx::FailureMessage(batch.result.scan.listing, form_.ContainerPath);
      failure_ = vcl::ToQStringForDisplay(message.text);
    }
  }
  // A command under way reads the selection (Move moves the selected disk): it is left alone.
  if (wanted_ && !vcl::Application->Busy()) GoAfter(*wanted_);
  ShowInfo();
}

void FindBar::GoAfter(int line) {
  const int lines = form_.ListBox1->Items->Count();
  const auto listed = [lines](const Hit& hit) { return hit.position < lines; };
  const auto next = std::ranges::find_if(
      hits_, [&](const Hit& hit) { return hit.position > line && listed(hit); });
  wanted_.reset();
  shown_.reset();
  if (next != hits_.end()) {
    Select(static_cast<std::size_t>(next - hits_.begin()), false);
  } else if (!finished_) {
    wanted_ = line;  // the search may find one yet
  } else if (const auto first = std::ranges::find_if(hits_, listed); first != hits_.end()) {
    Select(static_cast<std::size_t>(first - hits_.begin()), true);
  }
  ShowInfo();
}

void FindBar::Select(std::size_t hit, bool fromTheTop) {
  shown_ = hit;
  shownFromTheTop_ = fromTheTop;
  const int line = hits_[hit].position;
  form_.ListBox1->SetItemIndex(line);
  // In the middle of the list, with the lines around it.
  QListWidget* list = form_.ListBox1->Widget();
  list->scrollToItem(list->item(line), QAbstractItemView::PositionAtCenter);
}

void FindBar::ShowInfo() {
  QString text;
  if (!failure_.isEmpty()) {
    text = failure_;
  } else if (wanted_) {
    text = QStringLiteral("Searching\u2026");
  } else if (shown_) {
    const Hit& hit = hits_[*shown_];
    text = QStringLiteral("Disk %1: ").arg(hit.position);
    switch (hit.what) {
      case diskimage::FindMatch::What::kDisk:
        text += QStringLiteral("its name or label");
        break;
      case diskimage::FindMatch::What::kFile:
        text += QString::fromStdString(hit.path);
        break;
      case diskimage::FindMatch::What::kFolder:
        text += QString::fromStdString(hit.path) + QLatin1Char('/');
        break;
    }
    QStringList notes;
    if (finished_) {
      notes << QStringLiteral("%1 of %2 %3")
                   .arg(*shown_ + 1)
                   .arg(hits_.size())
                   .arg(hits_.size() == 1 ? QStringLiteral("disk") : QStringLiteral("disks"));
    }
    if (shownFromTheTop_) notes << QStringLiteral("from the top");
    if (!notes.isEmpty()) text += QStringLiteral("  (") + notes.join(QStringLiteral("; ")) + ')';
  } else if (finished_) {
    text = hits_.empty() ? QStringLiteral("No disk matches")
                         : QStringLiteral("%1 disk(s) match").arg(hits_.size());
  }
  if (finished_ && damaged_ > 0) {
    text += QStringLiteral("; %1 damaged disk(s) searched in part").arg(damaged_);
  }
  info_->setText(text);
}
