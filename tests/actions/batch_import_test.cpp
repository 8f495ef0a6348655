// A batch of image files through the batch rules: each file read once, regular files read again
// by the one pass (no room needed for them in the temporary folder) and the batch refused whole
// when one changed in between, streams set aside, and the positions of the rules.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/batch_import.h"
#include "container/rewrite.h"
#include "container/staged_images.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/file_systems.h"

namespace rewrite_test {
namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;
using testing_support::Pattern;
using testing_support::PipeWriter;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using vrx::Failure;
using vrx::FailureKind;

// Here an image file holds its slot's bytes as they are: loading one copies it into the slot.
bool LoadSlot(const fs::path& file, vrx::BufferSpan buffer) {
  if (!fs::exists(file)) return false;
  const Bytes bytes = ReadBytes(file);
  if (bytes.size() != kSlot) return false;
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  return true;
}

class BatchRules : public Workspace {
 protected:
  // Where no small tmpfs can be mounted, the temporary folder is a plain one, with room to spare.
  void SetUp() override {
    if (!card_.Mounted()) fs::create_directories(temporary_);
  }
  // Whether the temporary folder has room for one image only; a test that needs it skips.
  bool Small() const { return card_.Mounted(); }
  std::string WhyNotSmall() const { return "cannot mount a small tmpfs here: " + card_.Why(); }

  fs::path Image(const std::string& name, std::uint32_t seed) {
    const fs::path path = dir_ / name;
    WriteBytes(path, Pattern(kSlot, seed));
    return path;
  }

  // The batch of `files` from `first` on, its scratch file on a temporary folder with room for
  // one image only; `meddle` runs between the reading and the pass.
  actions::BatchOutcome Import(const std::vector<std::string>& files, int first,
                               vrx::RewriteMode mode, vrx::WriteWay way, Failure& written,
                               const std::function<void()>& meddle = {}) {
    actions::BatchSteps steps;
    steps.load = [&](const std::string& file) { return LoadSlot(file, Buffer()); };
    steps.pathOf = [](const std::string& file) { return fs::path(file); };
    steps.reread = LoadSlot;
    steps.write = [&](vrx::StagedImages& images) {
      if (meddle) meddle();
      vrx::ChangeOptions options;
      options.way = way;
      written = vrx::ImportImages(container_, images, mode, {}, options);
      return vrx::ChangeMade(written);
    };
    return actions::ImportBatch([&] { return files; }, first, vrx::SlotImage(Buffer()), steps,
                                temporary_);
  }

  fs::path temporary_ = dir_ / "tmp";
  testing_support::Tmpfs card_{temporary_, "1m"};
};

// Three regular files and a pipe, a temporary folder with room for one image: the files are
// read again by the pass, only the pipe's image is set aside.
TEST_F(BatchRules, RegularFilesAreReadAgainAndStreamsSetAside) {
  if (!Small()) GTEST_SKIP() << WhyNotSmall();
  for (const vrx::WriteWay way : {vrx::WriteWay::kCopy, vrx::WriteWay::kInPlace}) {
    SCOPED_TRACE(way == vrx::WriteWay::kCopy ? "by the copy" : "in place");
    const Bytes container = MakeContainer(6, 0);
    WriteBytes(container_, container);
    const fs::path a = Image("a.img", 11);
    const fs::path b = Image("b.img", 12);
    const fs::path c = Image("c.img", 13);
    const Bytes piped = Pattern(kSlot, 14);
    const PipeWriter pipe(dir_ / (way == vrx::WriteWay::kCopy ? "piped 1.img" : "piped 2.img"),
                          piped);
    Failure written;

    const actions::BatchOutcome outcome = Import(
        {a.string(), pipe.Path().string(), (dir_ / "missing.img").string(), b.string(), c.string()},
        1, vrx::rmReplace, way, written);

    EXPECT_EQ(written, Failure{});
    EXPECT_EQ(outcome.unread, std::vector<std::string>{(dir_ / "missing.img").string()});
    EXPECT_TRUE(outcome.notImported.empty());
    EXPECT_EQ(outcome.lastPosition, 5);
    EXPECT_TRUE(
        SameBytes(ReadBytes(container_), Cat({Disk(container, 0), ReadBytes(a), piped,
                                              Disk(container, 3), ReadBytes(b), ReadBytes(c)})));
  }
}

// Another program writes one of the files after it was read: the pass finds it changed, and the
// batch lands not at all.
TEST_F(BatchRules, FileChangedBeforeThePassRefusesTheWholeBatch) {
  for (const vrx::WriteWay way : {vrx::WriteWay::kCopy, vrx::WriteWay::kInPlace}) {
    SCOPED_TRACE(way == vrx::WriteWay::kCopy ? "by the copy" : "in place");
    const Bytes container = MakeContainer(4, 0);
    WriteBytes(container_, container);
    const fs::path a = Image("a.img", 21);
    const fs::path b = Image("b.img", 22);
    Failure written;

    const actions::BatchOutcome outcome =
        Import({a.string(), b.string()}, 4, vrx::rmInsert, way, written,
               [&] { WriteAt(b, 1000, Pattern(10, 5)); });

    EXPECT_EQ(written, (Failure{FailureKind::kImageChanged, -1, b}));
    EXPECT_EQ(outcome.notImported, (std::vector<std::string>{a.string(), b.string()}));
    EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
    EXPECT_FALSE(CopyExists());
    EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
  }
}

// With no room at all for what must be set aside, nothing is imported, and the folder is named.
TEST_F(BatchRules, StreamsThatCannotBeSetAsideImportNothing) {
  if (!Small()) GTEST_SKIP() << WhyNotSmall();
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  const fs::path a = Image("a.img", 31);
  const PipeWriter first(dir_ / "first.img", Pattern(kSlot, 32));
  const PipeWriter second(dir_ / "second.img", Pattern(kSlot, 33));
  Failure written;

  const actions::BatchOutcome outcome =
      Import({a.string(), first.Path().string(), second.Path().string()}, 0, vrx::rmInsert,
             vrx::WriteWay::kCopy, written);

  EXPECT_EQ(outcome.staging, (Failure{FailureKind::kStageImages, -1, temporary_}));
  EXPECT_EQ(outcome.notImported,
            (std::vector<std::string>{a.string(), first.Path().string(), second.Path().string()}));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
}

}  // namespace
}  // namespace rewrite_test
