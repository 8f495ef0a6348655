// Changing the files of a FAT12 disk on a copy of its disk area.
#include "diskimage/fat12_write.h"

#include <algorithm>
#include <set>

#include "diskimage/fat12_bytes.h"
#include "diskimage/fat12_tree.h"

namespace diskimage::fat12 {
namespace {

using Entry = std::array<std::uint8_t, kEntrySize>;

// The attributes a caller may give a new file. The folder and volume label bits are masked out, so
// that a file's entry cannot turn into one of another kind.
constexpr std::uint8_t kKeptAttributes =
    attribute::kReadOnly | attribute::kHidden | attribute::kSystem | attribute::kArchive;
constexpr std::uint8_t kCaseBits = short_entry::kLowerName | short_entry::kLowerExtension;
// FAT counts a folder's entries in 16 bits.
constexpr std::size_t kMaxFolderEntries = 65'536;
constexpr std::size_t kSectorSize = 512;

WriteResult Refused(Refusal refusal, std::string path = {}) {
  WriteResult result;
  result.refusal = refusal;
  result.path = std::move(path);
  return result;
}

// The refusal of a name FAT cannot hold; nothing for a good one.
std::optional<WriteResult> BadName(std::string_view name) {
  const NameProblem problem = CheckName(name);
  if (problem == NameProblem::kNone) return std::nullopt;
  WriteResult result = Refused(Refusal::kBadName, std::string(name));
  result.nameProblem = problem;
  return result;
}

// Compares only the low six attribute bits; the top two do not count.
bool IsLongNamePart(std::span<const std::uint8_t> entry) {
  return (entry[short_entry::kAttributes] & 0x3F) == long_name::kLongNameAttributes;
}

// Records where each entry of a walk lies, in the order the reader's tree lists them.
class LocationRecorder final : public TreeVisitor {
 public:
  // `area` must be the start of the very buffer that is walked, since an entry's offset is worked
  // out as the distance between two pointers.
  LocationRecorder(const std::uint8_t* area, std::vector<std::uint64_t>& offsets,
                   std::vector<std::size_t>& longNames)
      : area_(area), offsets_(offsets), longNames_(longNames) {}
  int Entry(const FolderRef&, const RawEntry& entry) override {
    // Both vectors grow by one for each entry, so one index describes the same entry in both.
    offsets_.push_back(static_cast<std::uint64_t>(entry.Bytes().data() - area_));
    longNames_.push_back(entry.LongNameEntries());
    return static_cast<int>(offsets_.size() - 1);
  }
  void Damaged(const FolderRef&, Problem) override {}

