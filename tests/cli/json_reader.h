// A small, strict JSON reader for the tests of `vrx list --json`: it refuses what a real
// parser would refuse (raw control characters in strings, bad escapes, trailing text).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli_test {

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  std::string text;  // a string's UTF-8 value, or a number as written
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;
};

// The one value that `text` holds, or nothing when it is not valid JSON.
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace cli_test
