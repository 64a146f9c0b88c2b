#include "engine/core/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

// Slots written as "X|V|B|E|L|S|M|C|F" for compact expectations.
std::string joined(const StartupParameters& p) {
  std::string out;
  for (size_t i = 0; i < p.slots.size(); ++i) {
    if (i > 0) out += '|';
    out += p.slots[i];
  }
  return out;
}

struct SlotCase {
  const char* tail;
  const char* slots;  // "X|V|B|E|L|S|M|C|F"
  int parameter_count;
};

class CommandLineSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(CommandLineSlots, FillsSlots) {
  const SlotCase& c = GetParam();
  auto params = read_command_line(c.tail);
  ASSERT_TRUE(params.has_value()) << "tail: [" << c.tail << "]";
  EXPECT_EQ(joined(*params), c.slots) << "tail: [" << c.tail << "]";
  EXPECT_EQ(params->parameter_count, c.parameter_count) << "tail: [" << c.tail << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineSlots,
    ::testing::Values(SlotCase{"", "||||||||", 0}, SlotCase{"   ", "||||||||", 0},
                      // Switches set their slots to one blank; several letters in one switch.
                      SlotCase{"/V", "| |||||||", 2}, SlotCase{"/BE", "|| | |||||", 4},
                      SlotCase{"/m", "|||||| ||", 7}, SlotCase{"/Q", "||||||||", 0},
                      SlotCase{"/v/b", "| | ||||||", 3},
                      // Keywords: text after the first "=", a blank when empty, any word
                      // beginning with the letter.
                      SlotCase{"V=0", "|0|||||||", 2}, SlotCase{"V=5X", "|5X|||||||", 2},
                      SlotCase{"VIDEO=5", "|5|||||||", 2}, SlotCase{"b=n", "||n||||||", 3},
                      SlotCase{"S=", "||||| |||", 6}, SlotCase{"F=a=b", "||||||||a=b", 9},
                      // A later keyword for the same letter overwrites an earlier one,
                      // and a keyword overwrites a switch.
                      SlotCase{"V=1 V=2", "|2|||||||", 2}, SlotCase{"/V V=7", "|7|||||||", 2},
                      SlotCase{"V=7 /V", "|7|||||||", 2},
                      // Positional items fill the free slots in order; empty items count.
                      SlotCase{"A,,B", "A||B||||||", 3}, SlotCase{"A,B", "A|B|||||||", 2},
                      SlotCase{"A , B", "A||B||||||", 3}, SlotCase{",A", "|A|||||||", 2},
                      SlotCase{"A B=N C", "A|C|N||||||", 3}, SlotCase{"/X P Q", " |P|Q||||||", 3},
                      SlotCase{"1 2 3 4 5 6 7 8 9 10 11", "1|2|3|4|5|6|7|8|9", 9},
                      // Quoted items keep blanks and commas; a missing closing quote runs
                      // to the end of the line; a quoted word beginning with "/" is a switch.
                      SlotCase{"\"a b,c\" Z", "a b,c|Z|||||||", 2},
                      SlotCase{"A \"rest of, line", "A|rest of, line|||||||", 2},
                      SlotCase{"\"\" B", "|B|||||||", 2},
                      // Control characters are blanks.
                      SlotCase{"A\tB", "A|B|||||||", 2}));

TEST(CommandLine, SlotsAreCutTo78Characters) {
  std::string word(100, 'k');
  auto positional = read_command_line(word);
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional->slots[0], std::string(78, 'k'));
  auto keyword = read_command_line("V=" + word);
  ASSERT_TRUE(keyword);
  EXPECT_EQ(keyword->slot('V'), std::string(78, 'k'));
}

TEST(CommandLine, EighteenItemsAreAcceptedNineteenAreNot) {
  std::string eighteen;
  for (int i = 1; i <= 18; ++i) eighteen += "w" + std::to_string(i) + " ";
  EXPECT_TRUE(read_command_line(eighteen).has_value());
  EXPECT_FALSE(read_command_line(eighteen + "w19").has_value());
  // Empty items are counted as they are made.
  EXPECT_TRUE(read_command_line(std::string(17, ',') + "x").has_value());
  EXPECT_FALSE(read_command_line(std::string(18, ',') + "x").has_value());
  EXPECT_FALSE(read_command_line(std::string(19, ',')).has_value());
}

