// The images of a batch, each read once before the pass that writes them all, and taken from
// there without holding them in memory: a regular file is read again by the pass (and the batch
// refused should it have changed in between), the bytes of anything else (a pipe, a device,
// which cannot be read twice) are set aside in a scratch file meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "container/failure.h"
#include "container/layout.h"
#include "container/rewrite_plan.h"
#include "platform/files/files.h"

namespace vrx {

class StagedImages {
 public:
  // Reads the image file at `file` again into the slot image of `buffer`, as the batch's reader
  // read it first; false when it cannot.
  using Reader = std::function<bool(const std::filesystem::path& file, BufferSpan buffer)>;

  // A scratch file in `folder` (the system's temporary folder unless told), and `reread` for the
  // images kept by name (none without it). Nothing, with `failure` set to kStageImages naming
  // the folder, when no scratch file can be made.
  static std::optional<StagedImages> Create(Failure& failure,
                                            const std::filesystem::path& folder = {},
                                            Reader reread = {});

  // The slot image `slot`, for `position`, read from `file`. When `file` is a non-empty regular
  // file whose stamp was `stamp` before and after it was read, only its name is kept: the pass
  // reads it again, and must find it with that stamp. Anything else has its bytes set aside.
  // kStageImages (naming the folder) when they cannot be written.
  Failure Add(std::span<const std::uint8_t, kSlotSize> slot, int position,
              const std::filesystem::path& file = {},
              const std::optional<files::FileStamp>& stamp = std::nullopt);

  // The images in the order they were added, each with its offset among the staged bytes
  // (image i at i * kSlotSize).
  const std::vector<BatchImage>& Images() const { return images_; }
  bool Empty() const { return images_.empty(); }

  // The stamp of the regular file at `path`; nothing for anything else (a pipe, a device).
  static std::optional<files::FileStamp> StampOf(const std::filesystem::path& path);

  // The staged bytes from `offset`: kStageImages when the set-aside bytes cannot be read back,
  // kImageChanged (naming the file) when a file kept by name is no longer the one read.
  Failure Read(std::uint64_t offset, std::span<std::uint8_t> out);

 private:
  struct Source {
    std::filesystem::path file;            // kept by name, read again
    files::FileStamp stamp;                // as it was read first
    std::optional<std::uint64_t> scratch;  // or set aside here
  };
  StagedImages(files::ScratchFile file, std::filesystem::path folder, Reader reread)
      : file_(std::move(file)), folder_(std::move(folder)), reread_(std::move(reread)) {}
  Failure ReadAgain(std::size_t image);
  files::ScratchFile file_;
  std::filesystem::path folder_;
  Reader reread_;
  std::vector<Source> sources_;
  std::vector<BatchImage> images_;
  std::unique_ptr<std::uint8_t[]> cache_;  // a working buffer holding the image read again
  std::optional<std::size_t> cached_;
};

}  // namespace vrx
