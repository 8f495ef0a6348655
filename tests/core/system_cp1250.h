// The operating system's own Windows-1250 conversion, against which the codec is checked: glibc's
// iconv "CP1250" on Linux, the code page 1250 of MultiByteToWideChar on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cp1250_test {

class SystemCp1250 {
 public:
  SystemCp1250();
  ~SystemCp1250();
  SystemCp1250(const SystemCp1250&) = delete;
  SystemCp1250& operator=(const SystemCp1250&) = delete;

  // Whether this system converts Windows-1250 at all.
  bool Ok() const;
  // Windows-1250 bytes as UTF-8; nothing where a byte is no character of the code page.
  std::optional<std::string> Decode(std::string_view cp1250);
  // UTF-8 as Windows-1250; nothing where a character has no byte.
  std::optional<std::string> Encode(std::string_view utf8);

 private:
  void* decoder_ = nullptr;
  void* encoder_ = nullptr;
};

}  // namespace cp1250_test
