// The copy that is to take a file's place: its name beside the file, and its creation.
#pragma once

#include <filesystem>
#include <optional>

#include "container/own_names.h"
#include "platform/files/files.h"

namespace vrx {

// Creates the copy of the file at `path` (files::CreateCopy), named by CopyPathFor or, where
// that name is too long, by ShortCopyPathFor. `name` is set to the name tried last.
files::Creation CreateCopyBeside(const std::filesystem::path& path, std::filesystem::path& name);

// Whether the file at `copy` (a copy's name beside `container`) may be a copy that a change cut
// off left behind: a regular file of this user's (of anyone's where the file system keeps no
// owners: FAT, exFAT, Windows) whose lock nobody holds. Only under the container's lock is that
// sure: a change by the copy holds it while its copy is written.
bool IsLeftoverCopy(const std::filesystem::path& container, const std::filesystem::path& copy);

// The copy that a change cut off left beside the container at `path` (links resolved) while no
// change holds the container's lock, if one stands there.
std::optional<std::filesystem::path> LeftoverCopyBeside(const std::filesystem::path& path);

}  // namespace vrx
