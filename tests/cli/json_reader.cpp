// A small, strict JSON reader.
#include "tests/cli/json_reader.h"

#include <cctype>

namespace cli_test {
namespace {

// Parses one JSON text by recursive descent into a tree of JsonValue. Document calls Value, which
// picks a branch by the next character; Array and Object call Value again for what they hold. All
// of them share the position at_, which only moves forward, so a failure is not rewound: an empty
// optional or false passes up and ends the whole parse. The text is only viewed and must outlive
// the reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Document() {
    std::optional<JsonValue> value = Value();
    SkipBlanks();
    // Anything but blanks after the value fails the parse, so "1 2" is refused.
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Skips no blanks first, unlike Take, because String uses it between the two halves of an
  // escaped pair. It does not check where the word ends: in "truex" the x is left for the caller
  // to refuse.
  bool TakeWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<JsonValue> Value() {
    SkipBlanks();
    if (at_ >= text_.size()) return std::nullopt;
    JsonValue value;
    const char c = text_[at_];
    if (c == '{') return Object();
    if (c == '[') return Array();
    if (c == '"') {
      value.type = JsonValue::Type::kString;
      if (!String(value.text)) return std::nullopt;
      return value;
    }
    for (const bool boolean : {true, false}) {
      if (TakeWord(boolean ? "true" : "false")) {
        value.type = JsonValue::Type::kBool;
        value.boolean = boolean;
        return value;
      }
    }
    // The value goes back untouched, so null rests on the type a new JsonValue starts with.
    if (TakeWord("null")) return value;
    return Number();
  }

  // Accepts an optional minus and digits, and keeps them as text, so no size of number overflows.
  // In "1.5" it stops at the dot, which the caller then refuses.
  std::optional<JsonValue> Number() {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const std::size_t digits = at_;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    // Refuses a lone minus and leading zeros: "0" and "-0" pass, "01" does not.
    if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1)) return std::nullopt;
    JsonValue value;
    value.type = JsonValue::Type::kNumber;
    value.text = std::string(text_.substr(start, at_ - start));
    return value;
  }

  std::optional<JsonValue> Array() {
    JsonValue value;
    value.type = JsonValue::Type::kArray;
    Take('[');
    if (Take(']')) return value;
    do {
      std::optional<JsonValue> item = Value();
      if (!item) return std::nullopt;
      value.items.push_back(std::move(*item));
    } while (Take(','));
    if (!Take(']')) return std::nullopt;
    return value;
  }

  std::optional<JsonValue> Object() {
    JsonValue value;
    value.type = JsonValue::Type::kObject;
    Take('{');
    if (Take('}')) return value;
    do {
      std::string key;
      // String expects the quote right at at_, so blanks before a key are skipped here.
      SkipBlanks();
      if (!String(key) || !Take(':')) return std::nullopt;
      std::optional<JsonValue> member = Value();
      // A repeated key fails the parse; emplace alone would silently keep the first value.
      if (!member || value.members.count(key) != 0) return std::nullopt;
      value.members.emplace(std::move(key), std::move(*member));
    } while (Take(','));
    if (!Take('}')) return std::nullopt;
    return value;
  }

  // The lead byte tells the length and each later byte carries six bits: 0xE9 becomes C3 A9.
  static void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  std::optional<unsigned> Hex4() {
    // Checked once for all four digits, so the loop can read without a bounds test.
    if (at_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }

  // Appends to out, which callers pass empty; after a failure it may hold part of the string.
  // Bytes from 0x80 up are copied as they are, without a UTF-8 check.
  bool String(std::string& out) {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;  // must have been escaped
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          std::optional<unsigned> cp = Hex4();
          if (!cp) return false;
          // A high surrogate must be followed at once by an escaped low one.
          if (*cp >= 0xD800 && *cp < 0xDC00) {
            if (!TakeWord("\\u")) return false;
            const std::optional<unsigned> low = Hex4();
            if (!low || *low < 0xDC00 || *low >= 0xE000) return false;
            // Each half gives ten bits: D83D and DE00 make 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*cp >= 0xDC00 && *cp < 0xE000) {
            return false;
          }
          AppendUtf8(out, *cp);
          break;
        }
        default:
          return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<JsonValue> ParseJson(std::string_view text) {
  return Reader(text).Document();
}

}  // namespace cli_test
