// The window as its user meets it, for vrek-card-bench: started with a container, it prints the
// milliseconds from the moment its starter gives (the program's start) to the window on screen
// and to its first 20 lines painted, how long a key waits while the list fills, when the listing
// is whole, and its first and second find of PATTERN on that listing. Qt's offscreen platform
// unless QT_QPA_PLATFORM names another.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Unit1.h"
#include "app/command_line.h"
#include "app/find_bar.h"
#include "platform/vcl/qt/peers.h"

namespace {

using Clock = std::chrono::steady_clock;

// Tells when its widget was last painted.
class PaintWatch : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) painted = true;
    return false;
  }
};

template <typename Done>
void RunUntil(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double FindMs(const char* pattern) {
  FindBar& bar = *Form1->FindBar1;
  bar.Stop();  // a new search of the same text: through the listing's cache once it has one
  bar.Field()->SetText(vcl::Utf8ToWide(pattern));
  const Clock::time_point start = Clock::now();
  bar.FindNext();
  RunUntil([&] { return !bar.Searching(); });
  return Ms(start, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vrek-window-probe CONTAINER START_NS PATTERN\n");
    return 2;
  }
  const Clock::time_point start{std::chrono::nanoseconds(std::stoll(argv[2]))};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  vcl::TWindowSystem windowSystem(qtArgc, argv);
  vcl::Application->Initialize();
  vcl::Application->CreateForm(Form1);
  OpenAtStart(vcl::Utf8ToWide(argv[1]));  // as the program is started with a container

  PaintWatch shown;
  PaintWatch lines;
  QMainWindow& window = vcl::WindowOf(*Form1);
  auto* list = static_cast<QListWidget*>(vcl::WidgetOf(*Form1->ListBox1));
  window.installEventFilter(&shown);
  Form1->Show();
  RunUntil([&] { return shown.painted; });
  const double up = Ms(start, Clock::now());
  list->viewport()->installEventFilter(&lines);
  RunUntil([&] {
    if (list->count() < 20) lines.painted = false;
    return list->count() >= 20 && lines.painted;
  });
  const double first = Ms(start, Clock::now());

  // A key while the lines still come: from its arrival to the selection it moves.
  double key = -1;
  if (Form1->ListingBehind()) {
    list->setFocus();
    const int before = list->currentRow();
    const Clock::time_point pressed = Clock::now();
    QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, {}));
    RunUntil([&] { return list->currentRow() != before; });
    key = Ms(pressed, Clock::now());
  }
  RunUntil([&] { return !Form1->ListingBehind(); });
  const double listed = Ms(start, Clock::now());
  const double find1 = FindMs(argv[3]);
  const double find2 = FindMs(argv[3]);
  std::printf("up %.3f first %.3f key %.3f listed %.3f find1 %.3f find2 %.3f lines %d\n", up, first,
              key, listed, find1, find2, list->count());
  vcl::Application->DestroyForms();
  return 0;
}
