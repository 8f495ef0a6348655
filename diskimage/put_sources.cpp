// Finding, sizing and reading the files and folders that go onto a FAT12 disk.
#include "diskimage/put_sources.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

#include "diskimage/fat12_tree.h"
#include "platform/files/files.h"

namespace diskimage {
namespace {

namespace fs = std::filesystem;
using fat12::DosTime;

std::string Utf8Name(const fs::path& name) {
  const std::u8string utf8 = name.u8string();
  return std::string(utf8.begin(), utf8.end());
}

DosTime FromTm(const std::tm& tm) {
  return DosTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<DosTime> LocalDosTime(std::time_t time) {
  std::tm tm{};
#ifdef _WIN32
  if (localtime_s(&tm, &time) != 0) return std::nullopt;
#else
  if (localtime_r(&time, &tm) == nullptr) return std::nullopt;
#endif
  return FromTm(tm);
}

class Gatherer {
 public:
  explicit Gatherer(Sources& sources) : sources_(sources) {}

  // `followed`: the path was named by the user, so a link there is followed.
  void Add(const fs::path& path, const std::string& folder, bool followed, int depth) {
    std::error_code error;
    const fs::file_status status =
        followed ? fs::status(path, error) : fs::symlink_status(path, error);
    // A path the user named goes by the name of what it names: "photos/" and "." too.
    std::error_code absolute;
    const fs::path named = followed ? fs::absolute(path, absolute).lexically_normal() : path;
    fs::path name = named.filename();
    if (name.empty()) name = named.parent_path().filename();
    SourceItem item{path, {folder, Utf8Name(name), false, 0}, ModifiedDosTime(path)};
    if (!error && fs::is_regular_file(status)) {
      item.planned.size = fs::file_size(path, error);
      if (error) return sources_.skipped.push_back(path);
      sources_.items.push_back(std::move(item));
      return;
    }
    // A link inside a folder that leads to a file is taken as the file; to a folder, never.
    if (!error && fs::is_symlink(status) && fs::is_regular_file(fs::status(path, error)) &&
        !error) {
      return Add(path, folder, true, depth);
    }
    if (error || !fs::is_directory(status) || depth > fat12::kMaxDepth) {
      return sources_.skipped.push_back(path);
    }
    item.planned.isFolder = true;
    const std::string inside = fat12::ChildPath(folder, item.planned.name);
    sources_.items.push_back(std::move(item));
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      entries.push_back(it->path());
    }
    if (error) return sources_.skipped.push_back(path);
    std::ranges::sort(entries);
    for (const fs::path& entry : entries) Add(entry, inside, false, depth + 1);
  }

 private:
  Sources& sources_;
};

// The whole of a file that is at most `limit` bytes long; nothing when it cannot be read or is
// longer.
std::optional<std::vector<std::uint8_t>> ReadWhole(const fs::path& path, std::uint64_t limit) {
  std::optional<files::InputFile> file = files::InputFile::Open(path);
  if (!file || file->Size() > limit) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->Size()));
  const std::optional<std::size_t> read = file->ReadAt(0, bytes);
  if (!read || *read != bytes.size()) return std::nullopt;
  return bytes;
}

}  // namespace

Sources GatherSources(std::span<const fs::path> paths, const std::string& toFolder) {
  Sources sources;
  Gatherer gatherer(sources);
  for (const fs::path& path : paths) gatherer.Add(path, toFolder, true, 0);
  return sources;
}

DosTime ModifiedDosTime(const fs::path& path) {
  std::error_code error;
  const fs::file_time_type written = fs::last_write_time(path, error);
  if (error) return DosTime{1980, 1, 1, 0, 0, 0};
  const auto system = std::chrono::file_clock::to_sys(written);
  const std::optional<DosTime> local = LocalDosTime(std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(system)));
  return local.value_or(DosTime{1980, 1, 1, 0, 0, 0});
}

DosTime NowDosTime(int* hundredths) {
  const auto now = std::chrono::system_clock::now();
  if (hundredths != nullptr) {
    const auto centis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000 / 10;
    *hundredths = static_cast<int>(centis.count());
  }
  return LocalDosTime(std::chrono::system_clock::to_time_t(now)).value_or(DosTime{1980, 1, 1});
}

PutOutcome PutSources(fat12::DiskWriter& writer, std::span<const SourceItem> items,
                      fat12::IfExists ifExists) {
  PutOutcome outcome;
  std::vector<fat12::PlannedItem> planned;
  for (const SourceItem& item : items) planned.push_back(item.planned);
  const fat12::Plan plan = writer.PlanAdditions(planned);
  if (!plan.refusal.Ok()) {
    outcome.result = plan.refusal;
    return outcome;
  }
  if (!plan.replaced.empty() && ifExists == fat12::IfExists::kRefuse) {
    outcome.result.refusal = fat12::Refusal::kNameExists;
    outcome.result.path = plan.replaced.front();
    outcome.replaced = plan.replaced;
    return outcome;
  }
  if (!plan.fits) {
    outcome.result.refusal = fat12::Refusal::kNoSpace;
    outcome.result.space = plan.space;
    return outcome;
  }
  outcome.replaced = plan.replaced;
  for (const SourceItem& item : items) {
    const fat12::PlannedItem& p = item.planned;
    if (p.isFolder) {
      // A folder there already is used as it is (the plan found no file in its way).
      outcome.result = writer.MakeFolder(p.folder, p.name, item.modified);
      if (outcome.result.refusal == fat12::Refusal::kNameExists) outcome.result = {};
    } else {
      // Sized at the plan: a file grown since is refused rather than put in part.
      const std::optional<std::vector<std::uint8_t>> bytes = ReadWhole(item.source, p.size);
      if (!bytes) {
        outcome.unreadable = item.source;
        return outcome;
      }
      const fat12::NewFile file{p.name, *bytes, item.modified, fat12::attribute::kArchive};
      outcome.result = writer.PutFile(p.folder, file, ifExists);
    }
    if (!outcome.result.Ok()) return outcome;
  }
  return outcome;
}

}  // namespace diskimage
