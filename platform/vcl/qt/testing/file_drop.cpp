// For window tests: a drop of files on a form, through Qt's own drag and drop events.
#include "platform/vcl/testing/file_drop.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

#include "platform/vcl/qt/peers.h"

namespace vcl::testing {

// Plays a file drag on a form by sending Qt's drag events straight to its main window, with the
// files as local URLs in mime data that lives on the stack. SimulateFileDrop sends the full
// sequence of enter, move and drop at the window's centre. DragFilesOverLine stops after the move,
// so no event ends that drag until LeaveDrag sends one. In both, an enter event the window does
// not accept ends the call with false.
bool SimulateFileDrop(TForm& form, const std::vector<std::filesystem::path>& files,
                      const std::vector<std::string>& remote) {
  QMainWindow* window = &WindowOf(form);
  QList<QUrl> urls;
  for (const std::filesystem::path& file : files) {
    urls << QUrl::fromLocalFile(QString::fromStdU16String(file.u16string()));
  }
  for (const std::string& url : remote) urls << QUrl(QString::fromStdString(url));
  QMimeData data;
  data.setUrls(urls);
  const QPoint at = window->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  // The form posts the message to itself, as the shell posts WM_DROPFILES.
  QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
  return drop.isAccepted();
}

bool DragFilesOverLine(TForm& form, TListBox& list, int line,
                       const std::vector<std::filesystem::path>& files) {
  QMainWindow* window = &WindowOf(form);
  auto* widget = static_cast<QListWidget*>(WidgetOf(list));
  QListWidgetItem* item = widget->item(line);
  if (!item) return false;
  // The events go to the window, not the list, so the line's centre is mapped from viewport to
  // window coordinates. Nothing scrolls here: a line out of view gives a point outside the
  // viewport.
  const QPoint at = widget->viewport()->mapTo(window, widget->visualItemRect(item).center());
  QList<QUrl> urls;
  for (const std::filesystem::path& file : files) {
    urls << QUrl::fromLocalFile(QString::fromStdU16String(file.u16string()));
  }
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  // Tells whether the window takes the files at this line. With neither drop nor leave sent, what
  // the drag shows can still be examined.
  return move.isAccepted();
}

void LeaveDrag(TForm& form) {
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(&WindowOf(form), &leave);
}

}  // namespace vcl::testing
