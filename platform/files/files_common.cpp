// The parts of the core's file calls that every system shares: moving the files, writing one
// byte many times, counting what a stream holds, a file's stamp, the span written in place.
// Built with files.cpp (POSIX) or files_windows.cpp (Windows).
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/files/files.h"

namespace files {
namespace {

// Large enough to stream at the device's speed, small enough to stay cheap.
constexpr std::size_t kRepeatBlock = 1 << 20;

// The move assignment of a file that holds one descriptor: what `self` held is closed by that
// system's destructor, then `other` is taken over as the move constructor takes it.
template <typename File>
File& TakeOver(File& self, File&& other) noexcept {
  if (&self != &other) {
    { File held(std::move(self)); }  // closes what self held; self now holds nothing
    std::destroy_at(&self);
    std::construct_at(&self, std::move(other));
  }
  return self;
}

}  // namespace

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  return TakeOver(*this, std::move(other));
}

InputStream& InputStream::operator=(InputStream&& other) noexcept {
  return TakeOver(*this, std::move(other));
}

FileInPlace& FileInPlace::operator=(FileInPlace&& other) noexcept {
  return TakeOver(*this, std::move(other));
}

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept {
  return TakeOver(*this, std::move(other));
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      created_(other.created_),
      kept_(other.kept_),
      outOfSpace_(other.outOfSpace_),
      sentBack_(other.sentBack_),
      waitedFor_(other.waitedFor_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    created_ = other.created_;
    kept_ = other.kept_;
    outOfSpace_ = other.outOfSpace_;
    sentBack_ = other.sentBack_;
    waitedFor_ = other.waitedFor_;
  }
  return *this;
}

OutputFile::~OutputFile() {
  Discard();
}

void OutputFile::Remove() {
  kept_ = false;
  Discard();
}

bool OutputFile::WriteRepeated(std::uint8_t byte, std::uint64_t count) {
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min<std::uint64_t>(count, kRepeatBlock)), byte);
  while (count > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size()));
    if (!Write(std::span(block.data(), n))) return false;
    count -= n;
  }
  return true;
}

std::optional<std::uint64_t> InputStream::Remaining(std::uint64_t limit) {
  // A file under /proc says 0 and holds more: a length below what was read is no length.
  if (length_ && *length_ >= position_) return *length_ - position_;
  std::vector<std::uint8_t> block(64 * 1024);
  std::uint64_t counted = 0;
  while (counted <= limit) {
    const auto n = Read(block);
    if (!n) return std::nullopt;
    if (*n == 0) break;
    counted += *n;
  }
  return counted;
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      lockFd_(std::exchange(other.lockFd_, -1)),
      size_(other.size_),
      identity_(other.identity_) {}

FileStamp InputFile::Stamp() const {
  return {identity_.device,
          identity_.inode,
          size_,
          identity_.modifiedSeconds,
          identity_.modifiedNanoseconds,
          identity_.changedSeconds,
          identity_.changedNanoseconds};
}

FileInPlace::FileInPlace(FileInPlace&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      outOfSpace_(other.outOfSpace_),
      writtenFrom_(other.writtenFrom_),
      writtenTo_(other.writtenTo_),
      sentFrom_(other.sentFrom_),
      sentTo_(other.sentTo_) {}

bool FileInPlace::WriteRepeatedAt(std::uint64_t offset, std::uint8_t byte, std::uint64_t count) {
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min<std::uint64_t>(count, kRepeatBlock)), byte);
  while (count > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size()));
    if (!WriteAt(offset, std::span(block.data(), n))) return false;
    offset += n;
    count -= n;
  }
  return true;
}

void FileInPlace::Wrote(std::uint64_t offset, std::size_t length) {
  if (writtenFrom_ == writtenTo_) {
    writtenFrom_ = offset;
    writtenTo_ = offset + length;
  } else {
    writtenFrom_ = std::min(writtenFrom_, offset);
    writtenTo_ = std::max<std::uint64_t>(writtenTo_, offset + length);
  }
}

ScratchFile::ScratchFile(ScratchFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), outOfSpace_(other.outOfSpace_) {}

InputStream::InputStream(InputStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      length_(other.length_),
      position_(other.position_),
      first_(other.first_) {}

}  // namespace files
