// Files dropped on a form: the window system's drag and drop, WM_DROPFILES, the drop handle's
// queries.
#include "platform/vcl/shellapi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/cp1250.h"
#include "platform/vcl/testing/file_drop.h"
#include "platform/vcl/testing/scripted_modal.h"
#include "tests/support/test_files.h"

namespace vcl {
namespace {

// Reads every dropped name as the program does: the length first, then the whole name.
class DropForm : public TForm {
 public:
  // Until a form accepts files its drops are refused; a test below switches this off again.
  DropForm() { DragAcceptFiles(Handle(), true); }

  void Dispatch(TMessage& message) override {
    // Messages other than the drop go on to TForm, or the form would lose its normal handling of
    // them.
    if (message.Msg != WM_DROPFILES) return TForm::Dispatch(message);
    ++drops;
    last = reinterpret_cast<HDROP>(message.WParam);
    names.clear();
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const unsigned int count = DragQueryFileA(last, 0xFFFFFFFF, nullptr, 0);
    for (unsigned int i = 0; i < count; ++i) {
      // A null buffer asks for the length without the closing zero, hence the one byte more. The
      // '#' filling would show a byte that was not written.
      std::vector<char> buffer(DragQueryFileA(last, i, nullptr, 0) + 1, '#');
      const unsigned int copied =
          DragQueryFileA(last, i, buffer.data(), static_cast<unsigned int>(buffer.size()));
      // Built from the returned length. A name with no Windows-1250 form has length 0 and is kept
      // as an empty string, so positions still match the drop's indexes.
      names.emplace_back(buffer.data(), copied);
    }
    // Must run before DragFinish, while the handle can still be queried.
    if (alsoInside) alsoInside(last);
    if (finish) DragFinish(last);
  }

  int drops = 0;
  // Kept after the dispatch so that a test can query a handle that is no longer live.
  HDROP last = nullptr;
  std::vector<AnsiString> names;
  bool finish = true;
  std::function<void(HDROP)> alsoInside;
};

namespace fs = std::filesystem;
using testing::SimulateFileDrop;

class DropTest : public ::testing::Test {
 protected:
  // An empty file at `relative` (UTF-8) below the test's folder, folders made as needed.
  fs::path MakeFile(const std::string& relative) {
    const fs::path path = dir.Path() / fs::path(std::u8string(relative.begin(), relative.end()));
    fs::create_directories(path.parent_path());
    testing_support::WriteBytes(path, {});
    return path;
  }
  static std::string Utf8(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
  }

