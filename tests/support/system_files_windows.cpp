// Special files for tests, on Windows: NUL, pipes of this process, sparse files; under Wine also
// Linux's /dev/full and /proc/self/mem, which Wine passes through its drive Z:.
#include "tests/support/system_files.h"

#include <fcntl.h>
#include <io.h>

#include "tests/support/windows_api.h"
// After windows.h, whose types it uses.
#include <winioctl.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

#include "tests/support/disk_builders.h"
#include "tests/support/test_files.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

const fs::path kMemory = L"Z:\\proc\\self\\mem";

// Wine's drive Z: is the Linux root. On Windows Z: is some other drive, or none.
std::optional<fs::path> LinuxFile(const fs::path& path) {
  // Opened, not asked for attributes: Wine gives none for a device.
  const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  CloseHandle(file);
  return path;
}

bool SameFile(HANDLE a, const BY_HANDLE_FILE_INFORMATION& b) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileType(a) == FILE_TYPE_DISK && GetFileInformationByHandle(a, &info) &&
         info.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         info.nFileIndexHigh == b.nFileIndexHigh && info.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

std::optional<fs::path> EndlessDevice() {
  return LinuxFile(L"Z:\\dev\\zero");
}

fs::path NullDevice() {
  return L"NUL";
}

std::optional<fs::path> FullDevice() {
  return LinuxFile(L"Z:\\dev\\full");
}

std::optional<fs::path> UnreadableFile() {
  return LinuxFile(kMemory);
}

bool ReadFailsAt(std::uint64_t offset) {
  const HANDLE mem = CreateFileW(kMemory.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  if (mem == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  std::uint8_t byte = 0;
  DWORD got = 0;
  const bool fails = !ReadFile(mem, &byte, 1, &got, &at) && GetLastError() != ERROR_HANDLE_EOF;
  CloseHandle(mem);
  return fails;
}

namespace {

// The core holds its files as C run-time descriptors: finds those on `path` (the first, or with
// `every` all) and swaps them for ones of `device`, opened with `flags`.
bool SwapOpenFile(const fs::path& path, const std::optional<fs::path>& device, int flags,
                  bool every) {
  const HANDLE named = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION wanted{};
  const bool known = GetFileInformationByHandle(named, &wanted);
  CloseHandle(named);
  if (!known || !device) return false;
  bool swappedAny = false;
  for (int fd = 3; fd < 2048; ++fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || !SameFile(handle, wanted)) continue;
    const int swap = _wopen(device->c_str(), flags | _O_BINARY);
    if (swap < 0) return false;
    const bool swapped = _dup2(swap, fd) == 0;
    _close(swap);
    if (!swapped) return false;
    swappedAny = true;
    if (!every) break;
  }
  return swappedAny;
}

}  // namespace

bool BreakOpenFile(const fs::path& path) {
  return SwapOpenFile(path, UnreadableFile(), _O_RDONLY, false);
}

bool FillOpenFile(const fs::path& path) {
  return SwapOpenFile(path, FullDevice(), _O_RDWR, true);
}

namespace {

// A name in the namespace of pipes that no other pipe of any process has.
fs::path FreshPipeName() {
  static std::atomic<int> made{0};
  return L"\\\\.\\pipe\\vrek-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(made++);
}

}  // namespace

bool MakeNamedPipeAt(const fs::path&) {
  return false;
}

NamedPipe::NamedPipe(const fs::path&) {
  path_ = FreshPipeName();
  server_ = CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                             PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
  if (server_ == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateNamedPipeW failed");
}

NamedPipe::~NamedPipe() {
  CloseHandle(static_cast<HANDLE>(server_));
}

// Windows keeps pipes apart from folders: the pipe gets a name of its own, and `path` only says
// that the test wants one.
PipeWriter::PipeWriter(std::filesystem::path, Bytes bytes) : path_(FreshPipeName()) {
  const HANDLE pipe =
      CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64 * 1024, 64 * 1024, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateNamedPipeW failed");
  writer_ = std::thread([this, pipe, bytes = std::move(bytes)] {
    // Waits for a reader, looking now and then whether the test has given up on one.
    OVERLAPPED connect{};
    connect.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool connected = ConnectNamedPipe(pipe, &connect) || GetLastError() == ERROR_PIPE_CONNECTED;
    if (!connected && GetLastError() == ERROR_IO_PENDING) {
      while (!stop_ && WaitForSingleObject(connect.hEvent, 1) == WAIT_TIMEOUT) {
      }
      DWORD ignored = 0;
      connected = !stop_ && GetOverlappedResult(pipe, &connect, &ignored, FALSE);
      if (!connected) CancelIo(pipe);
    }
    std::size_t done = 0;
    while (connected && done < bytes.size()) {
      OVERLAPPED at{};
      at.hEvent = connect.hEvent;
      ResetEvent(at.hEvent);
      DWORD written = 0;
      const auto n = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 64 * 1024));
      // A reader that stops early makes the write fail.
      if (!WriteFile(pipe, bytes.data() + done, n, &written, &at) &&
          (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(pipe, &at, &written, TRUE))) {
        break;
      }
      done += written;
    }
    if (connected) FlushFileBuffers(pipe);  // the reader has had every byte
    CloseHandle(connect.hEvent);
    CloseHandle(pipe);
  });
}

PipeWriter::~PipeWriter() {
  stop_ = true;  // a writer no reader came for gives up
  writer_.join();
}

std::uint64_t StoredBytes(const fs::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  FILE_STANDARD_INFO standard{};
  const bool known =
      GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!known) throw std::runtime_error("cannot ask " + path.string());
  return static_cast<std::uint64_t>(standard.AllocationSize.QuadPart);
}

std::uint64_t FileNumberOf(const fs::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  return known ? (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool MakeSymlink(const fs::path& target, const fs::path& link) {
  const DWORD folder = fs::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
  CreateSymbolicLinkW(link.c_str(), target.c_str(),
                      folder | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // Wine answers success and makes nothing: only a link that is there counts.
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void MakeSparseFile(const fs::path& path, std::uint64_t size) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path.string());
  DWORD returned = 0;
  // Without the sparse mark NTFS would allocate the whole length; FAT cannot leave holes at all.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  if (!ok) throw std::runtime_error("cannot size " + path.string());
}

}  // namespace testing_support
