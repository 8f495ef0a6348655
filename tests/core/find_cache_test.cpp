// Find in few reads: a standard floppy's metadata and first folders with its probe in one
// request, a folder's runs that lie close in one more; and a find through the cache of the one
// before it, which hears what a fresh find hears and reads nothing the first one read.
#include "diskimage/find_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "diskimage/disk_find.h"
#include "tests/core/find_recorder.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat12_builder.h"
#include "tests/support/same_bytes.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;
using namespace testing_support;
using testing_support::PrintTo;
using Folder = Fat12Image::Folder;
using diskimage::FindCache;
using diskimage::FindResult;

// A folder of `parent` in the clusters `at`, which may lie anywhere on the disk.
Folder FolderAt(Fat12Image& disk, Folder& parent, std::string_view name11,
                std::vector<std::uint16_t> at) {
  Folder folder{std::move(at), 0};
  disk.WriteChain(folder.clusters, Bytes(folder.clusters.size() * Fat12Image::kClusterSize, 0));
  const std::uint16_t parentCluster = parent.clusters.empty() ? 0 : parent.clusters.front();
  disk.Put(folder, {ShortEntry(".", kFolderAttribute, folder.clusters.front(), 0),
                    ShortEntry("..", kFolderAttribute, parentCluster, 0)});
  disk.Put(parent, {ShortEntry(name11, kFolderAttribute, folder.clusters.front(), 0)});
  return folder;
}

// `count` small files named HRAnn.EXE in `folder`, each in a cluster of its own from `from`.
void GamesIn(Fat12Image& disk, Folder& folder, int count, std::uint16_t from, int first = 0) {
  for (int i = 0; i < count; ++i) {
    char name[12];
    std::snprintf(name, sizeof name, "HRA%02d   EXE", first + i);
    const auto cluster = static_cast<std::uint16_t>(from + i);
    disk.AddFile(folder, name, u"", Pattern(100, static_cast<std::uint32_t>(first + i)), {cluster});
  }
}

// The disks of the table: where a folder's clusters lie decides the requests a find makes.
Bytes CompactDisk() {  // folders in the first clusters, as when made before the files
  Fat12Image disk("KOMPAKT");
  Folder root = disk.Root();
  Folder games = FolderAt(disk, root, "HRY", {2});
  Folder old = FolderAt(disk, games, "STARE", {3});
  GamesIn(disk, root, 10, 100);
  GamesIn(disk, games, 20, 110, 10);
  GamesIn(disk, old, 20, 130, 30);
  return disk.Data();
}

Bytes SpilledDisk() {  // a folder whose second cluster lies behind files copied before it
  Fat12Image disk("PRELITA");
  Folder root = disk.Root();
  Folder games = FolderAt(disk, root, "HRY", {2, 300});
  GamesIn(disk, games, 40, 100);  // 2 + 40 entries: 10 of them in cluster 300
  return disk.Data();
}

Bytes NearRunsDisk() {  // a folder beyond the first read in two runs 3 clusters apart
  Fat12Image disk("BLIZKO");
  Folder root = disk.Root();
  Folder games = FolderAt(disk, root, "HRY", {40, 44});
  GamesIn(disk, games, 40, 100);
  return disk.Data();
}

Bytes FarRunsDisk() {  // the same, its runs 400 KiB apart
  Fat12Image disk("DALEKO");
  Folder root = disk.Root();
  Folder games = FolderAt(disk, root, "HRY", {40, 440});
  GamesIn(disk, games, 40, 100);
  return disk.Data();
}

using Heard = FindRecorder;

void ExpectSameHearing(const Heard& heard, const Heard& expected) {
  EXPECT_EQ(heard.found, expected.found);
  EXPECT_EQ(heard.lines, expected.lines);
  EXPECT_EQ(heard.damaged, expected.damaged);
  EXPECT_EQ(heard.progress, expected.progress);
}

