// Measures the extraction of a folder whose ENTRIES entries all bear one 8.3 name (a damaged or
// hostile disk: each becomes "A (n).TXT") against its limit, a plain loop that creates the same
// files under the names they end up with (open with O_CREAT | O_EXCL, close), at ENTRIES and at a
// quarter of it, so that the time per entry shows whether the numbering stays linear.
// Usage: vrek-extract-bench FOLDER [ENTRIES (default 20000)] [RUNS (default 3)]
#include <fcntl.h>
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
#include "diskimage/fat12_extract.h"
#include "diskimage/fat12_tree.h"
#include "tests/support/fat12_builder.h"

namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;
using testing_support::Fat12Image;

constexpr const char* kProgram = "vrek-extract-bench";
// The most entries one 720 KB floppy's folder holds beside nothing else: 700 clusters of 32.
constexpr int kMostEntries = 22'000;

// A floppy whose folder MANY holds `entries` empty files, every one named A.TXT.
Fat12Image ManyOfOneName(int entries) {
  Fat12Image disk("MANY");
  Fat12Image::Folder root = disk.Root();
  Fat12Image::Folder many = disk.AddFolder(root, "MANY", u"", entries * 32 / 1'024 + 1);
  std::vector<testing_support::Bytes> entry(static_cast<std::size_t>(entries),
                                            testing_support::ShortEntry("A       TXT", 0x20, 0, 0));
  disk.Put(many, entry);
  return disk;
}

double Seconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Extract(const Fat12Image& disk, const fat12::DiskTree& tree, const fs::path& into) {
  const std::vector<int> all = fat12::Children(tree, -1);
  const fat12::ExtractReport report = fat12::ExtractNodes(disk.Data(), tree, all, into, {});
  if (!report.Complete()) bench::Die(kProgram, "the extraction failed in " + into.string());
}

void Plain(int entries, const fs::path& into) {
  fs::create_directory(into / "MANY");
  for (int n = 1; n <= entries; ++n) {
    const std::string name = n == 1 ? "A.TXT" : "A (" + std::to_string(n) + ").TXT";
    const bench::Fd fd(
        ::open((into / "MANY" / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
    if (fd.fd < 0) bench::Die(kProgram, "cannot create " + name);
  }
}

// One size, `runs` times each, each run into a fresh folder that is removed after it.
void MeasureSize(const fs::path& folder, int entries, int runs) {
  const Fat12Image disk = ManyOfOneName(entries);
  const fat12::DiskTree tree = fat12::ReadDiskTree(disk.Data());
  std::vector<double> extract, plain;
  for (int run = 0; run < runs; ++run) {
    const fs::path a = folder / "extract-bench-a";
    const fs::path b = folder / "extract-bench-b";
    fs::remove_all(a);
    fs::remove_all(b);
    fs::create_directory(a);
    fs::create_directory(b);
    plain.push_back(Seconds([&] { Plain(entries, b); }));
    extract.push_back(Seconds([&] { Extract(disk, tree, a); }));
    fs::remove_all(a);
    fs::remove_all(b);
  }
  const double e = Median(extract), p = Median(plain);
  std::printf(
      "%6d entries  extraction %8.3f s (%6.1f us each)  limit %8.3f s (%6.1f us each)"
      "  ratio %5.2f\n",
      entries, e, e / entries * 1e6, p, p / entries * 1e6, e / p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    bench::Die(kProgram, "usage: vrek-extract-bench FOLDER [ENTRIES (default 20000)] [RUNS]");
  }
  const fs::path folder = argv[1];
  const int entries = argc > 2 ? std::atoi(argv[2]) : 20'000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  if (!fs::is_directory(folder)) bench::Die(kProgram, folder.string() + " is no folder");
  if (entries < 4 || entries > kMostEntries) bench::Die(kProgram, "ENTRIES must be 4 to 22000");
  if (runs < 1) bench::Die(kProgram, "RUNS must be 1 or more");
  std::printf("extraction of one folder of entries all named A.TXT, in %s (median of %d)\n",
              folder.c_str(), runs);
  MeasureSize(folder, entries / 4, runs);
  MeasureSize(folder, entries, runs);
  return 0;
}