TEST(CommandLine, SplitItems) {
  struct Case {
    const char* tail;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"A,,B", {"A", "", "B"}},
      {"A,B", {"A", "B"}},
      {"A,", {"A"}},
      {"A,,", {"A", ""}},
      {"\"x,y\",z", {"x,y", "z"}},
      {"\"open", {"open"}},
      {"a\x01\x1f"
       "b",
       {"a", "b"}},
  };
  for (const Case& c : cases) {
    auto items = split_command_tail(c.tail);
    ASSERT_TRUE(items) << c.tail;
    EXPECT_EQ(*items, c.items) << "tail: [" << c.tail << "]";
  }
}

// The shell has split the line and taken its quotes away; every argument
// stays one item: an argument with blanks, control characters or commas, or
// an empty one, is one quoted item, and an argument with its own double
// quotes is taken as written.
TEST(CommandLine, TailFromArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {{}, "", {}},
      {{"V=5", "/B"}, "V=5 /B", {"V=5", "/B"}},
      {{"a b", ""}, "\"a b\" \"\"", {"a b", ""}},
      {{"tab\there"}, "\"tab\there\"", {"tab here"}},
      {{"A,,B"}, "\"A,,B\"", {"A,,B"}},
      {{"A,B", "C"}, "\"A,B\" C", {"A,B", "C"}},
      {{"a b,c"}, "\"a b,c\"", {"a b,c"}},
      {{"\"x y\"", "z"}, "\"x y\" z", {"x y", "z"}},
      {{"\"open end"}, "\"open end", {"open end"}},
  };
  for (const Case& c : cases) {
    std::string tail = build_command_tail(c.args);
    EXPECT_EQ(tail, c.tail);
    auto items = split_command_tail(tail);
    ASSERT_TRUE(items) << tail;
    EXPECT_EQ(*items, c.items) << "tail: [" << tail << "]";
  }
  const char* argv[] = {"zelvantor", "x y", "B=N", ",,q"};
  auto params = read_command_line(build_command_tail(4, argv));
  ASSERT_TRUE(params);
  EXPECT_EQ(params->slot('X'), "x y");
  EXPECT_EQ(params->slot('V'), ",,q");
  EXPECT_EQ(params->slot('B'), "N");
  EXPECT_EQ(params->slot('E'), "");
  EXPECT_EQ(params->parameter_count, 3);
  // Commas inside one argument make no further items.
  const char* commas[] = {"zelvantor", "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s"};
  auto one = read_command_line(build_command_tail(2, commas));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->slot('X'), "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s");
}

// Options are told from the parameter items by their first characters; the
// items keep their order and stay as they were.
TEST(ProgramOptions, OptionsAreToldFromItems) {
  struct Case {
    std::vector<std::string> args;
    ProgramRequest request;
    std::string option;
    std::vector<std::string> items;
  };
  using R = ProgramRequest;
  const Case cases[] = {
      {{}, R::kRun, "", {}},
      {{"/BE", "V=5", "-", "-5", ""}, R::kRun, "", {"/BE", "V=5", "-", "-5", ""}},
      {{"B=N", "--help"}, R::kHelp, "", {"B=N"}},
      {{"-V", "--help"}, R::kVersion, "", {}},
      {{"--colour", "-h"}, R::kUnknownOption, "--colour", {}},
      {{"-hV"}, R::kUnknownOption, "-hV", {}},
      {{"--", "--help", "-V"}, R::kRun, "", {"--help", "-V"}},
      {{"A", "--", "--"}, R::kRun, "", {"A", "--"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    ProgramOptions o = read_program_options(c.args);
    EXPECT_EQ(o.request, c.request) << shown;
    EXPECT_EQ(o.option, c.option) << shown;
    EXPECT_EQ(o.items, c.items) << shown;
  }
}

}  // namespace
}  // namespace zv
