// Builders of disk images, slot headers, virtual disks and containers for tests, written out
// byte by byte from the container format so that tests never build their expectations with the
// code they test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "container/layout.h"
#include "tests/support/test_files.h"

namespace testing_support {

// The length of an SDOS image with this geometry (tracks x sectors x 1,024), unbounded.
std::uint64_t SdosImageSize(int tracks, int sectorsPerTrack);

// A D40/D80 image: an SDOS boot sector ("SDOS" at +204, `name` at +192, at most 10 bytes, zero
// behind it; geometry at +178/+179; the double-sided bit 0x10 of +177), all its other bytes
// zero, followed by Pattern bytes seeded from the geometry. As long as SdosImageSize, but
// never shorter than a boot sector nor longer than a disk area (kDataSize).
Bytes MakeSdosImage(std::string_view name, int tracks, int sectorsPerTrack, bool doubleSided);

// A 737,280-byte PC floppy image with a FAT12 boot sector (BIOS parameter block of a 720 KB
// disk, `label` at +43 blank-filled to 11 bytes, "FAT12   " at +54, 0x55 0xAA at +510),
// followed by Pattern bytes.
Bytes MakeFat12Image(std::string_view label);

// A 512-byte slot header: `label` at +4 (raw, at most 32 bytes, zero behind it) and the flag
// byte at +36; every other byte zero.
Bytes MakeSlotHeader(std::string_view label, std::uint8_t flag);

// The 512-byte header that an import stamps for an image whose disk name shows as
// `visibleName` (the ten characters of the name column, blank-filled here to ten): "SDOS", the
// name, blanks, "0" at +36, blanks, the signature text at +75, zero bytes from +119 on.
Bytes MakeStampedHeader(std::string_view visibleName);

// One virtual disk of kSlotSize bytes: `header` zero-filled to 512 bytes, then `image` cut to
// the disk area or filled behind with 0xE5.
Bytes MakeSlot(const Bytes& header, const Bytes& image);

// The blank virtual disk: 512 zero bytes, then the disk area all 0xE5.
Bytes MakeBlankSlot();

// The first kProbeSize bytes of `slot`, zero behind its end: what the scan shows of it.
Bytes ProbeOf(const Bytes& slot);

// A working buffer of kBufferSize bytes filled with Pattern(seed), so that any byte a routine
// writes, or fails to write, shows; and the span the core takes.
Bytes MakeWorkingBuffer(std::uint32_t seed);
vrx::BufferSpan AsBuffer(Bytes& buffer);

// Makes `path` a sparse file of `size` zero bytes that occupies no blocks (for containers of
// several GiB of which a test writes only a few virtual disks).
void MakeSparseFile(const std::filesystem::path& path, std::uint64_t size);

// Writes `bytes` at `offset` of the existing file `path`.
void WriteAt(const std::filesystem::path& path, std::uint64_t offset, const Bytes& bytes);

}  // namespace testing_support
