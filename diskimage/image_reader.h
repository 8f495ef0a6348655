// Reading a disk image file into the slot image, with a freshly stamped slot header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "container/failure.h"
#include "container/layout.h"

namespace diskimage {

// Part of the file format: every stamped slot header carries it.
inline constexpr std::string_view kStampSignature = "Created by Qel Vrek Tool (Windows version :)";

enum class LoadStatus {
  kLoaded,      // the slot image holds the image and a stamped header
  kCannotOpen,  // missing, no access, a folder, or a pipe nobody writes: the buffer is unchanged
  kReadFailed,  // a read failed before the end of the file: no image (the buffer was blanked)
};

// Bytes behind the disk area are counted up to this many where the length of the file is not
// known beforehand (a pipe): reading an endless stream must end.
inline constexpr std::uint64_t kCountedTailLimit = 64ULL << 20;

struct LoadedImage {
  LoadStatus status = LoadStatus::kCannotOpen;
  // Of a loaded image longer than the disk area: the bytes behind its first kDataSize, which
  // are left out (0 for an image that fits). Above kCountedTailLimit it means "more than that".
  std::uint64_t leftOut = 0;
};

// Blanks `buffer`, reads the first kDataSize bytes of the file into the disk area of the slot
// image (0xE5 behind a shorter file) and stamps the slot header. The file may be a regular
// file, a drive or a pipe, read from its start. A path that does not open, or is a folder or a
// character device (NUL, a serial port: no image is there), gives kCannotOpen and leaves the buffer
// as it was; a read that fails before the end of the file gives kReadFailed and leaves the buffer
// blank.
LoadedImage LoadImage(const std::filesystem::path& path, vrx::BufferSpan buffer);

// What a front end reports for a load: a failed read is said at once (kReadImage); a file that
// cannot be opened is left to the caller, and a loaded image needs no word (both: no failure).
inline vrx::Failure LoadFailure(LoadStatus status) {
  return status == LoadStatus::kReadFailed ? vrx::Failure{vrx::FailureKind::kReadImage}
                                           : vrx::Failure{};
}

// Stamps the slot header from the disk name at boot-sector bytes 192-201 of the slot image:
// all kHeaderSize bytes of it are written.
void StampSlotHeader(vrx::BufferSpan buffer);

}  // namespace diskimage
