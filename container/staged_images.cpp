// The images of a batch, set aside in a scratch file.
#include "container/staged_images.h"

#include <system_error>

namespace vrx {

std::optional<StagedImages> StagedImages::Create(Failure& failure,
                                                 const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::path where =
      folder.empty() ? std::filesystem::temp_directory_path(ec) : folder;
  std::optional<files::ScratchFile> file;
  if (!ec) file = files::ScratchFile::Create(where);
  if (!file) {
    failure = Failure{FailureKind::kStageImages, -1, where};
    return std::nullopt;
  }
  return StagedImages(std::move(*file), where);
}

Failure StagedImages::Add(std::span<const std::uint8_t, kSlotSize> slot, int position) {
  const std::uint64_t offset = file_.Size();
  if (!file_.Append(slot)) return ReadFailure();
  images_.push_back({position, offset});
  return {};
}

bool StagedImages::Read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  const std::optional<std::size_t> got = file_.ReadAt(offset, out);
  return got && *got == out.size();
}

}  // namespace vrx
