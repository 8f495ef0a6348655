// The files that belong to a container: the container itself and the program's own files beside
// it, which nothing but a change of the container may ever write.
#pragma once

#include <filesystem>
#include <vector>

namespace vrx {

// The container at `container` as named (a link too) and, when that is a link, the file it
// names; beside that file its journal and its copy, under each name they may have. Only names:
// whether two of them are one file is the file system's to say.
std::vector<std::filesystem::path> OwnFilesOf(const std::filesystem::path& container);

}  // namespace vrx
