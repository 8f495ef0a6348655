// Builders of disk images, slot headers, virtual disks and containers for tests.
#include "tests/support/disk_builders.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

// Containers pass 2 GiB: every offset must be 64 bits wide, on 32-bit systems too.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");

namespace testing_support {
namespace {

// Puts together byte vectors and writes them into files. The image makers fill a zeroed boot
// sector field by field and pass it to WithPatternBehind, which adds the seeded filler up to the
// wanted length. MakeSlot joins a header and an image into one slot, and ProbeOf cuts the front
// off such a slot. WriteAt is the step that touches the disk, placing bytes inside a file that
// already exists.
constexpr std::size_t kBootSector = vrx::kBootSectorSize;

// Overwrites in place and never grows `bytes`, so the caller must leave room. Text past maxLength
// is cut; shorter text leaves the bytes behind it as they were.
void Put(Bytes& bytes, std::size_t offset, std::string_view text, std::size_t maxLength) {
  const std::size_t n = std::min(text.size(), maxLength);
  std::copy_n(text.begin(), n, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

void PutLittleEndian16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A boot sector of `size` bytes followed by recognisable bytes, never longer than a disk area.
Bytes WithPatternBehind(const Bytes& bootSector, std::uint64_t size, std::uint32_t seed) {
  // The lower bound keeps the subtraction below from wrapping: a size under the boot sector gives
  // the boot sector alone.
  const auto length =
      static_cast<std::size_t>(std::clamp<std::uint64_t>(size, bootSector.size(), vrx::kDataSize));
  Bytes image = bootSector;
  Append(image, Pattern(length - bootSector.size(), seed));
  return image;
}

}  // namespace

std::uint64_t SdosImageSize(int tracks, int sectorsPerTrack) {
  // Widened before multiplying, so the product is not held to int: 80 tracks of 9 sectors give
  // 737,280.
  return static_cast<std::uint64_t>(tracks) * static_cast<std::uint64_t>(sectorsPerTrack) * 1'024;
}

Bytes MakeSdosImage(std::string_view name, int tracks, int sectorsPerTrack, bool doubleSided) {
  Bytes boot(kBootSector, 0);
  boot[177] = doubleSided ? 0x10 : 0x00;
  boot[178] = static_cast<std::uint8_t>(tracks);
  boot[179] = static_cast<std::uint8_t>(sectorsPerTrack);
  Put(boot, 192, name, 10);
  Put(boot, 204, "SDOS", 4);
  // Tracks and sectors alone pick the filler: 80 and 9 give seed 20,489, whatever the name or
  // sides.
  const auto seed = static_cast<std::uint32_t>(tracks * 256 + sectorsPerTrack);
  return WithPatternBehind(boot, SdosImageSize(tracks, sectorsPerTrack), seed);
}

Bytes MakeFat12Image(std::string_view label) {
  Bytes boot(kBootSector, 0);
  const Bytes jump = {0xEB, 0x3C, 0x90};
  std::ranges::copy(jump, boot.begin());
  Put(boot, 3, "MSWIN4.1", 8);
  PutLittleEndian16(boot, 11, 512);  // bytes per sector
  boot[13] = 2;                      // sectors per cluster
  PutLittleEndian16(boot, 14, 1);    // reserved sectors
  boot[16] = 2;                      // FATs
  PutLittleEndian16(boot, 17, 112);  // root directory entries
  // 1,440 sectors of 512 bytes are the 737,280 bytes asked for at the end.
  PutLittleEndian16(boot, 19, 1'440);
  boot[21] = 0xF9;                 // media: 3.5" 720 KB
  PutLittleEndian16(boot, 22, 3);  // sectors per FAT
  PutLittleEndian16(boot, 24, 9);  // sectors per track
  PutLittleEndian16(boot, 26, 2);  // heads
  boot[38] = 0x29;                 // extended boot signature
  // Blanks go first, because Put does not pad a short label.
  Put(boot, 43, std::string(11, ' '), 11);
  Put(boot, 43, label, 11);
  Put(boot, 54, "FAT12   ", 8);
  boot[510] = 0x55;
  boot[511] = 0xAA;
  return WithPatternBehind(boot, 737'280, 12);
}

Bytes MakeSlotHeader(std::string_view label, std::uint8_t flag) {
  Bytes header(vrx::kHeaderSize, 0);
  // At most 32 bytes from +4 end at +35, just before the flag.
  Put(header, 4, label, 32);
  header[36] = flag;
  return header;
}

Bytes MakeStampedHeader(std::string_view visibleName) {
  Bytes header(vrx::kHeaderSize, 0);
  // Must come before the texts, which it would wipe. The signature's 44 bytes from +75 end exactly
  // where these 119 blanks do.
  std::fill_n(header.begin(), 119, std::uint8_t{' '});
  Put(header, 0, "SDOS", 4);
  Put(header, 4, visibleName, 10);
  header[36] = '0';
  Put(header, 75, "Created by Qel Vrek Tool (Windows version :)", 44);
  return header;
}

Bytes MakeSlot(const Bytes& header, const Bytes& image) {
  Bytes slot = Slice(header, 0, vrx::kHeaderSize);
  // Fills out a short or empty header, so that the image starts at kHeaderSize.
  slot.resize(vrx::kHeaderSize, 0);
  Append(slot, Slice(image, 0, vrx::kDataSize));
  slot.resize(vrx::kSlotSize, vrx::kBlankDataByte);
  return slot;
}

Bytes MakeBlankSlot() {
  return MakeSlot({}, {});
}

Bytes ProbeOf(const Bytes& slot) {
  Bytes probe = Slice(slot, 0, vrx::kProbeSize);
  probe.resize(vrx::kProbeSize, 0);
  return probe;
}

Bytes MakeWorkingBuffer(std::uint32_t seed) {
  return Pattern(vrx::kBufferSize, seed);
}

vrx::BufferSpan AsBuffer(Bytes& buffer) {
  if (buffer.size() != vrx::kBufferSize) throw std::logic_error("not a working buffer");
  return vrx::BufferSpan(buffer.data(), vrx::kBufferSize);
}

void WriteAt(const std::filesystem::path& path, std::uint64_t offset, const Bytes& bytes) {
  // Opening with both in and out keeps the file's contents and fails when the file is missing.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path.string());
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Forces buffered bytes out now, so that a failed write shows in the check below.
  file.flush();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace testing_support
