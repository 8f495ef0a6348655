// The images of a batch, read again or set aside in a scratch file.
#include "container/staged_images.h"

#include <algorithm>
#include <system_error>

namespace vrx {

// Keeps the images of a batch readable by offset, with at most one held in memory. Add records
// each image either as a file name with its stamp or as bytes appended to the scratch file, and
// Read finds the image an offset falls in and takes it from whichever source it has. Images kept
// by name go through ReadAgain into a single cached buffer, so reading in order loads each file
// once. images_ and sources_ grow together and share their indexes.
std::optional<files::FileStamp> StagedImages::StampOf(const std::filesystem::path& path) {
  // Looked at before it is opened: opening a named pipe for a moment would let its writer go on
  // and then break its pipe.
  if (path.empty() || files::KindOf(path) != files::PathKind::kFile) return std::nullopt;
  const std::optional<files::InputFile> file = files::InputFile::Open(path);
  if (!file) return std::nullopt;
  return file->Stamp();
}

std::optional<StagedImages> StagedImages::Create(Failure& failure,
                                                 const std::filesystem::path& folder,
                                                 Reader reread) {
  std::error_code ec;
  const std::filesystem::path where =
      folder.empty() ? std::filesystem::temp_directory_path(ec) : folder;
  std::optional<files::ScratchFile> file;
  if (!ec) file = files::ScratchFile::Create(where);
  if (!file) {
    failure = Failure{FailureKind::kStageImages, -1, where};
    return std::nullopt;
  }
  return StagedImages(std::move(*file), where, std::move(reread));
}

Failure StagedImages::Add(std::span<const std::uint8_t, kSlotSize> slot, int position,
                          const std::filesystem::path& file,
                          const std::optional<files::FileStamp>& stamp) {
  Source source;
  if (reread_ && !file.empty() && stamp && stamp->size > 0) {
    source.file = file;
    source.stamp = *stamp;
  } else {
    // Taken before the append, so it is where this slot begins. It counts set-aside images only:
    // after one kept by name, the first of these lies at 0 here but at kSlotSize among the staged
    // bytes.
    source.scratch = file_.Size();
    if (!file_.Append(slot)) return Failure{FailureKind::kStageImages, -1, folder_};
  }
  images_.push_back({position, sources_.size() * kSlotSize});
  sources_.push_back(std::move(source));
  return {};
}

Failure StagedImages::ReadAgain(std::size_t image) {
  const Source& source = sources_[image];
  if (!cache_) cache_ = std::make_unique<std::uint8_t[]>(kBufferSize);
  // Forgotten before the buffer is overwritten, or a failed read would leave the old image marked
  // as cached over foreign bytes.
  cached_.reset();
  // The same file, unchanged, before and after: then it gives the bytes it gave the first time.
  const Failure changed{FailureKind::kImageChanged, -1, source.file};
  if (StampOf(source.file) != source.stamp) return changed;
  if (!reread_(source.file, BufferSpan(cache_.get(), kBufferSize))) return changed;
  if (StampOf(source.file) != source.stamp) return changed;
  cached_ = image;
  return {};
}

Failure StagedImages::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const auto image = static_cast<std::size_t>(offset / kSlotSize);
    const std::uint64_t within = offset % kSlotSize;
    // Clipped at the end of the image: 100 bytes wanted from 40 before it are read as 40, then 60
    // from the next image.
    const auto n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kSlotSize - within, out.size()));
    if (image >= sources_.size()) return Failure{FailureKind::kStageImages, -1, folder_};
    const Source& source = sources_[image];
    if (source.scratch) {
      const auto got = file_.ReadAt(*source.scratch + within, out.first(n));
      if (!got || *got != n) return Failure{FailureKind::kStageImages, -1, folder_};
    } else {
      if (cached_ != image) {
        if (Failure failure = ReadAgain(image)) return failure;
      }
      std::copy_n(cache_.get() + within, n, out.begin());
    }
    offset += n;
    out = out.subspan(n);
  }
  return {};
}

}  // namespace vrx
