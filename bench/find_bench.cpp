// Measures `vrx find` over a container of real FAT12 disks against a plain loop that reads the
// same bytes with pread (each disk's first 1,024 bytes, then its FAT, root folder and
// subfolders, range by range as the walk asks for them), in one run: warm (the file in the
// page cache) and, where the file system keeps a copy beside the page cache, cold. Each run
// measures the loop and then each find; the ratios are of neighbours, their median printed.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "container/layout.h"
#include "diskimage/disk_find.h"
#include "diskimage/fat12_tree.h"
#include "diskimage/fat12_volume.h"
#include "platform/files/files.h"
#include "tests/support/fat_tools.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;

constexpr int kVariants = 4;  // different sample floppies, by turns along the container

[[noreturn]] void Die(const std::string& what) {
  bench::Die("vrek-find-bench", what);
}

using bench::Fd;

// The ranges of a disk area that find reads of one disk, as the walk asks for them.
class RangeRecorder final : public fat12::AreaSource, public fat12::TreeVisitor {
 public:
  bool Fetch(fat12::ByteRange range) override {
    ranges.push_back(range);
    return true;
  }
  int Entry(const fat12::FolderRef&, const fat12::RawEntry&) override { return ++entries; }
  void Damaged(const fat12::FolderRef&, fat12::Problem) override {
    Die("a sample disk is damaged");
  }
  std::vector<fat12::ByteRange> ranges;
  int entries = 0;
};

struct Floppy {
  testing_support::Bytes image;
  std::vector<fat12::ByteRange> ranges;
  int entries = 0;
  std::uint64_t bytes = vrx::kProbeSize;  // what find reads of this disk
};

std::vector<Floppy> MakeFloppies(const fs::path& work) {
  if (const std::string missing = testing_support::MissingFatTools(); !missing.empty()) {
    Die(missing);
  }
  std::vector<Floppy> floppies(kVariants);
  for (int variant = 0; variant < kVariants; ++variant) {
    const fs::path image = work / ("sample" + std::to_string(variant) + ".img");
    testing_support::MakeSampleFloppy(image, work, variant);
    Floppy& floppy = floppies[static_cast<std::size_t>(variant)];
    floppy.image = testing_support::ReadBytes(image);
    floppy.image.resize(vrx::kDataSize, vrx::kBlankDataByte);
    const auto volume = fat12::ReadVolume(floppy.image);
    if (!volume.volume) Die("a sample disk has no FAT12 boot sector");
    RangeRecorder recorder;
    fat12::WalkTree(floppy.image, *volume.volume, recorder, recorder);
    // The FAT and the root folder, which the walk asks for one after the other, in one read
    // with the other FATs between them, as a plain reader would read them.
    floppy.ranges = recorder.ranges;
    floppy.ranges.erase(floppy.ranges.begin(), floppy.ranges.begin() + 2);
    floppy.ranges.insert(floppy.ranges.begin(), volume.volume->Metadata());
    floppy.entries = recorder.entries;
    for (const auto& range : floppy.ranges) floppy.bytes += range.length;
  }
  return floppies;
}

// The container: `disks` slots, the floppies by turns.
void MakeContainer(const fs::path& path, int disks, const std::vector<Floppy>& floppies) {
  std::vector<std::span<const std::uint8_t>> areas;
  for (const Floppy& floppy : floppies) areas.emplace_back(floppy.image);
  bench::WriteContainer("vrek-find-bench", path, disks, areas);
}

// The plain loop: the same preads as find, one after another, and nothing else.
void PlainLoop(const fs::path& path, int disks, const std::vector<Floppy>& floppies) {
  const Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) Die("cannot open " + path.string());
  static std::vector<std::uint8_t> buffer(vrx::kDataSize);
  for (int i = 0; i < disks; ++i) {
    const std::uint64_t slot = vrx::SlotOffset(static_cast<std::uint64_t>(i));
    if (::pread(in.fd, buffer.data(), vrx::kProbeSize, static_cast<off_t>(slot)) !=
        static_cast<ssize_t>(vrx::kProbeSize)) {
      Die("a probe read failed");
    }
    for (const auto& range : floppies[static_cast<std::size_t>(i % kVariants)].ranges) {
      const auto at = static_cast<off_t>(slot + vrx::kHeaderSize + range.offset);
      if (::pread(in.fd, buffer.data() + range.offset, range.length, at) !=
          static_cast<ssize_t>(range.length)) {
        Die("a range read failed");
      }
    }
  }
}

class MatchCounter final : public diskimage::FindListener {
 public:
  void Matched(const diskimage::FindMatch&) override { ++matches; }
  void Damaged(int, const fat12::Damage&) override { Die("find found damage"); }
  long matches = 0;
};

long FindInProcess(const fs::path& path, const std::string& pattern) {
  MatchCounter counter;
  const auto result =
      diskimage::FindInContainer(path, *diskimage::NamePattern::Compile(pattern), counter);
  if (!result.scan.opened || result.scan.listing) Die("find could not read the container");
  return counter.matches;
}

// The real binary, its output thrown away.
void FindWithVrx(const fs::path& path, const std::string& pattern) {
  const int status = bench::RunQuietly({VRX_BINARY, "find", path.string(), pattern});
  if (status < 0 || status > 1) Die("vrx find failed");
}

using bench::DropFromCache;
using bench::KeepsOnlyTheCache;

