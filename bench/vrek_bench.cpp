// Measures the container's I/O against the machine's limits in one run: the listing scan against
// a plain loop of 1,024-byte reads, each rewrite by the copy against the fastest plain
// copy-and-replace of the same file, the changes in place against both, a batch of images in one
// pass against one rewrite, the bytes a change in place writes, and the peak memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/batch_import.h"
#include "actions/texts.h"
#include "bench/bench_support.h"
#include "container/journal.h"
#include "container/layout.h"
#include "container/rewrite.h"
#include "container/scan.h"
#include "container/staged_images.h"
#include "diskimage/image_reader.h"
#include "platform/files/files.h"

// Containers pass 2 GiB: every offset must be 64 bits wide, on 32-bit systems too.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlock = 1 << 20;  // the plain loops' buffer, as `cp` would use
constexpr std::size_t kPage = 4096;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "vrek-bench: %s\n", what.c_str());
  std::exit(1);
}

struct Options {
  fs::path folder;
  int disks = vrx::kMaxDisks;
  int runs = 5;
};

Options Parse(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    Die("usage: vrek-bench FOLDER [DISKS (default 4954)] [RUNS (default 5)]");
  }
  Options options;
  options.folder = argv[1];
  if (argc > 2) options.disks = std::atoi(argv[2]);
  if (argc > 3) options.runs = std::atoi(argv[3]);
  if (!fs::is_directory(options.folder)) Die(options.folder.string() + " is no folder");
  if (options.disks < 2 || options.disks > vrx::kMaxDisks) Die("DISKS must be 2 to 4954");
  if (options.runs < 1) Die("RUNS must be 1 or more");
  return options;
}

// A page-aligned buffer: an unaligned one copies markedly slower, which would flatter us.
struct AlignedBlock {
  explicit AlignedBlock(std::size_t size) : length(size) {
    void* p = nullptr;
    if (posix_memalign(&p, kPage, size) != 0) Die("out of memory");
    data.reset(static_cast<std::uint8_t*>(p));
  }
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data;
  std::size_t length;
};

// Opened file descriptors, closed when they go.
struct Fd {
  explicit Fd(int descriptor) : fd(descriptor) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

Fd OpenOrDie(const fs::path& path, int flags) {
  Fd file(::open(path.c_str(), flags | O_CLOEXEC, 0644));
  if (file.fd < 0) Die("cannot open " + path.string());
  return file;
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n <= 0) Die("a write failed");
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void SyncFolder(const fs::path& folder) {
  const Fd dir = OpenOrDie(folder, O_RDONLY | O_DIRECTORY);
  ::fsync(dir.fd);
}

// The container: `disks` virtual disks of real (non-sparse) bytes, each slot different.
void MakeContainer(const fs::path& path, int disks) {
  AlignedBlock block(kBlock);
  std::uint64_t x = 88172645463325252ULL;
  for (std::size_t i = 0; i < kBlock; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    block.data.get()[i] = static_cast<std::uint8_t>(x);
  }
  const Fd out = OpenOrDie(path, O_WRONLY | O_CREAT | O_TRUNC);
  const std::uint64_t total = vrx::SlotOffset(static_cast<std::uint64_t>(disks));
  for (std::uint64_t done = 0; done < total;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, total - done));
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&done), sizeof done, block.data.get());
    WriteAll(out.fd, block.data.get(), n);
    done += n;
  }
  if (::fsync(out.fd) != 0) Die("cannot sync the container");
}

// The plain copies, `cp` style: the kernel's copy in as few calls as it takes, in 32 MiB calls
// (which streams a little better here), or a read/write loop through a 1 MiB buffer.
void CopyWithKernel(int in, int out, std::uint64_t length, std::uint64_t call) {
  loff_t offset = 0;
  while (static_cast<std::uint64_t>(offset) < length) {
    const std::uint64_t want =
        std::min<std::uint64_t>(call, length - static_cast<std::uint64_t>(offset));
    if (::copy_file_range(in, &offset, out, nullptr, static_cast<std::size_t>(want), 0) <= 0) {
      Die("copy_file_range failed");
    }
  }
}

