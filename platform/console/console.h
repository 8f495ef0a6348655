// The text console of a command-line program: the words it was started with, whether its
// standard streams are a terminal, text written there and a line typed there, the terminal's
// width and encoding, and the requests to stop (Ctrl+C). One header for every system:
// console.cpp is the POSIX implementation, console_windows.cpp the Windows one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

enum class Stream { kOutput, kError };

// Sets the program up for its console, first thing: POSIX takes the user's locale
// (setlocale(LC_ALL, "")); Windows writes the standard streams as binary (no "\r\n" for "\n",
// so that a redirected output has the same bytes as on Linux).
void Start();

// The words after the program's name, as the program keeps them: POSIX the bytes the shell
// gave; Windows the wide command line (GetCommandLineW) as UTF-8, never through the ANSI code
// page. Nothing when a word is no text (Windows: a lone surrogate), which no file can be
// named by reliably.
std::optional<std::vector<std::string>> CommandLineWords(int argc, char** argv);

// Whether the program's words and the text it writes are UTF-8: POSIX when the locale's
// character set is; on Windows always (Write turns them into characters for a console).
bool TextIsUtf8();

// For a terminal whose encoding is not UTF-8 (POSIX only; elsewhere the text as it is): UTF-8
// text in that encoding, characters it lacks transliterated where the system can ("č" -> "c"),
// else '?'; and text in that encoding as UTF-8, bytes that are no text there as '?'.
std::string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::string_view native);

// Whether `text`, in the terminal's encoding, is exactly one character one cell wide.
bool OneCell(std::string_view text);

// Whether standard input, or `stream`, is a terminal (POSIX isatty; Win32: a console, as
// GetConsoleMode tells).
bool InputIsTerminal();
bool IsTerminal(Stream stream);

// The columns of the terminal that `stream` is, or 0 where that is not known.
int Columns(Stream stream);

// Writes `text` (in the terminal's encoding) to `stream`, through the C library's buffer of
// that stream: on a Windows console as characters (WriteConsoleW, after what is buffered), so
// that every character reads right whatever the console's code page; anywhere else the bytes
// as they are. Returns false when the write fails.
bool Write(Stream stream, std::string_view text);

// Reads one line typed at the terminal on standard input, without its line end, in the
// program's encoding (Windows: ReadConsoleW, as UTF-8). Nothing at the end of the input.
std::optional<std::string> ReadLine();

// While it lives, the requests to stop the program no longer end it: they raise a flag that the
// program answers by cancelling cleanly. POSIX: SIGINT (Ctrl+C), SIGTERM and SIGHUP, a signal
// that was ignored when it was set up staying ignored. Windows: the console's Ctrl+C and
// Ctrl+Break, and its closing, logoff and shutdown, whose handler waits (a few seconds, all the
// system gives) until this object goes, so that the cancel has cleaned up. One at a time.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // Whether a request came since the catcher was set up, and which: the number of the POSIX
  // signal (2 for Ctrl+C, 15 and 1 for the others on Windows too), 0 for none.
  static bool Interrupted();
  static int Signal();
};

}  // namespace console
