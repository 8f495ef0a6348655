// A batch of image files as the front ends hand it over: read by the image reader, positions
// kept for files that cannot be read, one pass, and the report by the names the front end gives.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "actions/batch_import.h"
#include "tests/rewrite/rewrite_fixture.h"

namespace actions_test {
namespace {

namespace fs = std::filesystem;
using rewrite_test::Bytes;
using rewrite_test::kSlot;
using rewrite_test::SameBytes;
using testing_support::ReadBytes;
using testing_support::Slice;
using testing_support::WriteBytes;
using vrx::FailureKind;

class ImportFiles : public rewrite_test::Workspace {
 protected:
  // `files` for positions from `first` on, named in the report as "<" + file + ">".
  actions::ImportResult Import(const std::vector<std::string>& files, int first) {
    actions::ImportRequest request;
    request.files = files;
    request.first = first;
    request.pathOf = [](const std::string& file) { return fs::path(file); };
    request.nameOf = [](const std::string& file) { return "<" + file + ">"; };
    request.afterFile = [this](int position, bool read) { handled_.emplace_back(position, read); };
    request.run = [this](const auto& pass) {
      ++passes_;
      return pass({});
    };
    return actions::ImportFiles(container_, Buffer(), request);
  }
  // The disk area of the virtual disk at `position` of the container.
  Bytes Area(std::size_t position) {
    return Slice(ReadBytes(container_), position * kSlot + vrx::kHeaderSize, vrx::kDataSize);
  }

  const Bytes whole_ = testing_support::Pattern(vrx::kDataSize, 21);
  const Bytes longer_ = testing_support::Pattern(vrx::kDataSize + 1000, 22);
  const std::string wholeFile_ = (dir_ / "whole.d80").string();
  const std::string missingFile_ = (dir_ / "missing.d80").string();
  const std::string longerFile_ = (dir_ / "longer.d80").string();
  std::vector<std::pair<int, bool>> handled_;
  int passes_ = 0;
};

TEST_F(ImportFiles, EachReadOnceOnePassAndTheReportByTheFrontEndsNames) {
  const Bytes old = rewrite_test::MakeContainer(2, 0);
  WriteBytes(container_, old);
  WriteBytes(wholeFile_, whole_);
  WriteBytes(longerFile_, longer_);

  const actions::ImportResult result = Import({wholeFile_, missingFile_, longerFile_}, 2);
  EXPECT_EQ(passes_, 1);
  EXPECT_TRUE(result.pass.made);
  // The missing file keeps its position, so the next goes one further: both append.
  EXPECT_EQ(handled_, (std::vector<std::pair<int, bool>>{{2, true}, {3, false}, {4, true}}));
  EXPECT_EQ(result.outcome.lastPosition, 4);
  EXPECT_EQ(ReadBytes(container_).size(), 4 * kSlot);
  EXPECT_TRUE(SameBytes(Slice(ReadBytes(container_), 0, 2 * kSlot), old));
  EXPECT_TRUE(SameBytes(Area(2), whole_));
  EXPECT_TRUE(SameBytes(Area(3), Slice(longer_, 0, vrx::kDataSize)));

  EXPECT_EQ(result.report.unread, std::vector<std::string>{"<" + missingFile_ + ">"});
  EXPECT_TRUE(result.report.notImported.empty());
  ASSERT_EQ(result.report.leftOut.size(), 1u);  // the longer image, taken in part
  EXPECT_NE(result.report.leftOut.front().find("<" + longerFile_ + ">"), std::string::npos);
  EXPECT_NE(result.report.leftOut.front().find("1000"), std::string::npos);
  EXPECT_TRUE(result.report.HasErrors());
}

TEST_F(ImportFiles, AFailedPassNamesEveryFileReadAndTellsNoImageTakenInPart) {
  WriteBytes(wholeFile_, whole_);
  WriteBytes(longerFile_, longer_);
  // No container at its path: the pass cannot open it.
  const actions::ImportResult result = Import({wholeFile_, longerFile_}, 0);
  EXPECT_EQ(passes_, 1);
  EXPECT_FALSE(result.pass.made);
  EXPECT_EQ(result.pass.failure.kind, FailureKind::kOpenContainer);
  EXPECT_EQ(result.report.notImported,
            (std::vector<std::string>{"<" + wholeFile_ + ">", "<" + longerFile_ + ">"}));
  EXPECT_TRUE(result.report.leftOut.empty());
  EXPECT_FALSE(fs::exists(container_));
}

TEST_F(ImportFiles, NothingReadMeansNoPass) {
  const Bytes old = rewrite_test::MakeContainer(1, 0);
  WriteBytes(container_, old);
  const actions::ImportResult result =
      Import({missingFile_, (dir_ / "").string()}, 0);  // and a folder
  EXPECT_EQ(passes_, 0);
  EXPECT_FALSE(result.pass.made);
  EXPECT_EQ(result.report.unread.size(), 2u);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), old));
}

}  // namespace
}  // namespace actions_test
