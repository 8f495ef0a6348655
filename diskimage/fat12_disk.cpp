// The files of a FAT12 disk whose disk area is in memory.
#include "diskimage/fat12_disk.h"

#include <algorithm>

#include "diskimage/fat12_tree.h"
#include "platform/text/cp852.h"
#include "platform/text/search_fold.h"

namespace diskimage::fat12 {
namespace {

// Only blanks and NULs at the end go; those inside stay. A label padded with nothing else comes
// out empty.
std::string LabelText(std::span<const std::uint8_t> raw) {
  std::string_view label(reinterpret_cast<const char*>(raw.data()), raw.size());
  while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.remove_suffix(1);
  return text::Cp852ToUtf8(label);
}

// Fills the tree as WalkTree reports what it meets. The tree's volume must be set before the walk,
// because Entry dereferences it to follow each file's clusters.
class TreeBuilder final : public TreeVisitor {
 public:
  TreeBuilder(std::span<const std::uint8_t> area, DiskTree& tree) : area_(area), tree_(tree) {}

  // The returned index is the node's place in `nodes`; folder ids are used as such indexes here
  // and in Damaged, so nodes may only be appended during the walk.
  int Entry(const FolderRef& folder, const RawEntry& raw) override {
    Node node;
    node.entry = EntryInfo::From(raw);
    node.path = ChildPath(folder.path, node.entry.name);
    node.parent = folder.id;
    node.depth = folder.depth;
    if (!node.entry.IsFolder()) {
      node.damage = FileClusters(area_, *tree_.volume, node.entry).problem;
      // The path is copied here, before the node is moved into the list.
      if (node.damage != Problem::kNone) tree_.damage.push_back({node.damage, node.path});
    }
    tree_.nodes.push_back(std::move(node));
    return static_cast<int>(tree_.nodes.size() - 1);
  }

  void VolumeLabel(std::span<const std::uint8_t, kShortNameSize> label) override {
    // The first label entry wins, even when it is blank, and replaces the label taken from the
    // boot sector.
    if (!folderLabel_) tree_.label = LabelText(label);
    folderLabel_ = true;
  }

  void Damaged(const FolderRef& folder, Problem problem) override {
    // The root folder has no node (its id is negative), so its damage goes into the list only.
    if (folder.id >= 0) {
      Node& node = tree_.nodes[static_cast<std::size_t>(folder.id)];
      // A node keeps the first problem found; the list below receives each one.
      if (node.damage == Problem::kNone) node.damage = problem;
    }
    tree_.damage.push_back({problem, std::string(folder.path)});
  }