 private:
  const std::uint8_t* area_;
  std::vector<std::uint64_t>& offsets_;
  std::vector<std::size_t>& longNames_;
};

// The short entry of a new file or folder.
Entry ShortEntry(std::uint8_t attributes, const DosTime& modified, std::uint16_t cluster,
                 std::uint32_t size) {
  // The name bytes stay zero here; AddEntries fills them in from the stored name, and MakeFolder
  // does so for the two dot entries.
  Entry entry{};
  entry[short_entry::kAttributes] = attributes;
  WriteEntryTimes(entry, modified);
  Write16(entry, short_entry::kFirstCluster, cluster);
  Write32(entry, short_entry::kSize, size);
  return entry;
}

}  // namespace

// A folder's entry slots, in order, wherever its clusters lie.
struct DiskWriter::Folder {
  int node = -1;                        // -1 the root
  std::vector<std::uint16_t> clusters;  // none for the root, which cannot grow
  std::vector<std::uint64_t> slots;     // the offset of each entry slot in the area
  std::size_t end = 0;                  // the first slot at or past the end-of-folder mark
};

// Where `count` entries go: from slot `first` on, after the folder grows by `grow` clusters.
struct DiskWriter::Place {
  std::size_t first = 0;
  std::size_t grow = 0;
};

// Hands out a writer only for a disk whose tree reads without damage and whose files and folders
// share no cluster. Changes free and relink whole chains from their first cluster, so with a
// shared one, removing one file would free part of another.
OpenedDisk DiskWriter::Open(std::span<const std::uint8_t> area) {
  OpenedDisk opened;
  const DiskWriter writer(area);
  if (writer.tree_.Damaged()) {
    opened.result = Refused(Refusal::kDamaged);
    opened.result.damage = writer.tree_.damage.front();
    return opened;
  }
  // Each cluster belongs to one file or folder at most.
  std::vector<bool> claimed(writer.volume_.clusterCount + 2, false);
  for (const Node& node : writer.tree_.nodes) {
    // Claimed gives only clusters the disk has, numbered 2 to clusterCount + 1, so they index
    // `claimed` directly.
    for (const std::uint16_t cluster : writer.Claimed(node.entry.firstCluster)) {
      if (claimed[cluster]) {
        opened.result = Refused(Refusal::kDamaged);
        opened.result.damage = {Problem::kCrossLinked, node.path};
        return opened;
      }
      claimed[cluster] = true;
    }
  }
  opened.writer = writer;
  return opened;
}

// `original_` is copied from `area_`, so `area_` has to be declared before it in the class. It
// keeps the bytes as they were at opening, for ChangedSectors to compare with.
DiskWriter::DiskWriter(std::span<const std::uint8_t> area)
    : area_(area.begin(), area.end()), original_(area_) {
  Refresh();
  // Set once, and not by Refresh: the changes touch the FATs, the folders and the data clusters
  // but not the boot sector, so the layout stays the same.
  if (tree_.volume) volume_ = *tree_.volume;
}

// Rebuilds the tree and the entry locations from the bytes of `area_`. Node numbers and references
// into `tree_` from before the call no longer hold after it.
void DiskWriter::Refresh() {
  tree_ = ReadDiskTree(area_);
  locations_.clear();
  if (!tree_.volume) return;
  std::vector<std::uint64_t> offsets;
  std::vector<std::size_t> longNames;
  LocationRecorder recorder(area_.data(), offsets, longNames);
  WholeArea whole;
  // This second walk must meet the entries in the order of `tree_.nodes`, since locations_[i] is
  // taken as the place of node i.
  WalkTree(area_, *tree_.volume, whole, recorder);
  for (std::size_t i = 0; i < offsets.size(); ++i) locations_.push_back({offsets[i], longNames[i]});
}

std::uint64_t DiskWriter::FreeBytes() const {
  return std::uint64_t{FreeClusters()} * volume_.clusterSize;
}

// Compares with the bytes at opening, not at the last change, so the result covers all changes so
// far. Changed sectors at 512 and 1024 with an unchanged one at 1536 give the single range {512,
// 1024}. The last sector may be short.
std::vector<ByteRange> DiskWriter::ChangedSectors() const {
  std::vector<ByteRange> runs;
  for (std::uint64_t at = 0; at < area_.size(); at += kSectorSize) {
    const std::uint64_t length = std::min<std::uint64_t>(kSectorSize, area_.size() - at);
    const auto from = static_cast<std::ptrdiff_t>(at);
    const auto to = static_cast<std::ptrdiff_t>(at + length);
    if (std::equal(area_.begin() + from, area_.begin() + to, original_.begin() + from)) continue;
    if (!runs.empty() && runs.back().End() == at) {
      runs.back().length += length;
    } else {
      runs.push_back({at, length});
    }
  }
  return runs;
}

// --- the FAT ---

std::vector<std::uint16_t> DiskWriter::Claimed(std::uint16_t firstCluster) const {
  // An empty file has first cluster 0, which is no data cluster, and so claims nothing.
  if (!volume_.IsCluster(firstCluster)) return {};
  return FollowChain(area_, volume_, firstCluster, volume_.clusterCount).clusters;
}

// Counts what Allocate can hand out, by the same test: the entry is zero and the cluster lies
// inside the area. The two must agree, because callers check this count and then rely on Allocate
// giving them all they ask for.
std::uint32_t DiskWriter::FreeClusters() const {
  const auto fat =
      std::span<const std::uint8_t>(area_).subspan(volume_.fat.offset, volume_.fat.length);
  std::uint32_t free = 0;
  for (std::uint32_t cluster = 2; cluster < volume_.clusterCount + 2; ++cluster) {
    if (NextCluster(fat, cluster) == 0 && volume_.InArea(volume_.Cluster(cluster))) ++free;
  }
  return free;
}

// The first `count` free clusters, taken (each marked as the end of a chain); the caller has
// made sure there are that many.
std::vector<std::uint16_t> DiskWriter::Allocate(std::size_t count) {
  // Searches from cluster 2 up, so the lowest free clusters go first. The end mark makes a cluster
  // count as used at once, so a second call cannot return it before Chain has linked it.
  const auto fat = std::span<std::uint8_t>(area_).subspan(volume_.fat.offset, volume_.fat.length);
  std::vector<std::uint16_t> clusters;
  for (std::uint32_t cluster = 2; clusters.size() < count && cluster < volume_.clusterCount + 2;
       ++cluster) {
    if (NextCluster(fat, cluster) != 0 || !volume_.InArea(volume_.Cluster(cluster))) continue;
    SetNextCluster(fat, cluster, kEndOfChainMark);
    clusters.push_back(static_cast<std::uint16_t>(cluster));
  }
  return clusters;
}

// Links `clusters` one to the next, the last marked as the end.
void DiskWriter::Chain(std::span<const std::uint16_t> clusters) {
  // Clusters 5, 6 and 9 become 5 to 6, 6 to 9 and 9 to the end mark. An empty list changes
  // nothing.
  const auto fat = std::span<std::uint8_t>(area_).subspan(volume_.fat.offset, volume_.fat.length);
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    SetNextCluster(fat, clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : kEndOfChainMark);
  }
}

