// The pattern of a find: shell-style wildcards, compared without regard to case or diacritics.
//
// - "*" stands for any run of characters ("/" included), "?" for one character, "[abc]",
//   "[a-z]" for one of a set and "[!abc]" or "[^abc]" for one not in it; a "[" without its "]"
//   is an ordinary character.
// - A pattern without wildcards is found anywhere in a text ("hry" finds "Hry řeší"); one with
//   wildcards must match the whole text ("*.exe" finds the names that end in ".exe").
// - A pattern with a "/" is compared with the path of a file from the disk's root
//   ("/GAMES/PRINCE.EXE"): one that begins with "/" from the root, any other from the start of
//   any folder's name ("games/*.exe" finds "/OLD/GAMES/X.EXE" too). Without a "/" it is
//   compared with names: a disk's name and label, and each file's name as it is shown (its
//   long name where it has one, else its short name).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace diskimage {

class NamePattern {
 public:
  // The pattern of `utf8`; nothing when it is empty.
  static std::optional<NamePattern> Compile(std::string_view utf8);

  // Whether the pattern matches `folded` (text folded by text::FoldUtf8 or AppendFolded).
  bool Matches(std::u32string_view folded) const;
  // The same for folded text that is all ASCII, one byte a character: most names are, and
  // their bytes are searched faster.
  bool MatchesAscii(std::string_view folded) const;
  // Whether the pattern matches UTF-8 text.
  bool MatchesText(std::string_view utf8) const;
  // The same for a name as it is stored, UTF-16 units or code page 852 bytes, where that can be
  // told without folding it first (the pattern is plain text found anywhere, and what of the
  // name comes before a match is ASCII); nothing where it cannot. A find tries every name of
  // every disk, and most names and patterns are such.
  std::optional<bool> MatchesUnfolded(std::u16string_view units) const;
  std::optional<bool> MatchesUnfolded(std::span<const std::uint8_t> bytes) const;
  // Whether the pattern is compared with paths rather than names.
  bool MatchesPaths() const { return paths_; }

 private:
  enum class Kind { kCharacter, kAny, kStar, kSet };
  struct Token {
    Kind kind = Kind::kCharacter;
    char32_t character = 0;
    std::size_t set = 0;  // for kSet, its index in sets_
  };
  struct Set {
    std::vector<std::pair<char32_t, char32_t>> ranges;  // folded, both ends included
    bool negated = false;
    bool Contains(char32_t c) const;
  };
  bool TokenMatches(const Token& token, char32_t c) const;
  template <typename Char>
  bool MatchesWildcards(std::basic_string_view<Char> text) const;
  template <typename Units>
  std::optional<bool> FindInAscii(const Units& units) const;

  std::vector<Token> tokens_;
  std::vector<Set> sets_;
  bool paths_ = false;
  // A pattern without wildcards is a search for its folded text: found anywhere, or (a path
  // from the root) at the start. Most patterns are such, and a find tries every name.
  enum class Plain { kNo, kAnywhere, kAtStart };
  Plain plain_ = Plain::kNo;
  std::u32string literal_;
  std::optional<std::string> asciiLiteral_;  // the literal, when it is all ASCII
};

}  // namespace diskimage
