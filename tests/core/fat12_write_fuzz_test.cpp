// Random sequences of put, mkdir, rm and mv on a new disk against a model of its tree: each change
// is made or refused as the model foresees, and after each fsck.fat finds nothing to mend and
// mdir, mattrib and mcopy read exactly the model. A fixed set of seeds; more by hand:
//   VREK_FAT_WRITE_SEEDS=100-199 VREK_FAT_WRITE_STEPS=80 test_core --gtest_filter='*WriteFuzz*'
#include <gtest/gtest.h>

#ifndef _WIN32
#include <locale.h>
#include <wctype.h>
#endif

#include <cstdlib>
#include <cwctype>
#include <random>
#include <string>
#include <vector>

#include "container/layout.h"
#include "diskimage/fat12_disk.h"
#include "diskimage/fat12_format.h"
#include "diskimage/fat12_write.h"
#include "platform/text/utf8.h"
#include "tests/core/fat12_tools_check.h"
#include "tests/support/fat_paths.h"
#include "tests/support/fat_tools.h"
#include "tests/support/same_bytes.h"

namespace {

namespace fat12 = diskimage::fat12;
using fat12::IfExists;
using fat12::Refusal;
using namespace testing_support;

// Drives the disk writer with random changes and keeps a map of paths beside it as the model of
// what the disk should hold. Run takes one step at a time: Step picks a kind of change, and that
// method draws its arguments, works out the refusal to expect, calls the writer and updates the
// model if the change should succeed. Run then compares the refusal, checks that a refused change
// left the bytes alone, and has the outside tools read the disk against the model. Steps that
// might meet a full disk or go too deep are left out, so the model need not foresee those
// refusals.
constexpr int kSteps = 40;
constexpr std::uint32_t kSeeds[] = {1, 2, 3, 4, 5, 6};
// The model keeps well inside the disk (713 clusters, a root folder of 112 entries), so that
// a change it foresees as made never meets a full disk.
constexpr std::size_t kMostClusters = 560;
// Below the root's 112 entries, since the model does not foresee a full root folder.
constexpr std::size_t kMostRootEntries = 80;
// Put needs no such limit, as a file adds no folder level; Mkdir and Move check it.
constexpr int kMostDepth = 5;

// Names that meet in case ("README.TXT", "readme.txt"), Czech letters, signs a short name cannot
// hold, characters code page 852 lacks, several dots, long names.
const char* const kStems[] = {"README",
                              "readme",
                              "ReadMe",
                              "Hry řeší",
                              "HRY ŘEŠÍ",
                              "Žluťoučký kůň",
                              "soubor",
                              "DATA",
                              "x+y",
                              "日本",
                              "Program Files",
                              ".profile",
                              "my.file",
                              "a",
                              "Příliš dlouhé jméno souboru s háčky a čárkami"};
// ".txt" and ".TXT" make names that differ in the case of the extension alone.
const char* const kExtensions[] = {"", ".txt", ".TXT", ".doc", ".json", ".c"};

// The system's own upper case: glibc's in its C.UTF-8 locale. (The tools the fuzz needs are
// Linux's, so on Windows it never runs.)
wint_t SystemUpper(char16_t unit) {
#ifdef _WIN32
  return std::towupper(unit);
#else
  // Made once, at the first call, and kept for the life of the process.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // Without that locale the unit comes back unchanged, and names differing in case would count as
  // different in the model.
  return utf8 == static_cast<locale_t>(nullptr) ? unit : towupper_l(unit, utf8);
#endif
}

// FAT's comparison of names.
bool SameName(const std::string& a, const std::string& b) {
  // Both names must be valid UTF-8, as the results are dereferenced unchecked; the names made from
  // kStems and kExtensions are.
  const auto left = text::Utf8ToUtf16(a);
  const auto right = text::Utf8ToUtf16(b);
  return std::ranges::equal(
      *left, *right, [](char16_t x, char16_t y) { return SystemUpper(x) == SystemUpper(y); });
}

// The root already ends in a slash, so it is dropped: "/" and "a" give "/a", "/DATA" and "a" give
// "/DATA/a".
std::string Child(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

// The added slash keeps "/DATA 1" from counting as inside "/DATA".
bool Within(const std::string& path, const std::string& folder) {
  return path == folder || path.starts_with(folder + "/");
}

class Fuzz {
 public:
  Fuzz(std::uint32_t seed, const std::filesystem::path& work) : random_(seed), work_(work) {
    Bytes area(vrx::kDataSize, vrx::kBlankDataByte);
    fat12::FormatDisk(std::span<std::uint8_t, vrx::kDataSize>(area), {"FUZZ", {2024, 1, 1}, 0});
    writer_ = std::move(*fat12::DiskWriter::Open(area).writer);
  }

  void Run(int steps) {
    // Stops at the first failure: from there on disk and model may differ, and later steps would
    // report only the consequences.
    for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
      const Bytes before(writer_->Area().begin(), writer_->Area().end());
      std::string what;
      // Must come before the trace and the comparison, as it fills both `what` and result_.
      const Refusal foreseen = Step(what);
      SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
      EXPECT_EQ(result_.refusal, foreseen) << "refused for " << result_.path;
      if (result_.refusal != Refusal::kNone) {
        EXPECT_TRUE(SameBytes(writer_->Area(), before)) << "a refused change changed the disk";
      }
      // An exception becomes a failure here, so that it is reported with the seed and step still
      // in the trace.
      try {
        ExpectToolsRead(writer_->Area(), model_, work_);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      ExpectValidShortNames(writer_->Area());
    }
  }

 private:
  // Gives 0 to n - 1, so n must be at least 1. Each call advances the generator: a Pick added or
  // moved changes what a seed does from there on.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // The choice is kept small on purpose of collisions: a third of the names get a number from 0 to
  // 4, as in "README 3.TXT".
  std::string Name() {
    std::string name = kStems[Pick(std::size(kStems))];
    if (Pick(3) == 0) name += " " + std::to_string(Pick(5));
    return name + kExtensions[Pick(std::size(kExtensions))];
  }

  // Stays within what FAT can store: years 1980 to 2107 and even seconds up to 58. Days stop at
  // 28, which exists in every month.
  fat12::DosTime Time() {
    return {1980 + Pick(128), 1 + Pick(12), 1 + Pick(28), Pick(24), Pick(60), 2 * Pick(30)};
  }

  // The root comes first even though the model holds no entry for it, so the list is never empty
  // and Pick can draw from it.
  std::vector<std::string> Folders() const {
    std::vector<std::string> folders = {"/"};
    for (const auto& [path, entry] : model_) {
      if (entry.folder) folders.push_back(path);
    }
    return folders;
  }

  // The entry of the model in `folder` whose name is `name` to FAT, other than `except`.
  const std::string* Named(const std::string& folder, const std::string& name,
                           const std::string& except = {}) const {
    for (const auto& [path, entry] : model_) {
      // The pointer is to a key of model_ and is good until that entry is erased. Move passes
      // `except` so that an entry does not collide with its own old name.
      if (path != except && Parent(path) == folder && SameName(Leaf(path), name)) return &path;
    }
    return nullptr;
  }

  // Room, counted generously: each name's long-name entries and its short one; whole clusters.
  bool Room(const std::string& folder, const std::string& name, std::size_t clusters) const {
    std::size_t used = clusters;
    // A long-name entry holds 13 UTF-16 units. 14 units need two of them and the short entry, and
    // 2 + 14 / 13 gives 3; at exactly 13 units the sum is one too high, never too low.
    std::size_t rootEntries = folder == "/" ? 2 + text::Utf8ToUtf16(name)->size() / 13 : 0;
    for (const auto& [path, entry] : model_) {
      // Rounded up to clusters of 1,024 bytes: 1,025 bytes count as 2, an empty file as 0.
      used += entry.folder ? 1 : (entry.bytes.size() + 1'023) / 1'024;
      if (Parent(path) == "/") rootEntries += 2 + text::Utf8ToUtf16(Leaf(path))->size() / 13;
    }
    // Folders grow by a cluster of 32 entries: one more for each folder, generously.
    return used + Folders().size() <= kMostClusters && rootEntries <= kMostRootEntries;
  }

  // Counts slashes, so "/a/b" is 2; the root's own slash would make it 1 and is handled apart.
  int Depth(const std::string& folder) const {
    return folder == "/" ? 0 : static_cast<int>(std::count(folder.begin(), folder.end(), '/'));
  }

  Refusal Step(std::string& what) {
    // An empty model leaves nothing to move or remove, and Pick(0) would have no valid range, so
    // such a step puts a file.
    const int kind = model_.empty() ? 0 : Pick(10);
    if (kind < 4) return Put(what);
    if (kind < 6) return Mkdir(what);
    if (kind < 8) return Move(what);
    return Remove(what);
  }

  Refusal Put(std::string& what) {
    const std::vector<std::string> folders = Folders();
    const std::string folder =
        folders[static_cast<std::size_t>(Pick(static_cast<int>(folders.size())))];
    const std::string name = Name();
    // Sizes on both sides of a cluster boundary, where a rounding error in the cluster count would
    // show.
    const int sizes[] = {0, 1, 1'023, 1'024, 1'025, 3'000, Pick(9'000)};
    Bytes bytes = Pattern(static_cast<std::size_t>(sizes[Pick(std::size(sizes))]),
                          static_cast<std::uint32_t>(Pick(1'000'000)));
    const std::uint8_t attributes =
        static_cast<std::uint8_t>((Pick(2) ? fat12::attribute::kArchive : 0) |
                                  (Pick(4) == 0 ? fat12::attribute::kReadOnly : 0) |
                                  (Pick(6) == 0 ? fat12::attribute::kHidden : 0) |
                                  (Pick(8) == 0 ? fat12::attribute::kSystem : 0));
    const IfExists ifExists = Pick(2) ? IfExists::kReplace : IfExists::kRefuse;
    const fat12::DosTime time = Time();
    const std::string path = Child(folder, name);
    what = "put " + path + " (" + std::to_string(bytes.size()) + " bytes" +
           (ifExists == IfExists::kReplace ? ", replacing)" : ")");
    if (!Room(folder, name, (bytes.size() + 1'023) / 1'024)) return Nothing(what);

    const std::string* existing = Named(folder, name);
    Refusal foreseen = Refusal::kNone;
    // Tested before ifExists, as a file may not take the place of a folder even when replacing is
    // allowed.
    if (existing && model_.at(*existing).folder) {
      foreseen = Refusal::kCannotReplace;
    } else if (existing && ifExists == IfExists::kRefuse) {
      foreseen = Refusal::kNameExists;
    }
    result_ = writer_->PutFile(folder, {name, bytes, time, attributes}, ifExists);
    if (foreseen == Refusal::kNone) {
      // Erased under its old spelling before the new one goes in: a file put as "readme" over
      // "README" must leave one entry, named "readme".
      if (existing) model_.erase(*existing);
      model_[path] = {false, std::move(bytes), time, attributes};
    }
    return foreseen;
  }

  Refusal Mkdir(std::string& what) {
    const std::vector<std::string> folders = Folders();
    const std::string folder =
        folders[static_cast<std::size_t>(Pick(static_cast<int>(folders.size())))];
    const std::string name = Name();
    const fat12::DosTime time = Time();
    const std::string path = Child(folder, name);
    what = "mkdir " + path;
    // A folder at depth 5 may hold files but gets no subfolder; the 1 is the new folder's own
    // cluster.
    if (Depth(folder) >= kMostDepth || !Room(folder, name, 1)) return Nothing(what);
    const bool exists = Named(folder, name) != nullptr;
    result_ = writer_->MakeFolder(folder, name, time);
    if (exists) return Refusal::kNameExists;
    model_[path] = {true, {}, time, 0};
    return Refusal::kNone;
  }

  Refusal Remove(std::string& what) {
    auto at = model_.begin();
    std::advance(at, Pick(static_cast<int>(model_.size())));
    // Copied, because the erase below destroys the key that `at` points to.
    const std::string path = at->first;
    const bool recursive = Pick(2) == 0;
    what = "rm " + std::string(recursive ? "-r " : "") + path;
    // A direct child is enough to look for, since anything deeper has a folder directly below
    // `path` above it.
    const bool full = at->second.folder && std::ranges::any_of(model_, [&path](const auto& e) {
                        return Parent(e.first) == path;
                      });
    result_ = writer_->Remove(path, recursive);
    if (full && !recursive) return Refusal::kNotEmpty;
    std::erase_if(model_, [&path](const auto& e) { return Within(e.first, path); });
    return Refusal::kNone;
  }

  Refusal Move(std::string& what) {
    auto at = model_.begin();
    std::advance(at, Pick(static_cast<int>(model_.size())));
    const std::string from = at->first;
    const std::vector<std::string> folders = Folders();
    const std::string folder =
        Pick(2) ? Parent(from)
                : folders[static_cast<std::size_t>(Pick(static_cast<int>(folders.size())))];
    // With the old name and the old folder both drawn, this is a move onto itself, which is
    // expected to succeed.
    const std::string name = Pick(3) == 0 ? Leaf(from) : Name();
    const IfExists ifExists = Pick(2) ? IfExists::kReplace : IfExists::kRefuse;
    const std::string to = Child(folder, name);
    what = "mv " + from + " " + to + (ifExists == IfExists::kReplace ? " (replacing)" : "");
    const bool isFolder = at->second.folder;
    // The deepest folder it takes along, where it goes.
    int deepest = 0;
    for (const auto& [path, entry] : model_) {
      // Counts the levels the moved folder brings: "/a" with "/a/b" inside gives 2, so it may go
      // into a folder at depth 3 but not at 4. A file brings 0.
      if (entry.folder && Within(path, from))
        deepest = std::max(deepest, Depth(path) - Depth(from) + 1);
    }
    // No clusters are added, as a move leaves the data in place; the new name is counted beside
    // the old one.
    if (Depth(folder) + deepest > kMostDepth || !Room(folder, name, 0)) return Nothing(what);

    Refusal foreseen = Refusal::kNone;
    const std::string* existing = Named(folder, name, from);
    // The order decides which refusal is expected when several reasons hold: moving into itself
    // comes before any clash of names.
    if (isFolder && Within(folder, from)) {
      foreseen = Refusal::kIntoItself;
    } else if (existing && (isFolder || model_.at(*existing).folder)) {
      foreseen = Refusal::kCannotReplace;
    } else if (existing && ifExists == IfExists::kRefuse) {
      foreseen = Refusal::kNameExists;
    }
    result_ = writer_->Move(from, folder, name, ifExists);
    if (foreseen != Refusal::kNone) return foreseen;
    // Must precede the rebuild, because `existing` points into model_ and the replaced entry must
    // not be carried over.
    if (existing) model_.erase(*existing);
    MeantTree moved;
    for (auto& [path, entry] : model_) {
      // Keys of a map cannot be changed in place, so a new map is built. Moving "/DATA" to
      // "/a/DATA" turns "/DATA/x" into "/a/DATA" plus "/x".
      moved[Within(path, from) ? to + path.substr(from.size()) : path] = std::move(entry);
    }
    model_ = std::move(moved);
    return Refusal::kNone;
  }

  // A step the model leaves out: the disk must not change.
  Refusal Nothing(std::string& what) {
    what += " (left out)";
    // Cleared so that Run does not compare a refusal left over from the step before.
    result_ = {};
    return Refusal::kNone;
  }

  std::mt19937 random_;
  std::filesystem::path work_;
  std::optional<fat12::DiskWriter> writer_;
  fat12::WriteResult result_;
  MeantTree model_;
};

void RunSeed(std::uint32_t seed, int steps) {
  // The skip returns from this function alone, before a folder or a disk is made.
  if (const std::string missing = MissingFatTools(); !missing.empty()) GTEST_SKIP() << missing;
  SCOPED_TRACE("seed " + std::to_string(seed));
  TempDir dir;
  Fuzz(seed, dir.Path()).Run(steps);
}

class WriteFuzz : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(WriteFuzz, EveryStepAsTheModelForesees) {
  RunSeed(GetParam(), kSteps);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WriteFuzz, ::testing::ValuesIn(kSeeds));

// Seeds given by hand: "7", "7,9,12" or "100-199"; steps by VREK_FAT_WRITE_STEPS.
TEST(WriteFuzzByHand, SeedsFromTheEnvironment) {
  const char* seeds = std::getenv("VREK_FAT_WRITE_SEEDS");
  if (seeds == nullptr) GTEST_SKIP() << "VREK_FAT_WRITE_SEEDS is not set";
  const char* steps = std::getenv("VREK_FAT_WRITE_STEPS");
  const int count = steps ? std::atoi(steps) : kSteps;
  std::string list(seeds);
  for (std::size_t from = 0; from < list.size();) {
    // Without a further comma find gives npos, and min turns that into the end of the list, so the
    // last item needs no comma behind it.
    const std::size_t to = std::min(list.find(',', from), list.size());
    const std::string item = list.substr(from, to - from);
    const std::size_t dash = item.find('-');
    const auto first = static_cast<std::uint32_t>(std::stoul(item.substr(0, dash)));
    // "100-199" runs from 100 to 199; a single "7" is a range from 7 to 7.
    const auto last = dash == std::string::npos
                          ? first
                          : static_cast<std::uint32_t>(std::stoul(item.substr(dash + 1)));
    for (std::uint32_t seed = first; seed <= last && !HasFailure(); ++seed) RunSeed(seed, count);
    from = to + 1;
  }
}

}  // namespace
