// Listing a container: the first bytes of every virtual disk, and the copy (and export) of one.
#include "container/scan.h"

#include <algorithm>
#include <array>
#include <optional>

#include "container/copy_file.h"
#include "platform/files/files.h"

namespace vrx {
namespace {

using ProbeBlock = std::array<std::uint8_t, kProbeSize>;

// The first kProbeSize bytes of the virtual disk at `position`, zero behind the end of the file.
// Returns how many came from the file, or nothing when the read failed.
std::optional<std::size_t> ReadProbe(files::InputFile& file, int position, ProbeBlock& block) {
  block.fill(0);
  return file.ReadAt(SlotOffset(static_cast<std::uint64_t>(position)), block);
}

// Copies the virtual disk at `position` into the slot image: the probe already read, then the
// rest of the slot from the file. Bytes missing at the end of the file keep what they held.
bool CopySlot(files::InputFile& file, int position, const ProbeBlock& probe, SlotSpan slot) {
  std::ranges::copy(probe, slot.begin());
  const std::uint64_t rest = SlotOffset(static_cast<std::uint64_t>(position)) + kProbeSize;
  return file.ReadAt(rest, slot.subspan<kProbeSize>()).has_value();
}

Failure WriteFailure(const files::OutputFile& out) {
  return {out.OutOfSpace() ? FailureKind::kNoSpaceExport : FailureKind::kWriteExport};
}

// Writes `bytes` to the file that is to stand at `path`: a new file, or a device (a floppy
// drive) written in place. A file that cannot be written whole is removed.
Failure WriteInPlace(std::optional<files::OutputFile> out, std::span<const std::uint8_t> bytes) {
  if (!out) return {FailureKind::kOpenExport};
  if (!out->Write(bytes) || !out->Finish()) return WriteFailure(*out);
  return {};
}

// Replaces the existing file at `path` (the file a link names) with `bytes`: a fresh file
// beside it, made durable and renamed over it, so that a failure leaves the old file whole.
Failure WriteReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::optional<std::filesystem::path> real = files::ResolveLinks(path);
  if (!real) return {FailureKind::kOpenExport};
  std::filesystem::path name;
  files::Creation created = CreateCopyBeside(*real, name);
  if (created.status != files::CreateStatus::kCreated) return {FailureKind::kOpenExport};
  files::OutputFile& out = *created.file;
  if (!out.Write(bytes) || !out.Sync()) return WriteFailure(out);
  if (out.RenameOver(*real) != files::RenameStatus::kRenamed) return {FailureKind::kWriteExport};
  files::SyncFolder(real->parent_path());  // the image is complete either way
  return {};
}

// Writes the disk area of the slot image to `path`, `imageSize` bytes but never more than the
// disk area holds. The container itself is never the export file: that would lose every
// virtual disk in it.
Failure ExportImage(const std::filesystem::path& path, const std::filesystem::path& container,
                    SlotSpan slot, std::uint64_t imageSize) {
  std::error_code ec;
  if (std::filesystem::equivalent(path, container, ec)) return {FailureKind::kOpenExport};
  const auto length = static_cast<std::size_t>(std::min(imageSize, kDataSize));
  const std::span<const std::uint8_t> image = slot.subspan(kHeaderSize, length);
  switch (files::KindOf(path)) {
    case files::PathKind::kNothing:
      return WriteInPlace(files::CreateNew(path), image);
    case files::PathKind::kDevice:
      return WriteInPlace(files::OpenDevice(path), image);
    case files::PathKind::kFile:
      return WriteReplacing(path, image);
    case files::PathKind::kFolder:
    case files::PathKind::kOther:
    case files::PathKind::kNameTooLong:
      break;
  }
  return {FailureKind::kOpenExport};
}

}  // namespace

ScanResult ScanContainer(const std::filesystem::path& path, BufferSpan buffer,
                         const ScanRequest& request, ScanListener& listener) {
  ScanResult result;
  auto file = files::InputFile::Open(path);
  // Probes are read into a block of our own, so that a path whose first read fails leaves the
  // buffer as it was.
  ProbeBlock block;
  std::optional<std::size_t> got;
  if (file) got = ReadProbe(*file, 0, block);
  // A path that opens but cannot be read is no container either: nothing changes.
  if (!got) {
    result.listing = {FailureKind::kOpenContainer};
    return result;
  }
  result.opened = true;
  result.stamp = file->Stamp();
  listener.ContainerOpened();

  const auto probe = ProbeArea(buffer);
  for (int position = 0;; ++position) {
    // No command reaches past the largest container: a longer file is not listed to its end.
    if (position == kMaxDisks && *got == kProbeSize) {
      result.listing = {FailureKind::kTooManyDisks};
      break;
    }
    std::ranges::copy(block, probe.begin());
    if (*got < kProbeSize) {
      if (position == 0) listener.DescribeDisk(0);  // position 0 is listed even then
      break;
    }
    const std::uint64_t imageSize = listener.DescribeDisk(position);
    result.diskCount = position + 1;

    if (position == request.exportPosition) {
      if (!CopySlot(*file, position, block, SlotImage(buffer))) {
        result.listing = {FailureKind::kReadContainer};
        break;
      }
      result.copied = true;
      if (!request.loadOnly) {
        result.exported = ExportImage(request.exportPath, path, SlotImage(buffer), imageSize);
      }
    }

    got = ReadProbe(*file, position + 1, block);
    if (!got) {
      result.listing = {FailureKind::kReadContainer};
      break;
    }
  }
  return result;
}

}  // namespace vrx