 private:
  std::span<const std::uint8_t> area_;
  DiskTree& tree_;
  bool folderLabel_ = false;
};

// The name to compare: as it is, or folded for a comparison that ignores case.
bool SameName(std::string_view a, std::string_view b, bool ignoringCase) {
  return ignoringCase ? text::FoldUtf8(a) == text::FoldUtf8(b) : a == b;
}

std::optional<int> ChildNamed(const DiskTree& tree, int folder, std::string_view name) {
  // The whole folder is tried for an exact name before case is ignored: with "readme" stored ahead
  // of "README", asking for "README" still finds the second.
  for (const bool ignoringCase : {false, true}) {
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
      const Node& node = tree.nodes[i];
      if (node.parent != folder) continue;
      if (SameName(node.entry.name, name, ignoringCase) ||
          SameName(node.entry.shortName, name, ignoringCase)) {
        return static_cast<int>(i);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

EntryInfo EntryInfo::From(const RawEntry& entry) {
  EntryInfo info;
  info.name = entry.Name();
  info.shortName = entry.ShortName();
  info.attributes = entry.Attributes();
  info.size = entry.IsFolder() ? 0 : entry.Size();
  info.firstCluster = entry.FirstCluster();
  info.modified = entry.Modified();
  return info;
}

DiskTree ReadDiskTree(std::span<const std::uint8_t> area) {
  DiskTree tree;
  const VolumeResult volume = ReadVolume(area);
  if (!volume.volume) {
    tree.damage.push_back({volume.problem, ""});
    return tree;
  }
  tree.volume = volume.volume;
  // Stands unless the walk meets a label entry in the root folder.
  tree.label = LabelText(volume.volume->bootLabel);
  TreeBuilder builder(area, tree);
  WholeArea whole;
  WalkTree(area, *tree.volume, whole, builder);
  return tree;
}

std::optional<int> FindNode(const DiskTree& tree, std::string_view path) {
  return FindNodeBy(tree, path, [&tree](int folder, std::string_view name) {
    return ChildNamed(tree, folder, name);
  });
}

std::optional<int> FindNodeBy(
    const DiskTree& tree, std::string_view path,
    const std::function<std::optional<int>(int folder, std::string_view name)>& child) {
  int node = -1;
  while (!path.empty()) {
    // npos is the largest size_t, so min gives whichever separator comes first, or npos when
    // neither is left: "GAMES\PRINCE.EXE" cuts at 5.
    const std::size_t cut = std::min(path.find('/'), path.find('\\'));
    const std::string_view name = path.substr(0, cut);
    path = cut == std::string_view::npos ? std::string_view{} : path.substr(cut + 1);
    // Leading, doubled and trailing separators count for nothing, so "/GAMES//" finds the same
    // node as "GAMES".
    if (name.empty()) continue;
    // Nothing can lie below a file. A bare separator after a file's name never gets here, as its
    // empty component was skipped above.
    if (node >= 0 && !tree.nodes[static_cast<std::size_t>(node)].entry.IsFolder()) {
      return std::nullopt;
    }
    const auto found = child(node, name);
    if (!found) return std::nullopt;
    node = *found;
  }
  return node;
}

std::vector<int> Children(const DiskTree& tree, int folder) {
  std::vector<int> children;
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    if (tree.nodes[i].parent == folder) children.push_back(static_cast<int>(i));
  }
  return children;
}

FileChain FileClusters(std::span<const std::uint8_t> area, const Volume& volume,
                       const EntryInfo& entry) {
  FileChain file;
  // An empty file needs no clusters, so its first cluster is not looked at.
  if (entry.size == 0) return file;
  // Rounded up to whole clusters: 1025 bytes in clusters of 1024 need 2. The sum is made in 64
  // bits, as a size near the 32-bit limit would wrap.
  const std::size_t needed =
      (std::uint64_t{entry.size} + volume.clusterSize - 1) / volume.clusterSize;
  const Chain chain = FollowChain(area, volume, entry.firstCluster, needed);
  file.runs = ClusterRuns(volume, chain.clusters);
  file.problem = chain.problem;
  // A chain that ends without a fault of its own may still be too short for the size; a problem
  // FollowChain reported is kept instead.
  if (file.problem == Problem::kNone && chain.clusters.size() < needed) {
    file.problem = Problem::kLongerThanChain;
  }
  return file;
}

FileBytes ReadFileBytes(std::span<const std::uint8_t> area, const Volume& volume,
                        const EntryInfo& entry) {
  FileBytes file;
  const FileChain chain = FileClusters(area, volume, entry);
  file.problem = chain.problem;
  std::uint64_t left = entry.size;
  for (const ByteRange& run : chain.runs) {
    // The last cluster is rarely full: for a file of 1500 bytes, a run of 2048 gives only 1500. If
    // the runs end early, the result is shorter than the size.
    const std::uint64_t take = std::min(left, run.length);  // runs lie inside the area
    const auto from = area.begin() + static_cast<std::ptrdiff_t>(run.offset);
    file.bytes.insert(file.bytes.end(), from, from + static_cast<std::ptrdiff_t>(take));
    left -= take;
  }
  return file;
}

std::string AttributeLetters(std::uint8_t attributes) {
  constexpr struct {
    std::uint8_t bit;
    char letter;
  } kLetters[] = {{attribute::kFolder, 'd'},
                  {attribute::kReadOnly, 'r'},
                  {attribute::kHidden, 'h'},
                  {attribute::kSystem, 's'},
                  {attribute::kArchive, 'a'}};
  std::string letters;
  // Each letter keeps its column, so a file that is read-only and archive gives "-r--a".
  for (const auto& [bit, letter] : kLetters) letters.push_back((attributes & bit) ? letter : '-');
  return letters;
}

}  // namespace diskimage::fat12
