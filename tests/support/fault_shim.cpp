// Preloaded into a program under test (LD_PRELOAD), makes system calls fail as some file
// systems make them fail, as VREK_FAULTS asks: "nolock", every lock call fails with ENOLCK (some
// network and FUSE file systems); "truncate-same", a truncate to the length the file already
// has fails with EPERM (a FUSE FAT driver). Anything else goes to the C library's own call.
#undef _FILE_OFFSET_BITS  // the plain names are defined here, not their 64-bit redirections
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool Faulty(const char* fault) {
  const char* faults = std::getenv("VREK_FAULTS");
  return faults != nullptr && std::strstr(faults, fault) != nullptr;
}

bool IsLockCommand(int cmd) {
  switch (cmd) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
      return true;
    default:
      return false;
  }
}

template <typename Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

int Fcntl(const char* name, int fd, int cmd, void* argument) {
  if (IsLockCommand(cmd) && Faulty("nolock")) {
    errno = ENOLCK;
    return -1;
  }
  using Call = int (*)(int, int, ...);
  static const Call next = Next<Call>(name);
  return next(fd, cmd, argument);
}

template <typename Length>
int Truncate(const char* name, int fd, Length length) {
  struct stat st {};
  if (Faulty("truncate-same") && ::fstat(fd, &st) == 0 && st.st_size == length) {
    errno = EPERM;
    return -1;
  }
  using Call = int (*)(int, Length);
  static const Call next = Next<Call>(name);
  return next(fd, length);
}

}  // namespace

extern "C" {

// Every command of fcntl takes one word or none: it is passed on as a pointer, as the C
// library itself reads it.
int fcntl(int fd, int cmd, ...) {
  va_list words;
  va_start(words, cmd);
  void* argument = va_arg(words, void*);
  va_end(words);
  return Fcntl("fcntl", fd, cmd, argument);
}

int fcntl64(int fd, int cmd, ...) {
  va_list words;
  va_start(words, cmd);
  void* argument = va_arg(words, void*);
  va_end(words);
  return Fcntl("fcntl64", fd, cmd, argument);
}

int flock(int fd, int operation) {
  if (Faulty("nolock")) {
    errno = ENOLCK;
    return -1;
  }
  using Call = int (*)(int, int);
  static const Call next = Next<Call>("flock");
  return next(fd, operation);
}

int ftruncate(int fd, off_t length) {
  return Truncate("ftruncate", fd, length);
}

int ftruncate64(int fd, off64_t length) {
  return Truncate("ftruncate64", fd, length);
}

}  // extern "C"