void DiskWriter::FreeClaimed(std::uint16_t firstCluster) {
  const auto fat = std::span<std::uint8_t>(area_).subspan(volume_.fat.offset, volume_.fat.length);
  // The whole chain is collected before its first entry is cleared; clearing while following it
  // would lose the way to the rest.
  for (const std::uint16_t cluster : Claimed(firstCluster)) SetNextCluster(fat, cluster, 0);
}

// The other FATs as copies of the first, the one every reader reads.
void DiskWriter::MirrorFat() {
  // The copies follow the first FAT directly, each of the same length. ReadVolume placed the root
  // folder behind all of them and checked that it ends inside the area, so these writes stay
  // inside too.
  const auto first = area_.begin() + static_cast<std::ptrdiff_t>(volume_.fat.offset);
  const auto length = static_cast<std::ptrdiff_t>(volume_.fat.length);
  for (std::uint32_t copy = 1; copy < volume_.fatCount; ++copy) {
    std::copy(first, first + length, first + copy * length);
  }
}

// --- folders ---

DiskWriter::Folder DiskWriter::FolderOf(int node) const {
  Folder folder;
  folder.node = node;
  // The root folder is a fixed range of the area, while a subfolder's slots follow its cluster
  // chain. Listing both as offsets lets the callers treat them alike, even where neighbouring
  // slots lie in distant clusters.
  if (node < 0) {
    for (std::uint64_t at = volume_.rootFolder.offset; at < volume_.rootFolder.End();
         at += kEntrySize) {
      folder.slots.push_back(at);
    }
  } else {
    folder.clusters = Claimed(tree_.nodes[static_cast<std::size_t>(node)].entry.firstCluster);
    for (const std::uint16_t cluster : folder.clusters) {
      const ByteRange range = volume_.Cluster(cluster);
      for (std::uint64_t at = range.offset; at < range.End(); at += kEntrySize) {
        folder.slots.push_back(at);
      }
    }
  }
  // A folder filled to its last slot has no end mark; its end is then the number of its slots.
  folder.end = folder.slots.size();
  for (std::size_t i = 0; i < folder.slots.size(); ++i) {
    if (area_[folder.slots[i]] == short_entry::kEndOfFolder) {
      folder.end = i;
      break;
    }
  }
  return folder;
}

std::optional<DiskWriter::Place> DiskWriter::FindPlace(const Folder& folder,
                                                       std::size_t count) const {
  // The first run of free slots that is long enough; the run at the end may go on into new
  // clusters.
  std::size_t run = 0;
  for (std::size_t i = 0; i < folder.slots.size(); ++i) {
    // Slots from the end mark on are free whatever bytes they hold, as a reader stops at the mark.
    const bool free = i >= folder.end || area_[folder.slots[i]] == short_entry::kDeleted;
    run = free ? run + 1 : 0;
    // With `count` 3 and slots 3, 4 and 5 free, the run is complete at i = 5 and starts at 5 + 1 -
    // 3 = 3.
    if (run == count) return Place{i + 1 - count, 0};
  }
  // The root folder has a fixed size and cannot take on clusters.
  if (folder.node < 0) return std::nullopt;
  const std::size_t perCluster = volume_.clusterSize / kEntrySize;
  // `run` now counts the free slots at the folder's very end, fewer than `count`. With 16 slots to
  // a cluster, 5 entries and a run of 2, the 3 missing slots take (3 + 15) / 16 = 1 new cluster,
  // and the entries start in the last two old slots.
  const std::size_t grow = (count - run + perCluster - 1) / perCluster;
  if (folder.slots.size() + grow * perCluster > kMaxFolderEntries) return std::nullopt;
  return Place{folder.slots.size() - run, grow};
}

