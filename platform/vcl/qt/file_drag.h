// Inside the Qt wing only: dragging files out of the program, to a file manager or the desktop.
#pragma once

#include <QStringList>
#include <filesystem>
#include <memory>
#include <vector>

class QMimeData;
class QWidget;

namespace vcl {

// What a drag of the local files `paths` carries: their URLs, as file managers take them.
std::unique_ptr<QMimeData> FileDragData(const std::vector<std::filesystem::path>& paths);

// Drags `data` out of `source` as a copy; returns once it was dropped (true) or given up.
bool DragFilesOut(QWidget* source, std::unique_ptr<QMimeData> data);

}  // namespace vcl
