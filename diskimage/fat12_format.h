// A new, empty FAT12 disk: a standard 720 KB floppy (the parameters mkfs.fat gives one), with
// two FATs, an empty root folder, a volume label and ID, and a boot code of our own that says
// the disk is no system disk; in a disk area, or in the slot image with its stamped header.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "container/layout.h"
#include "diskimage/fat12_folder.h"
#include "diskimage/fat12_names.h"

namespace diskimage::fat12 {

// 80 tracks of 9 sectors on two sides: 1,440 sectors of 512 bytes.
inline constexpr std::uint64_t kFloppy720Size = 737'280;
static_assert(kFloppy720Size <= vrx::kDataSize);

struct FormatOptions {
  std::string label;   // UTF-8; empty for none ("NO NAME" in the boot sector, no label entry)
  DosTime time;        // the local time of the format: the label entry's time, and the volume ID
  int hundredths = 0;  // of a second, 0 to 99: the volume ID's finer part
};

// The volume ID that DOS makes from the time of a format: the sums of the month and day with
// the seconds and hundredths, and of the hour and minute with the year.
std::uint32_t VolumeId(const DosTime& time, int hundredths);

// Writes a new 720 KB disk over the first kFloppy720Size bytes of `area` (the rest, where the
// image ends before the area does, is left as it is). Writes nothing and returns the problem
// when the label cannot be a volume label.
LabelProblem FormatDisk(std::span<std::uint8_t, vrx::kDataSize> area, const FormatOptions& options);

// The slot image of a new disk in `buffer`, as importing its image file would leave it: the
// buffer blanked (the disk area behind the image 0xE5), the disk written, the slot header
// stamped. Leaves the buffer as it was and returns the problem when the label cannot be one.
LabelProblem FormatSlot(vrx::BufferSpan buffer, const FormatOptions& options);

}  // namespace diskimage::fat12
