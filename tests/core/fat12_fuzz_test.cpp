// The FAT12 reader over random and mutated disks, for a bounded time: whatever the bytes, it
// ends, reads nothing outside the disk area (the sanitizer build reruns this), and gives a
// tree whose numbers hold together. Seeded, so that a failure can be run again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "container/layout.h"
#include "diskimage/disk_find.h"
#include "diskimage/fat12_disk.h"
#include "diskimage/fat12_extract.h"
#include "diskimage/fat12_tree.h"
#include "platform/text/utf8.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat12_builder.h"

namespace {

namespace fat12 = diskimage::fat12;
using namespace testing_support;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSeed = 20240612;
constexpr auto kBudget = std::chrono::milliseconds(1'500);

// A disk with something of everything: long names, nested and multi-cluster folders, a
// fragmented file.
Bytes SeedDisk() {
  Fat12Image disk("FUZZ");
  Fat12Image::Folder root = disk.Root();
  Fat12Image::Folder games = disk.AddFolder(root, "HRYRES~1", u"Hry řeší", 2);
  disk.AddFile(root, "README  TXT", u"", Pattern(1'500, 1));
  Fat12Image::Folder deep = disk.AddFolder(games, "AKCNI", u"Akční", 2);
  for (int i = 0; i < 20; ++i) {
    const std::string name = "soubor číslo " + std::to_string(i) + ".txt";
    char name11[24];  // room for any int: the compiler cannot tell that i stays small
    std::snprintf(name11, sizeof name11, "SOUBOR%02dTXT", i);
    std::u16string wide;
    for (std::size_t pos = 0; pos < name.size();)
      wide.push_back(static_cast<char16_t>(*text::NextUtf8(name, pos)));
    disk.AddFile(i % 2 ? games : deep, name11, wide, Pattern(static_cast<std::size_t>(i * 300), i));
  }
  disk.AddFile(deep, "FRAG    BIN", u"", Pattern(4'000, 99), {80, 70, 71, 90});
  return disk.Data();
}

// The bytes in an allocation of exactly their length, so that the sanitizer sees a read past it.
struct TightArea {
  explicit TightArea(const Bytes& bytes, std::size_t length)
      : data(std::make_unique<std::uint8_t[]>(length)), size(length) {
    std::memcpy(data.get(), bytes.data(), std::min(length, bytes.size()));
  }
  std::span<const std::uint8_t> Span() const { return {data.get(), size}; }
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size;
};

// Every range asked for lies inside the area.
class CheckingSource final : public fat12::AreaSource {
 public:
  explicit CheckingSource(std::size_t size) : size_(size) {}
  bool Fetch(fat12::ByteRange range) override {
    inside = inside && range.End() <= size_ && range.offset <= range.End();
    return true;
  }
  bool inside = true;

 private:
  std::size_t size_;
};

class CountingVisitor final : public fat12::TreeVisitor {
 public:
  int Entry(const fat12::FolderRef&, const fat12::RawEntry& entry) override {
    (void)entry.Name();
    (void)entry.ShortName();
    return entries++;
  }
  void Damaged(const fat12::FolderRef&, fat12::Problem) override {}
  int entries = 0;
};

void Mutate(Bytes& disk, std::mt19937& random) {
  std::uniform_int_distribution<int> kind(0, 4);
  std::uniform_int_distribution<int> byte(0, 255);
  switch (kind(random)) {
    case 0: {  // bytes anywhere in the boot sector, the FATs, the root and the first clusters
      std::uniform_int_distribution<std::size_t> at(0, 24 * 1'024);
      for (int n = std::uniform_int_distribution<int>(1, 20)(random); n > 0; --n) {
        disk[at(random)] = static_cast<std::uint8_t>(byte(random));
      }
      break;
    }
    case 1: {  // a parameter of the boot sector
      std::uniform_int_distribution<std::size_t> field(11, 35);
      disk[field(random)] = static_cast<std::uint8_t>(byte(random));
      break;
    }
    case 2: {  // FAT entries pointing anywhere
      std::uniform_int_distribution<std::size_t> at(512, 512 + 1'535);
      for (int n = std::uniform_int_distribution<int>(1, 40)(random); n > 0; --n) {
        disk[at(random)] = static_cast<std::uint8_t>(byte(random));
      }
      break;
    }
    case 3: {  // first clusters and sizes of entries
      std::uniform_int_distribution<std::size_t> entry(0, 24 * 1'024 / 32);
      const std::size_t at =
          entry(random) * 32 + std::uniform_int_distribution<std::size_t>(20, 31)(random);
      if (at < disk.size()) disk[at] = static_cast<std::uint8_t>(byte(random));
      break;
    }
    default:  // noise, behind a boot sector that still claims to be a floppy's
      for (std::size_t i = 512; i < 16 * 1'024; ++i)
        disk[i] = static_cast<std::uint8_t>(byte(random));
  }
}

void CheckTree(std::span<const std::uint8_t> area, const fat12::DiskTree& tree) {
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const fat12::Node& node = tree.nodes[i];
    ASSERT_LT(node.parent, static_cast<int>(i));
    ASSERT_LE(node.depth, fat12::kMaxDepth + 1);
    if (node.entry.IsFolder()) continue;
    const fat12::FileBytes file = fat12::ReadFileBytes(area, *tree.volume, node.entry);
    ASSERT_LE(file.bytes.size(), node.entry.size);
    if (file.problem == fat12::Problem::kNone) {
      ASSERT_EQ(file.bytes.size(), node.entry.size);
    }
    ASSERT_EQ(file.problem, node.damage);
    const std::string safe = fat12::SafeFileName(node.entry.name);
    ASSERT_EQ(safe.find('/'), std::string::npos);
  }
}

TEST(Fat12Fuzz, MutatedAndRandomDisksNeverReadOutside) {
  const Bytes seed = SeedDisk();
  ASSERT_FALSE(fat12::ReadDiskTree(seed).Damaged());
  std::mt19937 random(kSeed);
  const auto end = Clock::now() + kBudget;
  int runs = 0;
  for (; Clock::now() < end; ++runs) {
    Bytes disk = seed;
    for (int n = std::uniform_int_distribution<int>(1, 3)(random); n > 0; --n) Mutate(disk, random);
    // Mostly whole, sometimes cut anywhere (a container that ends inside the disk).
    std::size_t length = disk.size();
    if (random() % 4 == 0)
      length = std::uniform_int_distribution<std::size_t>(0, disk.size())(random);
    const TightArea area(disk, length);
    const fat12::DiskTree tree = fat12::ReadDiskTree(area.Span());
    if (!tree.volume) continue;
    CheckTree(area.Span(), tree);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "seed " << kSeed << ", run " << runs;
      return;
    }
    CheckingSource source(area.size);
    CountingVisitor visitor;
    fat12::WalkTree(area.Span(), *tree.volume, source, visitor);
    ASSERT_TRUE(source.inside) << "seed " << kSeed << ", run " << runs;
    ASSERT_EQ(static_cast<std::size_t>(visitor.entries), tree.nodes.size());
  }
  RecordProperty("runs", runs);
  EXPECT_GT(runs, 100);
}

TEST(Fat12Fuzz, FindOverAContainerOfMutatedDisks) {
  const Bytes seed = SeedDisk();
  std::mt19937 random(kSeed + 1);
  TempDir dir;
  const auto pattern = diskimage::NamePattern::Compile("s*");
  struct Counter final : diskimage::FindListener {
    void Matched(const diskimage::FindMatch&) override { ++matches; }
    void Damaged(int, const fat12::Damage&) override { ++damaged; }
    int matches = 0;
    int damaged = 0;
  };
  const auto end = Clock::now() + kBudget / 3;
  for (int run = 0; Clock::now() < end; ++run) {
    Bytes container;
    for (int disk = 0; disk < 6; ++disk) {
      Bytes image = seed;
      Mutate(image, random);
      Append(container, MakeSlot({}, image));
    }
    // A last disk cut anywhere after its first bytes.
    container.resize(container.size() - std::uniform_int_distribution<std::size_t>(
                                            0, vrx::kSlotSize - vrx::kProbeSize)(random));
    WriteBytes(dir / "c.vrx", container);
    Counter counter;
    const auto result = diskimage::FindInContainer(dir / "c.vrx", *pattern, counter);
    ASSERT_TRUE(result.scan.opened) << "run " << run;
    ASSERT_EQ(result.scan.diskCount, 6) << "run " << run;
  }
}

TEST(Fat12Fuzz, SafeNamesOfRandomBytes) {
  std::mt19937 random(kSeed + 2);
  for (int run = 0; run < 20'000; ++run) {
    std::string name(std::uniform_int_distribution<std::size_t>(0, 300)(random), '\0');
    for (char& c : name) {
      // Mostly the characters that matter: dots, blanks, separators, controls, and UTF-8.
      static constexpr char kTricky[] =
          "./\\ :*?\"<>|\x01\x7f"
          "conCON1\xc3\xa1\xe2\x82\xac\xff";
      c = kTricky[random() % (sizeof kTricky - 1)];
    }
    const std::string safe = fat12::SafeFileName(name);
    ASSERT_FALSE(safe.empty());
    // As the system counts a name: bytes on Linux, UTF-16 units on Windows.
    ASSERT_LE(fat12::PathFromUtf8(safe).native().size(), 255u);
    ASSERT_NE(safe, ".");
    ASSERT_NE(safe, "..");
    ASSERT_NE(safe.back(), '.');
    ASSERT_NE(safe.back(), ' ');
    for (std::size_t pos = 0; pos < safe.size();) {
      const auto cp = text::NextUtf8(safe, pos);
      ASSERT_TRUE(cp) << "no UTF-8: " << safe;
      const bool control = *cp < 0x20 || *cp == 0x7F || (*cp >= 0x80 && *cp < 0xA0);
      const bool separator =
          *cp < 0x80 &&
          std::string_view("/\\:*?\"<>|").find(static_cast<char>(*cp)) != std::string_view::npos;
      ASSERT_FALSE(control || separator) << safe;
    }
  }
}

}  // namespace
