// Tables of test cases: rows named by their `name` field, in the test's name and its report.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testing_support {

// INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(kRows), testing_support::RowName());
struct RowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

// Shows a row by its name where a test fails; a test file brings it in with
// `using testing_support::PrintTo;` beside its rows.
template <typename Row>
requires requires(const Row& row) {
  std::string(row.name);
}
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

}  // namespace testing_support
