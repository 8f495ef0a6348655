// Listing a container: the first bytes of every virtual disk, and the copy (and export) of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "container/failure.h"
#include "container/layout.h"
#include "platform/files/files.h"

namespace vrx {

// What the scan hands to its front end. container/ knows nothing of disk kinds: the listener
// identifies each virtual disk from the probe area and says how long its image is.
class ScanListener {
 public:
  virtual ~ScanListener() = default;
  // The container is open: the list is about to be rebuilt from position 0.
  virtual void ContainerOpened() = 0;
  // The probe area of the buffer holds the first kProbeSize bytes of the virtual disk at
  // `position` (zero behind the end of the file). Returns its image size in bytes.
  virtual std::uint64_t DescribeDisk(int position) = 0;

  // How many bytes of each slot, from its start, are read in the one request that brings its
  // probe (never fewer than kProbeSize): a listener that reads more of each disk (a find) saves
  // a request per disk on a card, where a request costs far more than a few kilobytes.
  virtual std::size_t HeadSize() const { return kProbeSize; }
  // Right before DescribeDisk(position): the first HeadSize() bytes of the slot, or fewer where
  // the file ends.
  virtual void SlotHead(int position, std::span<const std::uint8_t> head) {
    (void)position;
    (void)head;
  }
};

struct ScanRequest {
  int exportPosition = -1;  // the virtual disk to copy into the slot image, or -1 for none
  bool loadOnly = false;    // copy only; write no export file
  std::filesystem::path exportPath;
};

struct ScanResult {
  bool opened = false;  // false: nothing was listed and the listener was not called
  int diskCount = 0;    // virtual disks whose first kProbeSize bytes were read
  bool copied = false;  // the slot image now holds the virtual disk at exportPosition
  // The container as it was opened: what a change decided on this listing expects to find
  // (ChangeOptions::listed).
  files::FileStamp stamp;
  // kOpenContainer; kReadContainer, or kTooManyDisks (kMaxDisks listed, the file goes on):
  // the lines so far stand.
  Failure listing;
  // kOpenExport, kWriteExport, kNoSpaceExport or kUntrustedExportLink: a file the export made
  // is removed, and a file that stood there is left as it was. kExportTorn: the virtual disk
  // kept changing while it was read (copied is false), and nothing was written.
  Failure exported;
};

// Lists the container at `path`: one DescribeDisk per virtual disk whose first kProbeSize
// bytes are in the file, and position 0 always (an empty file included), but no more than
// kMaxDisks, the positions a command can reach: memory and time stay bounded whatever the
// file's length. Takes no lock and never waits for a change under way (it lists the container
// as it was before). Where the file's reads are slow (a card, a disk) it keeps a few of them
// under way at once (files::ReadAhead); the listener still hears of the disks in order, on the
// thread that called. Touches only the probe area of `buffer`, and the slot image when
// exportPosition matches a listed position (bytes missing at the end of the file keep what they
// held). That virtual disk is copied whole, as one change or another left it, never part of
// each: it is read while no change in place is under way, and again until it holds still, and
// refused after a few seconds of changes. An export writes the disk area of the slot image, as long
// as the image size but never longer than kDataSize: into a new file, into a device in place, or
// onto an existing file (the file a link names) through a fresh file beside it that is renamed over
// it.
ScanResult ScanContainer(const std::filesystem::path& path, BufferSpan buffer,
                         const ScanRequest& request, ScanListener& listener);

}  // namespace vrx