void ExpectSameScan(const vrx::ScanResult& scan, const vrx::ScanResult& expected) {
  EXPECT_EQ(scan.opened, expected.opened);
  EXPECT_EQ(scan.diskCount, expected.diskCount);
  EXPECT_EQ(scan.listing.kind, expected.listing.kind);
  EXPECT_EQ(scan.stamp, expected.stamp);
}

// The bytes this process has read from files so far, as Linux counts them (rchar), or nothing
// where the system does not say. Under Wine the count takes in Wine's own reads.
std::optional<std::uint64_t> BytesReadSoFar() {
#if defined(_WIN32)
  return std::nullopt;
#endif
  std::ifstream io("/proc/self/io");
  for (std::string word; io >> word;) {
    std::uint64_t value = 0;
    if (io >> value && word == "rchar:") return value;
  }
  return std::nullopt;
}

class FindReads : public ::testing::Test {
 protected:
  FindResult Run(const std::string& pattern, Heard& heard, FindCache* cache = nullptr) {
    const auto compiled = diskimage::NamePattern::Compile(pattern);
    return cache ? diskimage::FindInContainerCached(container_, *compiled, heard, *cache)
                 : diskimage::FindInContainer(container_, *compiled, heard);
  }

  TempDir dir_;
  fs::path container_ = dir_ / "disky.vrx";
};

// ---- Reads of one disk ----

struct DiskCase {
  const char* name;
  Bytes (*disk)();
  std::uint64_t reads;  // requests of the container
  int games;            // the HRAnn.EXE files find must find all the same
};

const DiskCase kDisks[] = {
    {"CompactFoldersWithTheProbe", CompactDisk, 1, 50},
    {"SpilledFolderOneReadMore", SpilledDisk, 2, 40},
    {"NearRunsOneReadForBoth", NearRunsDisk, 2, 40},
    {"FarRunsOneReadEach", FarRunsDisk, 3, 40},
};

class FindDiskReads : public FindReads, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(FindDiskReads, AsFewRequestsAsTheClustersAllow) {
  WriteBytes(container_, MakeSlot(MakeSlotHeader("Hry", '1'), GetParam().disk()));
  Heard heard;
  const FindResult result = Run("hra*.exe", heard);
  EXPECT_EQ(result.reads, GetParam().reads);
  std::set<std::string> names;
  for (const Found& found : heard.found) names.insert(fs::path(found.path).filename().string());
  EXPECT_EQ(names.size(), static_cast<std::size_t>(GetParam().games)) << "each game once";
  EXPECT_TRUE(heard.damaged.empty());
}

INSTANTIATE_TEST_SUITE_P(Disks, FindDiskReads, ::testing::ValuesIn(kDisks), RowName());

// A boot sector that puts the FATs and the root folder beyond the first read (many reserved
// sectors): they are read on their own, and the files are found as on any disk.
TEST_F(FindReads, MetadataBeyondTheFirstReadIsReadAfterIt) {
  Fat12Image disk("REZERVA");
  Folder root = disk.Root();
  GamesIn(disk, root, 5, 100);
  // 40 reserved sectors: everything behind the boot sector moves 39 sectors (19.5 KiB) in.
  const Bytes image = disk.Data();
  Bytes moved = Slice(image, 0, 512);
  Append(moved, Repeated(39 * 512, 0xF6));
  Append(moved, Slice(image, 512, image.size()));
  moved[14] = 40;
  const std::size_t sectors = moved.size() / 512;
  moved[19] = static_cast<std::uint8_t>(sectors & 0xFF);
  moved[20] = static_cast<std::uint8_t>(sectors >> 8);
  WriteBytes(container_, MakeSlot({}, moved));
  Heard heard;
  const FindResult result = Run("hra*.exe", heard);
  EXPECT_EQ(heard.found.size(), 5u);
  EXPECT_TRUE(heard.damaged.empty());
  EXPECT_EQ(result.reads, 2u) << "the head, then the FAT and the root folder in one";
}

// ---- Through the cache ----

