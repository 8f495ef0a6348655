// The find bar: the core's find on a worker thread, its matches posted to the window's thread,
// and the selection of the next matching line.
#include "app/find_bar.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "actions/texts.h"
#include "app/Unit1.h"
#include "platform/vcl/sysutils.h"

using namespace vcl;

// One search of the container, on its thread. What it finds waits here until the bar takes it:
// one queued call at a time is on its way, however fast the matches come.
class FindBar::Search final : public diskimage::FindListener {
 public:
  struct Batch {
    std::vector<Hit> hits;
    int position = 0;
    int total = 0;
    std::vector<int> damaged;  // the positions of disks found damaged since the last batch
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
    if (position != lastDamaged_) pending_.damaged.push_back(position);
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
    // A call still queued when the bar goes is dropped with it.
    bar_.delivered_.Post([bar = &bar_, id = id_] { bar->Deliver(id); });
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

FindBar::FindBar(TForm1& form) : TComponent(&form), form_(form) {
  find_ = [this](const std::filesystem::path& container, const diskimage::NamePattern& pattern,
                 diskimage::FindListener& listener) {
    return diskimage::FindInContainerCached(container, pattern, listener, cache_);
  };
  bar_ = new TToolBar(&form);
  bar_->SetAlign(alBottom);
  auto* label = new TLabel(&form);
  label->SetCaption(u"Find:");
  label->SetParent(bar_);
  field_ = new TEdit(&form);
  field_->SetTextHint(u"name, label or file (*.exe)");
  field_->SetConstraints(260, 260);  // as wide whatever the text beside it says
  field_->SetHint(
      u"Disks whose name or label, or one of whose files, matches. Case and diacritics do not "
      u"count; * ? [...] match whole names, a / paths. Enter or F3: the next one.");
  field_->SetParent(bar_);
  progress_ = new TProgressBar(&form);
  progress_->SetConstraints(0, 160);
  progress_->SetParent(bar_);
  progress_->SetVisible(false);
  info_ = new TLabel(&form);
  info_->SetConstraints(120, 0);
  info_->SetParent(bar_);
  info_->SetAlign(alClient);  // the room left
  auto* close = new TSpeedButton(&form);
  close->SetGlyph(glClose);
  close->SetHint(u"Close (Escape)");
  close->SetParent(bar_);
  bar_->SetVisible(false);

  escape_ = new TAction(&form);
  escape_->SetShortCut(VK_ESCAPE);
  escape_->OnExecute = [this](TObject*) { Close(); };
  escape_->SetEnabled(false);
  field_->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key != VK_RETURN) return;
    key = 0;
    FindNext();
  };
  field_->OnChange = [this](TObject*) { Stop(); };
  close->OnClick = [this](TObject*) { Close(); };
}

FindBar::~FindBar() {
  search_.reset();
}

bool FindBar::Searching() const {
  return search_ && !finished_;
}

std::optional<std::string> FindBar::ShownPath(int position) const {
  if (!lastShown_ || lastShown_->position != position ||
      lastShown_->what == diskimage::FindMatch::What::kDisk) {
    return std::nullopt;
  }
  return lastShown_->path;
}

std::string FindBar::Info() const {
  return WideToUtf8(info_->Caption());
}

void FindBar::Open() {
  if (!form_.Image1->Enabled()) return;  // no container listed yet
  bar_->SetVisible(true);
  escape_->SetEnabled(true);
  field_->SetFocus();
  field_->SelectAll();
}

void FindBar::Close() {
  // The match selected stays the one a files window opened now shows.
  std::optional<Hit> shown = std::move(lastShown_);
  Stop();
  lastShown_ = std::move(shown);
  bar_->SetVisible(false);
  escape_->SetEnabled(false);
  form_.ListBox1->SetFocus();
}

void FindBar::Stop() {
  search_.reset();
  searchedText_.clear();
  hits_.clear();
  disks_ = 0;
  finished_ = false;
  wantedFrom_.reset();
  shown_.reset();
  lastShown_.reset();
  damaged_.clear();
  failure_.clear();
  progress_->SetVisible(false);
  info_->SetCaption({});
}

void FindBar::ListingChanged() {
  Stop();
  cache_.Clear();
}

void FindBar::FindNext() {
  if (!form_.Image1->Enabled()) return;
  form_.WaitForListing();  // the lines a match selects are those of the whole listing
  const WideString text = field_->Text();
  if (text.empty()) {
    Open();
    return;
  }
  if (!bar_->Visible()) {
    bar_->SetVisible(true);
    escape_->SetEnabled(true);
  }
  if (!search_ || text != searchedText_) Start(text);
  const int line = form_.ListBox1->ItemIndex();
  // On the line of the match shown last, the next match (in the same disk first); on any other
  // line, the first match of a line after it.
  if (shown_ && hits_[*shown_].position == line) {
    GoFrom(*shown_ + 1, line - 1);
  } else {
    GoFrom(0, line);
  }
}

