// The pattern of a find, compiled once and matched against folded text.
#include "diskimage/name_pattern.h"

#include <algorithm>
#include <type_traits>

#include "platform/text/search_fold.h"
#include "platform/text/utf8.h"

namespace diskimage {
namespace {

// The code points of UTF-8 text, a malformed byte as U+FFFD.
std::u32string CodePoints(std::string_view utf8) {
  std::u32string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto cp = text::NextUtf8(utf8, pos);
    if (cp) {
      out.push_back(*cp);
    } else {
      out.push_back(text::kReplacementCharacter);
      ++pos;
    }
  }
  return out;
}

// The first character `c` folds to (a letter such as "ß" folds to two; a set takes the first).
char32_t FoldedOne(char32_t c) {
  std::u32string folded;
  text::AppendFolded(c, folded);
  return folded.empty() ? c : folded.front();
}

}  // namespace

bool NamePattern::Set::Contains(char32_t c) const {
  bool inside = false;
  for (const auto& [low, high] : ranges) inside = inside || (c >= low && c <= high);
  return inside != negated;
}

std::optional<NamePattern> NamePattern::Compile(std::string_view utf8) {
  if (utf8.empty()) return std::nullopt;
  const std::u32string pattern = CodePoints(utf8);
  NamePattern compiled;
  bool wildcards = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char32_t c = pattern[i];
    if (c == '/') compiled.paths_ = true;
    if (c == '*' || c == '?') {
      compiled.tokens_.push_back({c == '*' ? Kind::kStar : Kind::kAny, 0, 0});
      wildcards = true;
      continue;
    }
    if (c == '[') {
      // A set runs to the next "]" that is not its first member.
      std::size_t j = i + 1;
      Set set;
      if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) {
        set.negated = true;
        ++j;
      }
      const std::size_t first = j;
      while (j < pattern.size() && (pattern[j] != ']' || j == first)) ++j;
      if (j < pattern.size()) {
        for (std::size_t k = first; k < j; ++k) {
          const char32_t low = FoldedOne(pattern[k]);
          if (k + 2 < j && pattern[k + 1] == '-') {
            set.ranges.emplace_back(low, FoldedOne(pattern[k + 2]));
            k += 2;
          } else {
            set.ranges.emplace_back(low, low);
          }
        }
        compiled.tokens_.push_back({Kind::kSet, 0, compiled.sets_.size()});
        compiled.sets_.push_back(std::move(set));
        wildcards = true;
        i = j;
        continue;
      }
    }
    std::u32string folded;
    text::AppendFolded(c, folded);
    for (const char32_t f : folded) compiled.tokens_.push_back({Kind::kCharacter, f, 0});
  }
  const Token star{Kind::kStar, 0, 0};
  if (!wildcards) {
    // Found anywhere; a path from the root only at the start.
    for (const Token& token : compiled.tokens_) compiled.literal_.push_back(token.character);
    if (std::ranges::all_of(compiled.literal_, [](char32_t c) { return c < 0x80; })) {
      compiled.asciiLiteral_.emplace(compiled.literal_.begin(), compiled.literal_.end());
    }
    compiled.plain_ = pattern.front() == '/' ? Plain::kAtStart : Plain::kAnywhere;
    if (pattern.front() != '/') compiled.tokens_.insert(compiled.tokens_.begin(), star);
    compiled.tokens_.push_back(star);
  } else if (compiled.paths_ && pattern.front() != '/' &&
             compiled.tokens_.front().kind != Kind::kStar) {
    // A path pattern may begin in any folder.
    compiled.tokens_.insert(compiled.tokens_.begin(), {star, {Kind::kCharacter, '/', 0}});
  }
  return compiled;
}

bool NamePattern::TokenMatches(const Token& token, char32_t c) const {
  switch (token.kind) {
    case Kind::kCharacter:
      return token.character == c;
    case Kind::kAny:
      return true;
    case Kind::kSet:
      return sets_[token.set].Contains(c);
    case Kind::kStar:
      return false;
  }
  return false;
}

bool NamePattern::Matches(std::u32string_view text) const {
  if (plain_ == Plain::kAnywhere) return text.find(literal_) != std::u32string_view::npos;
  if (plain_ == Plain::kAtStart) return text.starts_with(literal_);
  return MatchesWildcards(text);
}

bool NamePattern::MatchesAscii(std::string_view text) const {
  if (plain_ == Plain::kNo) return MatchesWildcards(text);
  // A literal beyond ASCII is in no ASCII text.
  if (!asciiLiteral_) return false;
  const std::string_view literal = *asciiLiteral_;
  if (plain_ == Plain::kAtStart) return text.starts_with(literal);
  // Names are short: a loop of our own beats a call into the library for each of them.
  if (literal.size() > text.size()) return false;
  for (std::size_t at = 0; at + literal.size() <= text.size(); ++at) {
    if (text[at] == literal[0] && text.substr(at, literal.size()) == literal) return true;
  }
  return false;
}

std::optional<bool> NamePattern::MatchesUnfolded(std::u16string_view units) const {
  return FindInAscii(units);
}

std::optional<bool> NamePattern::MatchesUnfolded(std::span<const std::uint8_t> bytes) const {
  return FindInAscii(bytes);
}

template <typename Units>
std::optional<bool> NamePattern::FindInAscii(const Units& units) const {
  if (plain_ != Plain::kAnywhere || !asciiLiteral_) return std::nullopt;
  const std::string_view literal = *asciiLiteral_;
  const auto lower = [](unsigned unit) { return unit - 'A' < 26u ? unit + ('a' - 'A') : unit; };
  const auto first = static_cast<unsigned char>(literal[0]);
  // A letter is found in either case: "h" | 0x20 and "H" | 0x20 are both "h".
  const unsigned either = first - unsigned{'a'} < 26u ? 0x20 : 0;
  // Folding turns each ASCII character into its lower case alone, so a run of the literal's
  // ASCII in the stored name is a match of the folded name. Without one the answer is no only
  // when the name is all ASCII: other letters may fold into the literal ("é" into "e").
  unsigned seen = 0;
  const std::size_t n = units.size();
  for (std::size_t at = 0; at < n; ++at) {
    const unsigned unit = units[at];
    seen |= unit;
    if ((unit | either) != first) continue;
    std::size_t i = 1;
    while (i < literal.size() && at + i < n &&
           lower(units[at + i]) == static_cast<unsigned char>(literal[i])) {
      ++i;
    }
    if (i == literal.size()) return true;
  }
  if (seen >= 0x80) return std::nullopt;
  return false;
}

template <typename Char>
bool NamePattern::MatchesWildcards(std::basic_string_view<Char> text) const {
  // Each "*" takes as little as it can, and one more character whenever what follows fails:
  // linear for the patterns people type, never worse than text x pattern.
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t starAt = tokens_.size();
  std::size_t starText = 0;
  while (t < text.size()) {
    if (p < tokens_.size() && tokens_[p].kind == Kind::kStar) {
      starAt = p++;
      starText = t;
    } else if (p < tokens_.size() &&
               TokenMatches(tokens_[p], static_cast<char32_t>(
                                            static_cast<std::make_unsigned_t<Char>>(text[t])))) {
      ++p;
      ++t;
    } else if (starAt < tokens_.size()) {
      p = starAt + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < tokens_.size() && tokens_[p].kind == Kind::kStar) ++p;
  return p == tokens_.size();
}

bool NamePattern::MatchesText(std::string_view utf8) const {
  return Matches(text::FoldUtf8(utf8));
}

}  // namespace diskimage
