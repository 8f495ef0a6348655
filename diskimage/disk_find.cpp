// Finding disks in a container by name, label or the names of their files.
#include "diskimage/disk_find.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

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

// The folded text of one name, in memory of its own: a find folds every name of every disk.
// A name all in ASCII (most are) is folded to bytes, which are searched faster.
class FoldedName {
 public:
  void SetLongName(std::u16string_view units) {
    if (SetAscii(units)) return;
    wide_ = 0;
    for (std::size_t pos = 0; pos < units.size();) Add(text::NextUtf16(units, pos));
  }
  void SetShortName(const RawEntry& entry) {
    std::array<std::uint8_t, fat12::kShortNameSize + 1> name;
    const std::size_t n = entry.ShortNameBytes(name);
    if (SetAscii(std::span<const std::uint8_t>(name.data(), n))) return;
    wide_ = 0;
    for (std::size_t i = 0; i < n; ++i) Add(text::Cp852CodePoint(name[i]));
  }

  bool Ascii() const { return ascii_; }
  std::string_view AsciiView() const { return {bytes_.data(), size_}; }
  std::u32string_view WideView() const { return {wideData_.data(), wide_}; }
  // Appends the folded name to `out`, whichever form it has.
  void AppendTo(std::u32string& out) const {
    if (ascii_) {
      out.append(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
    } else {
      out.append(WideView());
    }
  }

 private:
  template <typename Units>
  bool SetAscii(const Units& units) {
    // A count of its own: stores through char would make the compiler reload a member's.
    std::size_t n = 0;
    ascii_ = false;
    for (const auto unit : units) {
      if (unit >= 0x80) return false;
      const auto c = static_cast<unsigned>(unit);
      bytes_[n++] = static_cast<char>(c - 'A' < 26u ? c + ('a' - 'A') : c);
    }
    size_ = n;
    ascii_ = true;
    return true;
  }
  void Add(char32_t cp) { wide_ += text::FoldInto(cp, wideData_.data() + wide_); }

  // A long name has at most 255 units, and each folds to at most kMaxFolded characters.
  std::array<char, 255> bytes_;
  std::array<char32_t, 255 * text::kMaxFolded> wideData_;
  std::size_t size_ = 0;
  std::size_t wide_ = 0;
  bool ascii_ = true;
};

int DisksIn(std::uint64_t containerSize) {
  const std::uint64_t whole = containerSize / vrx::kSlotSize;
  const bool partial = containerSize % vrx::kSlotSize >= vrx::kProbeSize;
  return static_cast<int>(std::max<std::uint64_t>(1, whole + (partial ? 1 : 0)));
}

// The first read of each slot in a find: the slot header, the boot sector, the FATs and root
// folder of a 720 KB floppy (7,680 bytes) and its first 8 data clusters, where the folders made
// first lie. On a card a request costs about a millisecond and 16 KiB take a fraction of it, so
// one request brings in most disks' whole tree.
constexpr std::size_t kHeadSize = 16 * 1'024;
// Ranges of one folder (or the FAT and the root folder) less than this apart are read in one
// request: reading the gap costs less than a request of its own.
constexpr std::uint64_t kJoinGap = 16 * 1'024;

// The scan's listener: each disk identified as the listing does, then searched. With a cache,
// what it reads is kept there; replaying a cache, it reads only what the cache does not hold.
class Finder final : public vrx::ScanListener, public fat12::TreeVisitor, public fat12::AreaSource {
 public:
  Finder(vrx::BufferSpan buffer, vrx::SlotReader& reader, const NamePattern& pattern,
         FindListener& listener, FindCache* cache, bool replay)
      : buffer_(buffer),
        area_(vrx::SlotImage(buffer).subspan<vrx::kHeaderSize>()),
        reader_(reader),
        pattern_(pattern),
        listener_(listener),
        cache_(cache),
        replay_(replay),
        total_(DisksIn(reader.ContainerSize())) {}

  bool cancelled() const { return cancelled_; }
  std::uint64_t reads() const { return reads_; }

  void ContainerOpened() override {}

