// Walking the folder tree of a FAT12 disk and following cluster chains.
#include "diskimage/fat12_tree.h"

#include <algorithm>
#include <string>

namespace diskimage::fat12 {
namespace {

// `area` must be the one the volume was checked against: subspan does no checking of its own.
std::span<const std::uint8_t> FatOf(std::span<const std::uint8_t> area, const Volume& volume) {
  return area.subspan(volume.fat.offset, volume.fat.length);
}

// Owns its path, because a FolderRef only views one and the folder is entered long after its entry
// was read.
struct PendingFolder {
  std::uint16_t firstCluster = 0;
  int id = -1;
  std::string path;
  int depth = 0;
};

// Hands a folder's entries to the visitor and keeps its subfolders for later.
class FolderLister final : public EntrySink {
 public:
  FolderLister(TreeVisitor& visitor, const FolderRef& folder, std::vector<PendingFolder>& found)
      : visitor_(visitor), folder_(folder), found_(found) {}

  bool Entry(const RawEntry& entry) override {
    const int id = visitor_.Entry(folder_, entry);
    if (entry.IsFolder()) {
      found_.push_back(
          {entry.FirstCluster(), id, ChildPath(folder_.path, entry.Name()), folder_.depth + 1});
    }
    return true;
  }
  void VolumeLabel(std::span<const std::uint8_t, kShortNameSize> label) override {
    if (folder_.depth == 0) visitor_.VolumeLabel(label);
  }
  void StrayDotEntry() override {
    if (!strayTold_) visitor_.Damaged(folder_, Problem::kStrayDotEntry);
    strayTold_ = true;
  }

 private:
  TreeVisitor& visitor_;
  const FolderRef& folder_;
  std::vector<PendingFolder>& found_;
  bool strayTold_ = false;  // a folder's stray entries are told once
};

class Walk {
 public:
  Walk(std::span<const std::uint8_t> area, const Volume& volume, AreaSource& source,
       TreeVisitor& visitor)
      : area_(area),
        volume_(volume),
        source_(source),
        visitor_(visitor),
        folderClusters_(volume.clusterCount + 2, false) {}

  void Run() {
    const FolderRef root{-1, "/", 0};
    // Of the metadata, only the first FAT and the root folder are read.
    const ByteRange metadata[] = {volume_.fat, volume_.rootFolder};
    if (source_.FetchAll(metadata) < std::size(metadata)) {
      visitor_.Damaged(root, Problem::kUnreadable);
      return;
    }
    List(root, std::span(metadata).subspan<1>());
    while (!pending_.empty() && !visitor_.Stopped()) {
      const PendingFolder folder = std::move(pending_.back());
      pending_.pop_back();
      Enter(folder);
    }
  }

 private:
  void Enter(const PendingFolder& folder) {
    const FolderRef ref{folder.id, folder.path, folder.depth};
    if (folder.depth > kMaxDepth) return visitor_.Damaged(ref, Problem::kTooDeep);
    Chain chain = FollowChain(area_, volume_, folder.firstCluster, volume_.clusterCount);
    // A cluster that belongs to a folder met before: this folder contains itself (or an
    // ancestor), or is cross-linked. Only the clusters before it are its own.
    const auto shared = std::ranges::find_if(
        chain.clusters, [this](std::uint16_t cluster) { return folderClusters_[cluster]; });
    if (shared != chain.clusters.end()) {
      chain.clusters.erase(shared, chain.clusters.end());
      chain.problem = Problem::kFolderLoop;
    }
    for (const std::uint16_t cluster : chain.clusters) folderClusters_[cluster] = true;
    if (chain.problem != Problem::kNone) visitor_.Damaged(ref, chain.problem);

    std::vector<ByteRange> runs = ClusterRuns(volume_, chain.clusters);
    const std::size_t fetched = source_.FetchAll(runs);
    if (fetched < runs.size()) {
      visitor_.Damaged(ref, Problem::kUnreadable);
      runs.resize(fetched);  // the folder's entries up to there still stand
    }
    List(ref, runs);
  }

