// The bytes of every rewritten container, against copies built from slices of the input.
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "container/rewrite.h"
#include "tests/rewrite/rewrite_fixture.h"

namespace rewrite_test {
namespace {

using testing_support::PrintTo;

using testing_support::Pattern;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using vrx::RewriteMode;

// The expected copy, from the input container and the slot image the caller left.
using Expected = std::function<Bytes(const Bytes& container, const Bytes& slot)>;

struct LayoutCase {
  const char* name;
  std::size_t disks;  // the container: whole virtual disks,
  std::size_t extra;  // then this many bytes more
  RewriteMode mode;
  int position;
  int count;
  Expected expected;
  bool leftoverCopy = false;  // a ".new" from an earlier call lies beside the container
};

const LayoutCase
    kCases
        [] =
            {
                // An empty container gets exactly one virtual disk, wherever it is put.
                {"EmptyInsertAt0", 0, 0, vrx::rmInsert, 0, 0, [](auto&, auto& s) { return s; }},
                {"EmptyInsertAt7", 0, 0, vrx::rmInsert, 7, 0, [](auto&, auto& s) { return s; }},
                {"EmptyReplaceAt3", 0, 0, vrx::rmReplace, 3, 0, [](auto&, auto& s) { return s; }},
                {"EmptyBlankAt5", 0, 0, vrx::rmInsertBlank, 5, 1,
                 [](auto&, auto&) { return BlankDisk(); }},
                {"EmptyDelete", 0, 0, vrx::rmDelete, 0, 0, [](auto&, auto&) { return Bytes{}; }},

                // Whole virtual disks.
                {"WholeInsertAt1", 3, 0, vrx::rmInsert, 1, 0,
                 [](auto& c, auto& s) {
                   return Cat({Disk(c, 0), s, From(c, kSlot)});
                 }},
                {"WholeInsertAtEnd", 3, 0, vrx::rmInsert, 3, 0,
                 [](auto& c, auto& s) {
                   return Cat({c, s});
                 }},
                {"WholeInsertBeyondEnd", 3, 0, vrx::rmInsert, 10, 0,
                 [](auto& c, auto& s) {
                   return Cat({c, s});
                 }},
                {"WholeReplaceAt1", 3, 0, vrx::rmReplace, 1, 0,
                 [](auto& c, auto& s) {
                   return Cat({Disk(c, 0), s, Disk(c, 2)});
                 }},
                {"WholeReplaceBeyondEnd", 3, 0, vrx::rmReplace, 6, 0,
                 [](auto& c, auto& s) {
                   return Cat({c, s});
                 }},
                {"WholeDeleteAt0", 3, 0, vrx::rmDelete, 0, 0,
                 [](auto& c, auto&) { return From(c, kSlot); }},
                {"WholeDeleteAt1", 3, 0, vrx::rmDelete, 1, 0,
                 [](auto& c, auto&) {
                   return Cat({Disk(c, 0), Disk(c, 2)});
                 }},
                {"WholeDeleteLast", 3, 0, vrx::rmDelete, 2, 0,
                 [](auto& c, auto&) {
                   return Cat({Disk(c, 0), Disk(c, 1)});
                 }},
                {"WholeDeleteAtEnd", 3, 0, vrx::rmDelete, 3, 0, [](auto& c, auto&) { return c; }},
                {"WholeDeleteBeyondEnd", 3, 0, vrx::rmDelete, 9, 0,
                 [](auto& c, auto&) { return c; }},
                {"OnlyDiskDeleted", 1, 0, vrx::rmDelete, 0, 0,
                 [](auto&, auto&) { return Bytes{}; }},

                // A partial last virtual disk: copied unchanged before the end, completed with "@"
                // only
                // when something is appended after it.
                {"PartialInsertAt1", 2, kPartial, vrx::rmInsert, 1, 0,
                 [](auto& c, auto& s) {
                   return Cat({Disk(c, 0), s, From(c, kSlot)});
                 }},
                {"PartialInsertAtPartialDisk", 2, kPartial, vrx::rmInsert, 2, 0,
                 [](auto& c, auto& s) {
                   return Cat({Disk(c, 0), Disk(c, 1), s, Disk(c, 2)});
                 }},
                {"PartialInsertAtEnd", 2, kPartial, vrx::rmInsert, 3, 0,
                 [](auto& c, auto& s) {
                   return Cat({c, Pad(kSlot - kPartial), s});
                 }},
                {"PartialInsertBeyondEnd", 2, kPartial, vrx::rmInsert, 5, 0,
                 [](auto& c, auto& s) {
                   return Cat({c, Pad(kSlot - kPartial), s});
                 }},
                {"PartialReplacePartialDisk", 2, kPartial, vrx::rmReplace, 2, 0,
                 [](auto& c, auto& s) {
                   return Cat({Disk(c, 0), Disk(c, 1), s});
                 }},
                {"PartialReplaceAt0", 2, kPartial, vrx::rmReplace, 0, 0,
                 [](auto& c, auto& s) {
                   return Cat({s, From(c, kSlot)});
                 }},
                {"PartialReplaceBeyondEnd", 2, kPartial, vrx::rmReplace, 4, 0,
                 [](auto& c, auto& s) {
                   return Cat({c, Pad(kSlot - kPartial), s});
                 }},
                {"PartialDeletePartialDisk", 2, kPartial, vrx::rmDelete, 2, 0,
                 [](auto& c, auto&) {
                   return Cat({Disk(c, 0), Disk(c, 1)});
                 }},
                {"PartialDeleteAt0", 2, kPartial, vrx::rmDelete, 0, 0,
                 [](auto& c, auto&) { return From(c, kSlot); }},
                {"PartialDeleteBeyondEndPads", 2, kPartial, vrx::rmDelete, 3, 0,
                 [](auto& c, auto&) {
                   return Cat({c, Pad(kSlot - kPartial)});
                 }},
                {"ShortFileInsertAt0", 0, 500, vrx::rmInsert, 0, 0,
                 [](auto& c, auto& s) {
                   return Cat({s, c});
                 }},
                {"ShortFileInsertAt1", 0, 500, vrx::rmInsert, 1, 0,
                 [](auto& c, auto& s) {
                   return Cat({c, Pad(kSlot - 500), s});
                 }},
                {"ShortFileDeleted", 0, 500, vrx::rmDelete, 0, 0,
                 [](auto&, auto&) { return Bytes{}; }},

                // Blank virtual disks.
                {"BlankAt0", 2, 0, vrx::rmInsertBlank, 0, 1,
                 [](auto& c, auto&) {
                   return Cat({BlankDisk(), c});
                 }},
                {"ThreeBlanksAt0", 2, 0, vrx::rmInsertBlank, 0, 3,
                 [](auto& c, auto&) {
                   return Cat({BlankDisk(), BlankDisk(), BlankDisk(), c});
                 }},
                {"TwoBlanksAt1OfPartial", 2, kPartial, vrx::rmInsertBlank, 1, 2,
                 [](auto& c, auto&) {
                   return Cat({Disk(c, 0), BlankDisk(), BlankDisk(), From(c, kSlot)});
                 }},
                {"TwoBlanksBeyondPartialEnd", 1, kPartial, vrx::rmInsertBlank, 8, 2,
                 [](auto& c, auto&) {
                   return Cat({c, Pad(kSlot - kPartial), BlankDisk(), BlankDisk()});
                 }},

                // A longer ".new" left from an earlier call is overwritten, not appended to.
                {"LeftoverCopyOverwritten", 2, 0, vrx::rmReplace, 0, 0,
                 [](auto& c, auto& s) { return Cat({s, Disk(c, 1)}); }, true},
};

// Both ways of writing a change make the same bytes: by the copy, and in place where it can.
class RewriteLayout : public Workspace,
                      public ::testing::WithParamInterface<std::tuple<LayoutCase, vrx::WriteWay>> {
};

TEST_P(RewriteLayout, ContainerHoldsTheExpectedBytes) {
  const auto& [row, way] = GetParam();
  const Bytes container = MakeContainer(row.disks, row.extra);
  WriteBytes(container_, container);
  if (row.leftoverCopy) WriteBytes(copy_, Pattern(5 * kSlot + 7, 9));
  const Bytes slot = SlotImage();
  const Bytes bufferAfter = row.mode == vrx::rmInsertBlank ? BlankedBuffer() : buffer_;

  vrx::ChangeOptions options;
  options.way = way;
  const vrx::Failure failure =
      vrx::RewriteContainer(container_, Buffer(), row.mode, row.position, row.count, {}, options);

  EXPECT_EQ(failure, vrx::Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), row.expected(container, slot)));
  // No copy stays: in place (the leftover row writes over a disk) none is made, and a leftover
  // one of ours goes with any change.
  EXPECT_FALSE(CopyExists());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "disks.vrx.journal"));
  // The slot image leaves the call as it entered it, but for the blanking.
  EXPECT_TRUE(SameBytes(buffer_, bufferAfter));
}

INSTANTIATE_TEST_SUITE_P(Cases, RewriteLayout,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(vrx::WriteWay::kCopy,
                                                              vrx::WriteWay::kInPlace)),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) +
                                  (std::get<1>(row.param) == vrx::WriteWay::kCopy ? "ByTheCopy"
                                                                                  : "InPlace");
                         });

// The copy takes the container's place with the container's permission bits.
class RewriteFile : public Workspace {};

TEST_F(RewriteFile, KeepsThePermissionBits) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps no permission bits; the Windows tests check the attributes";
#endif
  WriteBytes(container_, MakeContainer(2, 0));
  const auto mode = std::filesystem::perms(0640);
  std::filesystem::permissions(container_, mode);

  ASSERT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0), vrx::Failure{});
  EXPECT_EQ(std::filesystem::status(container_).permissions(), mode);
}

}  // namespace
}  // namespace rewrite_test
