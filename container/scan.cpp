// Listing a container: the first bytes of every virtual disk, and the copy (and export) of one.
#include "container/scan.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "container/copy_file.h"
#include "container/journal.h"
#include "platform/files/files.h"
#include "platform/files/read_ahead.h"

namespace vrx {
namespace {

// Puts the probe from the head of a slot as read into `probe`: zero behind the end of the file.
// Returns how many of its bytes came from the file.
std::size_t ProbeOf(std::span<const std::uint8_t> head, std::span<std::uint8_t, kProbeSize> probe) {
  const std::size_t got = std::min<std::size_t>(head.size(), kProbeSize);
  std::memcpy(probe.data(), head.data(), got);  // the loop a copy of bytes may otherwise become
  std::fill(probe.begin() + static_cast<std::ptrdiff_t>(got), probe.end(), std::uint8_t{0});
  return got;
}

// How long an export waits for a change in place under way to end, and for the disk to hold
// still while it is read; then it is refused rather than written half old, half new.
constexpr std::chrono::milliseconds kStillPatience{3000};
constexpr std::chrono::milliseconds kStillRetry{20};

// Copies the virtual disk at `position` of the container at `real` (links resolved) into the
// slot image whole, as one change or another left it, never a mix, and without a lock (a lock
// a reader could take would keep changes away): read while no change in place is under way,
// twice (a file system that keeps coarse times, as FAT does, may not show a change in the
// stamp), with the same stamp before and after, and beginning with the bytes the listing
// described (`probe`). Bytes missing at the end of the file keep what they held. kExportTorn when
// the disk does not hold still long enough, kReadContainer when a read fails.
Failure CopyWholeSlot(files::InputFile& file, const std::filesystem::path& real, int position,
                      ProbeSpan probe, SlotSpan slot) {
  const std::uint64_t offset = SlotOffset(static_cast<std::uint64_t>(position));
  std::vector<std::uint8_t> again(kSlotSize);
  const auto deadline = std::chrono::steady_clock::now() + kStillPatience;
  for (;;) {
    if (!ChangeInPlaceUnderWay(file, real)) {
      const std::optional<files::FileStamp> before = file.CurrentStamp();
      const std::optional<std::size_t> first = file.ReadAt(offset, slot);
      const std::optional<std::size_t> second = file.ReadAt(offset, again);
      if (!first || !second) return {FailureKind::kReadContainer};
      const std::optional<files::FileStamp> after = file.CurrentStamp();
      if (before && before == after && *first == *second && *first >= kProbeSize &&
          std::equal(again.begin(), again.begin() + static_cast<std::ptrdiff_t>(*first),
                     slot.begin()) &&
          std::equal(probe.begin(), probe.end(), slot.begin()) &&
          !ChangeInPlaceUnderWay(file, real)) {
        return {};
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return {FailureKind::kExportTorn, position};
    }
    std::this_thread::sleep_for(kStillRetry);
  }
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
  // Another user's link in a shared folder would have us write where it leads.
  if (const files::Resolution resolution = files::FollowLinks(path);
      resolution.status == files::LinkStatus::kNotFollowed) {
    return {FailureKind::kUntrustedExportLink, -1, resolution.path};
  }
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
  if (!file) {
    result.listing = {FailureKind::kOpenContainer};
    return result;
  }
  const std::size_t headSize = std::clamp<std::size_t>(listener.HeadSize(), kProbeSize, kSlotSize);
  // Up to the probe at kMaxDisks, which says whether the file goes on past the largest container.
  files::ReadAhead heads(
      *file, kMaxDisks + 1,
      [headSize](std::size_t position) {
        return files::ReadRange{SlotOffset(position), headSize};
      },
      headSize);
  // Probes are read into memory of our own, so that a path whose first read fails leaves the
  // buffer as it was.
  files::ReadAhead::Read head = heads.Next();
  // A path that opens but cannot be read is no container either: nothing changes.
  if (!head.got) {
    result.listing = {FailureKind::kOpenContainer};
    return result;
  }
  result.opened = true;
  result.stamp = file->Stamp();
  const std::filesystem::path real = files::ResolveLinks(path).value_or(path);
  listener.ContainerOpened();

  const auto probe = ProbeArea(buffer);
  for (int position = 0;; ++position) {
    // No command reaches past the largest container: a longer file is not listed to its end.
    if (position == kMaxDisks && head.bytes.size() >= kProbeSize) {
      result.listing = {FailureKind::kTooManyDisks};
      break;
    }
    const std::size_t got = ProbeOf(head.bytes, probe);
    if (got < kProbeSize) {
      if (position == 0) {  // position 0 is listed even then
        listener.SlotHead(0, head.bytes);
        listener.DescribeDisk(0);
      }
      break;
    }
    listener.SlotHead(position, head.bytes);
    const std::uint64_t imageSize = listener.DescribeDisk(position);
    result.diskCount = position + 1;

    if (position == request.exportPosition) {
      const Failure copied = CopyWholeSlot(*file, real, position, probe, SlotImage(buffer));
      if (copied.kind == FailureKind::kReadContainer) {
        result.listing = copied;
        break;
      }
      result.copied = !copied;
      if (copied) {
        result.exported = copied;
      } else if (!request.loadOnly) {
        result.exported = ExportImage(request.exportPath, path, SlotImage(buffer), imageSize);
      }
    }

    head = heads.Next();
    if (!head.got) {
      result.listing = {FailureKind::kReadContainer};
      break;
    }
  }
  return result;
}

}  // namespace vrx
