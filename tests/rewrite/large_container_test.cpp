// The largest containers: positions past 4 GiB minus one disk, and the refusal of a 4,955th disk.
// The containers are sparse: only the virtual disks a test looks at hold bytes.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "container/rewrite.h"
#include "platform/files/files.h"
#include "tests/rewrite/rewrite_fixture.h"

namespace rewrite_test {
namespace {

namespace fs = std::filesystem;
using testing_support::Pattern;
using vrx::Failure;
using vrx::FailureKind;

constexpr std::size_t kLast = vrx::kLastPosition;  // 4953

class LargeContainer : public Workspace {
 protected:
  void SetUp() override {
    // Sparse files keep these copies small, but the rewrite asks for room for a dense one.
    const auto free = files::FreeSpace(dir_.Path());
    if (free && *free < vrx::kMaxContainerSize + (64u << 20)) {
      GTEST_SKIP() << "the temporary folder's file system has no room for a full container";
    }
  }

  // A container of `disks` virtual disks holding bytes only at positions 0, kLast - 1 and kLast.
  void MakeSparse(std::size_t disks) {
    testing_support::WriteBytes(container_, {});
    fs::resize_file(container_, disks * kSlot);
    for (const std::size_t position : {std::size_t{0}, kLast - 1, kLast}) {
      if (position < disks) WriteAt(container_, position * kSlot, Marked(position));
    }
  }
  static Bytes Marked(std::size_t position) {
    return Pattern(kSlot, static_cast<std::uint32_t>(position) + 1000);
  }
  Bytes DiskAt(std::size_t position) const { return ReadAt(container_, position * kSlot, kSlot); }
  // Identity and modification time: a container left alone keeps both.
  std::string Stamp() const {
    struct stat st {};
    ::stat(container_.c_str(), &st);
    return std::to_string(st.st_ino) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + "/" + std::to_string(st.st_size);
  }
};

TEST_F(LargeContainer, ReplaceAtLastPositionOfFullContainer) {
  MakeSparse(vrx::kMaxDisks);
  const Bytes slot = SlotImage();

  ASSERT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, vrx::kLastPosition, 0),
            Failure{});
  EXPECT_EQ(fs::file_size(container_), vrx::kMaxContainerSize);
  EXPECT_TRUE(SameBytes(DiskAt(kLast), slot));
  EXPECT_TRUE(SameBytes(DiskAt(kLast - 1), Marked(kLast - 1)));
  EXPECT_TRUE(SameBytes(DiskAt(0), Marked(0)));
  EXPECT_TRUE(SameBytes(DiskAt(kLast / 2), Bytes(kSlot, 0)));
}

TEST_F(LargeContainer, InsertAtLastPositionMakesTheLargestContainer) {
  MakeSparse(vrx::kMaxDisks - 1);
  const Bytes slot = SlotImage();

  ASSERT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, vrx::kLastPosition, 0),
            Failure{});
  EXPECT_EQ(fs::file_size(container_), vrx::kMaxContainerSize);
  EXPECT_TRUE(SameBytes(DiskAt(kLast), slot));
  EXPECT_TRUE(SameBytes(DiskAt(kLast - 1), Marked(kLast - 1)));
}

TEST_F(LargeContainer, MoveLastToFirstOfFullContainer) {
  MakeSparse(vrx::kMaxDisks);

  ASSERT_EQ(vrx::MoveDisk(container_, vrx::kLastPosition, 0), Failure{});
  EXPECT_EQ(fs::file_size(container_), vrx::kMaxContainerSize);
  EXPECT_TRUE(SameBytes(DiskAt(0), Marked(kLast)));
  EXPECT_TRUE(SameBytes(DiskAt(1), Marked(0)));
  EXPECT_TRUE(SameBytes(DiskAt(kLast), Marked(kLast - 1)));
}

// Every way of making a 4,955th virtual disk is refused before anything is written.
TEST_F(LargeContainer, FourThousandNineHundredFiftyFifthDiskIsRefused) {
  MakeSparse(vrx::kMaxDisks);
  const std::string before = Stamp();
  struct Attempt {
    const char* name;
    vrx::RewriteMode mode;
    int position;
    int count;
  };
  for (const Attempt& attempt : {Attempt{"insert at the last position", vrx::rmInsert, 4953, 0},
                                 Attempt{"insert at 0", vrx::rmInsert, 0, 0},
                                 Attempt{"replace beyond the end", vrx::rmReplace, 4954, 0},
                                 Attempt{"blank in the middle", vrx::rmInsertBlank, 2000, 1}}) {
    SCOPED_TRACE(attempt.name);
    EXPECT_EQ(
        vrx::RewriteContainer(container_, Buffer(), attempt.mode, attempt.position, attempt.count),
        Failure{FailureKind::kContainerFull});
    EXPECT_EQ(Stamp(), before);
    EXPECT_FALSE(CopyExists());
  }
  EXPECT_TRUE(SameBytes(DiskAt(kLast), Marked(kLast)));
}

}  // namespace
}  // namespace rewrite_test