std::optional<int> DiskWriter::ChildNamed(int folder, std::string_view name, int except) const {
  const std::vector<int> children = Children(tree_, folder);
  // All children are tried for an exact match before any is matched without regard to case, so an
  // exact name wins over an earlier one that differs only in case.
  for (const bool exact : {true, false}) {
    for (const int child : children) {
      // Move passes the entry being moved here, so that a rename which only changes the case of
      // its name does not collide with itself.
      if (child == except) continue;
      const EntryInfo& entry = tree_.nodes[static_cast<std::size_t>(child)].entry;
      if (exact ? entry.name == name || entry.shortName == name
                : SameFatName(entry.name, name) || SameFatName(entry.shortName, name)) {
        return child;
      }
    }
  }
  return std::nullopt;
}

// The node at `path` by FAT's names, which tell only case apart: unlike a search, a change
// never takes "Hry resi" for "Hry řeší".
std::optional<int> DiskWriter::Resolve(std::string_view path) const {
  return FindNodeBy(tree_, path,
                    [this](int folder, std::string_view name) { return ChildNamed(folder, name); });
}

// Sets `node` only on success. The root is -1 and has no node, so it skips the check for being a
// folder.
WriteResult DiskWriter::FolderAt(std::string_view path, int& node) const {
  const auto found = Resolve(path);
  if (!found) return Refused(Refusal::kNoSuchPath, std::string(path));
  if (*found >= 0 && !tree_.nodes[static_cast<std::size_t>(*found)].entry.IsFolder()) {
    return Refused(Refusal::kNotAFolder, tree_.nodes[static_cast<std::size_t>(*found)].path);
  }
  node = *found;
  return {};
}

// The depth at which the entries of `folder` are walked: 0 for the root, and one more than its own
// depth for a subfolder.
int DiskWriter::WalkDepth(int folder) const {
  return folder < 0 ? 0 : tree_.nodes[static_cast<std::size_t>(folder)].depth + 1;
}

// Climbs from `node` through its parents. A node counts as within itself; the root, as `node`, is
// within nothing, since the loop does not run for it.
bool DiskWriter::IsWithin(int node, int folder) const {
  for (; node >= 0; node = tree_.nodes[static_cast<std::size_t>(node)].parent) {
    if (node == folder) return true;
  }
  return false;
}

// Marks the entries of `node` (its long name's and its short one) deleted.
void DiskWriter::EraseEntries(int node) {
  const Location& location = locations_[static_cast<std::size_t>(node)];
  // The long name's entries come right before the short one in slot order but may lie in another
  // cluster, so they are found by slot index and not by subtracting bytes. A short entry in slot 7
  // with 2 long name entries clears slots 5 to 7.
  const Folder folder = FolderOf(tree_.nodes[static_cast<std::size_t>(node)].parent);
  const auto at = std::ranges::find(folder.slots, location.offset);
  const auto index = static_cast<std::size_t>(at - folder.slots.begin());
  for (std::size_t i = index - location.longNameEntries; i <= index; ++i) {
    area_[folder.slots[i]] = short_entry::kDeleted;
  }
}

// Frees the clusters of `node` and of everything in it, and erases its entries.
void DiskWriter::RemoveNode(int node) {
  // Works from `tree_`, which keeps describing the disk as it was until Commit. Entries inside a
  // removed folder need no erasing, as the clusters holding them are freed; only the node's own
  // entries in its parent are marked.
  for (std::size_t i = 0; i < tree_.nodes.size(); ++i) {
    if (IsWithin(static_cast<int>(i), node)) FreeClaimed(tree_.nodes[i].entry.firstCluster);
  }
  EraseEntries(node);
}