void CopyWhole(int in, int out, std::uint64_t length) {
  CopyWithKernel(in, out, length, length);
}
void CopyInCalls(int in, int out, std::uint64_t length) {
  CopyWithKernel(in, out, length, 32 << 20);
}

void CopyWithBuffer(int in, int out, std::uint64_t) {
  AlignedBlock block(kBlock);
  for (;;) {
    const ssize_t n = ::read(in, block.data.get(), block.length);
    if (n < 0) Die("a read failed");
    if (n == 0) return;
    WriteAll(out, block.data.get(), static_cast<std::size_t>(n));
  }
}

using CopyFn = void (*)(int in, int out, std::uint64_t length);

double Seconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How long the last phases of a copy-and-replace took: the fsync of the copy, then the rename
// with what follows it (the folder's sync, the old file's blocks given back).
struct LastPhases {
  double sync = 0;
  double rename = 0;
};

// Copy, sync, rename over the original, sync the folder: what a rewrite must at least do.
LastPhases PlainCopyAndReplace(const fs::path& path, CopyFn copy) {
  const fs::path temporary = path.string() + ".plain";
  LastPhases phases;
  double& sync = phases.sync;
  {
    const Fd in = OpenOrDie(path, O_RDONLY);
    const Fd out = OpenOrDie(temporary, O_WRONLY | O_CREAT | O_TRUNC);
    copy(in.fd, out.fd, fs::file_size(path));
    sync = Seconds([&] {
      if (::fsync(out.fd) != 0) Die("cannot sync the copy");
    });
  }
  phases.rename = Seconds([&] {
    if (std::rename(temporary.c_str(), path.c_str()) != 0) Die("cannot rename the copy");
    SyncFolder(path.parent_path());
  });
  return phases;
}

// The plain listing: 1,024 bytes at each slot's offset.
void PlainProbeLoop(const fs::path& path, int disks) {
  const Fd in = OpenOrDie(path, O_RDONLY);
  std::uint8_t probe[vrx::kProbeSize];
  for (int i = 0; i < disks; ++i) {
    const auto offset = static_cast<off_t>(vrx::SlotOffset(static_cast<std::uint64_t>(i)));
    if (::pread(in.fd, probe, sizeof probe, offset) != static_cast<ssize_t>(sizeof probe)) {
      Die("a probe read failed");
    }
  }
}

class QuietListener : public vrx::ScanListener {
 public:
  void ContainerOpened() override {}
  std::uint64_t DescribeDisk(int) override { return vrx::kDataSize; }
};

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t mid = samples.size() / 2;
  return samples.size() % 2 == 1 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

using bench::Duration;

std::string Spread(const std::vector<double>& samples) {
  const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
  return "(" + Duration(*low) + " to " + Duration(*high) + ")";
}

void PrintPlain(const char* figure, const std::vector<double>& samples) {
  std::printf("%-30s %s   %s\n", figure, Duration(Median(samples)).c_str(),
              Spread(samples).c_str());
}

void PrintRatio(const char* figure, const std::vector<double>& samples, const char* baseline,
                double base, double target) {
  const double seconds = Median(samples);
  std::printf("%-30s %s   %-24s %s   ratio %5.3f   target <= %.2f%s   %s\n", figure,
              Duration(seconds).c_str(), baseline, Duration(base).c_str(), seconds / base, target,
              seconds / base <= target ? "" : "   MISSED", Spread(samples).c_str());
}

struct PlainCopy {
  const char* name;
  CopyFn copy;
  std::vector<double> samples;
};

struct Samples {
  PlainCopy plain[3] = {{"plain copy (copy_file_range)", CopyWhole, {}},
                        {"plain copy (32 MiB calls)", CopyInCalls, {}},
                        {"plain copy (read/write 1 MiB)", CopyWithBuffer, {}}};
  int plainRuns = 0;
  std::vector<double> insertFirst, replaceMiddle, deleteMiddle, insertBeyond, scan, probeLoop;
  // In place: one disk written over in the middle, the last deleted, one appended, one image
  // file imported over the middle (read, then written over it, as a one-file drop does), a
  // batch written over in the middle; and a batch by the copy.
  std::vector<double> replaceInPlace, deleteLastInPlace, appendInPlace, importOneInPlace,
      batchInPlace, batchCopy;
  // What the replace in place passed to write calls, and what reached the block layer.
  std::vector<double> replaceWritten, replaceStored;
  // The last phases: the plain copy's fsync and rename (with the folder's sync and the old
  // file's release), the rewrite's final fsync (between its last two progress reports), and its
  // rename, folder sync and the old container's release (after the last report).
  std::vector<double> plainSync, plainRename, finalSync, renameAndFolder;
};

