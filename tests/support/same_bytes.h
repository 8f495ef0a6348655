// Comparing large byte sequences in tests: on a mismatch, report where, not every byte.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>

#include "container/layout.h"

namespace testing_support {

inline ::testing::AssertionResult SameBytes(std::span<const std::uint8_t> actual,
                                            std::span<const std::uint8_t> expected) {
  const auto [a, e] = std::ranges::mismatch(actual, expected);
  if (a == actual.end() && e == expected.end()) return ::testing::AssertionSuccess();
  const auto at = static_cast<std::size_t>(a - actual.begin());
  auto failure = ::testing::AssertionFailure();
  failure << "lengths " << actual.size() << " and " << expected.size() << ", first difference at "
          << at << " (virtual disk " << at / vrx::kSlotSize << ")";
  if (a != actual.end() && e != expected.end()) {
    // Each << of an AssertionResult starts a fresh stream, so format the bytes beforehand.
    std::ostringstream bytes;
    bytes << std::hex << ": 0x" << int{*a} << " instead of 0x" << int{*e};
    failure << bytes.str();
  }
  return failure;
}

}  // namespace testing_support
