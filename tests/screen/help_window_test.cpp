#include "engine/windows/help_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/window.h"
#include "engine/windows/help_file.h"
#include "engine/windows/message_box.h"
#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using platform::Cell;

// A topic of h x w cells showing `text` on its first row, with links.
HelpTopic make_topic(std::string name, int h, int w, std::string text,
                     std::vector<HelpLink> links = {}) {
  HelpTopic t;
  t.name = help_topic_name(name);
  t.height = h;
  t.width = w;
  t.cells.assign(size_t(h * w), Cell{' ', 0x1F});
  for (size_t i = 0; i < text.size() && i < size_t(w); ++i) t.cells[i].ch = uint8_t(text[i]);
  t.links = std::move(links);
  return t;
}

HelpLink link_to(std::string target, int row, int col, int width, uint8_t key = ' ') {
  HelpLink l;
  l.row = row;
  l.col = col;
  l.width = width;
  l.colour = 0x1F;
  l.highlight = 0x70;
  l.key = key;
  l.target = help_topic_name(target);
  return l;
}

bool same_topic(const HelpTopic& a, const HelpTopic& b) {
  if (a.name != b.name || a.height != b.height || a.width != b.width || a.fixed != b.fixed ||
      a.cells != b.cells || a.flags != b.flags || a.links.size() != b.links.size())
    return false;
  for (size_t i = 0; i < a.links.size(); ++i) {
    const auto &x = a.links[i], &y = b.links[i];
    if (x.row != y.row || x.col != y.col || x.width != y.width || x.target != y.target ||
        x.key != y.key || x.colour != y.colour || x.highlight != y.highlight)
      return false;
  }
  return true;
}

TEST(HelpFile, RoundTripInBothFormatsAndPackings) {
  HelpTopic a = make_topic("intro", 5, 30, "WELCOME", {link_to("keys", 3, 2, 4, 'K')});
  a.flags.assign(a.cells.size(), 0);
  a.flags[40] = kHelpCellFromBeneath;
  a.cells[7] = Cell{0x00, 0x1F};  // a NUL byte must survive the format-2 packing
  a.cells[8] = Cell{0xFF, 0x1F};  // and 0xFF the format-1 packing
  HelpTopic b = make_topic("KEYS", 3, 12, "KEYS HELP");
  b.fixed = true;
  b.top = 4;
  b.left = 60;
  std::vector<HelpTopic> topics = {a, b};
  struct Case {
    int format;
    bool packed;
  } cases[] = {{1, true}, {2, true}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + (c.packed ? " packed" : " plain"));
    auto file = write_help_file(topics, c.format, c.packed);
    ByteView v(file.data(), file.size());
    ASSERT_EQ(help_file_format(v), c.format);
    auto index = read_help_index(v);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->size(), 2u);
    EXPECT_EQ((*index)[0].name, "INTRO   ");
    for (size_t i = 0; i < 2; ++i) {
      auto t = read_help_topic(v, (*index)[i].offset, c.format);
      ASSERT_TRUE(t);
      t->name = (*index)[i].name;
      EXPECT_TRUE(same_topic(*t, topics[i]));
    }
  }
  // Packing makes a blank window small.
  EXPECT_LT(write_help_file(topics, 2, true).size(), write_help_file(topics, 2, false).size());
}

// Reads every topic the index of `bytes` names; a topic read back is whole.
void read_everything(const std::vector<uint8_t>& bytes, int format) {
  ByteView v(bytes.data(), bytes.size());
  auto idx = read_help_index(v);
  if (!idx) return;
  for (const auto& e : *idx) {
    auto t = read_help_topic(v, e.offset, format);
    if (t) {
      EXPECT_EQ(t->cells.size(), size_t(t->height * t->width));
    }
  }
}

