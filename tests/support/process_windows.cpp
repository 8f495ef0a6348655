// Running a program from a test, on Windows: CreateProcessW with a wide command line, standard
// input from NUL, its outputs through pipes.
#include <fcntl.h>
#include <io.h>
#include "tests/support/windows_api.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "tests/support/process.h"

namespace testing_support {
namespace {

// Runs a child with its two outputs on pipes and gives back what it wrote and its exit code. The
// constructor turns the UTF-8 words and variables into one wide command line and one environment
// block, starts the child, and keeps its process handle and the read ends of the pipes. Wait
// drains each pipe on a thread of its own while it watches the process, then closes the handle.
// From then on process_ is null, which tells Kill, Running and the destructor that there is
// nothing left to end.
std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
  wide.resize(static_cast<std::size_t>(std::max(n, 0)));
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // One UTF-16 unit takes at most 3 bytes of UTF-8 (a surrogate pair takes 4 for its two), so the
  // buffer is large enough before it is cut to the length written.
  std::string utf8(wide.size() * 3, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(std::max(n, 0)));
  return utf8;
}

// One word of a command line, quoted as the C run time and CommandLineToArgvW read it back.
void AppendQuoted(std::wstring& line, const std::wstring& word) {
  // An empty word needs its quotes, or it would vanish from the command line.
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += word;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: doubled there, and the quote escaped.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

HANDLE Inheritable(HANDLE handle) {
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

constexpr int kStartAttempts = 3;

// Whether a failed start may be Wine's, under load, rather than the program's: not for a program
// that is not there, is no program, or may not be run.
bool StartMayBeRetried(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_ACCESS_DENIED:
    case ERROR_DIRECTORY:
      return false;
    default:
      return true;
  }
}

// Reads the pipe `fd` to its end into `into`.
void Drain(int fd, std::string& into) {
  std::array<char, 4096> chunk;
  for (;;) {
    DWORD got = 0;
    // Once the last write end is closed and the pipe is empty, ReadFile fails with a broken pipe:
    // that is the normal end.
    if (!ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), chunk.data(),
                  static_cast<DWORD>(chunk.size()), &got, nullptr) ||
        got == 0) {
      return;
    }
    into.append(chunk.data(), got);
  }
}

}  // namespace

std::vector<std::string> ThisEnvironment() {
  std::vector<std::string> env;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';
       entry += std::wcslen(entry) + 1) {
    // Names that begin with '=' are the shell's own (the current folder of each drive).
    if (*entry != L'=') env.push_back(Utf8(entry));
  }
  FreeEnvironmentStringsW(block);
  return env;
}

Program::Program(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    : name_(std::filesystem::path(argv.at(0)).filename().string()) {
  std::wstring line;
  for (const std::string& word : argv) {
    if (!line.empty()) line += L' ';
    AppendQuoted(line, Wide(word));
  }
  std::wstring variables;
  for (const std::string& variable : env) variables += Wide(variable) + L'\0';
  variables += L'\0';

  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, nullptr, 0) ||
      !CreatePipe(&errRead, &errWrite, nullptr, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nul;
  startup.StartupInfo.hStdOutput = Inheritable(outWrite);
  startup.StartupInfo.hStdError = Inheritable(errWrite);
  // Only these three handles go to the child: a pipe end that another child inherited too would
  // keep the pipe open after this child has ended.
  std::array<HANDLE, 3> handles = {nul, outWrite, errWrite};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<std::uint8_t> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  const bool limited =
      InitializeProcThreadAttributeList(list, 1, 0, &size) &&
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                sizeof(HANDLE) * handles.size(), nullptr, nullptr);
  if (limited) startup.lpAttributeList = list;
  PROCESS_INFORMATION info{};
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (limited ? EXTENDED_STARTUPINFO_PRESENT : 0);
  // Under many starts at once Wine now and then fails a start before the program has run
  // (ERROR_INTERNAL_ERROR): that start is made again, twice at most, as cmake/wine-run.sh makes
  // the loader's again, and said on standard error. A program that is not there is not retried.
  bool started = false;
  DWORD error = 0;
  for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
    started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, variables.data(),
                             nullptr, &startup.StartupInfo, &info);
    error = GetLastError();
    if (started || !StartMayBeRetried(error) || attempt == kStartAttempts) break;
    std::fprintf(stderr, "start %d of %s failed (error %lu): made again\n", attempt,
                 argv[0].c_str(), static_cast<unsigned long>(error));
    std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
  }
  if (limited) DeleteProcThreadAttributeList(list);
  CloseHandle(nul);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    throw std::runtime_error("cannot start " + argv[0] + ": error " + std::to_string(error));
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  pid_ = static_cast<pid_t>(info.dwProcessId);
  out_ = _open_osfhandle(reinterpret_cast<std::intptr_t>(outRead), _O_RDONLY | _O_BINARY);
  err_ = _open_osfhandle(reinterpret_cast<std::intptr_t>(errRead), _O_RDONLY | _O_BINARY);
}

Program::~Program() {
  if (process_ != nullptr) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
  }
  if (out_ >= 0) _close(out_);
  if (err_ >= 0) _close(err_);
}

void Program::Kill() {
  // Gives 137, the status of a child killed by SIGKILL on POSIX.
  if (process_ != nullptr) TerminateProcess(process_, 128 + 9);
}

bool Program::Running() const {
  return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

Outcome Program::Wait() {
  Outcome outcome;
  // The pipes are emptied while the child runs, as it would block on a full one and never end.
  std::thread out(Drain, out_, std::ref(outcome.out));
  std::thread err(Drain, err_, std::ref(outcome.err));
  std::string stuck;
  if (WaitForSingleObject(process_, kStuckMilliseconds) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
    stuck = "\n[" + name_ + " was stuck and killed]";
  }
  // The threads write into the outcome, so the note about a stuck child is added only after both
  // have ended.
  out.join();
  err.join();
  outcome.err += stuck;
  DWORD code = 0;
  outcome.status = GetExitCodeProcess(process_, &code) ? static_cast<int>(code) : -1;
  CloseHandle(process_);
  process_ = nullptr;
  return outcome;
}

bool SendSignal(pid_t, int) {
  return false;
}

Outcome RunProgram(const std::vector<std::string>& argv) {
  return RunProgram(argv, EnvironmentWith({}, {}));
}

Outcome RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  return Program(argv, env).Wait();
}

}  // namespace testing_support
