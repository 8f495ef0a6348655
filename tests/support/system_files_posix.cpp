// Special files for tests, on Linux: /dev, /proc and FIFOs.
#include "tests/support/system_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/disk_builders.h"
#include "tests/support/test_files.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// The file offset is an address in this process, so whether a read fails depends on where it
// starts; ReadFailsAt probes one offset.
constexpr const char* kMemory = "/proc/self/mem";

}  // namespace

std::optional<fs::path> EndlessDevice() {
  return fs::path("/dev/zero");
}

fs::path NullDevice() {
  return "/dev/null";
}

std::optional<fs::path> FullDevice() {
  if (!fs::exists("/dev/full")) return std::nullopt;
  return fs::path("/dev/full");
}

std::optional<fs::path> UnreadableFile() {
  if (!fs::exists(kMemory)) return std::nullopt;
  return fs::path(kMemory);
}

bool ReadFailsAt(std::uint64_t offset) {
  const int mem = ::open(kMemory, O_RDONLY | O_CLOEXEC);
  std::uint8_t byte = 0;
  // A missing or unopenable file gives false: only a read that was really tried and refused
  // counts.
  const bool fails = mem >= 0 && ::pread(mem, &byte, 1, static_cast<off_t>(offset)) < 0;
  if (mem >= 0) ::close(mem);
  return fails;
}

namespace {

// Swaps the descriptors of this process on `path` (the first, or with `every` all) for ones of
// `device` opened with `flags`.
bool SwapOpenFile(const fs::path& path, const char* device, int flags, bool every) {
  // The links in /proc/self/fd hold resolved absolute paths, so `path` must be resolved too before
  // comparing. Throws when nothing is at `path`.
  const fs::path target = fs::canonical(path);
  std::vector<int> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) != target || ec) continue;
    found.push_back(std::stoi(entry.path().filename().string()));
    if (!every) break;
  }
  // Swapped only after the listing is done, since opening and closing descriptors changes the
  // folder being listed.
  for (const int fd : found) {
    const int swap = ::open(device, flags | O_CLOEXEC);
    if (swap < 0) return false;
    // dup2 closes the old file and puts the device under the same number, so whoever holds the
    // descriptor notices nothing until its next read or write.
    const bool swapped = ::dup2(swap, fd) == fd;
    ::close(swap);
    if (!swapped) return false;
  }
  return !found.empty();
}

}  // namespace

bool BreakOpenFile(const fs::path& path) {
  return SwapOpenFile(path, kMemory, O_RDONLY, false);
}

bool FillOpenFile(const fs::path& path) {
  // Opened for both directions, so a holder that also reads gets zeros from the device instead of
  // an error.
  return SwapOpenFile(path, "/dev/full", O_RDWR, true);
}

bool MakeNamedPipeAt(const fs::path& path) {
  return ::mkfifo(path.c_str(), 0666) == 0;
}

NamedPipe::NamedPipe(const fs::path& folder) : path_(folder / "pipe") {
  if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

NamedPipe::~NamedPipe() {
  ::unlink(path_.c_str());
}

PipeWriter::PipeWriter(std::filesystem::path path, Bytes bytes) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  // Started after mkfifo, so the pipe exists before the writer first tries to open it.
  writer_ = std::thread([this, bytes = std::move(bytes)] {
    // A reader that stops early makes a write fail (EPIPE) instead of ending the test.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    // Opened once a reader is there (till then the open fails with ENXIO), or never.
    int fd = -1;
    // Without O_NONBLOCK the open would sleep until a reader came, never looking at stop_, and the
    // destructor's join would hang.
    while (!stop_ && (fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      if (errno != ENXIO) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Still negative when stop_ ended the wait. Otherwise the descriptor goes back to blocking: a
    // full pipe would else fail with EAGAIN and cut the stream short.
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
}

PipeWriter::~PipeWriter() {
  stop_ = true;  // a writer no reader came for gives up
  // Once a reader has come, stop_ is no longer looked at: this waits until all bytes are written
  // or the reader closes its end.
  writer_.join();
}

std::uint64_t StoredBytes(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path.string());
  // Linux counts st_blocks in units of 512 bytes whatever the file system's block size: 8 blocks
  // are 4096 bytes.
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

std::uint64_t FileNumberOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

bool UnderWine() {
  return false;
}

bool MakeSymlink(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  fs::create_symlink(target, link, ec);
  return !ec;
}

void MakeSparseFile(const fs::path& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  // Extending by ftruncate writes no data, so the new length is a hole that reads as zeros.
  const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot size " + path.string());
}

}  // namespace testing_support
