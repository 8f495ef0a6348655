// POSIX implementation of the console: the locale's character set reached through iconv,
// isatty, the terminal's size, and the stop signals.
#include "platform/console/console.h"

#include <iconv.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cwchar>

namespace console {
namespace {

constexpr char kUnknown = '?';

std::string Codeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}

bool IsUtf8(const std::string& codeset) {
  std::string name;
  for (const char c : codeset) {
    if (c != '-' && c != '_')
      name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return name == "UTF8";
}

// The bytes of the UTF-8 character that begins `text` (at least 1, at most what is left).
std::size_t Utf8CharLength(std::string_view text) {
  std::size_t n = 1;
  while (n < text.size() && n < 4 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Keeps ASCII and puts kUnknown for every other character, for an encoding iconv lacks.
std::string AsciiOnly(std::string_view text, bool utf8Input) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out.push_back(text[i++]);
    } else {
      out.push_back(kUnknown);
      i += utf8Input ? Utf8CharLength(text.substr(i)) : 1;
    }
  }
  return out;
}

// One direction of conversion, opened on first use (after the program has set its locale, on
// which transliteration depends) and closed when the program ends.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from, bool fromUtf8) : fromUtf8_(fromUtf8) {
    cd_ = iconv_open((to + "//TRANSLIT").c_str(), from.c_str());
    if (cd_ == Closed()) cd_ = iconv_open(to.c_str(), from.c_str());
  }
  ~Converter() {
    if (cd_ != Closed()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::string Convert(std::string_view in) {
    if (cd_ == Closed()) return AsciiOnly(in, fromUtf8_);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::array<char, 1024> chunk;
    char* inPtr = const_cast<char*>(in.data());  // iconv does not write the input
    std::size_t inLeft = in.size();
    const auto drain = [&](char* outPtr) { out.append(chunk.data(), outPtr); };
    while (inLeft > 0) {
      char* outPtr = chunk.data();
      std::size_t outLeft = chunk.size();
      const std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      drain(outPtr);
      if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      // A character without a place in the target, or a broken one: show that something was
      // there, and go on with the next character.
      out.push_back(kUnknown);
      const std::size_t skip =
          fromUtf8_ ? Utf8CharLength(std::string_view(inPtr, inLeft)) : std::size_t{1};
      inPtr += skip;
      inLeft -= skip;
    }
    char* outPtr = chunk.data();
    std::size_t outLeft = chunk.size();
    iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);  // back to the initial shift state
    drain(outPtr);
    return out;
  }

 private:
  static iconv_t Closed() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_;
  bool fromUtf8_;
};

int DescriptorOf(Stream stream) {
  return stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
}

std::FILE* FileOf(Stream stream) {
  return stream == Stream::kOutput ? stdout : stderr;
}

// ----- Stop signals -----

// The signals that ask a program to stop: Ctrl+C, kill's default, and a closed terminal.
constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t caught = 0;  // the signal, or 0
std::array<struct sigaction, kStopSignals.size()> previous{};

extern "C" void OnStopSignal(int signal) {
  caught = signal;
}

}  // namespace

void Start() {
  std::setlocale(LC_ALL, "");
}

std::optional<std::vector<std::string>> CommandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool TextIsUtf8() {
  static const bool utf8 = IsUtf8(Codeset());
  return utf8;
}

std::string FromUtf8(std::string_view utf8) {
  if (TextIsUtf8()) return std::string(utf8);
  static Converter converter(Codeset(), "UTF-8", true);
  return converter.Convert(utf8);
}

std::string ToUtf8(std::string_view native) {
  if (TextIsUtf8()) return std::string(native);
  static Converter converter("UTF-8", Codeset(), false);
  return converter.Convert(native);
}

bool OneCell(std::string_view text) {
  std::mbstate_t state{};
  wchar_t wide = 0;
  return !text.empty() && std::mbrtowc(&wide, text.data(), text.size(), &state) == text.size() &&
         ::wcwidth(wide) == 1;
}

bool InputIsTerminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

bool IsTerminal(Stream stream) {
  return ::isatty(DescriptorOf(stream)) == 1;
}

int Columns(Stream stream) {
  struct winsize size {};
  if (::ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool Write(Stream stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), FileOf(stream)) == text.size();
}

std::optional<std::string> ReadLine() {
  std::string line;
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (c == EOF && line.empty()) return std::nullopt;
  return line;
}

InterruptCatcher::InterruptCatcher() {
  caught = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls: an interrupted write must not look like a failing card.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], nullptr, &previous[i]);
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (previous[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
}

InterruptCatcher::~InterruptCatcher() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &previous[i], nullptr);
  }
}

bool InterruptCatcher::Interrupted() {
  return caught != 0;
}

int InterruptCatcher::Signal() {
  return caught;
}

}  // namespace console