void FindBar::Start(const WideString& text) {
  Stop();
  auto pattern = diskimage::NamePattern::Compile(WideToUtf8(text));
  if (!pattern) return;
  searchedText_ = text;
  progress_->SetRange(0, 0);  // busy until the search says how far it is
  progress_->SetVisible(true);
  search_ = std::make_unique<Search>(*this, ++lastId_, vcl::NativePath(form_.ContainerPath),
                                     *std::move(pattern), find_);
}

void FindBar::Deliver(int id) {
  if (!search_ || search_->Id() != id) return;  // a search stopped since
  Search::Batch batch = search_->Take();
  for (Hit& hit : batch.hits) {
    if (hits_.empty() || hits_.back().position != hit.position) ++disks_;
    hits_.push_back(std::move(hit));
  }
  damaged_.insert(damaged_.end(), batch.damaged.begin(), batch.damaged.end());
  if (batch.total > 0) {
    progress_->SetRange(0, batch.total);
    progress_->SetPosition(batch.position);
  }
  if (batch.finished) {
    finished_ = true;
    progress_->SetVisible(false);
    if (batch.result.scan.listing) {
      const actions::MessageText message =
          actions::FailureMessage(batch.result.scan.listing, form_.ContainerPath);
      failure_ = WideToUtf8(ToWideForDisplay(message.text));
    }
  }
  // A command under way reads the selection (Move moves the selected disk): it is left alone.
  if (wantedFrom_ && !Application->Busy()) GoFrom(wantedFrom_->first, wantedFrom_->second);
  ShowInfo();
}

void FindBar::GoFrom(std::size_t from, int line) {
  const int lines = form_.ListBox1->Items->Count();
  const auto listed = [lines](const Hit& hit) { return hit.position < lines; };
  const auto start = hits_.begin() + static_cast<std::ptrdiff_t>(std::min(from, hits_.size()));
  const auto next = std::find_if(
      start, hits_.end(), [&](const Hit& hit) { return hit.position > line && listed(hit); });
  wantedFrom_.reset();
  shown_.reset();
  if (next != hits_.end()) {
    Select(static_cast<std::size_t>(next - hits_.begin()), false);
  } else if (!finished_) {
    wantedFrom_ = {from, line};  // the search may find one yet
  } else if (const auto first = std::ranges::find_if(hits_, listed); first != hits_.end()) {
    Select(static_cast<std::size_t>(first - hits_.begin()), true);
  }
  ShowInfo();
}

void FindBar::Select(std::size_t hit, bool fromTheTop) {
  shown_ = hit;
  lastShown_ = hits_[hit];
  shownFromTheTop_ = fromTheTop;
  const int line = hits_[hit].position;
  form_.ListBox1->SetItemIndex(line);
  form_.ListBox1->CentreOn(line);  // in the middle of the list, with the lines around it
}

void FindBar::ShowInfo() {
  std::string text;
  if (!failure_.empty()) {
    text = failure_;
  } else if (wantedFrom_) {
    text = "Searching\u2026";
  } else if (shown_) {
    const Hit& hit = hits_[*shown_];
    text = "Disk " + std::to_string(hit.position) + ": ";
    switch (hit.what) {
      case diskimage::FindMatch::What::kDisk:
        text += "its name or label";
        break;
      case diskimage::FindMatch::What::kFile:
        text += hit.path;
        break;
      case diskimage::FindMatch::What::kFolder:
        text += hit.path + '/';
        break;
    }
    std::string notes;
    if (finished_) {
      // By disks while each has one match; by matches once a disk has several.
      notes = std::to_string(*shown_ + 1) + " of " + std::to_string(hits_.size());
      if (disks_ == static_cast<int>(hits_.size())) {
        notes += hits_.size() == 1 ? " disk" : " disks";
      } else {
        notes += " matches in " + std::to_string(disks_) + (disks_ == 1 ? " disk" : " disks");
      }
    }
    if (shownFromTheTop_) notes += (notes.empty() ? "" : "; ") + std::string("from the top");
    if (!notes.empty()) text += "  (" + notes + ')';
  } else if (finished_) {
    text = hits_.empty() ? "No disk matches" : std::to_string(disks_) + " disk(s) match";
  }
  if (finished_ && !damaged_.empty()) {
    // The damaged ones by their positions, so that the user can look at them.
    constexpr std::size_t kNamed = 8;
    text += "; " + std::to_string(damaged_.size()) +
            (damaged_.size() == 1 ? " damaged disk" : " damaged disks") + " searched in part: ";
    for (std::size_t i = 0; i < damaged_.size() && i < kNamed; ++i) {
      text += (i > 0 ? ", " : "") + std::to_string(damaged_[i]);
    }
    if (damaged_.size() > kNamed) text += ", \u2026";
  }
  info_->SetCaption(Utf8ToWide(text));
}
