#include "engine/core/number_reader.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

struct ReaderCase {
  const char* text;
  int32_t value;
  bool error;
};

TEST(NumberReader, RadixSignAndErrorsFollowTheText) {
  const ReaderCase cases[] = {
      {"", 0, false},
      {"   ", 0, false},
      {"42", 42, false},
      {"  42  ", 42, false},
      {"+42", 42, false},
      {"-42", -42, false},
      {"1FH", 31, false},
      {"1fh", 31, false},
      {"101B", 5, false},
      {"17O", 15, false},
      {"-10H", -16, false},
      {"H", 0, true},      // radix letter alone
      {"-B", 0, true},     // sign and radix letter only
      {"12,5", 12, true},  // stops on the comma
      {"1X2", 1, true},
      {"12X", 12, true},  // a last character that is no digit
      {"4 2", 4, true},
      {"2147483647", 2147483647, false},
      {"2147483648", 214748364, true},  // reaching 2^31 stops the reading
      {"1012B", 5, true},               // 2 is no binary digit
      {"5X", 5, true},                  // the value so far stays for callers that want it
  };
  for (const auto& c : cases) {
    NumberRead r = read_number(c.text);
    EXPECT_EQ(r.value, c.value) << "text '" << c.text << "'";
    EXPECT_EQ(r.error, c.error) << "text '" << c.text << "'";
  }
}

}  // namespace
}  // namespace zv
