// Dragging files out of the program.
#include "platform/vcl/file_drag.h"

#include <QDrag>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace vcl {

std::unique_ptr<QMimeData> FileDragData(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

bool DragFilesOut(QWidget* source, std::unique_ptr<QMimeData> data) {
  auto* drag = new QDrag(source);  // the source deletes it
  // The drag takes ownership of the data, hence the release: a unique_ptr still holding it would
  // delete it twice.
  drag->setMimeData(data.release());
  // Copy is the only action offered, so no move is negotiated; an ignored drop gives false.
  return drag->exec(Qt::CopyAction, Qt::CopyAction) == Qt::CopyAction;
}

}  // namespace vcl
