// Text between the program's Windows-1250 strings, UTF-8, and the terminal's own encoding (the
// locale's character set, after setlocale(LC_ALL, ""); UTF-8 on Windows, where the console
// layer turns it into characters); and the paths of the words the program was given.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cli {

// UTF-8 text in the terminal's encoding. Characters the encoding lacks are transliterated
// where the system can ("č" -> "c"), else shown as '?'.
std::string ToTerminal(std::string_view utf8);

// The program's Windows-1250 text (list lines, the core's messages) in the terminal's encoding,
// one character of one cell per byte whatever the encoding, so that a list line keeps its
// columns: a byte the terminal cannot show becomes '?', one the code page leaves undefined
// text::kUndefinedByteShown (or '?').
std::string Cp1250ToTerminal(std::string_view cp1250);

// Bytes in the terminal's encoding (command-line words, file names) as UTF-8 text to show;
// bytes that are not text in that encoding become '?', and the characters that act on the
// terminal or on the text around them (text::IsInvisibleControl: C0, DEL, C1 such as CSI, bidi
// overrides, zero-width characters) are shown escaped ("\x1b", "\u009b", "\u202e"), so that a
// name can never drive the terminal nor pass for another.
std::string NativeToUtf8(std::string_view native);

// JSON text (UTF-8) with those characters escaped as JSON escapes them ("\u007f", "\u202e"):
// the same JSON to a parser, and nothing raw that a terminal would obey.
std::string JsonForTerminal(std::string_view json);

// A file name as the shell gave it, as Windows-1250 for the core's messages: characters the
// code page lacks become '?'. Never used to open a file.
std::string PathForMessage(std::string_view native);

// The file system's path of a word of the command line (a container, an image, an output), as
// the program keeps it: the same bytes on POSIX, the same characters on Windows (the word is
// UTF-8 there), never through the ANSI code page.
std::filesystem::path NativePath(std::string_view native);
// The other way: a path as such a word.
std::string NativeWord(const std::filesystem::path& path);

}  // namespace cli
