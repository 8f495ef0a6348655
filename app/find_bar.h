// The main window's find bar: a search field that selects the next line whose disk's name or
// label, or one of whose files, matches, as `vrx find` finds them; the container is searched on
// a thread of its own, with its progress shown, so the window never waits for it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "diskimage/disk_find.h"
#include "diskimage/find_cache.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"

class TForm1;

class FindBar : public vcl::TComponent {
 public:
  // How a container is searched: diskimage::FindInContainerCached through the bar's cache,
  // which a test may watch.
  using FindFunction = std::function<diskimage::FindResult(
      const std::filesystem::path&, const diskimage::NamePattern&, diskimage::FindListener&)>;

  // Puts itself, hidden, at the bottom of `form`'s window, with the shortcut Escape (Close)
  // while it is shown; Ctrl+F (Open) and F3 (FindNext) are the File menu's.
  explicit FindBar(TForm1& form);
  // Stops a search under way and waits for it.
  ~FindBar() override;

  // Shows the bar with its field's text selected and the focus in it. Nothing until a
  // container has been listed.
  void Open();
  // Stops the search and hides the bar; the focus goes back to the list.
  void Close();
  // Selects and shows the next match of the field's text: on the line of the match shown last,
  // the next file or folder of that disk that matches, else the first of the next matching
  // line after the selected one (from the top when none is), going round after the last. The
  // container is searched when the text is new: the line is selected as soon as the search finds
  // it.
  void FindNext();
  // Stops a search under way and forgets its matches, which name lines of the list as it was:
  // called before the container is changed or listed again.
  void Stop();
  // Stop, and what the finds read of the listing forgotten: the container is changed or listed
  // again.
  void ListingChanged();
  // The bytes the finds of this listing keep (read on the window's thread, no search under way).
  std::uint64_t CachedBytes() const { return cache_.Bytes(); }

  // The file or folder of the match selected last (its path from the disk's root, UTF-8), when
  // that match is a file or folder of the disk at `position`; kept when the bar is closed, and
  // forgotten when the list changes.
  std::optional<std::string> ShownPath(int position) const;

  // Whether a search is under way: begun, and not all it found has been taken in yet.
  bool Searching() const;
  // What the bar says (UTF-8): the line it selected and why, that it searches, that nothing
  // matches.
  std::string Info() const;
  bool Visible() const { return bar_->Visible(); }
  vcl::TEdit* Field() const { return field_; }
  vcl::TProgressBar* ProgressBar() const { return progress_; }
  void SetFindFunction(FindFunction find) { find_ = std::move(find); }

 private:
  class Search;
  struct Hit {
    int position = 0;
    diskimage::FindMatch::What what = diskimage::FindMatch::What::kDisk;
    std::string path;  // UTF-8, for a file or folder
  };

  void Start(const vcl::WideString& text);
  // What the search `id` found since the last delivery (a search stopped since gets nothing).
  void Deliver(int id);
  // Selects the first match from the hit `from` on of a listed line after `line` or, once the
  // search is over, the first of all; else waits for the search to find one.
  void GoFrom(std::size_t from, int line);
  void Select(std::size_t hit, bool fromTheTop);
  // Says what the bar knows: the line it selected and why, that it searches, how many match.
  void ShowInfo();

  TForm1& form_;
  vcl::TToolBar* bar_;
  vcl::TEdit* field_;
  vcl::TProgressBar* progress_;
  vcl::TLabel* info_;
  vcl::TAction* escape_;
  FindFunction find_;
  // What the finds read, for the next find on the same listing; used by one search at a time.
  diskimage::FindCache cache_;

  vcl::TMainThreadQueue delivered_;  // what the search posts; before search_, so it outlives it
  std::unique_ptr<Search> search_;
  int lastId_ = 0;
  vcl::WideString searchedText_;  // the text the matches are for
  std::vector<Hit> hits_;         // every match, in position order, a disk's in its order
  int disks_ = 0;                 // the disks the matches are in
  bool finished_ = false;         // the search has ended: hits_ is every match
  // FindNext waits for a match from this hit on, of a line after this one.
  std::optional<std::pair<std::size_t, int>> wantedFrom_;
  std::optional<std::size_t> shown_;  // the hit selected last
  std::optional<Hit> lastShown_;      // the same, kept when the bar closes
  bool shownFromTheTop_ = false;
  std::vector<int> damaged_;  // the disks whose files could be searched only in part
  std::string failure_;       // UTF-8: why the container could not be searched
};
