// Small helpers for tests that build files byte by byte: a temporary folder, reading and
// writing whole files, and recognisable byte patterns.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it (write
// permissions restored first) when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  // `name` in UTF-8, as tests spell names (the system's own code page on Windows is another).
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
  }

 private:
  std::filesystem::path path_;
};

// A named pipe made at `path`, which a writer of its own fills with `bytes` as soon as a reader
// opens it, then closes: an image that reaches the program as a stream.
class PipeWriter {
 public:
  PipeWriter(std::filesystem::path path, Bytes bytes);
  ~PipeWriter();  // waits for the writer; one still waiting for a reader gives up
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::atomic<bool> stop_ = false;
  std::thread writer_;
};

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadBytes(const std::filesystem::path& path);

// `size` bytes that differ from one position to the next and from one `seed` to another, so
// that a byte in the wrong place shows.
Bytes Pattern(std::size_t size, std::uint32_t seed);

// `count` bytes of `value`.
Bytes Repeated(std::size_t count, std::uint8_t value);

// Bytes [from, from + length) of `bytes` (clipped to its end).
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t length);

// Appends `tail` to `head`.
void Append(Bytes& head, const Bytes& tail);

// The parts one after another.
Bytes Cat(std::initializer_list<Bytes> parts);

// A container of one disk per letter of `letters`, each made by `disk` (a fixture's own
// letters: "ABCD", "_" for a blank disk, and so on).
Bytes OfLetters(std::string_view letters, const std::function<Bytes(char letter)>& disk);

// Whether anything, a dangling link included, stands at `path`.
bool Exists(const std::filesystem::path& path);

// Whether the file system of `folder` takes two names that differ only in case for one file,
// as a file made there and looked for under its other case tells.
bool IgnoresCase(const std::filesystem::path& folder);

// Whether a file named `name` (UTF-8) can be made in `folder`: where it cannot, the name is too
// long for its file system. The file is removed again.
bool HoldsName(const std::filesystem::path& folder, std::string_view name);

}  // namespace testing_support