// Writes the entries of the name `name` with the short entry `entry` into `folder`, growing it
// where it must, and gives where the short entry went. Refuses, changing nothing, when the
// folder has no room or the disk too few clusters for that and for the `otherClusters` the
// change takes besides.
WriteResult DiskWriter::AddEntries(int folderNode, std::string_view name,
                                   std::span<const std::uint8_t, kEntrySize> entry,
                                   std::size_t otherClusters, std::uint64_t& at) {
  Folder folder = FolderOf(folderNode);
  // The short names in use in this folder, which the new short name must differ from. Deleted
  // slots, long name parts and the volume label do not count, nor does anything past the end mark.
  std::set<ShortName11> taken;
  for (std::size_t i = 0; i < folder.end; ++i) {
    const auto slot = std::span<const std::uint8_t>(area_).subspan(folder.slots[i], kEntrySize);
    if (slot[0] == short_entry::kDeleted || IsLongNamePart(slot) ||
        (slot[short_entry::kAttributes] & attribute::kVolumeLabel) != 0) {
      continue;
    }
    ShortName11 name11;
    std::copy_n(slot.begin(), kShortNameSize, name11.begin());
    taken.insert(name11);
  }
  const StoredName stored =
      MakeStoredName(name, [&taken](const ShortName11& n) { return taken.contains(n); });
  const std::optional<Place> place = FindPlace(folder, stored.Entries());
  if (!place) return Refused(Refusal::kFolderFull, PathOf(folderNode));
  // Both needs are checked together before the first write. The caller can therefore allocate its
  // `otherClusters` afterwards without checking again, even when the folder has grown.
  const std::size_t needed = otherClusters + place->grow;
  if (needed > FreeClusters()) {
    WriteResult result = Refused(Refusal::kNoSpace, ChildPath(PathOf(folderNode), name));
    result.space = {std::uint64_t{needed} * volume_.clusterSize, FreeBytes()};
    return result;
  }

  if (place->grow > 0) {
    const std::vector<std::uint16_t> added = Allocate(place->grow);
    std::vector<std::uint16_t> chain = folder.clusters;
    chain.insert(chain.end(), added.begin(), added.end());
    // Linking the old and new clusters as one chain turns the folder's old end mark into a link to
    // the first new cluster. The folder's first cluster stays the same, so entries that point to
    // it still hold.
    Chain(chain);
    for (const std::uint16_t cluster : added) {
      const ByteRange range = volume_.Cluster(cluster);
      // Without this, bytes left in the cluster by an earlier file would be read as entries.
      Zero(range);
      for (std::uint64_t slot = range.offset; slot < range.End(); slot += kEntrySize) {
        folder.slots.push_back(slot);
      }
    }
  }
  std::vector<Entry> entries = LongNameEntries(stored.longName, stored.shortName);
  Entry& last = entries.emplace_back();
  std::ranges::copy(entry, last.begin());
  std::ranges::copy(stored.shortName, last.begin());
  // A moved entry brings the case bits of its old name. They are replaced by those of the new one,
  // and the other bits of the byte are kept.
  last[short_entry::kCaseFlags] =
      static_cast<std::uint8_t>((last[short_entry::kCaseFlags] & ~kCaseBits) | stored.caseFlags);
  // Copied slot by slot, since the run may cross from one cluster into another that lies
  // elsewhere.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::ranges::copy(entries[i],
                      area_.begin() + static_cast<std::ptrdiff_t>(folder.slots[place->first + i]));
  }
  // The short entry is the last one written. Callers use its offset to fill in the first cluster
  // once they have allocated the data.
  at = folder.slots[place->first + entries.size() - 1];
  // Entries written past the end-of-folder mark move it behind them: whatever lay there
  // before is no entry.
  const std::size_t after = place->first + entries.size();
  // With the mark in slot 10 and three entries written to slots 10 to 12, slot 13 becomes the new
  // mark. Entries that fit into deleted slots before the mark leave it alone, and a folder filled
  // to its last slot needs none.
  if (after > folder.end && after < folder.slots.size()) Zero({folder.slots[after], kEntrySize});
  return {};
}

void DiskWriter::Zero(ByteRange range) {
  std::fill_n(area_.begin() + static_cast<std::ptrdiff_t>(range.offset), range.length,
              std::uint8_t{0});
}

std::string DiskWriter::PathOf(int node) const {
  return node < 0 ? "/" : tree_.nodes[static_cast<std::size_t>(node)].path;
}

// Ends each successful change. The changes edit only the first FAT, so the copies are brought in
// line here, and the tree is read again so that the next change finds current nodes and locations.
WriteResult DiskWriter::Commit() {
  MirrorFat();
  Refresh();
  return {};
}

// --- the changes ---

WriteResult DiskWriter::PutFile(std::string_view folder, const NewFile& file, IfExists ifExists) {
  return PutSized(folder, file, file.bytes.size(), ifExists);
}

