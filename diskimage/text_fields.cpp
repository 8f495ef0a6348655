// Fixed-width text fields taken from disk bytes, and left-padded numbers.
#include "diskimage/text_fields.h"

namespace diskimage {
namespace {

constexpr char kUnshown = '?';

// Byte `index` of the field at `start`; a zero byte beyond the span.
std::uint8_t ByteAt(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t index) {
  if (start >= bytes.size() || index >= bytes.size() - start) return 0;
  return bytes[start + index];
}

}  // namespace

std::string FieldText(std::span<const std::uint8_t> bytes, std::size_t start, int length,
                      char fill) {
  if (length <= 0) return {};
  const auto width = static_cast<std::size_t>(length);
  std::string out;
  out.reserve(width);
  for (std::size_t i = 0; i < width; ++i) {
    const std::uint8_t byte = ByteAt(bytes, start, i);
    if (byte == 0) break;
    out.push_back(byte < 0x20 ? kUnshown : static_cast<char>(byte));
  }
  // A one-character field is never filled: its zero byte shows.
  if (width == 1 && out.empty()) return std::string(1, kUnshown);
  out.resize(width, fill);
  return out;
}

std::string_view TrimBlanks(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

std::string PadNumber(long long number, int width, std::string_view pad) {
  const std::string digits = std::to_string(number);
  std::string out;
  for (auto missing = static_cast<long long>(width) - static_cast<long long>(digits.size());
       missing > 0; --missing) {
    out.append(pad);
  }
  return out.append(digits);
}

}  // namespace diskimage
