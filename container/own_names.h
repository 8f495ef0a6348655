// The names of the files this program keeps beside a container, all in one place: the copy that
// is to replace it and the journal of a change in place, each with a shorter form for a name too
// long for the file system. Nothing but this program may write at these names.
#pragma once

#include <filesystem>
#include <vector>

namespace vrx {

// The copy of the file at `path` is written to `path` + ".new".
std::filesystem::path CopyPathFor(const std::filesystem::path& path);

// The copy's name where CopyPathFor's is too long for the file system: in the same folder, the
// first 32 bytes of the file's name (cut before a character that would not fit whole), "~",
// 16 hexadecimal digits of a hash of the whole name, and ".new". The same file always gets the
// same name, so that a copy left behind by a crash is found again.
std::filesystem::path ShortCopyPathFor(const std::filesystem::path& path);

// How many names a journal may take: where another user's file (or anything that is not ours)
// stands at the first, a change in place takes the next one free.
inline constexpr int kJournalNames = 3;

// The journal's name number `alternative` (0 to kJournalNames - 1) of the container at
// `container` (links resolved): `container` + ".journal", then ".journal-2", ".journal-3".
std::filesystem::path JournalPathFor(const std::filesystem::path& container, int alternative = 0);

// The same name where that one is too long for the file system, formed as ShortCopyPathFor's
// with ".journal" (or ".journal-2", ...) for ".new".
std::filesystem::path ShortJournalPathFor(const std::filesystem::path& container,
                                          int alternative = 0);

// Every name above, for the container at `container` (links resolved).
std::vector<std::filesystem::path> OwnNamesBeside(const std::filesystem::path& container);

}  // namespace vrx
