// What the rewrite's tests share: a folder with a container and a working buffer, containers
// made of recognisable bytes, and the pieces from which the expected copies are built.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>

#include "container/layout.h"
#include "container/rewrite.h"
#include "container/staged_images.h"
#include "tests/support/same_bytes.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_files.h"

namespace rewrite_test {

using testing_support::Bytes;
using testing_support::RowName;
using testing_support::SameBytes;

inline constexpr std::size_t kSlot = vrx::kSlotSize;
// Bytes of a partial last virtual disk.
inline constexpr std::size_t kPartial = 1'000;

// Options of a change made the given way.
inline vrx::ChangeOptions Way(vrx::WriteWay way) {
  vrx::ChangeOptions options;
  options.way = way;
  return options;
}

// `disks` whole virtual disks and `extra` bytes more, no two bytes alike in their place.
Bytes MakeContainer(std::size_t disks, std::size_t extra, std::uint32_t seed = 1);

// The virtual disk at `position` of `container` (shorter when it is the partial last one).
Bytes Disk(const Bytes& container, std::size_t position);
// The bytes of `container` from `offset` to its end.
Bytes From(const Bytes& container, std::size_t offset);
// A blank virtual disk: a zero slot header, a disk area of 0xE5.
Bytes BlankDisk();
// `count` pad bytes "@".
Bytes Pad(std::size_t count);
using testing_support::Cat;

// The bytes at [offset, offset + length) of a file, for files too big to read whole.
Bytes ReadAt(const std::filesystem::path& path, std::uint64_t offset, std::size_t length);
void WriteAt(const std::filesystem::path& path, std::uint64_t offset, const Bytes& bytes);

// A batch set aside in `folder`: `count` copies of the slot image `slot`, for positions
// `first`, `first` + 1, ...; nothing when one could not be set aside.
std::optional<vrx::StagedImages> StageCopies(const std::filesystem::path& folder, const Bytes& slot,
                                             int first, int count);

// A fresh folder holding the container's path, its copy's path and a working buffer whose every
// byte is recognisable.
class Workspace : public ::testing::Test {
 protected:
  vrx::BufferSpan Buffer() { return vrx::BufferSpan(buffer_.data(), vrx::kBufferSize); }
  Bytes SlotImage() const { return testing_support::Slice(buffer_, 0, kSlot); }
  // The working buffer as a blanking leaves it: a blank slot image, a zero probe area and the
  // spare bytes as they were.
  Bytes BlankedBuffer() const;
  bool CopyExists() const;  // anything at the copy's path, a dangling link included

  testing_support::TempDir dir_;
  std::filesystem::path container_ = dir_ / "disks.vrx";
  std::filesystem::path copy_ = dir_ / "disks.vrx.new";
  Bytes buffer_ = testing_support::Pattern(vrx::kBufferSize, 77);
};

}  // namespace rewrite_test