TEST(HelpFile, DamagedFilesNeverReadOutside) {
  HelpTopic a = make_topic("A", 6, 40, "TEXT", {link_to("B", 2, 2, 5), link_to("A", 3, 2, 5)});
  a.flags.assign(a.cells.size(), 0x20);
  for (int format : {1, 2}) {
    auto good = write_help_file(std::vector<HelpTopic>{a}, format);
    // Every truncation, and every byte flipped: no read leaves the buffer
    // (the sanitizers watch).
    for (size_t len = 0; len <= good.size(); ++len)
      read_everything(std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(len)), format);
    for (size_t i = 0; i < good.size(); ++i) {
      auto bad = good;
      bad[i] ^= 0xA5;
      read_everything(bad, format);
    }
    // A cut-off topic is refused, not read short.
    std::vector<uint8_t> cut(good.begin(), good.end() - 20);
    auto idx = read_help_index(ByteView(good.data(), good.size()));
    ASSERT_TRUE(idx);
    EXPECT_FALSE(read_help_topic(ByteView(cut.data(), cut.size()), (*idx)[0].offset, format));
  }
  std::vector<uint8_t> not_help = {0x4D, 0x5A, 0, 0, 0, 0};
  EXPECT_FALSE(help_file_format(ByteView(not_help.data(), not_help.size())));
}

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp_ = &platform::use_headless();
    reset_help();
    set_help_file_name((dir_ / "TEST").string());  // ".HLP" is added
    set_cursor_area(5, 10, 1, 20);
    set_box_key_reader([this] {
      screens_.push_back(hp_->screen_text());
      if (keys_.empty()) return int(kKeyEsc);
      int k = keys_.front();
      keys_.pop_front();
      return k;
    });
  }
  void TearDown() override {
    set_box_key_reader(nullptr);
    set_function_key_hook(nullptr);
    reset_help();
    set_help_file_name("TAMBRIX.HLP");
  }
  void write_file(const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_ / "TEST.HLP", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  bool seen(size_t i, const std::string& text) const {
    return i < screens_.size() && screens_[i].find(text) != std::string::npos;
  }

  platform::HeadlessPlatform* hp_ = nullptr;
  const test::TempFolder folder_{"zv_help"};
  const fs::path dir_ = folder_.path();
  std::deque<int> keys_;
  std::vector<std::string> screens_;
};

TEST_F(HelpWindowTest, TheThreeMessages) {
  // No file at all, then a file that is no help file.
  keys_ = {'x', kKeyEsc};
  show_help("INTRO");
  ASSERT_EQ(screens_.size(), 2u);  // 'x' is ignored, Esc ends
  EXPECT_TRUE(seen(0, "No help is available"));
  write_file({'M', 'Z', 0, 0, 0, 0, 0, 0});
  show_help("INTRO");
  EXPECT_TRUE(seen(2, "No help is available"));

  write_file(write_help_file(std::vector<HelpTopic>{make_topic("INTRO", 3, 20, "HELLO")}));
  show_help("MISSING");
  EXPECT_TRUE(seen(3, "No help for this topic can be found"));
  // The index is loaded now; a file gone afterwards is reported as such.
  fs::remove(dir_ / "TEST.HLP");
  show_help("INTRO");
  EXPECT_TRUE(seen(4, "Help file cannot be found"));
  // The messages beep and leave the screen as it was.
  EXPECT_FALSE(hp_->tones().empty());
  EXPECT_EQ(hp_->screen_text().find("No help"), std::string::npos);
}

TEST_F(HelpWindowTest, TopicWithoutLinksEndsAtEnterAndIsPlacedBesideTheCursorArea) {
  write_file(write_help_file(std::vector<HelpTopic>{make_topic("INTRO", 3, 20, "HELLO THERE")}));
  std::string before = hp_->screen_text();
  keys_ = {kKeyEnter};
  show_help("intro");
  ASSERT_EQ(screens_.size(), 1u);
  // Cursor area row 5, column 10, width 20: the window starts at row 6,
  // column 30.
  std::string row6 = screens_[0].substr(size_t(5 * 81), 80);
  EXPECT_EQ(row6.substr(29, 11), "HELLO THERE");
  EXPECT_EQ(hp_->screen_text(), before);
  EXPECT_FALSE(help_active());
}

