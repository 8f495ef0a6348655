// Files dropped on a form: real drag and drop events, WM_DROPFILES, the drop handle's queries.
#include "platform/vcl/shellapi.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMainWindow>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <vector>

#include "platform/text/cp1250.h"
#include "platform/vcl/testing/file_drop.h"
#include "platform/vcl/testing/scripted_modal.h"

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

class DropTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a folder.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Makes the missing parent folders too and leaves an empty file, closed when the QFile goes out
  // of scope.
  QString MakeFile(const QString& relative) {
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // EXPECT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
  }

  QTemporaryDir dir;
  DropForm form;
};

TEST_F(DropTest, LocalFilesArriveAsTheirWholeWindows1250Paths) {
  const QString plain = MakeFile("plain.d80");
  const QString czech = MakeFile(QString::fromUtf8("Disketa čřž ěů.d80"));
  // Three folders of 100 characters with two slashes are 302 characters, past the 259 that a
  // classic Windows path buffer holds, while each name stays short enough for the file system.
  const QString deep = QString(100, 'a') + '/' + QString(100, 'b') + '/' + QString(100, 'c');
  const QString longPath = MakeFile(deep + "/long.d80");
  ASSERT_GT(longPath.size(), 259);

  // The web address stands third and is left out without a gap, so the long path arrives as index
  // 2.
  EXPECT_TRUE(SimulateFileDrop(
      form, {QUrl::fromLocalFile(plain), QUrl::fromLocalFile(czech),
             QUrl("https://example.com/remote.d80"), QUrl::fromLocalFile(longPath)}));
  ASSERT_EQ(form.drops, 1);
  ASSERT_EQ(form.names.size(), 3u);
  EXPECT_EQ(form.names[0], plain.toStdString());
  EXPECT_EQ(form.names[1], text::Cp1250(czech.toStdString()));
  // The file name is 18 bytes in Windows-1250, one for each character; in UTF-8 its five Czech
  // letters would make it 23.
  EXPECT_EQ(form.names[1].substr(form.names[1].size() - 18), "Disketa \xE8\xF8\x9E \xEC\xF9.d80");
  EXPECT_EQ(form.names[2], longPath.toStdString());
  // The bytes must also lead back to the file on disk, not only look right.
  EXPECT_TRUE(std::filesystem::exists(NativePath(form.names[1])));
}

TEST_F(DropTest, OnlyLocalFilesAndOnlyWhereDropsAreAccepted) {
  ScriptedModal modal;  // nothing may be shown
  EXPECT_FALSE(SimulateFileDrop(form, {QUrl("https://example.com/a.d80")}));
  EXPECT_FALSE(SimulateFileDrop(form, {}));

  QMimeData textOnly;
  // Text that reads like a path is not a dropped file: only URLs count.
  textOnly.setText("/tmp/a.d80");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &textOnly, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.Widget(), &enter);
  EXPECT_FALSE(enter.isAccepted());

  DragAcceptFiles(form.Handle(), false);
  EXPECT_FALSE(SimulateFileDrop(form, {QUrl::fromLocalFile(MakeFile("a.d80"))}));
  EXPECT_EQ(form.drops, 0);
  EXPECT_TRUE(modal.Requests().empty());
}

TEST_F(DropTest, DeliveredAfterTheDropEventAsAPostedMessage) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(MakeFile("a.d80"))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.Widget(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.Widget(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(form.drops, 0);  // the drag source is released first
  // The posted message is delivered here, after the drop event has returned to its sender.
  QCoreApplication::processEvents();
  EXPECT_EQ(form.drops, 1);
}

// Such a name has no Windows-1250 form (length 0), but the drop still arrives with the others,
// and the real name can be had to tell the user about it.
TEST_F(DropTest, ANameWindows1250CannotHoldComesWithoutAWindows1250Form) {
  ScriptedModal modal;  // nothing may be shown by the layer
  const QString good = MakeFile("good.d80");
  const QString foreign = MakeFile(QString::fromUtf8("日本.d80"));
  QStringList unicode;
  form.alsoInside = [&](HDROP drop) {
    // Asks for three names where there are two: index 2 is out of range and gives a null QString.
    for (unsigned int i = 0; i < 3; ++i) unicode << DragQueryFileName(drop, i);
    char buffer[8] = {'#', '#'};
    EXPECT_EQ(DragQueryFileA(drop, 1, buffer, sizeof buffer), 0u);
    // The call returns 0 but still ends the buffer with a zero, so a caller that ignores the
    // result reads an empty string.
    EXPECT_EQ(buffer[0], '\0');
  };
  EXPECT_TRUE(SimulateFileDrop(form, {QUrl::fromLocalFile(good), QUrl::fromLocalFile(foreign)}));
  ASSERT_EQ(form.drops, 1);
  EXPECT_EQ(form.names, (std::vector<AnsiString>{good.toStdString(), ""}));
  EXPECT_EQ(unicode, (QStringList{good, foreign, QString()}));
  EXPECT_TRUE(modal.Requests().empty());
}

TEST_F(DropTest, RefusedWhileAnotherCommandRuns) {
  const QUrl file = QUrl::fromLocalFile(MakeFile("a.d80"));
  // The drop comes while Busy is set and is lost, not kept for later: the second drop brings the
  // count to 1, not 2.
  Application->HandleMessage([&] { SimulateFileDrop(form, {file}); });
  EXPECT_EQ(form.drops, 0);
  SimulateFileDrop(form, {file});
  EXPECT_EQ(form.drops, 1);
}

TEST_F(DropTest, TheHandleIsFreedAfterDispatchWhetherOrNotItWasFinished) {
  const QUrl file = QUrl::fromLocalFile(MakeFile("a.d80"));
  // With false the form never calls DragFinish, and the layer has to free the handle after the
  // dispatch.
  for (bool finishInside : {false, true}) {
    form.finish = finishInside;
    SimulateFileDrop(form, {file});
    ASSERT_NE(form.last, nullptr);
    // A finished handle is refused, never read: the layer keeps track of live handles.
    EXPECT_EQ(DragQueryFileA(form.last, 0xFFFFFFFF, nullptr, 0), 0u);
    DragFinish(form.last);  // a second finish is harmless
  }
  EXPECT_EQ(form.drops, 2);
}

TEST_F(DropTest, DragQueryFileAnswersCountLengthAndBoundedCopies) {
  const QString path = MakeFile("abcdefgh.d80");
  const auto name = path.toStdString();
  std::vector<std::string> results;
  // Runs inside Dispatch while the handle is live. The drop count checked at the end shows that
  // these checks ran at all.
  form.alsoInside = [&](HDROP drop) {
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 1u);
    EXPECT_EQ(DragQueryFileA(drop, 0, nullptr, 0), name.size());
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 0u);  // no such file

    char small[5] = {'#', '#', '#', '#', '#'};
    // Five bytes of room hold four characters and the closing zero; the result counts only the
    // characters.
    EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 4u);
    EXPECT_EQ(std::string(small), name.substr(0, 4));

    char untouched[3] = {'#', '#', '#'};
    // A real buffer of size 0 gets nothing, not even a zero, and the result is 0. Only a null
    // buffer asks for the length.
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
  SimulateFileDrop(form, {QUrl::fromLocalFile(path)});
  EXPECT_EQ(form.drops, 1);
  EXPECT_EQ(form.names, std::vector<AnsiString>{name});
}

}  // namespace
}  // namespace vcl