// Every kind of disk the listing and find meet: FAT12 disks compact and spilled, an SDOS disk,
// a blank one, a damaged FAT12 disk (a folder in a loop), and a last disk cut after its FAT.
class FindThroughCache : public FindReads {
 protected:
  FindThroughCache() {
    Bytes container = MakeSlot(MakeSlotHeader("Sbírka her", '1'), CompactDisk());
    Append(container, MakeSlot(MakeSlotHeader("Didaktik", '2'), MakeSdosImage("HRY", 80, 9, true)));
    Append(container, MakeBlankSlot());
    Fat12Image damaged("SMYCKA");
    Folder root = damaged.Root();
    Folder loop = damaged.AddFolder(root, "LOOP");
    damaged.AddFile(loop, "HRA99   EXE", u"", Pattern(10, 4));
    damaged.Put(loop, {ShortEntry("AGAIN", kFolderAttribute, loop.clusters.front(), 0)});
    Append(container, MakeSlot({}, damaged.Data()));
    Append(container, MakeSlot(MakeSlotHeader("Prelita", '1'), SpilledDisk()));
    Append(container, Slice(MakeSlot({}, NearRunsDisk()), 0, vrx::kHeaderSize + 5'000));
    WriteBytes(container_, container);
  }
};

// The patterns a user types: disks by name, files, wildcards, paths, nothing at all. The cache
// is filled by a find of another pattern: it holds reads, not answers.
TEST_F(FindThroughCache, HearsWhatAFreshFindHearsAndReadsNothing) {
  FindCache cache;
  Heard filling;
  const FindResult first = Run("nothing at all", filling, &cache);
  ASSERT_TRUE(cache.Holds());
  EXPECT_GT(first.reads, 6u);
  for (const char* pattern : {"hry", "hra*.exe", "*", "hry/stare/hra3?.exe", "again", "zzz"}) {
    SCOPED_TRACE(pattern);
    Heard fresh, cached;
    const FindResult expected = Run(pattern, fresh);
    const std::optional<std::uint64_t> before = BytesReadSoFar();
    const FindResult result = Run(pattern, cached, &cache);
    const std::optional<std::uint64_t> after = BytesReadSoFar();
    ExpectSameHearing(cached, fresh);
    ExpectSameScan(result.scan, expected.scan);
    EXPECT_EQ(result.reads, 0u);
    // Reading /proc/self/io itself counts a few hundred bytes; a probe alone would be 1,024.
    if (before && after) {
      EXPECT_LT(*after - *before, vrx::kProbeSize);
    }
  }
}

// A find cancelled early kept every probe but not the folders it did not walk: the next find
// reads those, and the one after it nothing.
TEST_F(FindThroughCache, AfterACancelTheNextFindReadsOnlyWhatWasLeft) {
  FindCache cache;
  Heard cancelled;
  cancelled.cancelAfter = 1;
  const FindResult first = Run("*", cancelled, &cache);
  ASSERT_TRUE(first.cancelled);
  ASSERT_TRUE(cache.Holds());
  Heard fresh, second, third;
  Run("*", fresh);
  const FindResult afterCancel = Run("*", second, &cache);
  ExpectSameHearing(second, fresh);
  EXPECT_GT(afterCancel.reads, 0u);
  EXPECT_EQ(Run("*", third, &cache).reads, 0u);
  ExpectSameHearing(third, fresh);
}

// Another program changed the container since: the cache is of no use, and the find reads the
// container as it is now.
TEST_F(FindThroughCache, AChangedContainerIsReadAgain) {
  FindCache cache;
  Heard filling;
  Run("nothing", filling, &cache);
  Fat12Image disk("NOVA");
  Folder root = disk.Root();
  disk.AddFile(root, "NOVAHRA EXE", u"", Pattern(10, 5));
  WriteAt(container_, 0, MakeSlot({}, disk.Data()));
  // Later than the listing, as another program's change would be: a change within the same
  // tick of the file system's clock goes unnoticed, as it does for a listing.
  fs::last_write_time(container_, fs::last_write_time(container_) + std::chrono::seconds(2));
  Heard fresh, cached;
  Run("novahra.exe", fresh);
  const FindResult result = Run("novahra.exe", cached, &cache);
  ASSERT_EQ(fresh.found.size(), 1u);
  ExpectSameHearing(cached, fresh);
  EXPECT_GT(result.reads, 0u);
}

TEST_F(FindThroughCache, AContainerThatCannotBeOpenedIsNotListedFromTheCache) {
  FindCache cache;
  Heard filling;
  Run("nothing", filling, &cache);
  fs::remove(container_);
  Heard heard;
  const FindResult result = Run("hry", heard, &cache);
  EXPECT_FALSE(result.scan.opened);
  EXPECT_EQ(result.scan.listing.kind, vrx::FailureKind::kOpenContainer);
  EXPECT_TRUE(heard.found.empty());
}

// ---- The cache itself ----

TEST(FindCacheKeeps, RangesWithoutTheirTrailingZerosAndGivesThemBackWhole) {
  FindCache cache;
  const Bytes probe = Pattern(vrx::kProbeSize, 1);
  cache.KeepProbe(vrx::ProbeSpan(probe.data(), vrx::kProbeSize));
  Bytes range = Pattern(300, 2);
  range.resize(3'000, 0);  // a root folder: a few entries, then zeros
  cache.KeepRange(0, {4'096, range.size()}, range);
  EXPECT_EQ(cache.Bytes(), vrx::kProbeSize + 300);
  cache.KeepRange(0, {4'096, range.size()}, range);
  EXPECT_EQ(cache.Bytes(), vrx::kProbeSize + 300) << "a range is kept once";

  Bytes area(vrx::kDataSize, 0xAA);
  ASSERT_EQ(cache.RestoreRange(0, {4'096, range.size()}, area), FindCache::Kept::kWhole);
  EXPECT_TRUE(SameBytes(Slice(area, 4'096, range.size()), range));
  EXPECT_EQ(area[4'095], 0xAA);
  EXPECT_EQ(area[4'096 + range.size()], 0xAA) << "nothing outside the range is touched";
  EXPECT_EQ(cache.RestoreRange(0, {4'096, 100}, area), FindCache::Kept::kNo)
      << "only a range as it was kept";
  EXPECT_EQ(cache.RestoreRange(1, {4'096, range.size()}, area), FindCache::Kept::kNo)
      << "no such disk";
}

TEST(FindCacheKeeps, NoMoreOfADiskThanItsLimit) {
  FindCache cache;
  const Bytes probe(vrx::kProbeSize, 1);
  cache.KeepProbe(vrx::ProbeSpan(probe.data(), vrx::kProbeSize));
  const Bytes cluster(1'024, 0x41);
  const std::uint64_t fit = FindCache::kMostPerDisk / cluster.size();
  for (std::uint64_t i = 0; i <= fit; ++i) cache.KeepRange(0, {i * 1'024, 1'024}, cluster);
  Bytes area(vrx::kDataSize, 0);
  EXPECT_EQ(cache.RestoreRange(0, {(fit - 1) * 1'024, 1'024}, area), FindCache::Kept::kWhole);
  EXPECT_EQ(cache.RestoreRange(0, {fit * 1'024, 1'024}, area), FindCache::Kept::kNo)
      << "read again next time";
  EXPECT_EQ(cache.Bytes(), vrx::kProbeSize + FindCache::kMostPerDisk);
}

TEST(FindCacheKeeps, AListingCutByAFailedReadIsNotHeld) {
  const struct {
    const char* name;
    vrx::FailureKind kind;
    bool held;
  } cases[] = {
      {"ReadToItsEnd", vrx::FailureKind::kNone, true},
      {"LongerThanTheLargestContainer", vrx::FailureKind::kTooManyDisks, true},
      {"AFailedRead", vrx::FailureKind::kReadContainer, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FindCache cache;
    vrx::ScanResult scan;
    scan.opened = true;
    scan.listing = {c.kind};
    cache.EndListing(scan);
    EXPECT_EQ(cache.Holds(), c.held);
    cache.Clear();
    EXPECT_FALSE(cache.Holds());
    EXPECT_EQ(cache.Bytes(), 0u);
  }
}

}  // namespace
