// The FAT12 reader against Debian's mtools on real floppies made with mkfs.fat and mcopy: the
// same tree, names, sizes, dates and attributes as mdir lists, the same bytes as mcopy copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "actions/disk_files.h"
#include "diskimage/fat12_disk.h"
#include "tests/support/fat_tools.h"
#include "tests/support/same_bytes.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;
using namespace testing_support;

// Builds a sample floppy image for each test, reads it once with the FAT12 reader, and compares
// the result with what mtools reports for the same image. Where the FAT tools are missing, the
// fixture skips the test before an image is made. The tests share the raw image bytes and the tree
// read from them; file contents are read later from those bytes, with the tree's volume and a
// node's entry. One test compares listings, one picks out names and attributes, and two read file
// bytes.
class SampleFloppy : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingFatTools(); !missing.empty()) GTEST_SKIP() << missing;
    MakeSampleFloppy(image_, dir_.Path());
    area_ = ReadBytes(image_);
    tree_ = fat12::ReadDiskTree(area_);
  }

  // FindNode answers -1 for the root, which has no node, so the root and a missing path both come
  // back as nullptr. The pointer leads into tree_.nodes and holds while that vector is unchanged.
  const fat12::Node* NodeAt(const std::string& path) const {
    const auto index = fat12::FindNode(tree_, path);
    return index && *index >= 0 ? &tree_.nodes[static_cast<std::size_t>(*index)] : nullptr;
  }

  // Declared before image_, whose initializer uses it; members are initialized in the order they
  // are declared.
  TempDir dir_;
  fs::path image_ = dir_ / "sample.img";
  Bytes area_;
  fat12::DiskTree tree_;
};

TEST_F(SampleFloppy, TreeIsWhatMdirLists) {
  const MdirListing mdir = Mdir(image_);
  ASSERT_TRUE(tree_.volume);
  EXPECT_FALSE(tree_.Damaged()) << actions::DamageText(tree_.damage.front());
  EXPECT_EQ(tree_.label, mdir.label);

  std::map<std::string, MdirEntry> expected;
  for (const MdirEntry& entry : mdir.entries) expected[entry.path] = entry;
  std::map<std::string, const fat12::Node*> actual;
  for (const fat12::Node& node : tree_.nodes) actual[node.path] = &node;
  // A map keeps one node per path, so equal sizes prove that no path occurs twice.
  ASSERT_EQ(actual.size(), tree_.nodes.size()) << "two entries with one path";
  // Some 270 files and folders, four deep: the reader lists exactly what mdir lists.
  ASSERT_GT(expected.size(), 250u);
  for (const auto& [path, entry] : expected) {
    SCOPED_TRACE(path);
    // Has to stop the test here: operator[] below would insert a null pointer for a missing path,
    // and the next line dereferences it.
    ASSERT_TRUE(actual.contains(path));
    const fat12::Node& node = *actual[path];
    EXPECT_EQ(node.entry.IsFolder(), entry.folder);
    EXPECT_EQ(node.entry.size, entry.size);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", node.entry.modified.year,
                  node.entry.modified.month, node.entry.modified.day);
    EXPECT_EQ(date, entry.date);
    // Seconds are left out of this comparison; the README.TXT check in the next test covers them.
    EXPECT_EQ(node.entry.modified.hour, entry.hour);
    EXPECT_EQ(node.entry.modified.minute, entry.minute);
  }
  // The loop above finds entries the reader missed; this one finds entries it made up.
  for (const auto& [path, node] : actual) EXPECT_TRUE(expected.contains(path)) << path;
}

TEST_F(SampleFloppy, NamesDatesAndAttributes) {
  // A long name of several parts, Czech letters in long names and in a short name of code
  // page 852, a time mcopy kept.
  EXPECT_NE(NodeAt("/Hry řeší/Akční/Příliš dlouhé jméno souboru s háčky a čárkami.txt"), nullptr);
  const fat12::Node* readme = NodeAt("/README.TXT");
  ASSERT_NE(readme, nullptr);
  EXPECT_EQ(readme->entry.modified, (fat12::DosTime{1994, 5, 12, 13, 45, 10}))
      << "mcopy -m keeps the file's time, to two seconds";
  const fat12::Node* hidden = NodeAt("/skrytý");
  ASSERT_NE(hidden, nullptr);
  // The places stand for folder, read-only, hidden, system and archive, with a dash where the
  // attribute is not set.
  EXPECT_EQ(fat12::AttributeLetters(hidden->entry.attributes), "--h-a");
  const fat12::Node* readOnly = NodeAt("/JENCIST.TXT");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(fat12::AttributeLetters(readOnly->entry.attributes), "-r--a");
  EXPECT_EQ(fat12::AttributeLetters(NodeAt("/MANY")->entry.attributes)[0], 'd');
  // The deleted ones are gone; their neighbours stay.
  EXPECT_EQ(NodeAt("/MANY/soubor-007.txt"), nullptr);
  EXPECT_NE(NodeAt("/MANY/soubor-008.txt"), nullptr);
  EXPECT_EQ(NodeAt("/smazaný.txt"), nullptr);
  EXPECT_EQ(NodeAt("/big1"), nullptr);
}

TEST_F(SampleFloppy, EveryFileHasTheBytesMcopyCopies) {
  const fs::path out = dir_ / "mcopy";
  fs::create_directory(out);
  ASSERT_TRUE(CopyOutWithMtools(image_, out));
  int files = 0;
  for (const fat12::Node& node : tree_.nodes) {
    if (node.entry.IsFolder()) continue;
    SCOPED_TRACE(node.path);
    const fs::path copied = CopiedByMtools(out, node.path);
    ASSERT_FALSE(copied.empty());
    const fat12::FileBytes file = fat12::ReadFileBytes(area_, *tree_.volume, node.entry);
    EXPECT_EQ(file.problem, fat12::Problem::kNone);
    EXPECT_TRUE(SameBytes(file.bytes, ReadBytes(copied)));
    ++files;
  }
  // Keeps the test from passing on a tree with few or no files, where the loop would have compared
  // next to nothing.
  EXPECT_GT(files, 250);
}

TEST_F(SampleFloppy, FragmentedFileIsReadAcrossItsRuns) {
  const fat12::Node* fragment = NodeAt(std::string(kFragmentedFile));
  ASSERT_NE(fragment, nullptr);
  const fat12::FileChain chain = fat12::FileClusters(area_, *tree_.volume, fragment->entry);
  EXPECT_GT(chain.runs.size(), 1u) << "the sample's fragment lies in more than one run";
  // 40,000 is no multiple of 512, so the size shows that the last cluster is cut to the entry's
  // size rather than returned whole.
  EXPECT_EQ(fat12::ReadFileBytes(area_, *tree_.volume, fragment->entry).bytes.size(), 40'000u);
}

}  // namespace