TEST_F(HelpWindowTest, LinksAreFollowedAndPgUpGoesBack) {
  std::vector<HelpTopic> topics = {
      make_topic("MAIN", 4, 30, "MAIN PAGE", {link_to("FILES", 2, 2, 5), link_to("KEYS", 3, 2, 4)}),
      make_topic("FILES", 3, 30, "FILES PAGE", {link_to("MAIN", 2, 2, 4)}),
      make_topic("KEYS", 3, 30, "KEYS PAGE", {link_to("MAIN", 2, 2, 4, 'M')}),
  };
  write_file(write_help_file(topics));
  // Enter follows FILES; PgUp back to MAIN; Tab to KEYS, PgDn follows it;
  // 'm' picks its link by key and Enter follows back to MAIN; F1 returns
  // to the first topic; Esc ends.
  keys_ = {kKeyEnter, kKeyPgUp, kKeyTab, kKeyPgDn, 'm', kKeyEnter, kKeyF1, kKeyEsc};
  show_help("MAIN");
  ASSERT_EQ(screens_.size(), 8u);
  EXPECT_TRUE(seen(0, "MAIN PAGE"));
  EXPECT_TRUE(seen(1, "FILES PAGE"));
  EXPECT_TRUE(seen(2, "MAIN PAGE"));
  EXPECT_TRUE(seen(4, "KEYS PAGE"));
  EXPECT_TRUE(seen(6, "MAIN PAGE"));
  EXPECT_TRUE(seen(7, "MAIN PAGE"));
  EXPECT_TRUE(help_history().empty());  // cleared at the end
}

TEST_F(HelpWindowTest, HistoryKeepsTheLast100Topics) {
  std::vector<HelpTopic> topics = {make_topic("PING", 3, 20, "PING", {link_to("PONG", 2, 2, 4)}),
                                   make_topic("PONG", 3, 20, "PONG", {link_to("PING", 2, 2, 4)})};
  write_file(write_help_file(topics));
  std::vector<std::string> history_at_end;
  // 101 follows, then 101 PgUps: the last one finds the history empty and
  // beeps; then Esc.
  for (int i = 0; i < 101; ++i) keys_.push_back(kKeyEnter);
  set_box_key_reader([&] {
    if (!keys_.empty()) {
      int k = keys_.front();
      keys_.pop_front();
      return k;
    }
    if (history_at_end.empty()) history_at_end = help_history();
    static int pgups = 0;
    if (pgups++ < 101) return int(kKeyPgUp);
    return int(kKeyEsc);
  });
  hp_->clear_tones();
  show_help("PING");
  ASSERT_EQ(history_at_end.size(), 100u);
  EXPECT_EQ(history_at_end.front(), "PONG    ");  // the very first PING was dropped
  EXPECT_EQ(hp_->tones().size(), 1u);             // the 101st PgUp beeps
}

// Cell flags: bit 0x20 lets a blank cell show the character under the
// window; the colour comes from beneath only when the flag bits 0x60 are
// 0x20.  A cell that is not blank keeps its character.
TEST_F(HelpWindowTest, CellFlagsShowWhatLiesBeneath) {
  struct Case {
    uint8_t flag;
    uint8_t ch;  // the window's cell
    uint8_t want_ch, want_attr;
  } cases[] = {
      {0x00, ' ', ' ', 0x1F}, {0x20, ' ', 'Q', 0x2E}, {0x60, ' ', 'Q', 0x1F},
      {0x40, ' ', ' ', 0x1F}, {0x20, 'A', 'A', 0x2E}, {0x60, 'A', 'A', 0x1F},
  };
  HelpTopic t = make_topic("CELLS", 1, 6, "");
  t.flags.assign(6, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    t.cells[i].ch = cases[i].ch;
    t.flags[i] = cases[i].flag;
  }
  write_file(write_help_file(std::vector<HelpTopic>{t}));
  // The window goes to row 6, column 30 (beside the cursor area).
  for (int c = 30; c < 36; ++c) hp_->cell(6, c) = {'Q', 0x2E};
  std::vector<platform::Cell> shown;
  set_box_key_reader([&] {
    for (int c = 30; c < 36; ++c) shown.push_back(hp_->cell(6, c));
    return int(kKeyEsc);
  });
  show_help("CELLS");
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("flag " + std::to_string(cases[i].flag) + " on '" + char(cases[i].ch) + "'");
    EXPECT_EQ(shown[i].ch, cases[i].want_ch);
    EXPECT_EQ(shown[i].attr, cases[i].want_attr);
  }
}

