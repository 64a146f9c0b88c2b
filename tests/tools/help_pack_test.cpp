/*
 * Runs the help-pack command of tbxutil on small text descriptions and checks what comes out. For
 * accepted descriptions, the packed bytes are read back with the engine's own help reader: first
 * the index, then a topic at the offset its index entry gives. For refused ones, the exit status
 * and the logged message are checked. The tests share fixed file names in the fixture's folder, so
 * output and log must be read before the next pack replaces them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/windows/help_file.h"
#include "tests/support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

class HelpPackTest : public ::testing::Test {
 protected:
  // Returns the command's exit status, or -1 if it did not exit normally. The options go into the
  // shell line unquoted, so "--format 1" arrives as two arguments and an empty string adds none.
  int pack(const std::string& description, const std::string& options = "") {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command reads it.
    std::ofstream(dir_ / "help.txt") << description;
    std::string cmd = std::string(ZV_TBXUTIL_PATH) + " help-pack " + options + " " +
                      (dir_ / "help.txt").string() + " " + (dir_ / "OUT.HLP").string() + " >" +
                      (dir_ / "log").string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::vector<uint8_t> output() {
    std::ifstream in(dir_ / "OUT.HLP", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  std::string log() {
    std::ifstream in(dir_ / "log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Must stay declared before dir_, which is initialised from it.
  const test::TempFolder folder_{"zv_helppack"};
  const fs::path dir_ = folder_.path();
};

// A link line gives row, column and width, counted from 1, then the target: 2 3 5 covers "Files"
// inside the box. The first link names no colours, so its highlight has to be derived; the second
// sets its own key and colours. The lower-case targets must still find FILES and KEYS.
const char* kDescription =
    "# the help of the sales program\n"
    "topic main\n"
    "colour 1F\n"
    "link 2 3 5 files\n"
    "link 3 3 4 keys K 1E 71\n"
    "|┌──────────┐\n"
    "|│ Files    │\n"
    "|│ Keys     │\n"
    "|└──────────┘\n"
    "topic FILES\n"
    "size 3 30\n"
    "at 2 40\n"
    "|The six data files.\n"
    "topic KEYS\n"
    "|F1 shows help.\n";

TEST_F(HelpPackTest, WritesAFileTheHelpWindowReads) {
  for (const char* options : {"", "--plain", "--format 1"}) {
    SCOPED_TRACE(options);
    ASSERT_EQ(pack(kDescription, options), 0) << log();
    auto bytes = output();
    ByteView v(bytes.data(), bytes.size());
    auto format = help_file_format(v);
    ASSERT_TRUE(format);
    // Only an explicit --format 1 gives the older number; the default and --plain both write
    // format 2.
    EXPECT_EQ(*format, std::string(options) == "--format 1" ? 1 : 2);
    auto index = read_help_index(v);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->size(), 3u);
    // Entries keep the order of the description, not the alphabet, and names are upper-cased and
    // padded with blanks to eight characters.
    EXPECT_EQ((*index)[0].name, "MAIN    ");
    auto main = read_help_topic(v, (*index)[0].offset, *format);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->height, 4);
    EXPECT_EQ(main->width, 12);
    EXPECT_FALSE(main->fixed);
    EXPECT_EQ(main->cells[0].ch, 0xDA);  // the box corner in code page 437
    EXPECT_EQ(main->cells[0].attr, 0x1F);
    ASSERT_EQ(main->links.size(), 2u);
    EXPECT_EQ(main->links[0].target, "FILES   ");
    // 0x1F has background 1 and foreground 7 plus the intensity bit; swapping 1 and 7 and keeping
    // the bit gives 0x79.
    EXPECT_EQ(main->links[0].highlight, 0x79);  // reverse of the text colour, intensity kept
    EXPECT_EQ(main->links[1].key, 'K');
    EXPECT_EQ(main->links[1].colour, 0x1E);
    auto files = read_help_topic(v, (*index)[1].offset, *format);
    ASSERT_TRUE(files);
    EXPECT_TRUE(files->fixed);
    EXPECT_EQ(files->top, 2);
    EXPECT_EQ(files->left, 40);
    EXPECT_EQ(files->width, 30);
  }
}

// A framed topic: its title and footer on the frame lines, the text two
// columns in, and the links written into the text where their words stand,
// in the colours given before the first topic.
TEST_F(HelpPackTest, FramedTopicWithLinksInItsText) {
  const char* description =
      "colour 1F\n"
      "links 1E 70\n"
      "footer Esc closes\n"
      "topic main\n"
      "title Main\n"
      "|First line.\n"
      "|See {Files|files} or {the keys|KEYS}.\n"
      "topic FILES\n"
      "colour 17\n"
      "|The files.\n"
      "topic keys\n"
      "title Keys\n"
      "footer\n"
      "|F1 shows help.\n";
  ASSERT_EQ(pack(description), 0) << log();
  EXPECT_EQ(log().find("warning"), std::string::npos) << log();
  auto bytes = output();
  ByteView v(bytes.data(), bytes.size());
  auto index = read_help_index(v);
  ASSERT_TRUE(index);
  ASSERT_EQ(index->size(), 3u);
  auto main = read_help_topic(v, (*index)[0].offset, 2);
  ASSERT_TRUE(main);
  // "See Files or the keys." is the widest row: 22 characters, the frame
  // and one blank on each side.
  EXPECT_EQ(main->height, 4);
  EXPECT_EQ(main->width, 26);
  // Cells lie row after row, and r counts from 0, while a link's row and col count from 1: the
  // link at row 3, col 7 starts at cell 2 * 26 + 6.
  auto row = [&](const HelpTopic& t, int r) {
    std::string text;
    for (int c = 0; c < t.width; ++c) text += char(t.cells[size_t(r * t.width + c)].ch);
    return text;
  };
  // " Main " takes 6 of the 24 columns between the corners, leaving 9 line characters on each
  // side; " Esc closes " takes 12 and leaves 6.
  EXPECT_EQ(
      row(*main, 0),
      "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Main \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(row(*main, 2), "\xB3 See Files or the keys. \xB3");
  EXPECT_EQ(row(*main, 3), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4 Esc closes \xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  ASSERT_EQ(main->links.size(), 2u);
  const HelpLink& files = main->links[0];
  EXPECT_EQ(files.row, 3);
  EXPECT_EQ(files.col, 7);
  EXPECT_EQ(files.width, 5);
  EXPECT_EQ(files.target, "FILES   ");
  EXPECT_EQ(files.colour, 0x1E);
  EXPECT_EQ(files.highlight, 0x70);
  EXPECT_EQ(main->links[1].col, 16);
  EXPECT_EQ(main->links[1].width, 8);
  EXPECT_EQ(main->links[1].target, "KEYS    ");
  // The link's words stand in its colour before the user reaches them.
  EXPECT_EQ(main->cells[size_t(2 * 26 + 6)].attr, 0x1E);
  EXPECT_EQ(main->cells[size_t(2 * 26 + 5)].attr, 0x1F);
  // A topic's own colour; a topic without a title has no frame.
  auto plain = read_help_topic(v, (*index)[1].offset, 2);
  ASSERT_TRUE(plain);
  // The width is that of "The files." alone: the footer given before the first topic does not
  // bring a frame without a title.
  EXPECT_EQ(plain->width, 10);
  EXPECT_EQ(plain->cells[0].ch, 'T');
  EXPECT_EQ(plain->cells[0].attr, 0x17);
  // An empty footer of its own leaves the bottom line plain.
  auto keys = read_help_topic(v, (*index)[2].offset, 2);
  ASSERT_TRUE(keys);
  EXPECT_EQ(row(*keys, 2), "\xC0" + std::string(size_t(keys->width - 2), '\xC4') + "\xD9");
}

TEST_F(HelpPackTest, BadDescriptionsAreRefusedWithTheLine) {
  struct Case {
    std::string text, message;
  } cases[] = {
      {"|text first\n", "line 1: text before the first topic"},
      {"topic A\nsize 30 10\n|x\n", "does not fit the screen"},
      {"topic A\nlink 5 1 3 B\n|abc\n", "a link lies outside the window"},
      {"topic A\nwhatever\n", "line 2: unknown word 'whatever'"},
      {"topic A\n|x\ntopic a\n|y\n", "line 3: topic a is given twice"},
      {"topic A\nat 24 1\nsize 5 5\n|x\n", "off the screen"},
      {"# nothing\n", "no topic"},
      {"topic A\n|see {this\n", "line 2: a link is written {WORDS|TOPIC}"},
      {"topic A\n|see {|B}\n", "line 2: a link is written {WORDS|TOPIC}"},
      {"topic A\n|see {b|}\n", "line 2: a link is written {WORDS|TOPIC}"},
      {"topic A\ntitle A very long title\nsize 3 10\n|x\n", "title or footer is wider"},
      {"links 1E\ntopic A\n|x\n", "line 1: links takes XX YY"},
  };
  // No pack succeeds earlier in this test, so an OUT.HLP found here could only come from a refused
  // description.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pack(c.text), 1);
    EXPECT_NE(log().find(c.message), std::string::npos) << log();
    EXPECT_FALSE(fs::exists(dir_ / "OUT.HLP"));
  }
  // A bad option ends with status 2, apart from the 1 of a bad description.
  EXPECT_EQ(pack("topic A\n|x\n", "--format 3"), 2);
}

}  // namespace
}  // namespace zv
