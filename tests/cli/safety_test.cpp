// The container's safety through the real binary, where others can reach it: files another user
// puts at the copy's name in a shared folder, a container that is a link, the owner of a
// container changed by root, a huge file under a memory limit, an export onto an existing file
// on a full card, the images a killed batch set aside, and names that would drive the terminal.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "container/layout.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/disk_builders.h"
#include "tests/support/file_systems.h"
#include "tests/support/system_files.h"
#include "tests/support/unprivileged.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using cli_test::PrintTo;
using testing_support::Exists;
using testing_support::kUnprivilegedId;
using testing_support::Pattern;
using testing_support::ReadBytes;
using testing_support::Slice;
using testing_support::WriteBytes;

// The container in a sticky, world-writable folder (as /tmp, or a card shared by several
// users), where anyone may put a file under the copy's name first.
class SharedFolder : public VrxTest {
 protected:
  SharedFolder() {
    fs::permissions(dir_.Path(), fs::perms(0755));
    fs::create_directory(shared_);
    fs::permissions(shared_, fs::perms(01777));
    container_ = shared_ / "disky.vrx";
    copy_ = shared_ / "disky.vrx.new";
    WriteBytes(container_, Disks("ABCD"));
    fs::permissions(container_, fs::perms(0600));
    WriteBytes(other_, kOther);
  }
  fs::path shared_ = dir_ / "shared";
  fs::path other_ = shared_ / "other.bin";
  const Bytes kOther = Pattern(4'000, 12);
};

// Each makes its file and says whether this system could (Windows keeps pipes apart from
// folders, and Wine makes no links).
struct PlantCase {
  const char* name;
  std::function<bool(const fs::path& copy, const fs::path& other)> plant;
};
const PlantCase kPlantCases[] = {
    {"NamedPipe",
     [](const fs::path& copy, const fs::path&) { return testing_support::MakeNamedPipeAt(copy); }},
    {"LinkToADevice",
     [](const fs::path& copy, const fs::path&) {
       return testing_support::MakeSymlink(testing_support::NullDevice(), copy);
     }},
    {"LinkToAnotherFile",
     [](const fs::path& copy, const fs::path& other) {
       return testing_support::MakeSymlink(other, copy);
     }},
};

class Planted : public SharedFolder, public ::testing::WithParamInterface<PlantCase> {};

// Put there by another user: nothing is followed or written through, nobody waits, and the
// change is refused with a message naming the file.
TEST_P(Planted, ByAnotherUserIsNeverFollowed) {
  if (const std::string why = testing_support::NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
#ifndef _WIN32
  const std::optional<int> planted = testing_support::RunUnprivileged([&] {
    GetParam().plant(copy_, other_);
    return Exists(copy_) ? 0 : 1;
  });
  ASSERT_EQ(planted, std::optional<int>(0));

  const Outcome outcome = RunVrx({"delete", container_.string(), "1"});

  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "vrx: Chyba ukládání VRX: Soubor " + copy_.string() +
                             " už existuje a patří jinému uživateli nebo je to složka, a proto "
                             "jej nelze nahradit. Změna nebyla provedena. \n");
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Disks("ABCD")));
  EXPECT_TRUE(SameBytes(ReadBytes(other_), kOther));
  struct stat st {};
  ASSERT_EQ(::lstat(copy_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUnprivilegedId);
#endif
}

// Put there by this user (a pipe nobody reads would once have held vrx for good): the name is
// removed and the change made on a fresh copy.
TEST_P(Planted, OfOurOwnIsReplacedWithAFreshCopy) {
  if (!GetParam().plant(copy_, other_)) GTEST_SKIP() << "this system cannot put it there";

  const Outcome outcome = RunVrx({"delete", container_.string(), "1"});

  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Disks("ACD")));
  EXPECT_TRUE(SameBytes(ReadBytes(other_), kOther));
  EXPECT_FALSE(Exists(copy_));
}

INSTANTIATE_TEST_SUITE_P(Plants, Planted, ::testing::ValuesIn(kPlantCases), RowName());

