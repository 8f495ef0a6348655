// Moving a virtual disk in one pass: the bytes of a delete followed by an insert, or nothing.
#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "container/rewrite.h"
#include "tests/rewrite/rewrite_fixture.h"

namespace rewrite_test {
namespace {

using testing_support::PrintTo;

using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Both ways of moving: the one pass, and the window's old two rewrites with the slot image
// holding the moved disk (copied in by slicing the container).
enum class Way { kOnePass, kTwoSteps };

class MoveTest : public Workspace {
 protected:
  vrx::Failure Move(const std::filesystem::path& path, int source, int target, Way way) {
    if (way == Way::kOnePass) return vrx::MoveDisk(path, source, target);
    const Bytes disk = Disk(ReadBytes(path), static_cast<std::size_t>(source));
    std::copy(disk.begin(), disk.end(), buffer_.begin());
    if (vrx::Failure failure = vrx::RewriteContainer(path, Buffer(), vrx::rmDelete, source, 0)) {
      return failure;
    }
    return vrx::RewriteContainer(path, Buffer(), vrx::rmInsert, target, 0);
  }
};

// Four virtual disks A B C D; `order` is the container after the move.
struct LetterCase {
  const char* name;
  int source;
  int target;
  const char* order;
};

const LetterCase kLetterCases[] = {
    {"FirstToThird", 0, 2, "BCAD"},   {"LastToFirst", 3, 0, "DABC"},
    {"FirstToLast", 0, 3, "BCDA"},    {"FirstBeyondEnd", 0, 9, "BCDA"},
    {"SecondToItself", 1, 1, "ABCD"}, {"ThirdToSecond", 2, 1, "ACBD"},
};

class MoveLetters : public MoveTest,
                    public ::testing::WithParamInterface<std::tuple<LetterCase, Way>> {};

TEST_P(MoveLetters, DiskLandsAtTargetOfShortenedContainer) {
  const auto& [row, way] = GetParam();
  const Bytes container = MakeContainer(4, 0);
  WriteBytes(container_, container);
  Bytes expected;
  for (const char* letter = row.order; *letter != '\0'; ++letter) {
    testing_support::Append(expected, Disk(container, static_cast<std::size_t>(*letter - 'A')));
  }

  EXPECT_EQ(Move(container_, row.source, row.target, way), vrx::Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), expected));
  EXPECT_FALSE(CopyExists());
}

std::string LetterName(const ::testing::TestParamInfo<std::tuple<LetterCase, Way>>& info) {
  const LetterCase& row = std::get<0>(info.param);
  return std::string(row.name) +
         (std::get<1>(info.param) == Way::kOnePass ? "OnePass" : "TwoSteps");
}

INSTANTIATE_TEST_SUITE_P(Letters, MoveLetters,
                         ::testing::Combine(::testing::ValuesIn(kLetterCases),
                                            ::testing::Values(Way::kOnePass, Way::kTwoSteps)),
                         LetterName);

// The one pass against the two rewrites, over containers with and without a partial last disk.
struct Shape {
  const char* name;
  std::size_t disks;
  std::size_t extra;
};
const Shape kShapes[] = {{"ThreeWhole", 3, 0},
                         {"ThreeAndPartial", 3, 1'000},
                         {"TwoAndLongPartial", 2, 600'000},
                         {"OneWhole", 1, 0}};
const std::pair<int, int> kMoves[] = {{0, 0}, {0, 1}, {1, 0}, {0, 2}, {1, 2},
                                      {0, 3}, {1, 4}, {0, 7}, {2, 0}, {2, 3}};

struct MoveCase {
  Shape shape;
  int source;
  int target;
};
void PrintTo(const MoveCase& row, std::ostream* out) {
  *out << row.shape.name << ", " << row.source << " to " << row.target;
}

// Every move of kMoves whose source is a whole disk of the shape.
std::vector<MoveCase> MoveCases() {
  std::vector<MoveCase> cases;
  for (const Shape& shape : kShapes) {
    for (const auto& [source, target] : kMoves) {
      if (static_cast<std::size_t>(source) < shape.disks) cases.push_back({shape, source, target});
    }
  }
  return cases;
}

class MoveAgainstTwoSteps : public MoveTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveAgainstTwoSteps, SameBytes) {
  const MoveCase& row = GetParam();
  const Bytes container = MakeContainer(row.shape.disks, row.shape.extra);
  const auto twin = dir_ / "twin.vrx";
  WriteBytes(container_, container);
  WriteBytes(twin, container);

  ASSERT_EQ(Move(twin, row.source, row.target, Way::kTwoSteps), vrx::Failure{});
  EXPECT_EQ(Move(container_, row.source, row.target, Way::kOnePass), vrx::Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), ReadBytes(twin)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, MoveAgainstTwoSteps, ::testing::ValuesIn(MoveCases()),
                         [](const auto& row) {
                           return std::string(row.param.shape.name) + "From" +
                                  std::to_string(row.param.source) + "To" +
                                  std::to_string(row.param.target);
                         });

// A source that is not a whole virtual disk is refused, and nothing changes.
struct IncompleteCase {
  const char* name;
  std::size_t disks;
  std::size_t extra;
  int source;
};
const IncompleteCase kIncompleteCases[] = {
    {"ShorterThanOneDisk", 0, 1'000, 0},
    {"EmptyContainer", 0, 0, 0},
    {"PartialLastDisk", 2, 1'000, 2},
    {"BeyondTheEnd", 2, 0, 5},
    {"Negative", 2, 0, -1},
};

class MoveIncompleteSource : public MoveTest,
                             public ::testing::WithParamInterface<IncompleteCase> {};

TEST_P(MoveIncompleteSource, RefusedAndNothingChanges) {
  const IncompleteCase& row = GetParam();
  const Bytes container = MakeContainer(row.disks, row.extra);
  WriteBytes(container_, container);

  EXPECT_EQ(vrx::MoveDisk(container_, row.source, 0),
            (vrx::Failure{vrx::FailureKind::kIncompleteSource, row.source}));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(CopyExists());
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveIncompleteSource, ::testing::ValuesIn(kIncompleteCases),
                         RowName());

}  // namespace
}  // namespace rewrite_test
