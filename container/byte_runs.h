// How the core walks a long run of bytes: in parts small enough to report progress, answer a
// cancel and bound memory, and the folder a file's name is made durable in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vrx {

// A change's bytes go in chunks, progress, cancel and writing back between them: large enough to
// stream at the device's speed, small enough that a cancel is answered within a second even on a
// slow card (20 MB/s), and that little is left for the last fsync.
inline constexpr std::uint64_t kChunk = 16ULL << 20;

// A journal's bytes go between the files in blocks of this much memory.
inline constexpr std::size_t kBlock = 1 << 20;

// Calls `step(done, n)` for each part of [0, length) in order, n at most `part` bytes (part > 0);
// false as soon as a step returns false.
template <typename Step>
bool EachPart(std::uint64_t length, std::uint64_t part, Step&& step) {
  for (std::uint64_t done = 0; done < length;) {
    const std::uint64_t n = std::min(part, length - done);
    if (!step(done, n)) return false;
    done += n;
  }
  return true;
}

// The folder that holds `path`, whose sync makes a name in it durable: "." for a bare name.
inline std::filesystem::path FolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace vrx
