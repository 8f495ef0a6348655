// The parts of an absolute path inside a FAT file system ("/GAMES/README.TXT").
#pragma once

#include <string>

namespace testing_support {

// The folder holding `path` ("/" for one in the root).
inline std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name of `path` within its folder.
inline std::string Leaf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

}  // namespace testing_support
