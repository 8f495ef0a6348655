// Reading parts of one virtual disk of a container: its first bytes, and ranges of its disk
// area, for readers that need only a little of each disk (find) or one disk whole (its files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "container/layout.h"
#include "platform/files/files.h"

namespace vrx {

enum class SlotRead {
  kWhole,      // every byte asked for came from the container
  kCut,        // the container ends inside them: the missing bytes are zero
  kNoDisk,     // the scan lists no virtual disk at this position
  kReadError,  // a read failed
};

class SlotReader {
 public:
  // Nothing when the container cannot be opened (or is no regular file).
  static std::optional<SlotReader> Open(const std::filesystem::path& container);

  // The container's length when it was opened.
  std::uint64_t ContainerSize() const { return file_.Size(); }
  // The container as it was opened.
  files::FileStamp Stamp() const { return file_.Stamp(); }

  // The first kProbeSize bytes of the virtual disk at `position`, as the scan reads them:
  // kNoDisk when the container does not hold all of them (position 0 is listed even then, and
  // reads as kCut with zeros behind the end of the file).
  SlotRead ReadProbe(int position, std::span<std::uint8_t, kProbeSize> out);

  // Bytes `offset` to `offset` + out.size() of the disk area of the virtual disk at `position`
  // (inside the disk area: anything else is kNoDisk). Bytes beyond the end of the container are
  // zero (kCut); `length` says how many came from it.
  struct AreaBytes {
    SlotRead status = SlotRead::kNoDisk;
    std::size_t length = 0;
  };
  AreaBytes ReadDiskArea(int position, std::uint64_t offset, std::span<std::uint8_t> out);

 private:
  explicit SlotReader(files::InputFile file) : file_(std::move(file)) {}
  AreaBytes ReadAt(std::uint64_t offset, std::span<std::uint8_t> out);
  files::InputFile file_;
};

}  // namespace vrx
