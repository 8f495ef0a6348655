// glibc's iconv "CP1250", for checking the codec.
#include <iconv.h>

#include "tests/core/system_cp1250.h"

namespace cp1250_test {
namespace {

// iconv_open reports failure as (iconv_t)-1, not as null, so a descriptor is compared with this
// before it is used or closed.
const auto kClosed = reinterpret_cast<iconv_t>(-1);

std::optional<std::string> Convert(void* cd, std::string_view input) {
  const auto conversion = static_cast<iconv_t>(cd);
  // Null buffers reset the descriptor to its initial state, since the same one serves call after
  // call.
  iconv(conversion, nullptr, nullptr, nullptr, nullptr);
  std::string in(input);
  std::string out(input.size() * 4 + 8, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  // One bad character fails the whole input; what was converted before it is dropped.
  if (iconv(conversion, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  // iconv has lowered outLeft by the bytes it wrote: "A" gets 12 bytes of room, 11 stay free, 1 is
  // kept.
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

SystemCp1250::SystemCp1250()
    : decoder_(iconv_open("UTF-8", "CP1250")), encoder_(iconv_open("CP1250", "UTF-8")) {}

SystemCp1250::~SystemCp1250() {
  if (decoder_ != kClosed) iconv_close(static_cast<iconv_t>(decoder_));
  if (encoder_ != kClosed) iconv_close(static_cast<iconv_t>(encoder_));
}

bool SystemCp1250::Ok() const {
  return decoder_ != kClosed && encoder_ != kClosed;
}

std::optional<std::string> SystemCp1250::Decode(std::string_view cp1250) {
  return Convert(decoder_, cp1250);
}

std::optional<std::string> SystemCp1250::Encode(std::string_view utf8) {
  return Convert(encoder_, utf8);
}

}  // namespace cp1250_test
