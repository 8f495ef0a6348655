// For the window's tests under a real X server: another program that drags files, as a file
// manager does (XDND, the files as text/uri-list). Its window fills the top left of the screen;
// a press of the mouse in it starts the drag of the files named on its command line, and it
// ends a few seconds after the drag has, saying "dropped" or "not dropped" at once. It stays
// because a target may ask for the files only once they are dropped (Qt's does), as a file
// manager stays to answer.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget {
 public:
  explicit Source(QList<QUrl> files) : files_(std::move(files)) {
    setWindowTitle("drag source");
    setGeometry(0, 0, 200, 200);
  }

 protected:
  void mousePressEvent(QMouseEvent* /*event*/) override {
    auto* drag = new QDrag(this);
    auto* carried = new QMimeData;
    carried->setUrls(files_);
    drag->setMimeData(carried);
    const bool dropped = drag->exec(Qt::CopyAction) == Qt::CopyAction;
    std::puts(dropped ? "dropped" : "not dropped");
    std::fflush(stdout);
    QTimer::singleShot(5000, qApp, &QApplication::quit);
  }

 private:
  QList<QUrl> files_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QList<QUrl> files;
  for (const QString& path : QApplication::arguments().mid(1)) files << QUrl::fromLocalFile(path);
  Source source(files);
  source.show();
  return QApplication::exec();
}
