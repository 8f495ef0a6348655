// Finding disks in a container by name, label or the names of their files.
#include "diskimage/disk_find.h"

#include <algorithm>
#include <memory>

#include "container/slot_reader.h"
#include "diskimage/fat12_tree.h"
#include "diskimage/fat12_volume.h"
#include "platform/text/cp1250.h"
#include "platform/text/cp852.h"
#include "platform/text/search_fold.h"
#include "platform/text/utf8.h"

namespace diskimage {
namespace {

using fat12::ByteRange;
using fat12::FolderRef;
using fat12::RawEntry;

bool FieldMatches(std::string_view cp1250, const NamePattern& pattern) {
  while (!cp1250.empty() && cp1250.back() == ' ') cp1250.remove_suffix(1);
  return !cp1250.empty() && pattern.MatchesText(text::Cp1250ToUtf8(cp1250));
}

void FoldLongName(std::u16string_view units, std::u32string& out) {
  for (std::size_t pos = 0; pos < units.size();)
    text::AppendFolded(text::NextUtf16(units, pos), out);
}

void FoldShortName(const RawEntry& entry, std::u32string& out) {
  std::array<std::uint8_t, fat12::kShortNameSize + 1> name;
  const std::size_t n = entry.ShortNameBytes(name);
  for (std::size_t i = 0; i < n; ++i) text::AppendFolded(text::Cp852CodePoint(name[i]), out);
}

int DisksIn(std::uint64_t containerSize) {
  const std::uint64_t whole = containerSize / vrx::kSlotSize;
  const bool partial = containerSize % vrx::kSlotSize >= vrx::kProbeSize;
  return static_cast<int>(std::max<std::uint64_t>(1, whole + (partial ? 1 : 0)));
}

// The scan's listener: each disk identified as the listing does, then searched.
class Finder final : public vrx::ScanListener, public fat12::TreeVisitor, public fat12::AreaSource {
 public:
  Finder(vrx::BufferSpan buffer, vrx::SlotReader& reader, const NamePattern& pattern,
         FindListener& listener)
      : buffer_(buffer),
        area_(vrx::SlotImage(buffer).subspan<vrx::kHeaderSize>()),
        reader_(reader),
        pattern_(pattern),
        listener_(listener),
        total_(DisksIn(reader.ContainerSize())) {}

  bool cancelled() const { return cancelled_; }

  void ContainerOpened() override {}

  std::uint64_t DescribeDisk(int position) override {
    const auto probe = vrx::ProbeArea(buffer_);
    const DiskDescription disk = IdentifyDisk(probe);
    if (Stopped()) return disk.imageSize;
    listener_.Progress(position, total_);
    match_.position = position;
    match_.disk = disk;
    match_.line = ListLine(position, disk);
    if (DiskMatches(disk, pattern_)) Report(FindMatch::What::kDisk, {});
    if (disk.kind == DiskKind::kFat12) SearchFiles(probe);
    return disk.imageSize;
  }

 private:
  void SearchFiles(vrx::ProbeSpan probe) {
    // The boot sector came with the probe; the walk fetches the rest.
    std::ranges::copy(probe.subspan<vrx::kHeaderSize>(), area_.begin());
    const fat12::VolumeResult volume = fat12::ReadVolume(area_);
    if (!volume.volume) {
      listener_.Damaged(match_.position, {volume.problem, ""});
      return;
    }
    foldedFolderId_ = kNoFolder;
    nextId_ = 0;
    fat12::WalkTree(area_, *volume.volume, *this, *this);
  }

  bool Fetch(ByteRange range) override {
    const auto into = area_.subspan(range.offset, range.length);
    return reader_.ReadDiskArea(match_.position, range.offset, into).status ==
           vrx::SlotRead::kWhole;
  }

  int Entry(const FolderRef& folder, const RawEntry& entry) override {
    if (Matches(folder, entry)) {
      Report(entry.IsFolder() ? FindMatch::What::kFolder : FindMatch::What::kFile,
             fat12::ChildPath(folder.path, entry.Name()));
    }
    return nextId_++;
  }

  bool Matches(const FolderRef& folder, const RawEntry& entry) {
    folded_.clear();
    if (pattern_.MatchesPaths()) {
      if (folder.id != foldedFolderId_) {
        foldedFolder_ = folder.depth == 0 ? std::u32string() : text::FoldUtf8(folder.path);
        foldedFolderId_ = folder.id;
      }
      folded_.assign(foldedFolder_).push_back('/');
      if (entry.LongName().empty()) {
        FoldShortName(entry, folded_);
      } else {
        FoldLongName(entry.LongName(), folded_);
      }
      return pattern_.Matches(folded_);
    }
    if (!entry.LongName().empty()) {
      FoldLongName(entry.LongName(), folded_);
      if (pattern_.Matches(folded_)) return true;
      folded_.clear();
    }
    FoldShortName(entry, folded_);
    return pattern_.Matches(folded_);
  }

  void Damaged(const FolderRef& folder, fat12::Problem problem) override {
    listener_.Damaged(match_.position, {problem, std::string(folder.path)});
  }

  bool Stopped() override {
    if (!cancelled_) cancelled_ = listener_.Cancelled();
    return cancelled_;
  }

  void Report(FindMatch::What what, std::string path) {
    if (Stopped()) return;  // nothing more once cancelled, not even the rest of this folder
    match_.what = what;
    match_.path = std::move(path);
    listener_.Matched(match_);
  }

  static constexpr int kNoFolder = -2;

  vrx::BufferSpan buffer_;
  std::span<std::uint8_t> area_;  // the disk area of the slot image: ranges land at their offsets
  vrx::SlotReader& reader_;
  const NamePattern& pattern_;
  FindListener& listener_;
  const int total_;
  bool cancelled_ = false;
  FindMatch match_;
  int nextId_ = 0;
  int foldedFolderId_ = kNoFolder;
  std::u32string foldedFolder_;
  std::u32string folded_;
};

}  // namespace

bool DiskMatches(const DiskDescription& disk, const NamePattern& pattern) {
  if (disk.kind == DiskKind::kUnknown || pattern.MatchesPaths()) return false;
  return FieldMatches(disk.name, pattern) || FieldMatches(disk.label, pattern);
}

FindResult FindInContainer(const std::filesystem::path& container, const NamePattern& pattern,
                           FindListener& listener) {
  FindResult result;
  auto reader = vrx::SlotReader::Open(container);
  if (!reader) {
    result.scan.listing = {vrx::FailureKind::kOpenContainer};
    return result;
  }
  const auto bytes = std::make_unique<std::uint8_t[]>(vrx::kBufferSize);
  const vrx::BufferSpan buffer(bytes.get(), vrx::kBufferSize);
  Finder finder(buffer, *reader, pattern, listener);
  result.scan = vrx::ScanContainer(container, buffer, {}, finder);
  result.cancelled = finder.cancelled();
  return result;
}

}  // namespace diskimage
