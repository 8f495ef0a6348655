// What the rewrite's tests share.
#include "tests/rewrite/rewrite_fixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace rewrite_test {

using testing_support::Append;
using testing_support::Pattern;
using testing_support::Repeated;
using testing_support::Slice;

// One pattern runs through the whole length instead of starting again at each disk:
// MakeContainer(2, 1'000) is a single run of 2 * kSlot + 1'000 bytes.
Bytes MakeContainer(std::size_t disks, std::size_t extra, std::uint32_t seed) {
  return Pattern(disks * kSlot + extra, seed);
}

Bytes Disk(const Bytes& container, std::size_t position) {
  return Slice(container, position * kSlot, kSlot);
}

Bytes From(const Bytes& container, std::size_t offset) {
  // The length asked for is more than what is left once `offset` is above 0; Slice has to stop at
  // the end.
  return Slice(container, offset, container.size());
}

Bytes BlankDisk() {
  return Cat({Repeated(512, 0x00), Repeated(866'304, 0xE5)});
}

Bytes Pad(std::size_t count) {
  return Repeated(count, '@');
}

Bytes ReadAt(const std::filesystem::path& path, std::uint64_t offset, std::size_t length) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  Bytes out(length);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
  // A read past the end stops short: gcount tells what arrived, and the result shrinks to that,
  // down to empty when the file did not open.
  out.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return out;
}

void WriteAt(const std::filesystem::path& path, std::uint64_t offset, const Bytes& bytes) {
  // Opened for input too, since output alone would truncate the file. A missing file is not
  // created, and its failed stream reaches the check below.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes Workspace::BlankedBuffer() const {
  return Cat({BlankDisk(), Repeated(vrx::kProbeSize, 0x00),
              Slice(buffer_, vrx::kBufferSize - vrx::kSpareSize, vrx::kSpareSize)});
}

bool Workspace::CopyExists() const {
  // An error leaves the type unknown, which counts as no copy.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(copy_, ec));
}

std::optional<vrx::StagedImages> StageCopies(const std::filesystem::path& folder, const Bytes& slot,
                                             int first, int count) {
  vrx::Failure failure;
  std::optional<vrx::StagedImages> staged = vrx::StagedImages::Create(failure, folder);
  // The size is settled before the span is built: one of fixed extent needs exactly kSlotSize
  // bytes.
  if (!staged || slot.size() != kSlot) return std::nullopt;
  const std::span<const std::uint8_t, vrx::kSlotSize> image(slot.data(), kSlot);
  for (int i = 0; i < count; ++i) {
    if (staged->Add(image, first + i) != vrx::Failure{}) return std::nullopt;
  }
  return staged;
}

}  // namespace rewrite_test