// Takes the size apart from the bytes so that PlanAdditions can try a file without having its
// contents; `file.bytes` is read only while `withData_` is set.
WriteResult DiskWriter::PutSized(std::string_view folderPath, const NewFile& file,
                                 std::uint64_t size, IfExists ifExists) {
  if (auto refused = BadName(file.name)) return *refused;
  int folder = -1;
  if (WriteResult found = FolderAt(folderPath, folder); !found.Ok()) return found;
  // Taken before the old file is removed, so that a refusal further down gives that file back.
  std::vector<std::uint8_t> before = area_;
  if (const auto existing = ChildNamed(folder, file.name)) {
    const Node& node = tree_.nodes[static_cast<std::size_t>(*existing)];
    if (node.entry.IsFolder()) return Refused(Refusal::kCannotReplace, node.path);
    if (ifExists == IfExists::kRefuse) return Refused(Refusal::kNameExists, node.path);
    // Removed before the space is counted, so that the new file may use the clusters of the one it
    // replaces.
    RemoveNode(*existing);
  }
  // Rounds up: with clusters of 1024 bytes, 1025 bytes take 2 clusters and an empty file none.
  const std::uint64_t clusters = (size + volume_.clusterSize - 1) / volume_.clusterSize;
  // An entry holds a file's size in 32 bits, so a larger file is refused however much room there
  // is.
  if (size > UINT32_MAX || clusters > FreeClusters()) {
    WriteResult result = Refused(Refusal::kNoSpace, ChildPath(PathOf(folder), file.name));
    result.space = {clusters * volume_.clusterSize, FreeBytes()};
    // `tree_` and `locations_` need no refresh here: they were not rebuilt since the copy was
    // made, and so match the restored bytes again.
    area_ = std::move(before);
    return result;
  }
  const Entry entry = ShortEntry(file.attributes & kKeptAttributes, file.modified, 0,
                                 static_cast<std::uint32_t>(size));
  std::uint64_t at = 0;
  if (WriteResult placed = AddEntries(folder, file.name, entry, clusters, at); !placed.Ok()) {
    area_ = std::move(before);
    return placed;
  }
  // AddEntries has made sure that this many clusters are left after the folder's own growth.
  const std::vector<std::uint16_t> data = Allocate(clusters);
  Chain(data);
  // An empty file keeps first cluster 0, which stands for no chain.
  if (!data.empty())
    Write16(std::span(area_).subspan(at, kEntrySize), short_entry::kFirstCluster, data.front());
  for (std::size_t i = 0; i < data.size() && withData_; ++i) {
    const ByteRange range = volume_.Cluster(data[i]);
    // Clears the cluster first, so that the part of the last one past the file's end does not keep
    // old data. In clusters of 1024 bytes, a file of 1500 copies 1024 bytes and then 476.
    Zero(range);
    const std::uint64_t from = std::uint64_t{i} * volume_.clusterSize;
    const std::uint64_t length = std::min<std::uint64_t>(range.length, size - from);
    std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(from), length,
                area_.begin() + static_cast<std::ptrdiff_t>(range.offset));
  }
  return Commit();
}

WriteResult DiskWriter::MakeFolder(std::string_view folderPath, std::string_view name,
                                   const DosTime& modified) {
  if (auto refused = BadName(name)) return *refused;
  int parent = -1;
  if (WriteResult found = FolderAt(folderPath, parent); !found.Ok()) return found;
  // Unlike PutSized, this replaces nothing: a file or folder of that name is a refusal.
  if (const auto existing = ChildNamed(parent, name)) {
    return Refused(Refusal::kNameExists, tree_.nodes[static_cast<std::size_t>(*existing)].path);
  }
  // The new folder's own entries would be walked one level below those of its parent. A parent at
  // depth 63 may still take one, a parent at 64 may not.
  if (WalkDepth(parent) + 1 > kMaxDepth) {
    return Refused(Refusal::kTooDeep, ChildPath(PathOf(parent), name));
  }
  std::vector<std::uint8_t> before = area_;
  const Entry entry = ShortEntry(attribute::kFolder, modified, 0, 0);
  std::uint64_t at = 0;
  // The 1 stands for the new folder's own cluster, which makes the Allocate below sure to return
  // one.
  if (WriteResult placed = AddEntries(parent, name, entry, 1, at); !placed.Ok()) {
    area_ = std::move(before);
    return placed;
  }
  const std::uint16_t cluster = Allocate(1).front();
  Write16(std::span(area_).subspan(at, kEntrySize), short_entry::kFirstCluster, cluster);
  // Its first two entries: "." for itself, ".." for its parent (0 for the root).
  const ByteRange range = volume_.Cluster(cluster);
  // The zeros behind the two dot entries serve as the end-of-folder mark.
  Zero(range);
  const auto parentCluster = parent < 0
                                 ? std::uint16_t{0}
                                 : tree_.nodes[static_cast<std::size_t>(parent)].entry.firstCluster;
  Entry dot = ShortEntry(attribute::kFolder, modified, cluster, 0);
  // Names in an entry are 11 bytes padded with spaces, so the literal's length matters.
  std::ranges::copy(std::string_view(".          "), dot.begin());
  Entry dotDot = ShortEntry(attribute::kFolder, modified, parentCluster, 0);
  std::ranges::copy(std::string_view("..         "), dotDot.begin());
  std::ranges::copy(dot, area_.begin() + static_cast<std::ptrdiff_t>(range.offset));
  std::ranges::copy(dotDot, area_.begin() + static_cast<std::ptrdiff_t>(range.offset + kEntrySize));
  return Commit();
}