  void List(const FolderRef& folder, std::span<const ByteRange> ranges) {
    std::vector<PendingFolder> found;
    FolderLister lister(visitor_, folder, found);
    ReadFolder(area_, ranges, lister, folder.depth == 0);
    // Depth first, each folder's subfolders in their order: the first is taken next.
    std::move(found.rbegin(), found.rend(), std::back_inserter(pending_));
  }

  std::span<const std::uint8_t> area_;
  const Volume& volume_;
  AreaSource& source_;
  TreeVisitor& visitor_;
  std::vector<bool> folderClusters_;  // the clusters of the folders walked so far
  std::vector<PendingFolder> pending_;
};

}  // namespace

std::string ChildPath(std::string_view folderPath, std::string_view name) {
  std::string path(folderPath == "/" ? "" : folderPath);
  return path.append("/").append(name);
}

void WalkTree(std::span<const std::uint8_t> area, const Volume& volume, AreaSource& source,
              TreeVisitor& visitor) {
  // InArea tests against areaSize, so with another size a range could pass the test and still lie
  // outside the span.
  if (volume.areaSize != area.size()) return visitor.Damaged({-1, "/", 0}, Problem::kUnreadable);
  Walk(area, volume, source, visitor).Run();
}

Chain FollowChain(std::span<const std::uint8_t> area, const Volume& volume, std::uint32_t first,
                  std::size_t limit) {
  Chain chain;
  // Comes before the check of `first`, so a caller that needs no clusters gets no problem even for
  // a start at 0.
  if (limit == 0) return chain;
  if (!volume.IsCluster(first)) {
    chain.problem = first == 0 ? Problem::kNoClusters : Problem::kChainOutside;
    return chain;
  }
  const auto fat = FatOf(area, volume);
  // Indexed by cluster number, with 0 and 1 unused. IsCluster holds for every value `cluster`
  // takes in the loop, which keeps the index in range.
  std::vector<bool> seen(volume.clusterCount + 2, false);
  for (std::uint32_t cluster = first;;) {
    if (seen[cluster]) {
      chain.problem = Problem::kChainLoops;
      break;
    }
    if (!volume.InArea(volume.Cluster(cluster))) {
      chain.problem = Problem::kClusterOutside;
      break;
    }
    seen[cluster] = true;
    chain.clusters.push_back(static_cast<std::uint16_t>(cluster));
    // Tested before the FAT is read: once enough clusters are found, a bad entry behind the last
    // one does not count as damage.
    if (chain.clusters.size() >= limit) break;
    const std::uint16_t next = NextCluster(fat, cluster);
    // End marks, 0xFF7 and 0 all fail IsCluster as well, so they are told apart before that
    // general test.
    if (next >= kEndOfChain) break;
    if (next == kBadCluster) {
      chain.problem = Problem::kChainBad;
      break;
    }
    if (next == 0) {
      chain.problem = Problem::kChainFree;
      break;
    }
    if (!volume.IsCluster(next)) {
      chain.problem = Problem::kChainOutside;
      break;
    }
    cluster = next;
  }
  return chain;
}

std::vector<ByteRange> ClusterRuns(const Volume& volume, std::span<const std::uint16_t> clusters) {
  std::vector<ByteRange> runs;
  // Clusters 5, 6, 7, 10 of 1,024 bytes give a run of 3,072 bytes and one of 1,024. Descending
  // neighbours such as 7, 6 stay separate, since the runs must keep the chain's order.
  for (std::size_t i = 0; i < clusters.size();) {
    std::size_t j = i + 1;
    while (j < clusters.size() && clusters[j] == clusters[j - 1] + 1) ++j;
    const ByteRange first = volume.Cluster(clusters[i]);
    runs.push_back({first.offset, first.length * (j - i)});
    i = j;
  }
  return runs;
}

}  // namespace diskimage::fat12