// The wall time of a step, and the processor time it took (this process's and its children's):
// on a busy machine the second says more about the work itself.
struct Sample {
  double wall = 0;
  double cpu = 0;
};

double CpuSeconds() {
  double seconds = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    for (const timeval& t : {usage.ru_utime, usage.ru_stime}) {
      seconds += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    }
  }
  return seconds;
}

Sample Measure(const std::function<void()>& step) {
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  step();
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {wall.count(), CpuSeconds() - cpu};
}

double Median(const std::vector<Sample>& samples, double Sample::*part) {
  std::vector<double> values;
  for (const Sample& sample : samples) values.push_back(sample.*part);
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The median of the ratios of runs measured side by side: on a machine that other work slows
// now and then, a slow spell then weighs on both sides of a ratio alike.
double MedianRatio(const std::vector<Sample>& samples, const std::vector<Sample>& plain,
                   double Sample::*part) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < samples.size(); ++i)
    ratios.push_back(samples[i].*part / plain[i].*part);
  std::sort(ratios.begin(), ratios.end());
  const std::size_t mid = ratios.size() / 2;
  return ratios.size() % 2 == 1 ? ratios[mid] : (ratios[mid - 1] + ratios[mid]) / 2;
}

void PrintRatio(const char* figure, const std::vector<Sample>& samples,
                const std::vector<Sample>& plain) {
  const double ratio = MedianRatio(samples, plain, &Sample::wall);
  std::printf("%-30s %8.2f ms   plain pread loop %8.2f ms   ratio %5.3f   target <= 2.00%s", figure,
              Median(samples, &Sample::wall) * 1e3, Median(plain, &Sample::wall) * 1e3, ratio,
              ratio <= 2.0 ? "" : "   MISSED");
  // Processor time is counted in clock ticks: too coarse for a loop of a few milliseconds.
  if (Median(plain, &Sample::cpu) > 0.05) {
    std::printf("   (processor time: ratio %5.3f)", MedianRatio(samples, plain, &Sample::cpu));
  }
  std::printf("\n");
}

struct Cleanup {
  fs::path container;
  fs::path work;
  ~Cleanup() {
    std::error_code error;
    fs::remove(container, error);
    fs::remove_all(work, error);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv, "vrek-find-bench", 1);
  const fs::path container = options.folder / "vrek-find-bench.vrx";
  const fs::path work = options.folder / "vrek-find-bench.work";
  const std::uint64_t size = vrx::SlotOffset(static_cast<std::uint64_t>(options.disks));
  const auto free = files::FreeSpace(options.folder);
  if (free && *free < size + (16 << 20)) {
    Die("needs " + std::to_string((size >> 20) + 16) + " MiB free in " + options.folder.string());
  }
  const Cleanup cleanup{container, work};
  fs::create_directories(work);
  const std::vector<Floppy> floppies = MakeFloppies(work);
  MakeContainer(container, options.disks, floppies);

  std::uint64_t bytes = 0;
  int entries = 0;
  std::size_t reads = 0;
  for (const Floppy& floppy : floppies) {
    bytes += floppy.bytes;
    entries += floppy.entries;
    reads += 1 + floppy.ranges.size();
  }
  std::printf("vrek-find-bench: %d FAT12 disks (%llu bytes) in %s, %d runs, medians\n",
              options.disks, static_cast<unsigned long long>(size), options.folder.c_str(),
              options.runs);
  std::printf(
      "each disk (%d kinds by turns): %d files and folders, of which find reads %llu "
      "bytes in %zu reads, on average\n",
      kVariants, entries / kVariants, static_cast<unsigned long long>(bytes / kVariants),
      reads / kVariants);
  std::fflush(stdout);

  const bool cold = !KeepsOnlyTheCache(options.folder) && DropFromCache(container);
  const std::string patterns[] = {"hry", "zzz-nowhere"};
  std::vector<Sample> plainWarm, plainCold;
  std::vector<std::vector<Sample>> findWarm(2), findCold(2), vrxWarm(2);
  long matches[2] = {0, 0};
  PlainLoop(container, options.disks, floppies);  // brings the file in
  for (int run = 0; run < options.runs; ++run) {
    plainWarm.push_back(Measure([&] { PlainLoop(container, options.disks, floppies); }));
    for (std::size_t p = 0; p < 2; ++p) {
      findWarm[p].push_back(Measure([&] { matches[p] = FindInProcess(container, patterns[p]); }));
      vrxWarm[p].push_back(Measure([&] { FindWithVrx(container, patterns[p]); }));
    }
    if (cold) {
      DropFromCache(container);
      plainCold.push_back(Measure([&] { PlainLoop(container, options.disks, floppies); }));
      for (std::size_t p = 0; p < 2; ++p) {
        DropFromCache(container);
        findCold[p].push_back(Measure([&] { FindInProcess(container, patterns[p]); }));
      }
    }
  }
  for (std::size_t p = 0; p < 2; ++p) {
    std::printf("pattern \"%s\": %ld matches\n", patterns[p].c_str(), matches[p]);
    PrintRatio("  find, warm (in process)", findWarm[p], plainWarm);
    PrintRatio("  vrx find, warm (the binary)", vrxWarm[p], plainWarm);
    if (cold) PrintRatio("  find, cold (in process)", findCold[p], plainCold);
  }
  if (!cold) {
    std::printf("(no cold figures: %s keeps its files in the page cache only)\n",
                options.folder.c_str());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%-30s %8.1f MiB\n", "peak memory (ru_maxrss)",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