WriteResult DiskWriter::Remove(std::string_view path, bool recursive) {
  const auto found = Resolve(path);
  if (!found) return Refused(Refusal::kNoSuchPath, std::string(path));
  if (*found < 0) return Refused(Refusal::kRootFolder, "/");
  const Node& node = tree_.nodes[static_cast<std::size_t>(*found)];
  // A file, or an empty folder, goes without `recursive`; a folder that holds anything needs it.
  if (node.entry.IsFolder() && !recursive && !Children(tree_, *found).empty()) {
    return Refused(Refusal::kNotEmpty, node.path);
  }
  // Nothing after this can be refused, so no copy of the area is kept to go back to.
  RemoveNode(*found);
  return Commit();
}

WriteResult DiskWriter::Move(std::string_view path, std::string_view toFolder,
                             std::string_view name, IfExists ifExists) {
  const auto found = Resolve(path);
  if (!found) return Refused(Refusal::kNoSuchPath, std::string(path));
  if (*found < 0) return Refused(Refusal::kRootFolder, "/");
  const int source = *found;
  const Node node = tree_.nodes[static_cast<std::size_t>(source)];
  if (auto refused = BadName(name)) return *refused;
  int target = -1;
  if (WriteResult at = FolderAt(toFolder, target); !at.Ok()) return at;
  if (node.entry.IsFolder()) {
    // Covers the folder itself as the target as well as any folder inside it; either would cut the
    // moved tree off from the root.
    if (IsWithin(target, source)) return Refused(Refusal::kIntoItself, node.path);
    // Its deepest folder, once it lies in `target`.
    int deepest = WalkDepth(source);
    for (std::size_t i = 0; i < tree_.nodes.size(); ++i) {
      if (tree_.nodes[i].entry.IsFolder() && IsWithin(static_cast<int>(i), source)) {
        deepest = std::max(deepest, WalkDepth(static_cast<int>(i)));
      }
    }
    // The whole subtree moves along, so its deepest folder counts. With the source at depth 2, its
    // deepest folder at 5 and the target at 60, the result is 60 + 1 + 5 - 2 = 64, just allowed.
    if (WalkDepth(target) + 1 + deepest - WalkDepth(source) > kMaxDepth) {
      return Refused(Refusal::kTooDeep, node.path);
    }
  }
  std::vector<std::uint8_t> before = area_;
  if (const auto existing = ChildNamed(target, name, source)) {
    const Node& other = tree_.nodes[static_cast<std::size_t>(*existing)];
    // Only a file may take the place of a file; a folder neither replaces nor is replaced.
    if (other.entry.IsFolder() || node.entry.IsFolder()) {
      return Refused(Refusal::kCannotReplace, other.path);
    }
    if (ifExists == IfExists::kRefuse) return Refused(Refusal::kNameExists, other.path);
    RemoveNode(*existing);
  }
  Entry entry;
  const Location& location = locations_[static_cast<std::size_t>(source)];
  // The data stays where it is. The copied entry carries the first cluster, size, times and
  // attributes along, and AddEntries changes only its name and case bits.
  std::copy_n(area_.begin() + static_cast<std::ptrdiff_t>(location.offset), kEntrySize,
              entry.begin());
  // Erased before the new entries are placed, so that a rename within one folder can reuse the old
  // slots and the old short name. A refusal below restores them from `before`.
  EraseEntries(source);
  std::uint64_t at = 0;
  if (WriteResult placed = AddEntries(target, name, entry, 0, at); !placed.Ok()) {
    area_ = std::move(before);
    return placed;
  }
  // A rename within the same folder leaves the parent, and so the ".." entry, as it is.
  if (node.entry.IsFolder() && target != node.parent) {
    // Its ".." entry names its new parent.
    const Folder moved = FolderOf(source);
    const auto parentCluster =
        target < 0 ? std::uint16_t{0}
                   : tree_.nodes[static_cast<std::size_t>(target)].entry.firstCluster;
    for (std::size_t i = 0; i < moved.end; ++i) {
      const auto slot = std::span(area_).subspan(moved.slots[i], kEntrySize);
      if (std::string_view(reinterpret_cast<const char*>(slot.data()), kShortNameSize) ==
          "..         ") {
        Write16(slot, short_entry::kFirstCluster, parentCluster);
        break;
      }
    }
  }
  return Commit();
}