  testing_support::TempDir dir;
  DropForm form;
};

TEST_F(DropTest, LocalFilesArriveAsTheirWholeWindows1250Paths) {
  const fs::path plain = MakeFile("plain.d80");
  const fs::path czech = MakeFile("Disketa čřž ěů.d80");
  const std::string deep =
      std::string(100, 'a') + '/' + std::string(100, 'b') + '/' + std::string(100, 'c');
  const fs::path longPath = MakeFile(deep + "/long.d80");
  ASSERT_GT(Utf8(longPath).size(), 259u);

  EXPECT_TRUE(SimulateFileDrop(form, {plain, czech, longPath}, {"https://example.com/remote.d80"}));
  ASSERT_EQ(form.drops, 1);
  ASSERT_EQ(form.names.size(), 3u);
  EXPECT_EQ(form.names[0], Utf8(plain));
  EXPECT_EQ(form.names[1], text::Cp1250(Utf8(czech)));
  EXPECT_EQ(form.names[1].substr(form.names[1].size() - 18), "Disketa \xE8\xF8\x9E \xEC\xF9.d80");
  EXPECT_EQ(form.names[2], Utf8(longPath));
  EXPECT_TRUE(fs::exists(NativePath(form.names[1])));
}

TEST_F(DropTest, OnlyLocalFilesAndOnlyWhereDropsAreAccepted) {
  ScriptedModal modal;  // nothing may be shown
  EXPECT_TRUE(AcceptsDroppedFiles(form.Handle()));
  EXPECT_FALSE(SimulateFileDrop(form, {}, {"https://example.com/a.d80"}));
  EXPECT_FALSE(SimulateFileDrop(form, {}));

  DragAcceptFiles(form.Handle(), false);
  EXPECT_FALSE(AcceptsDroppedFiles(form.Handle()));
  EXPECT_FALSE(SimulateFileDrop(form, {MakeFile("a.d80")}));
  EXPECT_EQ(form.drops, 0);
  EXPECT_TRUE(modal.Requests().empty());
}

// Such a name has no Windows-1250 form (length 0), but the drop still arrives with the others,
// and the real name can be had to tell the user about it.
TEST_F(DropTest, ANameWindows1250CannotHoldComesWithoutAWindows1250Form) {
  ScriptedModal modal;  // nothing may be shown by the layer
  const fs::path good = MakeFile("good.d80");
  const fs::path foreign = MakeFile("日本.d80");
  std::vector<WideString> unicode;
  form.alsoInside = [&](HDROP drop) {
    EXPECT_EQ(DragQueryFileW(drop, 2, nullptr, 0), 0u);  // no such file
    for (unsigned int i = 0; i < 2; ++i) {
      WideString name(DragQueryFileW(drop, i, nullptr, 0), u'#');
      char16_t zeroed = u'#';
      // The whole name, its zero in the last place: one character more than its length.
      std::vector<char16_t> buffer(name.size() + 1, u'#');
      EXPECT_EQ(DragQueryFileW(drop, i, buffer.data(), static_cast<unsigned int>(buffer.size())),
                name.size());
      EXPECT_EQ(buffer.back(), u'\0');
      EXPECT_EQ(DragQueryFileW(drop, i, &zeroed, 1), 0u);  // room for the zero alone
      EXPECT_EQ(zeroed, u'\0');
      unicode.emplace_back(buffer.data(), name.size());
    }
    char buffer[8] = {'#', '#'};
    EXPECT_EQ(DragQueryFileA(drop, 1, buffer, sizeof buffer), 0u);
    EXPECT_EQ(buffer[0], '\0');
  };
  EXPECT_TRUE(SimulateFileDrop(form, {good, foreign}));
  ASSERT_EQ(form.drops, 1);
  EXPECT_EQ(form.names, (std::vector<AnsiString>{Utf8(good), ""}));
  EXPECT_EQ(unicode, (std::vector<WideString>{good.u16string(), foreign.u16string()}));
  EXPECT_TRUE(modal.Requests().empty());
}

TEST_F(DropTest, RefusedWhileAnotherCommandRuns) {
  const fs::path file = MakeFile("a.d80");
  Application->HandleMessage([&] { SimulateFileDrop(form, {file}); });
  EXPECT_EQ(form.drops, 0);
  SimulateFileDrop(form, {file});
  EXPECT_EQ(form.drops, 1);
}

TEST_F(DropTest, TheHandleIsFreedAfterDispatchWhetherOrNotItWasFinished) {
  const fs::path file = MakeFile("a.d80");
  for (bool finishInside : {false, true}) {
    form.finish = finishInside;
    SimulateFileDrop(form, {file});
    ASSERT_NE(form.last, nullptr);
    // A finished handle is refused, never read: the layer keeps track of live handles.
    EXPECT_EQ(DragQueryFileA(form.last, 0xFFFFFFFF, nullptr, 0), 0u);
    EXPECT_EQ(DragQueryFileW(form.last, 0xFFFFFFFF, nullptr, 0), 0u);
    DragFinish(form.last);  // a second finish is harmless
  }
  EXPECT_EQ(form.drops, 2);
}

TEST_F(DropTest, DragQueryFileAnswersCountLengthAndBoundedCopies) {
  const fs::path path = MakeFile("abcdefgh.d80");
  const std::string name = Utf8(path);
  form.alsoInside = [&](HDROP drop) {
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 1u);
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 1u);
    EXPECT_EQ(DragQueryFileA(drop, 0, nullptr, 0), name.size());
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 0u);  // no such file
    EXPECT_EQ(DragQueryFileW(drop, 1, nullptr, 0), 0u);

    char small[5] = {'#', '#', '#', '#', '#'};
    EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 4u);
    EXPECT_EQ(std::string(small), name.substr(0, 4));

    char untouched[3] = {'#', '#', '#'};
    EXPECT_EQ(DragQueryFileA(drop, 0, untouched, 0), 0u);
    EXPECT_EQ(untouched[0], '#');

    std::vector<char> exact(name.size() + 1, '#');
    EXPECT_EQ(DragQueryFileA(drop, 0, exact.data(), static_cast<unsigned>(exact.size())),
              name.size());
    EXPECT_EQ(std::string(exact.data()), name);
    std::vector<char> oneShort(name.size(), '#');  // no room for the zero: the name is cut
    EXPECT_EQ(DragQueryFileA(drop, 0, oneShort.data(), static_cast<unsigned>(oneShort.size())),
              name.size() - 1);
    EXPECT_EQ(oneShort.back(), '\0');
  };
  SimulateFileDrop(form, {path});
  EXPECT_EQ(form.drops, 1);
  EXPECT_EQ(form.names, std::vector<AnsiString>{name});
}

}  // namespace
}  // namespace vcl
