// Real FAT12 floppies made with Debian's mkfs.fat (dosfstools) and mtools, and what mtools says
// of them, for tests and the benchmark to hold the reader against.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Why the tools cannot be used here ("mkfs.fat not installed (apt-get install dosfstools)"), or
// empty when they can.
std::string MissingFatTools();

// `text` quoted for the shell.
std::string Quoted(std::string_view text);

// Runs the shell command line `command` with mtools set up as the tests need it: short names in
// code page 852, a UTF-8 locale, no check of the disk's geometry. Returns its standard output,
// or nothing when it did not exit with 0.
std::optional<std::string> RunFatTool(const std::string& command);

// The path of mkfs.fat (it lives in sbin, which an unprivileged PATH may lack), or empty.
std::filesystem::path FindMkfsFat();
// The path of a tool that may live in sbin ("fsck.fat"), or empty.
std::filesystem::path FindSbinTool(std::string_view tool);

// Makes `image` a real 720 KB FAT12 floppy labelled "HRY <variant>" with mkfs.fat and fills it
// with mtools: long Czech names, folders four deep, a folder of hundreds of files (300 less 50
// per variant) of which every seventh is deleted again, a deleted file in the root, a file
// written after a deleted one so that its clusters are not all in one run, a hidden and a
// read-only file, file times kept (README.TXT 1994-05-12 13:45:10). `work` is a folder for the
// files it copies. Throws std::runtime_error when a tool fails.
void MakeSampleFloppy(const std::filesystem::path& image, const std::filesystem::path& work,
                      int variant = 0);

// Kinds of MakeGamesFloppy.
inline constexpr int kGamesFloppyKinds = 6;

// Makes `image` a real 720 KB FAT12 floppy of games labelled "HRY <kind>" with mkfs.fat and
// mtools, as the card's benchmark holds them: folders Hry and Hry/Stare made first (mmd), then
// 60 files of 100 bytes to 20 KB copied into the root folder, Hry and Hry/Stare, in shares that
// differ from kind to kind (0 to kGamesFloppyKinds - 1). Kinds 0 to 4 have the 8.3 names of DOS
// ("HRA07.EXE"), so that each subfolder fits its first cluster; kind 5 has long Czech names, so
// that its subfolders spill over into clusters behind the files copied before. `work` is a
// folder for the files it copies. Throws std::runtime_error when a tool fails.
void MakeGamesFloppy(const std::filesystem::path& image, const std::filesystem::path& work,
                     int kind);

// The fragmented file of the sample floppy.
inline constexpr std::string_view kFragmentedFile = "/fragment.dat";

// One entry as `mdir -/ -a` lists it.
struct MdirEntry {
  std::string path;  // UTF-8 from the root, the long name where there is one: "/MANY/a.txt"
  bool folder = false;
  std::uint64_t size = 0;
  std::string date;  // "1994-05-12"
  int hour = 0;
  int minute = 0;
};

struct MdirListing {
  std::string label;  // blanks at the end dropped
  std::vector<MdirEntry> entries;
  std::uint64_t bytesFree = 0;  // of the disk, from the listing's last line
};

// What mdir lists of every folder of `image`; throws std::runtime_error when it fails.
MdirListing Mdir(const std::filesystem::path& image);
// The listing that the text `out` of `mdir -/ -a` gives.
MdirListing ParseMdir(std::string_view out);

// What `fsck.fat -n` finds to mend on `image`: all it says, or empty when it exits with 0 and
// says nothing but its name and its summary line.
std::string FsckFindings(const std::filesystem::path& image);

// The attributes `mattrib` lists for every file and folder of `image`, by path from the root
// ("/README.TXT"), as FAT's bits (read-only 0x01, hidden 0x02, system 0x04, archive 0x20); throws
// std::runtime_error when it fails.
std::map<std::string, std::uint8_t> Mattrib(const std::filesystem::path& image);
// The attributes Mattrib lists for `path`, matched without regard to case as CopiedByMtools
// matches (mattrib too raises only the ASCII letters of a short name in small letters).
std::optional<std::uint8_t> AttributesListed(const std::map<std::string, std::uint8_t>& listed,
                                             const std::string& path);

// Copies every file of `image` into the folder `into` with mcopy; false when it fails.
bool CopyOutWithMtools(const std::filesystem::path& image, const std::filesystem::path& into);

// The file that CopyOutWithMtools wrote under `into` for the disk's `path` ("/A/b.txt"), or
// empty when there is none. mcopy lower-cases only the ASCII letters of a short name
// ("skrytÝ") where mdir, Windows and Linux lower-case all of them ("skrytý", as the reader
// does), so the names are matched without regard to case.
std::filesystem::path CopiedByMtools(const std::filesystem::path& into, const std::string& path);

}  // namespace testing_support