// Tries the additions one after another on a copy of the writer, leaving this one as it is. Folder
// growth, replaced files and name clashes thus come out by the same code that later makes the
// changes.
Plan DiskWriter::PlanAdditions(std::span<const PlannedItem> items) const {
  Plan plan;
  DiskWriter trial = *this;
  // The trial still takes clusters and writes entries, but skips copying file contents, which the
  // items do not have.
  trial.withData_ = false;
  const std::uint64_t freeBefore = FreeBytes();
  std::uint64_t shortOf = 0;         // what the items that found no room would have needed
  std::vector<std::string> missing;  // folders that found no room, and so what goes into them
  const auto inMissing = [&missing](const std::string& folder) {
    return std::ranges::any_of(missing, [&folder](const std::string& m) {
      // The added slash keeps "/GAMES2" from passing as something inside "/GAMES".
      return folder == m || folder.starts_with(m + "/");
    });
  };
  for (const PlannedItem& item : items) {
    const std::uint64_t ownClusters =
        item.isFolder ? 1 : (item.size + volume_.clusterSize - 1) / volume_.clusterSize;
    // The folder does not exist in the trial, so looking it up would fail with the wrong refusal.
    // The item's own clusters are added to the shortage instead, and a folder among such items is
    // noted as missing in turn.
    if (inMissing(item.folder)) {
      shortOf += ownClusters * volume_.clusterSize;
      if (item.isFolder) missing.push_back(ChildPath(item.folder, item.name));
      continue;
    }
    int folder = -1;
    // Looked up in the trial, so that an item can go into a folder made by an earlier one.
    if (WriteResult found = trial.FolderAt(item.folder, folder); !found.Ok()) {
      plan.refusal = found;
      return plan;
    }
    const auto existing = trial.ChildNamed(folder, item.name);
    const Node* other =
        existing ? &trial.tree_.nodes[static_cast<std::size_t>(*existing)] : nullptr;
    WriteResult result;
    if (item.isFolder) {
      if (other && other->entry.IsFolder()) continue;  // used as it is
      if (other) {
        plan.refusal = Refused(Refusal::kCannotReplace, other->path);
        return plan;
      }
      result = trial.MakeFolder(item.folder, item.name, DosTime{});
    } else {
      // Noted before PutSized runs, because that rebuilds the trial's tree and leaves `other`
      // pointing at a node that is gone. A folder of this name is left for PutSized to refuse.
      if (other && !other->entry.IsFolder()) plan.replaced.push_back(other->path);
      NewFile file;
      file.name = item.name;
      result = trial.PutSized(item.folder, file, item.size, IfExists::kReplace);
    }
    // Lack of space does not end the plan: the refused item left the trial as it was, and the rest
    // go on, so that the total covers everything. Any other refusal ends it.
    if (result.refusal == Refusal::kNoSpace) {
      plan.fits = false;
      shortOf += result.space.needed;
      if (item.isFolder) missing.push_back(ChildPath(item.folder, item.name));
    } else if (!result.Ok()) {
      plan.refusal = result;
      return plan;
    }
  }
  const std::uint64_t freeAfter = trial.FreeBytes();
  // What the trial used plus what found no room: 10240 bytes free before, 8192 after and 5120
  // short give 2048 + 5120 = 7168 needed. Replacing large files with small ones can leave more
  // free than before, which counts as 0 instead of wrapping around.
  plan.space = {(freeBefore > freeAfter ? freeBefore - freeAfter : 0) + shortOf, freeBefore};
  return plan;
}

}  // namespace diskimage::fat12
