// For window tests: a drop of files on a form, through real drag and drop events.
#include "platform/vcl/testing/file_drop.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>

namespace vcl {

bool SimulateFileDrop(TForm& form, const QList<QUrl>& urls) {
  QMainWindow* window = form.Widget();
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

}  // namespace vcl
