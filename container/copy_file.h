// The copy that is to take a file's place: its name beside the file, and its creation.
#pragma once

#include <filesystem>

#include "platform/files/files.h"

namespace vrx {

// The copy of the file at `path` is written to `path` + ".new".
std::filesystem::path CopyPathFor(const std::filesystem::path& path);

// The copy's name where CopyPathFor's is too long for the file system: in the same folder, the
// first 32 bytes of the file's name (cut before a character that would not fit whole), "~",
// 16 hexadecimal digits of a hash of the whole name, and ".new". The same file always gets the
// same name, so that a copy left behind by a crash is found again.
std::filesystem::path ShortCopyPathFor(const std::filesystem::path& path);

// Creates the copy of the file at `path` (files::CreateCopy), named by CopyPathFor or, where
// that name is too long, by ShortCopyPathFor. `name` is set to the name tried last.
files::Creation CreateCopyBeside(const std::filesystem::path& path, std::filesystem::path& name);

}  // namespace vrx