vrx::ChangeOptions Way(vrx::WriteWay way) {
  vrx::ChangeOptions options;
  options.way = way;
  return options;
}

void Rewrite(const fs::path& path, vrx::BufferSpan buffer, vrx::RewriteMode mode, int position,
             std::vector<double>& samples, Samples& all) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point previous{}, last{};
  const vrx::ProgressFn progress = [&](std::uint64_t, std::uint64_t) {
    previous = last;
    last = Clock::now();
    return true;
  };
  samples.push_back(Seconds([&] {
    if (vrx::Failure failure = vrx::RewriteContainer(path, buffer, mode, position, 1, progress,
                                                     Way(vrx::WriteWay::kCopy))) {
      Die("a rewrite failed: " + actions::FailureMessage(failure, path.string()).text);
    }
  }));
  all.finalSync.push_back(std::chrono::duration<double>(last - previous).count());
  all.renameAndFolder.push_back(std::chrono::duration<double>(Clock::now() - last).count());
}

// One run of every rewrite, each after a plain copy (the kinds by turns, so that each is spread
// over the runs); the container has `disks` disks before and after it (the deletes make
// room for the inserts when the container is full).
void MeasureRewrites(const fs::path& path, int disks, vrx::BufferSpan buffer, Samples& samples) {
  const int middle = disks / 2;
  const std::function<void()> rewrites[] = {
      [&] { Rewrite(path, buffer, vrx::rmDelete, middle, samples.deleteMiddle, samples); },
      [&] { Rewrite(path, buffer, vrx::rmInsert, 0, samples.insertFirst, samples); },
      [&] { Rewrite(path, buffer, vrx::rmReplace, middle, samples.replaceMiddle, samples); },
      [&] { Rewrite(path, buffer, vrx::rmDelete, middle, samples.deleteMiddle, samples); },
      [&] { Rewrite(path, buffer, vrx::rmInsert, disks + 1, samples.insertBeyond, samples); },
  };
  for (const auto& rewrite : rewrites) {
    PlainCopy& plain = samples.plain[samples.plainRuns++ % std::size(samples.plain)];
    LastPhases phases;
    plain.samples.push_back(Seconds([&] { phases = PlainCopyAndReplace(path, plain.copy); }));
    samples.plainSync.push_back(phases.sync);
    samples.plainRename.push_back(phases.rename);
    rewrite();
  }
}

// What this process has written so far: bytes passed to write calls (wchar), and bytes that
// reached the block layer (write_bytes; none on a tmpfs).
struct Written {
  std::uint64_t calls = 0;
  std::uint64_t stored = 0;
};
Written WrittenSoFar() {
  Written written;
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return written;
  char name[64];
  unsigned long long value = 0;
  while (std::fscanf(io, "%63s %llu", name, &value) == 2) {
    if (std::string(name) == "wchar:") written.calls = value;
    if (std::string(name) == "write_bytes:") written.stored = value;
  }
  std::fclose(io);
  return written;
}

void Check(const vrx::Failure& failure, const fs::path& path, const char* what) {
  if (failure)
    Die(std::string(what) + " failed: " + actions::FailureMessage(failure, path.string()).text);
}

// The images of the batches: files of the folder, read as an import reads them.
constexpr int kBatchImages = 20;

std::vector<fs::path> MakeImages(const fs::path& folder) {
  std::vector<fs::path> images;
  std::vector<std::uint8_t> image(vrx::kDataSize);
  for (int i = 0; i < kBatchImages; ++i) {
    for (std::size_t b = 0; b < image.size(); ++b) {
      image[b] = static_cast<std::uint8_t>((b * 131 + static_cast<std::size_t>(i) * 7) >> 3);
    }
    images.push_back(folder / ("vrek-bench-image-" + std::to_string(i) + ".d80"));
    const Fd out = OpenOrDie(images.back(), O_WRONLY | O_CREAT | O_TRUNC);
    WriteAll(out.fd, image.data(), image.size());
  }
  return images;
}