// A function key ends help only while a function-key hook is installed;
// the hook then gets the key once the help window is gone, from a topic and
// from a message alike.  Without a hook the key beeps.
TEST_F(HelpWindowTest, FunctionKeyEndsHelpAndGoesToTheHook) {
  write_file(write_help_file(std::vector<HelpTopic>{make_topic("INTRO", 3, 20, "HELLO")}));
  std::string before = hp_->screen_text();
  std::vector<uint16_t> hooked;
  bool help_gone = true;
  set_function_key_hook([&](uint16_t code) {
    hooked.push_back(code);
    help_gone = help_gone && !help_active() && hp_->screen_text() == before;
    return 0;
  });
  const uint16_t kF5 = kKeyFBase + 5;
  keys_ = {kF5};
  show_help("INTRO");
  keys_ = {'x', kF5};
  show_help("MISSING");  // "No help for this topic can be found"
  EXPECT_EQ(hooked, (std::vector<uint16_t>{kF5, kF5}));
  EXPECT_TRUE(help_gone);
  EXPECT_EQ(screens_.size(), 3u);
  EXPECT_TRUE(function_key_hook());  // put back

  set_function_key_hook(nullptr);
  hp_->clear_tones();
  keys_ = {kF5, kKeyEsc};
  show_help("INTRO");
  EXPECT_EQ(screens_.size(), 5u);
  EXPECT_EQ(hp_->tones().size(), 1u);
}

TEST_F(HelpWindowTest, HelpKeyHookOnlyForANamedTopic) {
  write_file(write_help_file(std::vector<HelpTopic>{make_topic("47", 3, 20, "ERROR 47 HELP")}));
  install_help_key_hook();
  // No screen and no override: the key goes to the program.
  hp_->push_keys({"F1"});
  EXPECT_EQ(wait_key(), kKeyF1);
  // The message window names the error's code string while it waits.
  set_help_topic_override(std::string("47      "));
  hp_->push_keys({"F1", "A"});
  keys_ = {kKeyEsc};
  EXPECT_EQ(wait_key(), 'A');
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(seen(0, "ERROR 47 HELP"));
  set_help_key_hook(nullptr);
}

// Randomly damaged help files, a bounded number of them: the reader never
// reads outside the file (the sanitizers watch) and the help window, driven
// by a few keys over whatever it finds, always comes back with the screen
// as it was.
TEST_F(HelpWindowTest, RandomlyDamagedFilesNeverCrashOrHang) {
  std::vector<HelpTopic> topics = {
      make_topic("MAIN", 5, 30, "MAIN PAGE", {link_to("NEXT", 2, 2, 5), link_to("MAIN", 3, 2, 4)}),
      make_topic("NEXT", 4, 20, "NEXT PAGE", {link_to("MAIN", 2, 2, 4, 'M')}),
  };
  topics[0].flags.assign(topics[0].cells.size(), kHelpCellFromBeneath);
  std::mt19937 rng(20261220);
  const std::string before = hp_->screen_text();
  for (int format : {1, 2}) {
    const std::vector<uint8_t> good = write_help_file(topics, format);
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> bad = good;
      const int changes = 1 + int(rng() % 3);
      for (int c = 0; c < changes; ++c) {
        const size_t at = rng() % bad.size();
        switch (rng() % 4) {
          case 0:
            bad[at] = uint8_t(rng());
            break;
          case 1:  // a large count or offset where a small one stood
            bad[at] = 0xFF;
            break;
          case 2:
            bad.resize(std::max<size_t>(at, 1));
            break;
          default:
            bad.insert(bad.begin() + ptrdiff_t(at), uint8_t(rng()));
        }
      }
      SCOPED_TRACE("format " + std::to_string(format) + " round " + std::to_string(round));
      read_everything(bad, format);
      reset_help();
      write_file(bad);
      keys_ = {kKeyTab, kKeyEnter, kKeyDown, 'm', kKeyEnter, kKeyPgUp, kKeyEnter, kKeyEsc};
      show_help("MAIN");
      screens_.clear();
      ASSERT_FALSE(help_active());
      ASSERT_EQ(hp_->screen_text(), before);
    }
  }
}

}  // namespace
}  // namespace zv
