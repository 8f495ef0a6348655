// What a rewrite replaces, and with what: never anything that stands at the copy's name, only
// the file a container's link names, a copy with the container's owner and group, and a
// shorter copy name where ".new" does not fit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "container/copy_file.h"
#include "container/rewrite.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/unprivileged.h"

namespace rewrite_test {
namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::kUnprivilegedId;
using testing_support::Pattern;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using vrx::Failure;
using vrx::FailureKind;

// Something at the copy's name: put there by this user (ours to remove) or by another one.
struct PlantCase {
  const char* name;
  std::function<void(const fs::path& copy, const fs::path& container, const fs::path& other)> plant;
};
const PlantCase kPlantCases[] = {
    {"LeftoverCopy", [](const fs::path& copy, const fs::path&,
                        const fs::path&) { WriteBytes(copy, Pattern(5'000, 9)); }},
    {"NamedPipe", [](const fs::path& copy, const fs::path&,
                     const fs::path&) { ASSERT_EQ(::mkfifo(copy.c_str(), 0666), 0); }},
    {"LinkToADevice", [](const fs::path& copy, const fs::path&,
                         const fs::path&) { fs::create_symlink("/dev/null", copy); }},
    {"LinkToAnotherFile", [](const fs::path& copy, const fs::path&,
                             const fs::path& other) { fs::create_symlink(other, copy); }},
    {"LinkToTheContainer", [](const fs::path& copy, const fs::path& container,
                              const fs::path&) { fs::create_symlink(container, copy); }},
    {"LinkToNothing",
     [](const fs::path& copy, const fs::path&, const fs::path& other) {
       fs::create_symlink(other.parent_path() / "nowhere" / "target", copy);
     }},
};

// The container and the other file live in a sticky, world-writable folder (as /tmp or a card
// shared by several users), the container this user's own.
class CopyName : public Workspace, public ::testing::WithParamInterface<PlantCase> {
 protected:
  void SetUp() override {
    fs::permissions(dir_.Path(), fs::perms(0755));  // so that another user reaches `shared_`
    fs::create_directory(shared_);
    fs::permissions(shared_, fs::perms(01777));
    container_ = shared_ / "disks.vrx";
    copy_ = shared_ / "disks.vrx.new";
    WriteBytes(container_, container);
    fs::permissions(container_, fs::perms(0600));
    WriteBytes(other_, kOther);
  }

  fs::path shared_ = dir_ / "shared";
  fs::path other_ = dir_ / "shared" / "other.bin";
  const Bytes container = MakeContainer(2, 0);
  const Bytes kOther = Pattern(5'000, 77);
};

// Ours: the name is removed (never what it leads to) and a fresh copy made.
TEST_P(CopyName, OfOurOwnIsRemovedAndNeverFollowed) {
  GetParam().plant(copy_, container_, other_);

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0), Failure{});
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(container_)));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Disk(container, 1)));
  EXPECT_TRUE(SameBytes(ReadBytes(other_), kOther));
  EXPECT_FALSE(Exists(copy_));
  EXPECT_FALSE(Exists(shared_ / "nowhere"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Another user's: left alone, and the change refused with a message naming it.
TEST_P(CopyName, OfAnotherUserIsLeftAloneAndTheChangeRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const PlantCase& row = GetParam();
  const std::optional<int> planted = testing_support::RunUnprivileged([&] {
    row.plant(copy_, container_, other_);
    return Exists(copy_) ? 0 : 1;
  });
  ASSERT_EQ(planted, std::optional<int>(0));
  struct stat before {};
  ASSERT_EQ(::lstat(copy_.c_str(), &before), 0);

  const Failure failure = vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0);

  EXPECT_EQ(failure.kind, FailureKind::kCopyNameTaken);
  EXPECT_EQ(failure.file, copy_);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_TRUE(SameBytes(ReadBytes(other_), kOther));
  struct stat after {};
  ASSERT_EQ(::lstat(copy_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, kUnprivilegedId);
}

INSTANTIATE_TEST_SUITE_P(Plants, CopyName, ::testing::ValuesIn(kPlantCases), RowName());

TEST_F(Workspace, FolderAtTheCopysNameRefusesTheChange) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  fs::create_directory(copy_);

  const Failure failure = vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0);
  EXPECT_EQ(failure.kind, FailureKind::kCopyNameTaken);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_TRUE(fs::is_directory(copy_));
}

// A container reached through a link (from a home folder to the card): the file it names is
// changed, and the link stays a link.
TEST_F(Workspace, ContainerThatIsALinkChangesTheFileItNames) {
  const fs::path card = dir_ / "card";
  fs::create_directory(card);
  const fs::path real = card / "real.vrx";
  const Bytes container = MakeContainer(3, 0);
  WriteBytes(real, container);
  fs::create_symlink(fs::path("card") / "real.vrx", container_);  // relative, as users make them
  const Bytes slot = SlotImage();

  ASSERT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 1, 0), Failure{});
  EXPECT_TRUE(fs::is_symlink(container_));
  EXPECT_TRUE(SameBytes(ReadBytes(real), Cat({Disk(container, 0), slot, Disk(container, 2)})));
  EXPECT_FALSE(Exists(copy_));
  EXPECT_FALSE(Exists(card / "real.vrx.new"));

  // The copy goes beside the real file: a folder there stops it, and is named.
  fs::create_directory(card / "real.vrx.new");
  const Failure failure = vrx::MoveDisk(container_, 0, 2);
  EXPECT_EQ(failure.kind, FailureKind::kCopyNameTaken);
  EXPECT_EQ(failure.file, fs::canonical(card) / "real.vrx.new");
}

// The copy takes the container's owner and group, where the process may: after root changed a
// user's container in a sticky folder, that user can still change it.
TEST_F(Workspace, CopyKeepsTheOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file as another user";
  fs::permissions(dir_.Path(), fs::perms(0755));
  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  container_ = shared / "disks.vrx";
  const Bytes container = MakeContainer(3, 0);
  WriteBytes(container_, container);
  ASSERT_EQ(::chown(container_.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  fs::permissions(container_, fs::perms(0640));

  ASSERT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0), Failure{});
  struct stat st {};
  ASSERT_EQ(::stat(container_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUnprivilegedId);
  EXPECT_EQ(st.st_gid, kUnprivilegedId);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const std::optional<int> kind = testing_support::RunUnprivileged([&] {
    return static_cast<int>(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0).kind);
  });
  EXPECT_EQ(kind, std::optional<int>(static_cast<int>(FailureKind::kNone)));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Disk(container, 2)));
}

// A name too long for ".new" (255 bytes at most on most file systems: this one has 255) is no
// reason never to change the container again: the copy gets a shorter name beside it.
TEST_F(Workspace, NameTooLongForTheCopyTakesAShorterOne) {
  container_ = dir_ / (std::string(200, 'k') + "\xC5\xBE" + std::string(49, 'k') + ".vrx");
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  const fs::path shortName = vrx::ShortCopyPathFor(container_);
  EXPECT_EQ(shortName.parent_path(), dir_.Path());
  EXPECT_LT(shortName.filename().string().size(), 64u);
  WriteBytes(shortName, Pattern(3'000, 5));  // left by an earlier crash: ours, replaced

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0), Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Disk(container, 1)));
  EXPECT_FALSE(Exists(shortName));

  fs::create_directory(shortName);
  const Failure failure = vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0);
  EXPECT_EQ(failure.kind, FailureKind::kCopyNameTaken);
  EXPECT_EQ(failure.file, shortName);
}

}  // namespace
}  // namespace rewrite_test
