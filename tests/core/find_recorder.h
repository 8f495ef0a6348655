// A find listener for tests that keeps everything it hears: each match (where, what, the path,
// and the listing's line apart), damage, progress; it cancels after a chosen number of matches.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "diskimage/disk_find.h"

namespace testing_support {

struct Found {
  int position;
  diskimage::FindMatch::What what;
  std::string path;
  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << f.position << " " << static_cast<int>(f.what) << " " << f.path;
  }
};

class FindRecorder : public diskimage::FindListener {
 public:
  void Matched(const diskimage::FindMatch& match) override {
    found.push_back({match.position, match.what, match.path});
    lines.push_back(match.line);
    if (cancelAfter >= 0 && static_cast<int>(found.size()) >= cancelAfter) cancel = true;
  }
  void Damaged(int position, const diskimage::fat12::Damage& damage) override {
    damaged.emplace_back(position, damage);
  }
  void Progress(int position, int total) override { progress.emplace_back(position, total); }
  bool Cancelled() override { return cancel; }

  std::vector<Found> found;
  std::vector<std::string> lines;
  std::vector<std::pair<int, diskimage::fat12::Damage>> damaged;
  std::vector<std::pair<int, int>> progress;
  int cancelAfter = -1;
  bool cancel = false;
};

}  // namespace testing_support
