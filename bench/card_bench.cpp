// Measures the listing, find and a change of one disk on a simulated SD card (1 ms a read; one
// request at a time, and 16) and on the machine's own disk or tmpfs, side by side in one run,
// each against a plain loop that reads the first 1 KiB of every slot, over a container of real
// FAT12 game floppies made with mkfs.fat and mtools.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "actions/texts.h"
#include "bench/bench_support.h"
#include "bench/simulated_card.h"
#include "container/failure.h"
#include "container/layout.h"
#include "container/rewrite.h"
#include "diskimage/disk_find.h"
#include "diskimage/find_cache.h"
#include "platform/files/files.h"
#include "tests/support/fat_tools.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPattern = "tetris*";  // the files of one kind in six

[[noreturn]] void Die(const std::string& what) {
  bench::Die("vrek-card-bench", what);
}

// The first two fields of /proc/loadavg are the averages over 1 and 5 minutes. Where the file
// cannot be read both words stay empty, and the text is still returned, as it is only printed.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five;
  in >> one >> five;
  return one + " (1 min), " + five + " (5 min)";
}

// The floppies, one image file per kind.
std::vector<fs::path> MakeFloppies(const fs::path& work) {
  if (const std::string missing = testing_support::MissingFatTools(); !missing.empty()) {
    Die(missing);
  }
  std::vector<fs::path> images;
  for (int kind = 0; kind < testing_support::kGamesFloppyKinds; ++kind) {
    images.push_back(work / ("games" + std::to_string(kind) + ".img"));
    testing_support::MakeGamesFloppy(images.back(), work, kind);
  }
  return images;
}

// The container: `disks` slots, the floppies by turns.
void MakeContainer(const fs::path& path, int disks, const std::vector<fs::path>& images) {
  std::vector<testing_support::Bytes> floppies;
  std::vector<std::span<const std::uint8_t>> areas;
  for (const fs::path& image : images) {
    floppies.push_back(testing_support::ReadBytes(image));
    // Each image is brought to exactly kDataSize, a shorter one filled with the blank byte.
    // WriteContainer copies a whole area into a slot of fixed size, so a longer area would run
    // past the slot's end.
    floppies.back().resize(vrx::kDataSize, vrx::kBlankDataByte);
  }
  // The spans are taken only once every floppy has its final size, because resize may move the
  // bytes. They borrow from `floppies`, which has to live until WriteContainer returns.
  for (const auto& floppy : floppies) areas.emplace_back(floppy);
  bench::WriteContainer("vrek-card-bench", path, disks, areas);
}

// The plain loop: 1,024 bytes at each slot's offset, one read after another, in a fresh open.
void PlainLoop(const fs::path& path, int disks) {
  const bench::Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) Die("cannot open " + path.string());
  std::array<std::uint8_t, vrx::kProbeSize> probe;
  for (int i = 0; i < disks; ++i) {
    const auto offset = static_cast<off_t>(vrx::SlotOffset(static_cast<std::uint64_t>(i)));
    // A short read counts as a failure too: a loop that skipped part of its work would make each
    // ratio against it meaningless.
    if (::pread(in.fd, probe.data(), probe.size(), offset) != static_cast<ssize_t>(probe.size())) {
      Die("a probe read failed");
    }
  }
}

