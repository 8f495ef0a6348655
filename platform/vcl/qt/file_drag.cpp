// Dragging files out of the program.
#include "platform/vcl/qt/file_drag.h"

#include <QDrag>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace vcl {

std::unique_ptr<QMimeData> FileDragData(const std::vector<std::filesystem::path>& paths) {
  QList<QUrl> urls;
  for (const std::filesystem::path& path : paths) {
    // Goes through UTF-16, QString's own encoding; fromLocalFile keeps a '#' or '%' in a name as
    // part of the path.
    urls << QUrl::fromLocalFile(QString::fromStdU16String(path.u16string()));
  }
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

bool DragFilesOut(QWidget* source, std::unique_ptr<QMimeData> data) {
  auto* drag = new QDrag(source);  // the source deletes it
  // The drag takes ownership of the data, hence release().
  drag->setMimeData(data.release());
  // Blocks while events still run. Only a copy is offered, so a target cannot ask for a move; a
  // cancelled drag gives Qt::IgnoreAction, hence false.
  return drag->exec(Qt::CopyAction, Qt::CopyAction) == Qt::CopyAction;
}

}  // namespace vcl
