// Sorting a folder's entries for a listing: natural order of names over the search folding.
#include "diskimage/fat12_order.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "platform/text/search_fold.h"

namespace diskimage::fat12 {
namespace {

bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

// Natural order of two folded texts: digits by value (leading zeros aside), the rest by code.
int CompareFolded(const std::u32string& a, const std::u32string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t endA = i;
      std::size_t endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      std::size_t fromA = i;
      std::size_t fromB = j;
      while (fromA + 1 < endA && a[fromA] == U'0') ++fromA;
      while (fromB + 1 < endB && b[fromB] == U'0') ++fromB;
      // More digits, a larger number; as many, the first digit that differs.
      if (endA - fromA != endB - fromB) return endA - fromA < endB - fromB ? -1 : 1;
      for (; fromA < endA; ++fromA, ++fromB) {
        if (a[fromA] != b[fromB]) return a[fromA] < b[fromB] ? -1 : 1;
      }
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

auto TimeOf(const DosTime& t) {
  return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
  if (const int folded = CompareFolded(text::FoldUtf8(a), text::FoldUtf8(b)); folded != 0) {
    return folded;
  }
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::vector<int> SortedNodes(const DiskTree& tree, std::vector<int> nodes, SortKey key,
                             bool ascending) {
  const auto entry = [&tree](int node) -> const EntryInfo& {
    return tree.nodes[static_cast<std::size_t>(node)].entry;
  };
  // By the key alone: negative, 0 or positive.
  const auto byKey = [&](const EntryInfo& a, const EntryInfo& b) {
    switch (key) {
      case SortKey::kSize:
        return a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
      case SortKey::kModified: {
        const auto ta = TimeOf(a.modified);
        const auto tb = TimeOf(b.modified);
        return ta == tb ? 0 : (ta < tb ? -1 : 1);
      }
      case SortKey::kAttributes: {
        const std::string la = AttributeLetters(a.attributes);
        const std::string lb = AttributeLetters(b.attributes);
        return la == lb ? 0 : (la < lb ? -1 : 1);
      }
      case SortKey::kName:
        break;
    }
    return NaturalCompare(a.name, b.name);
  };
  std::stable_sort(nodes.begin(), nodes.end(), [&](int na, int nb) {
    const EntryInfo& a = entry(na);
    const EntryInfo& b = entry(nb);
    if (a.IsFolder() != b.IsFolder()) return a.IsFolder();
    int order = byKey(a, b);
    if (order == 0) order = NaturalCompare(a.name, b.name);
    return ascending ? order < 0 : order > 0;
  });
  return nodes;
}

}  // namespace diskimage::fat12
