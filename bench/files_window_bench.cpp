// Measures "Files on this disk…" in the process: from the command to the files window's tree
// painted, on a real FAT12 floppy of 200 files made with mkfs.fat and mcopy (long Czech names,
// two folders), in a container the window has open. The window runs on Qt's offscreen platform
// unless QT_QPA_PLATFORM names another.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/files_window.h"
#include "bench/bench_support.h"
#include "container/layout.h"
#include "diskimage/disk_files.h"
#include "platform/vcl/qt/peers.h"
#include "tests/support/fat_tools.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Quoted;

// MakeFloppy deals the files out by turns, so an even count gives both folders the same number,
// and main compares this figure with what it reads back from the disk.
constexpr int kFiles = 200;
// Must stay the slot that MakeContainer fills with the floppy; position 0 is blank.
constexpr int kPosition = 1;
// Only decides whether MISSED is printed; the exit status is 0 either way.
constexpr double kTargetMs = 50;

[[noreturn]] void Die(const std::string& what) {
  bench::Die("vrek-files-window-bench", what);
}

// The floppy: 100 files in each of two folders, of 0 to 3,999 bytes.
void MakeFloppy(const fs::path& image, const fs::path& work) {
  if (const std::string missing = testing_support::MissingFatTools(); !missing.empty()) {
    Die(missing);
  }
  const fs::path tree = work / "tree";
  fs::remove_all(tree);
  const fs::path folders[] = {tree / "Hry řeší", tree / "Dopisy a přání"};
  for (const fs::path& folder : folders) fs::create_directories(folder);
  for (int i = 0; i < kFiles; ++i) {
    // In UTF-8 the name takes 46 bytes and a terminator; snprintf would cut a longer one short
    // without an error.
    char name[64];
    std::snprintf(name, sizeof name, "Soubor číslo %03d – žluťoučký kůň.txt", i);
    // Even numbers go to the first folder, odd ones to the second. Sizes grow by 20 bytes: file 0
    // is empty, file 199 has 3,980.
    testing_support::WriteBytes(folders[i % 2] / name,
                                testing_support::Pattern(static_cast<std::size_t>(i * 20 % 4'000),
                                                         static_cast<std::uint32_t>(i)));
  }
  const auto run = [](const std::string& command) {
    if (!testing_support::RunFatTool(command)) Die("failed: " + command);
  };
  // -F 12 forces FAT12, and the size is given in blocks of 1,024 bytes.
  run(Quoted(testing_support::FindMkfsFat().string()) + " -C -F 12 -n SOUBORY " +
      Quoted(image.string()) + " 720 >/dev/null");
  // With -s each folder is copied whole, so the root ends up with exactly the two entries that
  // OneRun checks for.
  run("mcopy -s -m -i " + Quoted(image.string()) + " " + Quoted(folders[0].string()) + " " +
      Quoted(folders[1].string()) + " ::/");
}

// Position 0 a blank disk, 1 the floppy.
void MakeContainer(const fs::path& path, const fs::path& image) {
  testing_support::Bytes container(vrx::kSlotSize, 0);
  std::fill(container.begin() + vrx::kHeaderSize, container.end(), vrx::kBlankDataByte);
  testing_support::Bytes slot(vrx::kHeaderSize, 0);
  testing_support::Bytes floppy = testing_support::ReadBytes(image);
  // Brings the image to the length of a data area, so that header and floppy together make up the
  // second slot.
  floppy.resize(vrx::kDataSize, vrx::kBlankDataByte);
  slot.insert(slot.end(), floppy.begin(), floppy.end());
  container.insert(container.end(), slot.begin(), slot.end());
  testing_support::WriteBytes(path, container);
}

// Tells when the tree has been painted.
class PaintWatch : public QObject {
 public:
  bool painted = false;

 protected:
  // A filter runs before the viewport handles the event, and returning false lets the painting go
  // ahead. OneRun looks at the flag only once processEvents has returned, so the painting itself
  // is in the measured time.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

FilesWindow* OpenWindow() {
  for (vcl::TForm* owned : Form1->OwnedForms()) {
    if (auto* window = dynamic_cast<FilesWindow*>(owned); window && window->Visible()) {
      return window;
    }
  }
  return nullptr;
}

// One run: the command, then events until the tree has been painted. Milliseconds.
double OneRun() {
  PaintWatch watch;
  const auto start = std::chrono::steady_clock::now();
  Form1->Filesonthisdisk1->Click();
  FilesWindow* window = OpenWindow();
  if (!window) Die("no files window came up");
  auto* tree = static_cast<QTreeWidget*>(vcl::WidgetOf(*window->Tree()));
  // A tree widget draws its rows on its viewport, so that is the widget whose paint events count.
  tree->viewport()->installEventFilter(&watch);
  while (!watch.painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  // Taken before the check and the closing below, which therefore cost the figure nothing.
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (window->Tree()->Children(nullptr).size() != 2) Die("the tree does not hold the two folders");
  tree->viewport()->removeEventFilter(&watch);
  // The wait that follows ends only when Form1 owns no forms at all, of whatever kind.
  window->Close();  // freed once closed: the next run builds its window anew
  while (!Form1->OwnedForms().empty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return took.count();
}

// Sorts its own copy. For 20 values it averages those at 9 and 10, for 5 it takes the one at 2; an
// empty list is not allowed.
double Median(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) Die("usage: vrek-files-window-bench FOLDER [RUNS (default 20)]");
  const fs::path folder = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  if (!fs::is_directory(folder)) Die(folder.string() + " is no folder");
  // Also catches an argument that is no number, which atoi turns into 0, and keeps the list of
  // times from being empty.
  if (runs < 1) Die("RUNS must be 1 or more");
  // Has to come before the window system is set up, since Qt picks its platform when the
  // application object is created.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  const fs::path work = folder / "vrek-files-window-bench";
  fs::create_directories(work);
  const fs::path image = work / "soubory.img";
  const fs::path container = work / "soubory.vrx";
  MakeFloppy(image, work);
  MakeContainer(container, image);
  // Reads the floppy back out of the container first, so that a bad sample ends the program before
  // anything is timed.
  const auto files = diskimage::ReadDiskFiles(container, kPosition);
  std::size_t fileCount = 0;
  for (const auto& node : files.tree.nodes) fileCount += node.entry.IsFolder() ? 0 : 1;
  if (fileCount != kFiles || files.tree.Damaged()) Die("the floppy does not hold its 200 files");

  vcl::TWindowSystem windowSystem(argc, argv);
  vcl::Application->Initialize();
  vcl::Application->CreateForm(Form1);
  Form1->Show();
  Form1->OpenContainer(vcl::PathFromWide(container.u16string()));
  Form1->ListBox1->SetItemIndex(kPosition);
  // Handles the events left over from showing the form and opening the container, so that they
  // don't count towards the first run.
  QCoreApplication::processEvents();

  const double first = OneRun();  // the first window also loads its style's icons and fonts
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(OneRun());
  const double median = Median(times);
  std::printf("platform %s, a FAT12 disk of %zu files in %zu folders, %d runs\n",
              qPrintable(QGuiApplication::platformName()), fileCount,
              files.tree.nodes.size() - fileCount, runs);
  // The first run and the median must both stay under the target: 62 ms and 31 ms print MISSED. A
  // slow single run among the others does not.
  std::printf(
      "Files on this disk, command to tree painted: first %7.2f ms   median %7.2f ms   "
      "fastest %7.2f ms   slowest %7.2f ms   target < %.0f ms%s\n",
      first, median, *std::ranges::min_element(times), *std::ranges::max_element(times), kTargetMs,
      std::max(first, median) < kTargetMs ? "" : "   MISSED");
  vcl::Application->DestroyForms();
  fs::remove_all(work);
  return 0;
}
