// Small helpers for tests that build files byte by byte.
#include "tests/support/test_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace testing_support {

// Gives tests a private scratch folder, whole-file reads and writes, byte sequences to put in the
// files, and probes of what a file system does with names. The byte builders work purely in
// memory, with Cat and OfLetters both growing their result through Append. Failures to make the
// folder, or to open a file for whole-file use, are thrown, while the folder's cleanup ignores
// errors.
TempDir::TempDir() {
  // A random name that no other folder has (creating it fails otherwise), for this user only.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("vrek-test-" + std::to_string(random()));
    // False means a folder of that name already exists, so the loop draws another number; other
    // errors throw at once.
    if (std::filesystem::create_directory(candidate)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have made a folder read-only; give the permissions back so it can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, so without the second test a link to a folder elsewhere would
    // have that folder's permissions changed.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  // The iterator yields only what is inside path_, so the top folder needs its own call.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open ends here too, even for empty bytes, as the stream is already in its error
  // state.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // In one read where the length is known (containers of tens of MB), else to the end.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // A pipe, for example, has no file size, so it is read until its writer closes.
  if (ec) return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  Bytes bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Cuts off the zero filling left when fewer bytes arrive than the size promised.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

Bytes Pattern(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  // The + 1 keeps seed 0 from starting at 0, where the shifts would stay forever. Seed 0 starts at
  // 1, becomes 0x2001, then 0x42021, and gives 0x21 first.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return out;
}

Bytes Repeated(std::size_t count, std::uint8_t value) {
  return Bytes(count, value);
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t length) {
  if (from >= bytes.size()) return {};
  // With 10 bytes, from 8 and length 5, end is 10 and two bytes come back.
  const std::size_t end = std::min(bytes.size(), from + length);
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

void Append(Bytes& head, const Bytes& tail) {
  // The two must be different vectors: insert may not take its range from the vector it grows.
  head.insert(head.end(), tail.begin(), tail.end());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) Append(out, part);
  return out;
}

Bytes OfLetters(std::string_view letters, const std::function<Bytes(char letter)>& disk) {
  Bytes out;
  for (const char letter : letters) Append(out, disk(letter));
  return out;
}

bool Exists(const std::filesystem::path& path) {
  // symlink_status looks at the link itself; following it would report a dangling link as absent.
  return std::filesystem::exists(std::filesystem::symlink_status(path));
}

bool IgnoresCase(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / "case-probe";
  WriteBytes(probe, {});
  std::error_code error;
  const bool ignores = std::filesystem::exists(folder / "CASE-PROBE", error);
  std::filesystem::remove(probe, error);
  return ignores;
}

bool HoldsName(const std::filesystem::path& folder, std::string_view name) {
  const std::filesystem::path path = folder / std::u8string(name.begin(), name.end());
  // Opening truncates a file already there and the removal below deletes it, so ask only about
  // unused names.
  std::ofstream out(path, std::ios::binary);
  const bool made = out.is_open();
  // Closed first because Windows may refuse to remove an open file.
  out.close();
  std::error_code error;
  if (made) std::filesystem::remove(path, error);
  return made;
}

}  // namespace testing_support
