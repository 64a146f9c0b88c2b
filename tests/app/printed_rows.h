// Expected printed text of the program's reports and listings: every row
// ends with a line feed and two carriage returns, and a row with text is
// padded with blanks to 79 columns.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace zv::test {

inline const std::string kEnd = "\n\r\r";

// One printed row: texts at 1-based columns, padded to 79 columns.
inline std::string row(std::initializer_list<std::pair<int, std::string>> cells) {
  std::string s;
  for (const auto& [col, text] : cells) {
    EXPECT_LE(s.size(), size_t(col - 1)) << text;
    s.resize(size_t(col - 1), ' ');
    s += text;
  }
  EXPECT_LE(s.size(), 79u) << s;
  s.resize(79, ' ');
  return s + kEnd;
}

// A row of 79 "=".
inline const std::string kRule = row({{1, std::string(79, '=')}});

}  // namespace zv::test