// The same reads from `threads` threads at once, each taking the next slot: what the medium
// gives with that many requests in flight.
void PlainLoopInFlight(const fs::path& path, int disks, int threads) {
  // One descriptor serves all the threads. pread carries its own offset, so the readers share no
  // file position and need no lock.
  const bench::Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) Die("cannot open " + path.string());
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < threads; ++t) {
    readers.emplace_back([&] {
      std::array<std::uint8_t, vrx::kProbeSize> probe;
      // next++ is atomic, so no slot is read twice and none is left out. Each thread stops at its
      // first number past the end: with 10 disks and 8 threads the counter finishes at 18.
      for (int i = next++; i < disks; i = next++) {
        const auto offset = static_cast<off_t>(vrx::SlotOffset(static_cast<std::uint64_t>(i)));
        if (::pread(in.fd, probe.data(), probe.size(), offset) !=
            static_cast<ssize_t>(probe.size())) {
          // A reader only raises the flag. Die ends the whole program, so it is left to the
          // calling thread, after the joins.
          failed = true;
        }
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  if (failed) Die("a probe read failed");
}

// The vrx measured: this build's, or the one VREK_BENCH_VRX names (another build, to compare).
std::string VrxBinary() {
  // An empty value counts as unset.
  const char* other = std::getenv("VREK_BENCH_VRX");
  return other != nullptr && *other != '\0' ? other : VRX_BINARY;
}

// Runs vrx with `words` and dies unless its exit status lies between 0 and `most`. RunQuietly's
// -1, for a program that did not start or did not exit, is refused as well. The callers pass 0 for
// list and import, and 1 for find.
void Vrx(const std::vector<std::string>& words, int most, const char* what) {
  std::vector<std::string> argv = {VrxBinary()};
  argv.insert(argv.end(), words.begin(), words.end());
  const int status = bench::RunQuietly(argv);
  if (status < 0 || status > most) Die(std::string(what) + " failed");
}

class MatchCounter final : public diskimage::FindListener {
 public:
  void Matched(const diskimage::FindMatch&) override { ++matches; }
  // The floppies were made for this run, so damage means that the setup or the find is wrong, and
  // the figures would be worthless.
  void Damaged(int, const diskimage::fat12::Damage&) override { Die("find found damage"); }
  long matches = 0;
};

// One find with kPattern, without the start of a vrx process. The caller owns the cache: passing
// the same one again makes the second find the cached one. An unread container or a find without
// matches ends the program, since its time would say nothing.
diskimage::FindResult FindInProcess(const fs::path& path, diskimage::FindCache& cache) {
  MatchCounter counter;
  const auto result = diskimage::FindInContainerCached(
      path, *diskimage::NamePattern::Compile(kPattern), counter, cache);
  if (!result.scan.opened || result.scan.listing) Die("find could not read the container");
  if (counter.matches == 0) Die("find found nothing");
  return result;
}

// The disk at `position` written over with itself, in place: the change alone, without the
// listing that vrx makes first.
void ChangeInPlace(const fs::path& path, int position, vrx::BufferSpan buffer) {
  // The slot is read straight into the part of the buffer that RewriteContainer writes from, so
  // the disk is replaced by its own bytes and the container's content stays as it was. This read
  // is part of the time measured for the change.
  const bench::Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const auto slot = vrx::SlotImage(buffer);
  if (in.fd < 0 ||
      ::pread(in.fd, slot.data(), slot.size(),
              static_cast<off_t>(vrx::SlotOffset(static_cast<std::uint64_t>(position)))) !=
          static_cast<ssize_t>(slot.size())) {
    Die("cannot read the disk to change");
  }
  vrx::ChangeOptions options;
  options.way = vrx::WriteWay::kInPlace;
  if (const vrx::Failure failure =
          vrx::RewriteContainer(path, buffer, vrx::rmReplace, position, 0, {}, options)) {
    Die("the change in place failed: " + actions::FailureMessage(failure, path.string()).text);
  }
}

// Times in seconds, one sample for each run in the order of the runs. Medians are taken only when
// the figures are printed.
struct Figures {
  std::vector<double> plain, plainInFlight, list, find, first, second, import, change;
  std::vector<double> listRatio, findRatio, secondRatio;  // paired, run by run
};

// One medium: the container at `path`, its pages dropped before each step when `cold`.
Figures Measure(const fs::path& path, const bench::Options& options, const fs::path& image,
                bool cold, vrx::BufferSpan buffer) {
  Figures f;
  // ParseOptions lets no fewer than 2 disks through, so this position exists: 2 disks give 1, and
  // 4954 give 2477.
  const int middle = options.disks / 2;
  // Times one step and keeps the sample. The pages are dropped before the clock starts, so
  // dropping them costs the figure nothing. The sample is returned as well, for the ratios.
  const auto step = [&](std::vector<double>& samples, const std::function<void()>& what) {
    if (cold) bench::DropFromCache(path);
    samples.push_back(bench::Seconds(what));
    return samples.back();
  };
  for (int run = 0; run < options.runs; ++run) {
    const double plain = step(f.plain, [&] { PlainLoop(path, options.disks); });
    step(f.plainInFlight, [&] { PlainLoopInFlight(path, options.disks, 8); });
    // Each ratio is taken against the plain loop of the same run, so a load on the machine that
    // lasts through the run weighs on both sides. With 6 s for the loop and 6.6 s for the list it
    // is 1.1.
    f.listRatio.push_back(step(f.list,
                               [&] {
                                 Vrx({"list", path.string()}, 0, "vrx list");
                               }) /
                          plain);
    f.findRatio.push_back(step(f.find,
                               [&] {
                                 Vrx({"find", path.string(), kPattern}, 1, "vrx find");
                               }) /
                          plain);
    // A new cache for each run, so that the first find starts with nothing remembered and the
    // second has only what the first left.
    diskimage::FindCache cache;
    const double first = step(f.first, [&] { FindInProcess(path, cache); });
    f.secondRatio.push_back(step(f.second, [&] { FindInProcess(path, cache); }) / first);
    // The steps that write come last in a run, after the finds that share a cache. From the first
    // import on, the middle slot holds `image`, and the change in place then writes that disk over
    // itself.
    step(f.import, [&] {
      Vrx({"import", path.string(), std::to_string(middle), image.string(), "--rewrite", "--yes",
           "--in-place"},
          0, "vrx import");
    });
    step(f.change, [&] { ChangeInPlace(path, middle, buffer); });
  }
  return f;
}

// The card's read requests of each step, counted by nbdkit's log filter, once, in a card of
// its own (the log slows it).
struct Requests {
  long plain = 0, plainAgain = 0, pageTwice = 0, list = 0, find = 0, first = 0, second = 0;
  std::uint64_t firstReads = 0, secondReads = 0;  // as find counts them
  std::uint64_t cacheBytes = 0;                   // what the first find's cache holds
};

// Starts its own card on the same container, with one thread and the request log on, and runs each
// step once. Nothing is timed here.
Requests Count(const fs::path& container, const fs::path& at, int disks) {
  std::string why;
  auto card = bench::SimulatedCard::Start(container, at, {1, true}, why);
  if (!card) Die("the counting card: " + why);
  const fs::path path = card->Path();
  Requests r;
  // Reads() is a running total, so a step's share is the difference: 100 before and 5054 after
  // make 4954. Requests made while the card started are left out.
  const auto count = [&](const std::function<void()>& what) {
    const long before = card->Reads();
    what();
    return card->Reads() - before;
  };
  r.plain = count([&] { PlainLoop(path, disks); });
  // The same loop through a second open. A count near the first shows that the pages of the
  // earlier open were not used again.
  r.plainAgain = count([&] { PlainLoop(path, disks); });
  r.pageTwice = count([&] {
    // Both reads go to offset 0 through one open. One request means that the page cache answered
    // the second read; two mean that it went to the card.
    const bench::Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::array<std::uint8_t, vrx::kProbeSize> probe;
    for (int i = 0; i < 2; ++i) {
      if (::pread(in.fd, probe.data(), probe.size(), 0) != static_cast<ssize_t>(probe.size())) {
        Die("a probe read failed");
      }
    }
  });
  r.list = count([&] { Vrx({"list", path.string()}, 0, "vrx list"); });
  r.find = count([&] { Vrx({"find", path.string(), kPattern}, 1, "vrx find"); });
  diskimage::FindCache cache;
  r.first = count([&] { r.firstReads = FindInProcess(path, cache).reads; });
  // Read between the two finds, so it is the size the first one left.
  r.cacheBytes = cache.Bytes();
  r.second = count([&] { r.secondReads = FindInProcess(path, cache).reads; });
  return r;
}

// A column has either `figures` or, in `missing`, the reason it has none; the table and the list
// of skipped media go by `figures`.
struct Column {
  std::string name;
  std::optional<Figures> figures;
  std::string missing;  // why there are no figures
};

// `samples` names the member of Figures to print, so one function serves each timed row. A medium
// without figures gets a dash and the columns stay aligned: Duration's 9 characters and its unit
// make 12, set right in 14.
void PrintRow(const char* figure, const std::vector<Column>& columns,
              std::vector<double> Figures::*samples) {
  std::printf("%-38s", figure);
  for (const Column& column : columns) {
    std::printf("  %14s",
                column.figures
                    ? bench::Duration(bench::Median((*column.figures).*samples), 9).c_str()
                    : "-");
  }
  std::printf("\n");
}

// Meeting the target exactly is enough: 0.60 against 0.60 passes, 0.61 is marked MISSED. The mark
// is only printed; the exit status does not depend on it.
void PrintTarget(const char* figure, double ratio, double target) {
  std::printf("  %-58s ratio %6.3f   target <= %.2f%s\n", figure, ratio, target,
              ratio <= target ? "" : "   MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv, "vrek-card-bench", 2);
  const fs::path container = options.folder / "vrek-card-bench.vrx";
  const fs::path work = options.folder / "vrek-card-bench.work";
  const fs::path at = work / "card" / "card.vrx";
  // The offset of the slot after the last one is the container's size, since the slots lie one
  // after another.
  const std::uint64_t size = vrx::SlotOffset(static_cast<std::uint64_t>(options.disks));
  const auto free = files::FreeSpace(options.folder);
  // 16 MiB on top of the container are left for the images and the other work files. Where the
  // free space cannot be told, the check is passed over.
  if (free && *free < size + (16 << 20)) {
    Die("needs " + std::to_string((size >> 20) + 16) + " MiB free in " + options.folder.string());
  }
  // Removes what the benchmark made when main returns. The error codes are ignored, as the
  // journal, for one, may not be there.
  struct Cleanup {
    fs::path container, work;
    ~Cleanup() {
      std::error_code error;
      fs::remove(container, error);
      fs::remove(container.string() + ".journal", error);
      fs::remove_all(work, error);
    }
  } cleanup{container, work};
  // Makes the work folder and the card's folder inside it in one call. This has to come before
  // MakeFloppies, which writes into the work folder.
  fs::create_directories(at.parent_path());
  const std::vector<fs::path> images = MakeFloppies(work);
  MakeContainer(container, options.disks, images);
  const bool tmpfs = bench::KeepsOnlyTheCache(options.folder);

  std::printf(
      "vrek-card-bench: %d FAT12 disks, %d kinds by turns (%llu bytes) in %s, %d runs, "
      "medians\n",
      options.disks, testing_support::kGamesFloppyKinds, static_cast<unsigned long long>(size),
      options.folder.c_str(), options.runs);
  std::printf(
      "the card: nbdkit's file plugin through its delay filter (rdelay=1ms), served as a "
      "file by nbdfuse\nvrx: %s\nload average at the start: %s\n",
      VrxBinary().c_str(), LoadAverage().c_str());
  // Output to a pipe or a file is buffered; this brings the heading out before the long
  // measurements begin.
  std::fflush(stdout);

  const auto buffer = std::make_unique<std::uint8_t[]>(vrx::kBufferSize);
  const vrx::BufferSpan span(buffer.get(), vrx::kBufferSize);
  std::vector<Column> columns;
  // The order of the columns matters below, where they are taken by index: 0 is the machine's own
  // medium, 1 the card with one thread, 2 the card with 16. Column 0 is filled without any
  // condition, so its figures can be used unchecked.
  columns.push_back({tmpfs ? "tmpfs (warm)" : "disk (cold)",
                     Measure(container, options, images[0], !tmpfs, span),
                     {}});
  std::optional<Requests> requests;
  const std::string missing = bench::MissingCard();
  for (const int threads : {1, 16}) {
    // `missing` starts as the reason no card can be simulated here. When that is empty a card is
    // tried, and a failed start puts its own reason there.
    Column column{"card -t " + std::to_string(threads), std::nullopt, missing};
    if (missing.empty()) {
      std::string why;
      // The card belongs to this turn of the loop and goes at its end, before the next one is
      // served at the same path.
      auto card = bench::SimulatedCard::Start(container, at, {threads, false}, why);
      if (card) {
        // Pages are not dropped for the card. Each step opens the file anew, and the page cache
        // line at the end of the report shows what a new open reads again.
        column.figures = Measure(card->Path(), options, images[0], false, span);
      } else {
        column.missing = why;
      }
    }
    columns.push_back(column);
  }
  // Counted after the timed runs, and only if the card with one thread could be measured.
  if (columns[1].figures) requests = Count(container, at, options.disks);

  std::printf("\n%-38s", "figure");
  for (const Column& column : columns) std::printf("  %14s", column.name.c_str());
  std::printf("\n");
  PrintRow("plain loop (1 KiB of each slot)", columns, &Figures::plain);
  PrintRow("  the same, 8 reads in flight", columns, &Figures::plainInFlight);
  PrintRow("vrx list", columns, &Figures::list);
  PrintRow("vrx find tetris*", columns, &Figures::find);
  PrintRow("find in process, first", columns, &Figures::first);
  PrintRow("find in process, second (its cache)", columns, &Figures::second);
  PrintRow("vrx import --rewrite (one disk)", columns, &Figures::import);
  PrintRow("  of it the change in place alone", columns, &Figures::change);
  // The window's own figures are measured with the window, in bench/files_window_bench.cpp's way.
  std::printf("%-38s  %s\n", "window: first lines on screen", "(measured with the window)");
  std::printf("%-38s  %s\n", "window: second find", "(measured with the window)");
  for (const Column& column : columns) {
    if (!column.figures)
      std::printf("%s: skipped, %s\n", column.name.c_str(), column.missing.c_str());
  }

  std::printf("\ntargets (medians of the ratios of each run)\n");
  const Figures& here = *columns[0].figures;
  // vrx's own start weighs on tmpfs: the core's ratios there are vrek-bench's and
  // vrek-find-bench's.
  std::printf("  %-58s ratio %6.3f\n", (columns[0].name + ": vrx list / plain loop").c_str(),
              bench::Median(here.listRatio));
  std::printf("  %-58s ratio %6.3f\n", (columns[0].name + ": vrx find / plain loop").c_str(),
              bench::Median(here.findRatio));
  // Some targets compare the two cards with each other, so the whole group is printed only when
  // both have figures.
  if (columns[1].figures && columns[2].figures) {
    const Figures& one = *columns[1].figures;
    const Figures& many = *columns[2].figures;
    PrintTarget("card -t 1: vrx list / plain loop", bench::Median(one.listRatio), 1.20);
    // The two cards were measured one after the other, so there are no paired runs, and the
    // medians themselves are divided: 3 s against 6 s gives 0.50, within the target.
    PrintTarget("card -t 16: vrx list / vrx list at -t 1",
                bench::Median(many.list) / bench::Median(one.list), 0.60);
    PrintTarget("card -t 1: vrx find / plain loop", bench::Median(one.findRatio), 1.50);
    PrintTarget("card -t 16: vrx find / vrx find at -t 1",
                bench::Median(many.find) / bench::Median(one.find), 1.00);
    PrintTarget("card -t 1: second find / first (in process)", bench::Median(one.secondRatio),
                0.10);
  }
  if (requests) {
    // `n` is a double, so the division keeps its fraction: 7431 requests over 4954 disks are 1.50.
    const auto per = [&](double n) { return n / options.disks; };
    std::printf(
        "\ncard -t 1, read requests per disk (nbdkit's log filter): plain loop %.2f, "
        "vrx list %.2f, vrx find %.2f,\n  find in process: first %.2f (it counts %.2f), "
        "second %.2f (it counts %.2f)\n",
        per(requests->plain), per(requests->list), per(requests->find), per(requests->first),
        per(static_cast<double>(requests->firstReads)), per(requests->second),
        per(static_cast<double>(requests->secondReads)));
    std::printf("the cache of the first find holds %.1f MiB (%.0f bytes a disk)\n",
                static_cast<double>(requests->cacheBytes) / (1 << 20),
                static_cast<double>(requests->cacheBytes) / options.disks);
    std::printf(
        "page cache: a second open reads again (%ld requests of %ld); within one open the "
        "same 1 KiB read twice made %ld request%s\n",
        requests->plainAgain, requests->plain, requests->pageTwice,
        requests->pageTwice == 1 ? "" : "s");
  }
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return 0;
}
