// The key bar's line: items joined with two blanks, and the lightest items
// left out, the last of them first, until the line fits 80 characters.
#include "engine/screen/key_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

TEST(KeyBar, LightestItemsGiveWayLastFirst) {
  using W = KeyWeight;
  const std::string k30(30, 'k');  // an item of 30 + 1 + 4 characters
  const std::string z90(90, 'z');
  struct Case {
    const char* name;
    std::vector<KeyBarItem> items;
    std::string line;
  };
  const Case cases[] = {
      {"fits", {{"Enter", "Next", W::kMinor}, {"F1", "Help", W::kMajor}}, "Enter Next  F1 Help"},
      {"a key alone", {{"Printed to PRINTER.TXT", {}, W::kMinor}}, "Printed to PRINTER.TXT"},
      {"the last minor goes first",
       {{k30, "aaaa", W::kMinor}, {k30, "bbbb", W::kMajor}, {k30, "cccc", W::kMinor}},
       k30 + " aaaa  " + k30 + " bbbb"},
      {"then the next lightest",
       {{k30, "aaaa", W::kUsual},
        {k30, "bbbb", W::kMajor},
        {k30, "cccc", W::kMajor},
        {"x", "y", W::kMinor}},
       k30 + " bbbb  " + k30 + " cccc"},
      {"one item too long is cut", {{z90, {}, W::kMajor}}, std::string(80, 'z')},
  };
  for (const Case& c : cases) {
    const std::string line = fit_key_bar(c.items);
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_LE(line.size(), kKeyBarWidth) << c.name;
  }
}

}  // namespace
}  // namespace zv