// A batch of the images, written over the disks from `first` on, as a drop in rewrite mode
// does: every file read and set aside, then one pass.
void Batch(const fs::path& path, vrx::BufferSpan buffer, const std::vector<fs::path>& images,
           int first, vrx::WriteWay way) {
  std::vector<std::string> names;
  for (const fs::path& image : images) names.push_back(image.string());
  actions::ImportRequest request;
  request.files = names;
  request.first = first;
  request.mode = vrx::rmReplace;
  request.options = Way(way);
  request.pathOf = [](const std::string& file) { return fs::path(file); };
  request.nameOf = [](const std::string& file) { return file; };
  const actions::ImportResult imported = actions::ImportFiles(path, buffer, request);
  Check(imported.pass.failure, path, "a batch");
  const actions::BatchOutcome& outcome = imported.outcome;
  if (!outcome.notImported.empty() || !outcome.unread.empty()) Die("a batch left files out");
}

// One run of the changes in place and of the batches; the container has `disks` disks before
// and after it.
void MeasureInPlace(const fs::path& path, int disks, vrx::BufferSpan buffer,
                    const std::vector<fs::path>& images, Samples& samples) {
  const int middle = disks / 2;
  const Written before = WrittenSoFar();
  samples.replaceInPlace.push_back(Seconds([&] {
    Check(vrx::RewriteContainer(path, buffer, vrx::rmReplace, middle, 0, {},
                                Way(vrx::WriteWay::kInPlace)),
          path, "a replace in place");
  }));
  const Written after = WrittenSoFar();
  samples.replaceWritten.push_back(static_cast<double>(after.calls - before.calls));
  samples.replaceStored.push_back(static_cast<double>(after.stored - before.stored));
  samples.deleteLastInPlace.push_back(Seconds([&] {
    Check(vrx::RewriteContainer(path, buffer, vrx::rmDelete, disks - 1, 0, {},
                                Way(vrx::WriteWay::kInPlace)),
          path, "a delete in place");
  }));
  samples.appendInPlace.push_back(Seconds([&] {
    Check(vrx::RewriteContainer(path, buffer, vrx::rmInsert, disks - 1, 0, {},
                                Way(vrx::WriteWay::kInPlace)),
          path, "an append in place");
  }));
  const std::vector<fs::path> one(images.begin(), images.begin() + 1);
  samples.importOneInPlace.push_back(
      Seconds([&] { Batch(path, buffer, one, middle, vrx::WriteWay::kInPlace); }));
  samples.batchInPlace.push_back(
      Seconds([&] { Batch(path, buffer, images, middle, vrx::WriteWay::kInPlace); }));
  samples.batchCopy.push_back(
      Seconds([&] { Batch(path, buffer, images, middle, vrx::WriteWay::kCopy); }));
}

void PrintBytes(const char* figure, const std::vector<double>& samples, double target) {
  const double bytes = Median(samples);
  std::printf("%-30s %12.0f bytes   target <= %.0f%s\n", figure, bytes, target,
              bytes <= target ? "" : "   MISSED");
}

void MeasureListing(const fs::path& path, int disks, vrx::BufferSpan buffer, Samples& samples) {
  QuietListener listener;
  samples.scan.push_back(Seconds([&] {
    const vrx::ScanResult result = vrx::ScanContainer(path, buffer, {}, listener);
    if (!result.opened || result.diskCount != disks) Die("the scan did not list the container");
  }));
  samples.probeLoop.push_back(Seconds([&] { PlainProbeLoop(path, disks); }));
}

long PeakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Removes the benchmark's files however the run ends.
struct Cleanup {
  fs::path container;
  ~Cleanup() {
    std::error_code ec;
    for (const char* suffix : {"", ".new", ".plain", ".journal"}) {
      fs::remove(container.string() + suffix, ec);
    }
    for (const fs::path& image : images) fs::remove(image, ec);
  }
  std::vector<fs::path> images;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  const fs::path container = options.folder / "vrek-bench.vrx";
  const std::uint64_t size = vrx::SlotOffset(static_cast<std::uint64_t>(options.disks));
  const auto free = files::FreeSpace(options.folder);
  if (free && *free < 2 * size + vrx::kSlotSize) {
    Die("needs " + std::to_string((2 * size + vrx::kSlotSize) >> 20) + " MiB free in " +
        options.folder.string());
  }
  Cleanup cleanup{container, {}};
  std::printf("vrek-bench: %d virtual disks (%llu bytes) in %s, %d runs, medians\n", options.disks,
              static_cast<unsigned long long>(size), options.folder.c_str(), options.runs);
  std::fflush(stdout);
  MakeContainer(container, options.disks);
  cleanup.images = MakeImages(options.folder);

  std::vector<std::uint8_t> workingBuffer(vrx::kBufferSize, 0x5A);
  const vrx::BufferSpan buffer(workingBuffer.data(), vrx::kBufferSize);
  Samples samples;
  for (int run = 0; run < options.runs; ++run) {
    MeasureRewrites(container, options.disks, buffer, samples);
    MeasureInPlace(container, options.disks, buffer, cleanup.images, samples);
  }
  for (int run = 0; run < 4 * options.runs + 1; ++run) {
    MeasureListing(container, options.disks, buffer, samples);
  }

  double plain = 0;
  for (const PlainCopy& copy : samples.plain) {
    PrintPlain(copy.name, copy.samples);
    const double median = Median(copy.samples);
    plain = plain == 0 ? median : std::min(plain, median);
  }
  const char* baseline = "plain copy-and-replace";
  PrintRatio("rewrite: insert at 0", samples.insertFirst, baseline, plain, 1.10);
  PrintRatio("rewrite: replace in the middle", samples.replaceMiddle, baseline, plain, 1.10);
  PrintRatio("rewrite: delete in the middle", samples.deleteMiddle, baseline, plain, 1.10);
  PrintRatio("rewrite: insert beyond the end", samples.insertBeyond, baseline, plain, 1.10);
  PrintRatio("listing scan", samples.scan, "plain 1 KiB read loop", Median(samples.probeLoop),
             1.50);
  PrintRatio("in place: replace in the middle", samples.replaceInPlace, baseline, plain, 0.01);
  PrintRatio("in place: replace in the middle", samples.replaceInPlace, "rewrite: replace",
             Median(samples.replaceMiddle), 0.01);
  PrintRatio("in place: append", samples.appendInPlace, baseline, plain, 0.01);
  PrintRatio("in place: delete the last", samples.deleteLastInPlace, baseline, plain, 0.01);
  PrintRatio("batch of 20 by the copy", samples.batchCopy, "rewrite: replace",
             Median(samples.replaceMiddle), 1.10);
  // Twenty images against one: each side reads its image files as an import does. The bare
  // replace, which reads no file, is shown beside it.
  PrintRatio("batch of 20 in place", samples.batchInPlace, "in place: import of one",
             Median(samples.importOneInPlace), 20.0);
  PrintPlain("in place: import of one", samples.importOneInPlace);
  std::printf("%-30s ratio %5.3f to the bare replace in place\n", "batch of 20 in place",
              Median(samples.batchInPlace) / Median(samples.replaceInPlace));
  const std::vector<vrx::ByteRange> oneDisk = {
      {vrx::SlotOffset(static_cast<std::uint64_t>(options.disks / 2)), vrx::kSlotSize}};
  const auto journal = static_cast<double>(vrx::JournalLength(size, size, oneDisk));
  std::printf("%-30s %12.0f bytes\n", "in place: journal of a replace", journal);
  PrintBytes("in place: replace, write calls", samples.replaceWritten,
             2.0 * vrx::kSlotSize + journal);
  PrintBytes("in place: replace, block layer", samples.replaceStored,
             2.0 * vrx::kSlotSize + journal);
  PrintPlain("plain copy: fsync", samples.plainSync);
  PrintPlain("plain copy: rename and after", samples.plainRename);
  PrintPlain("rewrite: final fsync", samples.finalSync);
  PrintPlain("rewrite: rename and after", samples.renameAndFolder);
  std::printf("%-30s %8.1f MiB\n", "peak memory (ru_maxrss)", PeakMemoryKiB() / 1024.0);
  return 0;
}