// After root has changed a user's container, the container is still the user's: in a sticky
// folder the user could not replace it otherwise.
TEST_F(SharedFolder, ChangeByRootKeepsTheOwnerAndGroup) {
  if (const std::string why = testing_support::NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
#ifndef _WIN32
  ASSERT_EQ(::chown(container_.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  fs::permissions(container_, fs::perms(0640));

  ASSERT_EQ(RunVrx({"import", container_.string(), "0", InFolder("x.d80")}).status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(container_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUnprivilegedId);
  EXPECT_EQ(st.st_gid, kUnprivilegedId);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // The owner may change it again: from a copy of vrx that the owner can reach, wherever this
  // checkout lies.
  if (const std::string why = NoOtherUserForVrx(); !why.empty()) GTEST_SKIP() << why;
  const std::optional<Outcome> byOwner =
      RunVrxAs(kUnprivilegedId, {"delete", container_.string(), "2"});
  ASSERT_TRUE(byOwner.has_value());
  EXPECT_EQ(byOwner->status, 0) << byOwner->err;
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Disks("XACD")));
#endif
}

// A container reached through a link from another folder: the file the link names changes,
// the link stays, and no copy is left in either folder.
TEST_F(VrxTest, ContainerThatIsALinkChangesTheFileItNames) {
  const fs::path card = dir_ / "card";
  fs::create_directory(card);
  const fs::path real = card / "disky.vrx";
  fs::rename(container_, real);
  if (!testing_support::MakeSymlink(real, container_)) GTEST_SKIP() << testing_support::kNoSymlinks;

  const Outcome outcome = Run({"import", "@", "1", "x.d80"});

  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(fs::is_symlink(container_));
  EXPECT_TRUE(SameBytes(ReadBytes(real), Disks("AXBCD")));
  EXPECT_FALSE(Exists(copy_));
  EXPECT_FALSE(Exists(card / "disky.vrx.new"));
}

// A sparse file of a terabyte, far longer than any container: vrx lists the positions a command
// can reach and says that it stopped there, and a change of it is refused, all in a memory that
// does not grow with the file.
TEST_F(VrxTest, HugeFileStaysWithinAMemoryLimit) {
#if defined(VREK_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#elif defined(_WIN32)
  GTEST_SKIP() << "prlimit, which sets the limit, is a Linux program: the Linux run has it";
#endif
  testing_support::MakeSparseFile(container_, std::uint64_t{1} << 40);
  const std::vector<std::string> limit = {"prlimit", "--as=" + std::to_string(64 << 20), "--"};

  const Outcome listed = Vrx({"list", container_.string()}, kUtf8Locale, limit).Wait();
  EXPECT_EQ(listed.status, 1) << listed.err;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), vrx::kMaxDisks);
  EXPECT_TRUE(
      listed.out.ends_with("   4953              < unknown disk - need format? >     x  "
                           "  [ ]   \n"));
  EXPECT_EQ(listed.err, "vrx: Chyba načítání VRX: Soubor " + container_.string() +
                            " je delší než největší možný kontejner (4954 virtuálních disket), a "
                            "proto je vypsáno jen prvních 4954 disket. \n");

  const Outcome deleted = Vrx({"delete", container_.string(), "0"}, kUtf8Locale, limit).Wait();
  EXPECT_EQ(deleted.status, 1);
  EXPECT_EQ(deleted.err,
            "vrx: Chyba ukládání VRX: Kontejner je plný: nejvýše 4954 virtuálních disket. \n");
  EXPECT_EQ(fs::file_size(container_), std::uint64_t{1} << 40);
}

// An export onto an existing file that the card has no room for leaves that file as it was.
TEST_F(VrxTest, ExportOntoAnExistingFileOnAFullCardKeepsIt) {
  const testing_support::Tmpfs card(dir_ / "card", "1m");
  if (!card.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << card.Why();
  const fs::path output = dir_ / "card" / "out.d80";
  const Bytes old = Pattern(600'000, 3);
  WriteBytes(output, old);

  const Outcome outcome = Run({"export", "@", "0", output.string()});

  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "vrx: Chyba ukládání D80: Na disku není dost místa pro soubor " +
                             output.string() + ". \n");
  EXPECT_TRUE(SameBytes(ReadBytes(output), old));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "card"), fs::directory_iterator()), 1);
}

// Whether `pid` holds a file of `folder` open: on Windows, a name stands there while it is
// open; on Linux an unnamed one (O_TMPFILE) shows only among the process's descriptors.
bool HoldsAFileOf(pid_t pid, const fs::path& folder) {
#ifdef _WIN32
  (void)pid;
  return !fs::is_empty(folder);
#else
  std::error_code ec;
  const std::string within = fs::canonical(folder).string() + "/";
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    if (fs::read_symlink(fd.path(), ec).string().starts_with(within)) return true;
  }
  return false;
#endif
}

// The images of a batch read from pipes are set aside in a scratch file of the temporary folder
// that nothing is left of once vrx is gone, however it ends: here killed while it waits for the
// writers of its pipes.
TEST_F(VrxTest, ImagesSetAsideLeaveNothingWhenVrxIsKilled) {
  const fs::path temporary = dir_ / "tmp";
  fs::create_directory(temporary);
  std::vector<std::unique_ptr<testing_support::NamedPipe>> pipes;
  std::vector<std::string> argv = {VRX_BINARY, "import", container_.string(), "1"};
  for (const char* name : {"p1", "p2", "p3"}) {  // each waited for half a second
    fs::create_directory(dir_ / name);
    pipes.push_back(std::make_unique<testing_support::NamedPipe>(dir_ / name));
    argv.push_back(pipes.back()->Path().string());
  }
  const std::string folder = temporary.string();
  testing_support::Program vrx(
      argv, testing_support::EnvironmentWith(
                {"TMPDIR", "TMP", "TEMP", "LC_*", "LANG*"},
                {"TMPDIR=" + folder, "TMP=" + folder, "TEMP=" + folder, "LC_ALL=C.UTF-8"}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!HoldsAFileOf(vrx.Pid(), temporary) && vrx.Running() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(HoldsAFileOf(vrx.Pid(), temporary)) << "vrx set no scratch file up in " << folder;
  vrx.Kill();
  vrx.Wait();

  EXPECT_TRUE(fs::is_empty(temporary));
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
}

// Control characters in a name (an escape sequence that would retitle the window, a bell) are
// shown escaped: no message can drive the terminal.
TEST_F(VrxTest, ControlCharactersInANameAreShownEscaped) {
  const std::string name =
      "\x1b]0;owned\x07\n\xc2\x9b"
      "31m.vrx";
  const std::string missing = InFolder(name);
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"list", missing},
        std::vector<std::string>{"move", missing, "0", "1"},
        std::vector<std::string>{"list", "--bogus\x1b[2J"}}) {
    const Outcome outcome = RunVrx(words);
    EXPECT_NE(outcome.status, 0);
    for (const char c : outcome.err) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || c == '\n') << outcome.err;
      EXPECT_NE(byte, 0x9B) << outcome.err;
    }
  }
  EXPECT_EQ(RunVrx({"list", missing}).err,
            "vrx: Chyba načítání VRX: Soubor " + (dir_.Path() / "").string() +
                "\\x1b]0;owned\\x07\\x0a\\u009b31m.vrx se nepodařilo otevřít. \n");
}

}  // namespace
}  // namespace cli_test