  std::size_t HeadSize() const override { return kHeadSize; }

  // The head lands in the disk area of the slot image, where the walk reads.
  void SlotHead(int, std::span<const std::uint8_t> head) override {
    ++reads_;
    held_.clear();
    if (head.size() <= vrx::kHeaderSize) return;
    const auto area = head.subspan(vrx::kHeaderSize);
    std::memcpy(area_.data(), area.data(), area.size());  // a loop of bytes, where it is not said
    held_.push_back({0, area.size()});
  }

  std::uint64_t DescribeDisk(int position) override {
    const auto probe = vrx::ProbeArea(buffer_);
    if (cache_ != nullptr && !replay_) cache_->KeepProbe(probe);
    if (replay_) held_.clear();
    const DiskDescription disk = IdentifyDisk(probe);
    if (Stopped()) return disk.imageSize;
    listener_.Progress(position, total_);
    match_.position = position;
    match_.disk = disk;
    match_.line.clear();  // made when the disk first matches: most never do
    if (DiskMatches(disk, pattern_)) Report(FindMatch::What::kDisk, {});
    if (disk.kind == DiskKind::kFat12) SearchFiles(probe);
    return disk.imageSize;
  }

 private:
  void SearchFiles(vrx::ProbeSpan probe) {
    // The boot sector came with the probe (and the head with it, when the scan read one).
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

  bool Fetch(ByteRange range) override { return FetchAll(std::span(&range, 1)) == 1; }

  std::size_t FetchAll(std::span<const ByteRange> ranges) override {
    std::size_t fetched = 0;
    for (; fetched < ranges.size(); ++fetched) {
      const ByteRange range = ranges[fetched];
      const FindCache::Kept kept = Restored(range);
      if (kept == FindCache::Kept::kCut) break;
      if (kept == FindCache::Kept::kNo && !Held(range)) {
        // This range and the ones after it that follow closely: one read.
        std::size_t last = fetched;
        while (last + 1 < ranges.size() && ranges[last + 1].offset >= ranges[last].End() &&
               ranges[last + 1].offset - ranges[last].End() < kJoinGap) {
          ++last;
        }
        if (!Read({range.offset, ranges[last].End() - range.offset})) break;
      }
      const std::uint64_t length = HeldLength(range);
      if (cache_ != nullptr) {
        cache_->KeepRange(match_.position, range, area_.subspan(range.offset, length));
      }
      if (length < range.length) break;  // a disk the container holds in part
    }
    return fetched;
  }

  // From the cache, when one is replayed: what it gives counts as held then.
  FindCache::Kept Restored(ByteRange range) {
    if (!replay_) return FindCache::Kept::kNo;
    const FindCache::Kept kept = cache_->RestoreRange(match_.position, range, area_);
    if (kept == FindCache::Kept::kWhole) held_.push_back(range);
    return kept;
  }

  bool Held(ByteRange range) const { return HeldLength(range) == range.length; }

  // How much of `range`, from its start, the area holds.
  std::uint64_t HeldLength(ByteRange range) const {
    std::uint64_t length = 0;
    for (const ByteRange& held : held_) {
      if (range.offset >= held.offset && range.offset < held.End()) {
        length = std::max(length, std::min(held.End(), range.End()) - range.offset);
      }
    }
    return length;
  }

  // Reads `range` of the disk area into the area. False when the read failed; a range the
  // container holds only in part is held only as far as it goes.
  bool Read(ByteRange range) {
    ++reads_;
    const auto got = reader_.ReadDiskArea(match_.position, range.offset,
                                          area_.subspan(range.offset, range.length));
    if (got.status != vrx::SlotRead::kWhole && got.status != vrx::SlotRead::kCut) return false;
    held_.push_back({range.offset, got.length});
    return true;
  }

  int Entry(const FolderRef& folder, const RawEntry& entry) override {
    if (Matches(folder, entry)) {
      Report(entry.IsFolder() ? FindMatch::What::kFolder : FindMatch::What::kFile,
             fat12::ChildPath(folder.path, entry.Name()));
    }
    return nextId_++;
  }

  bool Matches(const FolderRef& folder, const RawEntry& entry) {
    // The name as it is shown: the long name where there is one. Its short name does not count
    // then, or "*.htm" would find "page.html" through "PAGE~1.HTM", as Windows' search does.
    if (!pattern_.MatchesPaths()) {
      std::optional<bool> matched;
      if (entry.LongName().empty()) {
        std::array<std::uint8_t, fat12::kShortNameSize + 1> name;
        matched = pattern_.MatchesUnfolded(std::span(name.data(), entry.ShortNameBytes(name)));
      } else {
        matched = pattern_.MatchesUnfolded(entry.LongName());
      }
      if (matched) return *matched;
    }
    if (entry.LongName().empty()) {
      name_.SetShortName(entry);
    } else {
      name_.SetLongName(entry.LongName());
    }
    if (!pattern_.MatchesPaths()) {
      return name_.Ascii() ? pattern_.MatchesAscii(name_.AsciiView())
                           : pattern_.Matches(name_.WideView());
    }
    if (folder.id != foldedFolderId_) {
      foldedFolder_ = folder.depth == 0 ? std::u32string() : text::FoldUtf8(folder.path);
      foldedFolderId_ = folder.id;
    }
    path_.assign(foldedFolder_).push_back('/');
    name_.AppendTo(path_);
    return pattern_.Matches(path_);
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
    if (match_.line.empty()) match_.line = ListLine(match_.position, match_.disk);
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
  FindCache* const cache_;  // nothing: nothing is kept
  const bool replay_;       // the listing comes from the cache, not from the scan
  const int total_;
  bool cancelled_ = false;
  std::uint64_t reads_ = 0;
  std::vector<ByteRange> held_;  // ranges of the disk area that hold the disk's bytes
  FindMatch match_;
  int nextId_ = 0;
  int foldedFolderId_ = kNoFolder;
  std::u32string foldedFolder_;
  std::u32string path_;
  FoldedName name_;
};

}  // namespace

bool DiskMatches(const DiskDescription& disk, const NamePattern& pattern) {
  if (disk.kind == DiskKind::kUnknown || pattern.MatchesPaths()) return false;
  return FieldMatches(disk.name, pattern) || FieldMatches(disk.label, pattern);
}

namespace {

FindResult Find(const std::filesystem::path& container, const NamePattern& pattern,
                FindListener& listener, FindCache* cache) {
  FindResult result;
  auto reader = vrx::SlotReader::Open(container);
  if (!reader) {
    result.scan.listing = {vrx::FailureKind::kOpenContainer};
    return result;
  }
  // A cache of another state of the file is of no use: someone has changed it since.
  if (cache != nullptr && cache->Holds() && cache->Scan().stamp != reader->Stamp()) cache->Clear();
  const bool replay = cache != nullptr && cache->Holds();
  if (cache != nullptr && !replay) cache->Clear();
  // Not cleared: the scan fills the probe area, and the walk reads only what it fetched first.
  const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(vrx::kBufferSize);
  const vrx::BufferSpan buffer(bytes.get(), vrx::kBufferSize);
  Finder finder(buffer, *reader, pattern, listener, cache, replay);
  if (replay) {
    for (int position = 0; position < cache->Disks(); ++position) {
      std::ranges::copy(cache->Probe(position), vrx::ProbeArea(buffer).begin());
      finder.DescribeDisk(position);
    }
    result.scan = cache->Scan();
  } else {
    result.scan = vrx::ScanContainer(container, buffer, {}, finder);
    if (cache != nullptr) cache->EndListing(result.scan);
  }
  result.cancelled = finder.cancelled();
  result.reads = finder.reads();
  return result;
}

}  // namespace

FindResult FindInContainer(const std::filesystem::path& container, const NamePattern& pattern,
                           FindListener& listener) {
  return Find(container, pattern, listener, nullptr);
}

FindResult FindInContainerCached(const std::filesystem::path& container, const NamePattern& pattern,
                                 FindListener& listener, FindCache& cache) {
  return Find(container, pattern, listener, &cache);
}

}  // namespace diskimage
