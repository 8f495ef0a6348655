// The images of a batch, read once and set aside in a scratch file until the one pass that
// writes them all, so that memory does not grow with their number.
#pragma once

#include <cstdint>
#include <filesystem>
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
  // A scratch file in `folder` (the system's temporary folder unless told). Nothing, with
  // `failure` set to kStageImages naming the folder, when none can be made.
  static std::optional<StagedImages> Create(Failure& failure,
                                            const std::filesystem::path& folder = {});

  // Sets the slot image `slot` aside for `position`. kStageImages (naming the folder) when it
  // cannot be written.
  Failure Add(std::span<const std::uint8_t, kSlotSize> slot, int position);

  // The images in the order they were added, each with its offset among the staged bytes.
  const std::vector<BatchImage>& Images() const { return images_; }
  bool Empty() const { return images_.empty(); }

  // Reads staged bytes from `offset`; false when the read fails or comes short.
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const;

  // kStageImages, naming the folder of the scratch file: what a failure to set images aside or
  // to read them back is.
  Failure ReadFailure() const { return Failure{FailureKind::kStageImages, -1, folder_}; }

 private:
  StagedImages(files::ScratchFile file, std::filesystem::path folder)
      : file_(std::move(file)), folder_(std::move(folder)) {}
  files::ScratchFile file_;
  std::filesystem::path folder_;
  std::vector<BatchImage> images_;
};

}  // namespace vrx
