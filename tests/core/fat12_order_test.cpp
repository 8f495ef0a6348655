// The order a files listing is sorted in: names as people sort them, folders first, each key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diskimage/fat12_order.h"
#include "tests/support/fat12_builder.h"
#include "tests/support/table_rows.h"

namespace {

namespace fat12 = diskimage::fat12;
using namespace testing_support;
using testing_support::PrintTo;

// Checks the comparison behind a sorted files listing, first on pairs of names and then on a whole
// folder. The pairs test NaturalCompare by itself, with numbers, case, diacritics and ties. The
// second test builds a small disk, reads it into a tree and sorts the root's node numbers with
// SortedNodes by name, size and attributes.
struct OrderCase {
  const char* name;
  const char* before;  // UTF-8
  const char* after;
};

class NaturalOrder : public ::testing::TestWithParam<OrderCase> {};

// A sort needs a consistent order: swapping the names must turn the sign round, and a name must
// equal itself.
TEST_P(NaturalOrder, PutsTheFirstBeforeTheSecond) {
  const OrderCase& row = GetParam();
  EXPECT_LT(fat12::NaturalCompare(row.before, row.after), 0);
  EXPECT_GT(fat12::NaturalCompare(row.after, row.before), 0);
  EXPECT_EQ(fat12::NaturalCompare(row.before, row.before), 0);
}

// By plain text "soubor 23" would come before "soubor 3", as 2 sorts before 3; by value 3 comes
// first. The 20-digit numbers exceed 64 bits, so converting the digits to an integer would not do.
// README.TXT and readme.txt fold to the same text, and the stored capital R decides.
const OrderCase kOrderRows[] = {
    {"NumbersByValue", "soubor 3", "soubor 23"},
    {"NumbersInsideNames", "hra2.exe", "hra10.exe"},
    {"LeadingZerosByValue", "disk 007", "disk 8"},
    {"LongNumbersBeyondAnyInteger", "a 99999999999999999999", "a 100000000000000000000"},
    {"CaseAside", "alfa.txt", "BETA.TXT"},
    {"DiacriticsAside", "čaj", "dům"},
    {"ATieOfFoldsByTheStoredText", "README.TXT", "readme.txt"},
    {"APrefixFirst", "hra", "hra 1"},
    {"DigitsBeforeLetters", "1hra", "ahoj"},
};
INSTANTIATE_TEST_SUITE_P(Names, NaturalOrder, ::testing::ValuesIn(kOrderRows), RowName());

// The root of a small disk, sorted by each key either way: folders first every time.
TEST(SortedNodes, FoldersFirstThenTheKeyThenTheName) {
  Fat12Image disk;
  auto root = disk.Root();
  disk.AddFile(root, "SOUBOR~1TXT", u"soubor 23.txt", Pattern(300, 1));
  disk.AddFolder(root, "ZALOHY", u"Zálohy");
  disk.AddFile(root, "SOUBOR~2TXT", u"soubor 3.txt", Pattern(5, 2));
  disk.AddFolder(root, "ARCHIV", u"archiv");
  // Has the same five bytes as soubor 3.txt, which makes the tie in the size sort, and is the one
  // read-only file for the attribute sort.
  disk.AddFile(root, "VELKY   DAT", u"", Pattern(5, 3), {}, kArchive | 0x01);  // read-only
  const fat12::DiskTree tree = fat12::ReadDiskTree(disk.Data());
  // -1 stands for the root, which has no node of its own.
  const std::vector<int> root_nodes = fat12::Children(tree, -1);
  ASSERT_EQ(root_nodes.size(), 5u);
  // Sorting gives node numbers; the names are looked up so that a failure prints a readable list.
  const auto names = [&](fat12::SortKey key, bool ascending) {
    std::vector<std::string> out;
    for (const int node : fat12::SortedNodes(tree, root_nodes, key, ascending)) {
      out.push_back(tree.nodes[static_cast<std::size_t>(node)].entry.name);
    }
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(fat12::SortKey::kName, true),
            (V{"archiv", "Zálohy", "soubor 3.txt", "soubor 23.txt", "VELKY.DAT"}));
  // Descending turns the order round inside the folders and inside the files, but the folders stay
  // in front.
  EXPECT_EQ(names(fat12::SortKey::kName, false),
            (V{"Zálohy", "archiv", "VELKY.DAT", "soubor 23.txt", "soubor 3.txt"}));
  // Equal sizes fall back on the name.
  EXPECT_EQ(names(fat12::SortKey::kSize, true),
            (V{"archiv", "Zálohy", "soubor 3.txt", "VELKY.DAT", "soubor 23.txt"}));
  // The fallback on the name is turned round too: of the two five-byte files VELKY.DAT now comes
  // first.
  EXPECT_EQ(names(fat12::SortKey::kSize, false),
            (V{"Zálohy", "archiv", "soubor 23.txt", "VELKY.DAT", "soubor 3.txt"}));
  // "----a" before "-r--a".
  EXPECT_EQ(names(fat12::SortKey::kAttributes, true),
            (V{"archiv", "Zálohy", "soubor 3.txt", "soubor 23.txt", "VELKY.DAT"}));
}

}  // namespace
