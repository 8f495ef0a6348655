// Real FAT12 floppies made with mkfs.fat and mtools, and what mtools says of them.
#include "tests/support/fat_tools.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "platform/text/search_fold.h"
#include "tests/support/test_files.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Asks the shell itself, so only the exit status counts and the output is thrown away. `tool` goes
// into the command line unquoted, so it must be a plain name such as the literals MissingFatTools
// passes.
bool OnPath(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// mtools' settings, in a file of this process's own, removed when the process ends.
class MtoolsSettings {
 public:
  // The process id in the name keeps test processes that run at the same time from sharing one
  // file. The stream closes at the end of the constructor, so the settings are on disk before
  // Path() can be handed to a command.
  MtoolsSettings()
      : path_(fs::temp_directory_path() / ("vrek-mtools-" + std::to_string(::getpid()) + ".conf")) {
    std::ofstream out(path_);
    out << "default_codepage=852\nmtools_skip_check=1\n";
  }
  ~MtoolsSettings() {
    // The overload with an error code does not throw, as a destructor must not; a file that is
    // already gone is ignored.
    std::error_code error;
    fs::remove(path_, error);
  }
  // A copy would remove the same file twice, the first time while the other object still names it.
  MtoolsSettings(const MtoolsSettings&) = delete;
  MtoolsSettings& operator=(const MtoolsSettings&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& MtoolsConfig() {
  // Made at the first mtools command and kept until normal process exit, so every command of the
  // process reads the same file.
  static const MtoolsSettings settings;
  return settings.Path();
}

void Run(const std::string& command) {
  if (!RunFatTool(command)) throw std::runtime_error("failed: " + command);
}

// The defaults have an even second because a DOS time word counts seconds in twos; an odd one
// would not survive the copy to the disk.
struct Stamp {
  int year = 2001, month = 2, day = 3, hour = 4, minute = 5, second = 6;
};

void WriteFile(const fs::path& path, const Bytes& bytes, Stamp stamp = {}) {
  WriteBytes(path, bytes);
  // A fixed time, which mcopy -m keeps: the disk is the same at every run.
  std::tm when{};
  // std::tm counts years from 1900 and months from 0: 1994-05 becomes 94 and 4.
  when.tm_year = stamp.year - 1900;
  when.tm_mon = stamp.month - 1;
  when.tm_mday = stamp.day;
  when.tm_hour = stamp.hour;
  when.tm_min = stamp.minute;
  when.tm_sec = stamp.second;
  // A negative value has mktime work out whether daylight saving applies on that day; a fixed 0 or
  // 1 could shift the stored hour.
  when.tm_isdst = -1;
  // Local time: mtools writes a file's time on the disk in the local time, as DOS did.
  const auto since = std::chrono::system_clock::from_time_t(std::mktime(&when));
  // last_write_time takes file_clock times, whose epoch may differ from that of system_clock,
  // hence the conversion.
  fs::last_write_time(path, std::chrono::file_clock::from_sys(since));
}

// The blanks at both ends let callers join a command before it and a `::` path after it directly.
std::string Image(const fs::path& image) {
  return " -i " + Quoted(image.string()) + " ";
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Nothing is special between single quotes but the quote itself, so it closes the quoting,
      // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

fs::path FindMkfsFat() {
  return FindSbinTool("mkfs.fat");
}

fs::path FindSbinTool(std::string_view tool) {
  std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
  dirs += ":/usr/sbin:/sbin";
  // Walks the parts between colons. For the last one find gives npos, which min turns into the
  // length, so `from` then passes the end and the loop stops.
  for (std::size_t from = 0; from <= dirs.size();) {
    const std::size_t to = std::min(dirs.find(':', from), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(from, to - from)) / tool;
    // An empty part of PATH is skipped; joined to `tool` it would give a relative path and look in
    // the current folder.
    if (to > from && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    from = to + 1;
  }
  return {};
}

std::string MissingFatTools() {
  // These two are called by full path, so being in sbin is enough. The mtools below are called by
  // bare name through the shell and must be on PATH.
  for (const char* tool : {"mkfs.fat", "fsck.fat"}) {
    if (FindSbinTool(tool).empty()) {
      return std::string(tool) + " not installed (apt-get install dosfstools)";
    }
  }
  for (const char* tool : {"mcopy", "mdir", "mmd", "mdel", "mattrib"}) {
    if (!OnPath(tool)) return std::string(tool) + " not installed (apt-get install mtools)";
  }
  return {};
}

namespace {

// The standard output of the shell command line `line`, and how it ended (pclose's status).
std::string Capture(const std::string& line, int& status) {
  // Stays -1 when popen fails, so that callers who test for 0 see a failure and not an empty
  // output.
  status = -1;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char chunk[4096];
  // Appends by count, so zero bytes in the output are kept, and reads to the end before pclose
  // waits for the command.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  status = ::pclose(pipe);
  return out;
}

std::string MtoolsLine(const std::string& command) {
  // The settings in front apply to one simple command, and the redirection behind it to the last,
  // so `command` should be a single command without pipes or semicolons.
  return "MTOOLSRC=" + Quoted(MtoolsConfig().string()) + " MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 " +
         command + " 2>/dev/null";
}

}  // namespace

std::optional<std::string> RunFatTool(const std::string& command) {
  int status = 0;
  std::string out = Capture(MtoolsLine(command), status);
  if (status != 0) return std::nullopt;
  return out;
}

void MakeSampleFloppy(const fs::path& image, const fs::path& work, int variant) {
  const fs::path tree = work / "tree";
  // Files left from an earlier call would otherwise be copied onto the disk too.
  fs::remove_all(tree);
  const fs::path games = tree / "Hry řeší";
  const fs::path deep = games / "Akční" / "Vnořená" / "Hloubka";
  fs::create_directories(deep);
  fs::create_directories(tree / "MANY");
  // The files add at most 310 to this, so no two variants share a seed.
  const auto seed = static_cast<std::uint32_t>(variant * 1'000);
  WriteFile(games / "Akční" / "Příliš dlouhé jméno souboru s háčky a čárkami.txt",
            Pattern(3'000, seed + 1));
  WriteFile(games / "Logické hry.TXT", Pattern(700, seed + 2));
  WriteFile(deep / "prázdný", {});
  // One byte more than a 1,024-byte cluster, so it needs two; the .doc below fills exactly one,
  // and the empty file above needs none.
  WriteFile(deep / "soubor.bin", Pattern(1'025, seed + 3));
  WriteFile(tree / "README.TXT", Pattern(512, seed + 4), {1994, 5, 12, 13, 45, 10});
  WriteFile(tree / "Žluťoučký kůň.doc", Pattern(1'024, seed + 5));
  // Variant 0 makes 300 files and deletes 42, variant 1 makes 250 and deletes 35. At least seven
  // must remain, or mdel below gets no name.
  const int many = 300 - 50 * variant;
  for (int i = 1; i <= many; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "soubor-%03d.txt", i);
    // Sizes run from 0 to 36 bytes, so numbers 37, 74 and so on are empty files without a cluster.
    WriteFile(tree / "MANY" / name, Pattern(static_cast<std::size_t>(i % 37), seed + 10 + i));
  }
  std::string removed;
  for (int i = 7; i <= many; i += 7) {
    char name[32];
    std::snprintf(name, sizeof name, " ::/MANY/soubor-%03d.txt", i);
    removed += name;
  }
  WriteFile(work / "big1", Pattern(20'000, seed + 6));
  WriteFile(work / "mezera", Pattern(100, seed + 7));
  WriteFile(work / "smazaný.txt", Pattern(10, seed + 8));
  WriteFile(work / "fragment.dat", Pattern(40'000, seed + 9));
  WriteFile(work / "skrytý", Pattern(33, seed + 11));
  WriteFile(work / "JENCIST.TXT", Pattern(44, seed + 12));

  const std::string label = "HRY " + std::to_string(variant);
  Run(Quoted(FindMkfsFat().string()) + " -C -F 12 -n " + Quoted(label) + " " +
      Quoted(image.string()) + " 720 >/dev/null");
  const std::string in = Image(image);
  std::string sources;
  // Names only the top entries of the tree; mcopy -s brings the folders with all they hold.
  for (const auto& entry : fs::directory_iterator(tree))
    sources += " " + Quoted(entry.path().string());
  Run("mcopy -s -m" + in + sources + " ::/");
  Run("mdel" + in + removed);
  // The big file leaves a gap when it goes; the fragment fills it and goes on behind "mezera".
  const auto host = [&work](const char* name) { return " " + Quoted((work / name).string()); };
  Run("mcopy -m" + in + host("big1") + host("mezera") + host("smazaný.txt") + " ::/");
  // big1 took 20 clusters and fragment.dat needs 40, so the gap cannot hold it whole. Deleting
  // before "mezera" is written would leave no gap closed off behind.
  Run("mdel" + in + "::/big1 ::/smazaný.txt");
  Run("mcopy -m" + in + host("fragment.dat") + host("skrytý") + host("JENCIST.TXT") + " ::/");
  Run("mattrib" + in + "+h ::/skrytý");
  Run("mattrib" + in + "+r ::/JENCIST.TXT");
}

void MakeGamesFloppy(const fs::path& image, const fs::path& work, int kind) {
  // Files in the root folder, in Hry and in Hry/Stare: 60 in all.
  static constexpr int kShares[kGamesFloppyKinds][3] = {{20, 20, 20}, {30, 15, 15}, {10, 25, 25},
                                                        {24, 18, 18}, {36, 12, 12}, {15, 20, 25}};
  static constexpr const char* kWords[] = {"Šachy",    "Tetris",  "Pasiáns",  "Lodě",    "Miny",
                                           "Želvička", "Hádanky", "Bludiště", "Autíčka", "Kostky"};
  // `kind` is used as an index unchecked and must lie in 0 to kGamesFloppyKinds - 1.
  const int(&share)[3] = kShares[kind];
  const fs::path from = work / "games";
  fs::remove_all(from);
  const std::string in = Image(image);
  Run(Quoted(FindMkfsFat().string()) + " -C -F 12 -n " + Quoted("HRY " + std::to_string(kind)) +
      " " + Quoted(image.string()) + " 720 >/dev/null");
  // The parent comes first, as Hry/Stare needs it. Made before any file is copied, both folders
  // get their first clusters ahead of the files.
  Run("mmd" + in + "::/Hry ::/Hry/Stare");
  // Counts on across the three folders, so names and seeds are unique on the whole disk.
  int file = 0;
  for (const int folder : {0, 1, 2}) {
    const fs::path here = from / std::to_string(folder);
    fs::create_directories(here);
    std::string sources;
    for (int i = 0; i < share[folder]; ++i, ++file) {
      // Sizes spread evenly from 100 bytes to 20,000, in an order of this kind's own.
      const int step = (file * 37 + kind * 11) % 60;
      // 37 and 60 have no common factor, so the 60 files take each step from 0 to 59 once, and
      // `kind` only shifts the order. Step 0 gives 100 bytes, step 59 gives 20,000; file 1 of kind
      // 0 has step 37 and 12,579 bytes.
      const auto size = static_cast<std::size_t>(100 + 19'900 * step / 59);
      char dos[16];
      std::snprintf(dos, sizeof dos, file % 4 == 3 ? "NAVOD%02d.TXT" : "HRA%02d.EXE", file);
      const std::string name =
          kind == 5 ? std::string(kWords[file % 10]) + " " + std::to_string(file) + ".txt" : dos;
      WriteFile(here / name, Pattern(size, static_cast<std::uint32_t>(kind * 100 + file)));
      sources += " " + Quoted((here / name).string());
    }
    static constexpr const char* kFolders[] = {"::/", "::/Hry/", "::/Hry/Stare/"};
    Run("mcopy -m" + in + sources + " " + kFolders[folder]);
  }
}

MdirListing Mdir(const fs::path& image) {
  // mdir -/ finds nothing to list on a disk with neither files nor label; the root's own
  // listing then says so.
  auto out = RunFatTool("mdir -/ -a" + Image(image) + "::");
  if (!out) out = RunFatTool("mdir -a" + Image(image) + "::");
  if (!out) throw std::runtime_error("mdir failed on " + image.string());
  return ParseMdir(*out);
}

std::string FsckFindings(const fs::path& image) {
  // Does not go through RunFatTool, which drops stderr and gives no text on a non-zero exit, just
  // when there are findings to report.
  const std::string line =
      Quoted(FindSbinTool("fsck.fat").string()) + " -n " + Quoted(image.string()) + " 2>&1";
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return "fsck.fat could not be started";
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  const int status = ::pclose(pipe);
  // A clean disk: "fsck.fat 4.2 (2021-01-31)" and "IMAGE: 3 files, 10/713 clusters".
  std::string findings;
  std::size_t from = 0;
  while (from < out.size()) {
    const std::size_t end = std::min(out.find('\n', from), out.size());
    const std::string text = out.substr(from, end - from);
    from = end + 1;
    // Tested at both ends, so that another message that begins with the image's path still counts
    // as a finding.
    const bool summary = text.starts_with(image.string() + ": ") && text.ends_with(" clusters");
    if (!text.starts_with("fsck.fat ") && !summary) findings += text + "\n";
  }
  // A failure without any message must not look like a clean disk.
  if (status != 0 && findings.empty()) findings = "fsck.fat exited with " + std::to_string(status);
  return findings;
}

std::map<std::string, std::uint8_t> Mattrib(const fs::path& image) {
  // It fails where it finds no file, folders or none, once it has listed them all.
  int status = 0;
  const std::string listing = Capture(MtoolsLine("mattrib -/" + Image(image) + "::/"), status);
  // A non-zero status is accepted only if the listing opens with the root's own line, which shows
  // that mattrib did read the disk.
  if (status != 0 && !listing.starts_with("             ::/\n")) {
    throw std::runtime_error("mattrib failed on " + image.string());
  }
  const std::string* out = &listing;
  // "  A  SHR     ::/path": the archive letter, then system, hidden and read-only.
  constexpr struct {
    char letter;
    std::uint8_t bit;
  } kLetters[] = {{'A', 0x20}, {'S', 0x04}, {'H', 0x02}, {'R', 0x01}};
  std::map<std::string, std::uint8_t> attributes;
  std::size_t from = 0;
  while (from < out->size()) {
    const std::size_t end = std::min(out->find('\n', from), out->size());
    const std::string line = out->substr(from, end - from);
    from = end + 1;
    const std::size_t drive = line.find("::/");
    // Skips lines without a path and the root itself, where nothing follows "::/".
    if (drive == std::string::npos || line.size() == drive + 3) continue;
    std::uint8_t bits = 0;
    for (const auto& [letter, bit] : kLetters) {
      // Looks only in front of the path, as names contain these letters too: README.TXT has both
      // an A and an R.
      if (line.substr(0, drive).find(letter) != std::string::npos) bits |= bit;
    }
    // Skips the two colons but keeps the slash, so "::/README.TXT" is stored as "/README.TXT".
    attributes[line.substr(drive + 2)] = bits;
  }
  return attributes;
}

std::optional<std::uint8_t> AttributesListed(const std::map<std::string, std::uint8_t>& listed,
                                             const std::string& path) {
  // The exact name goes first, so that it wins over another that differs only in case.
  if (const auto exact = listed.find(path); exact != listed.end()) return exact->second;
  const std::u32string folded = text::FoldUtf8(path);
  for (const auto& [name, bits] : listed) {
    if (text::FoldUtf8(name) == folded) return bits;
  }
  return std::nullopt;
}

bool CopyOutWithMtools(const fs::path& image, const fs::path& into) {
  // The quotes leave the star to mtools instead of the host's shell, and -n overwrites without
  // asking, so no prompt can hold up a test.
  return RunFatTool("mcopy -s -m -n" + Image(image) + "'::/*' " + Quoted(into.string()))
      .has_value();
}

}  // namespace testing_support

namespace testing_support {

fs::path CopiedByMtools(const fs::path& into, const std::string& path) {
  fs::path at = into;
  // Starts behind the leading slash and goes down one folder per part: "/A/b.txt" looks for "A" in
  // `into`, then for "b.txt" in the folder found.
  std::size_t from = 1;
  while (from <= path.size()) {
    const std::size_t to = std::min(path.find('/', from), path.size());
    const std::u32string name = text::FoldUtf8(path.substr(from, to - from));
    fs::path found;
    for (const auto& entry : fs::directory_iterator(at)) {
      const std::u8string host = entry.path().filename().u8string();
      // The search does not stop at a match, so of several names that fold alike the last one
      // listed is taken.
      if (text::FoldUtf8(std::string(host.begin(), host.end())) == name) found = entry.path();
    }
    if (found.empty()) return {};
    at = found;
    from = to + 1;
  }
  return at;
}

}  // namespace testing_support
