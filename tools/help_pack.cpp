// tbxutil help-pack: writes a help file from a plain text description.
//
//   tbxutil help-pack [--format 1|2] [--plain] DESCRIPTION HELPFILE
//
// The description, line by line (blank lines and lines starting with '#'
// are skipped, except inside a topic's text):
//
//   topic NAME            starts a topic (the name is cut to 8 characters
//                         and taken in upper case)
//   size ROWS COLUMNS     the window's size; without it the size of the
//                         topic's text lines (and of its frame)
//   at ROW COLUMN         a fixed position; without it the window is placed
//                         next to the field that has the cursor
//   colour XX             the attribute of the text, hexadecimal (1F)
//   links XX YY           the colours of the topic's links, normal and
//                         highlighted (default: the text colour and its
//                         reverse)
//   title TEXT            a single-line frame round the window with TEXT on
//                         its top line; the text rows then start one row
//                         down and two columns in
//   footer TEXT           TEXT on the frame's bottom line
//   link ROW COLUMN WIDTH TARGET [KEY [COLOUR HIGHLIGHT]]
//                         a link at ROW/COLUMN of the window to the topic
//                         TARGET; KEY is its selection key (default: the
//                         character at the link's position); the colours
//                         are hexadecimal
//   |TEXT                 one row of the window (UTF-8, written in code
//                         page 437); shorter rows are filled with blanks.
//                         {WORDS|TARGET} in it shows WORDS as a link to the
//                         topic TARGET, at the place the words stand.
//
// colour, links and footer given before the first topic are the defaults of
// every topic.  The file is written in format 2 with packed blocks unless
// --format 1 or --plain (format 2, blocks not packed) says otherwise.  Every
// topic is read back from the written bytes before the file is replaced.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/windows/help_file.h"
#include "platform/cp437.h"
#include "tools/command.h"

namespace zv::tools {
namespace {

// Code page 437 frame characters.
constexpr char kAcross = '\xC4', kDown = '\xB3';
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';

// What a topic takes from the lines before the first topic.
struct Style {
  uint8_t colour = 0x1F;
  std::optional<std::pair<uint8_t, uint8_t>> links;
  std::string footer;  // code page 437
};

// A link written into a text row: where its words stand in the text.
struct TextLink {
  int row = 0, col = 0, width = 0;  // 0-based within the text
  std::string target;
};

struct TopicDraft {
  HelpTopic topic;
  std::vector<std::string> rows;  // code page 437, links' braces removed
  std::vector<TextLink> text_links;
  int rows_given = 0, cols_given = 0;
  Style style;
  std::optional<std::string> title;              // code page 437; set: framed
  std::vector<std::pair<HelpLink, bool>> links;  // bool: colours given
  int line = 0;
};

bool parse_int(const std::string& s, int& out, int base = 10) {
  if (s.empty()) return false;
  try {
    size_t used = 0;
    long v = std::stol(s, &used, base);
    if (used != s.size() || v < 0 || v > 255) return false;
    out = int(v);
    return true;
  } catch (...) {
    return false;
  }
}

uint8_t reverse_attr(uint8_t a) {
  return uint8_t((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
}

int fail(int line, const std::string& what) {
  std::fprintf(stderr, "tbxutil help-pack: line %d: %s\n", line, what.c_str());
  return kExitFindings;
}

// The rest of a line after its first word, without the blanks between.
std::string rest_of(const std::string& line, const std::string& word) {
  size_t at = line.find(word) + word.size();
  at = line.find_first_not_of(" \t", at);
  return at == std::string::npos ? std::string() : line.substr(at);
}

// Takes the links out of a text row (UTF-8): the row as it is shown, in
// code page 437, and its links; an error text when a link is not written
// {WORDS|TARGET}.
std::string read_text_row(const std::string& utf8, int row, std::string& shown,
                          std::vector<TextLink>& links) {
  shown.clear();
  size_t i = 0;
  while (i < utf8.size()) {
    size_t open = utf8.find('{', i);
    shown += platform::utf8_to_cp437_string(utf8.substr(i, open - i));
    if (open == std::string::npos) break;
    size_t bar = utf8.find('|', open);
    size_t close = utf8.find('}', open);
    if (bar == std::string::npos || close == std::string::npos || bar > close || bar == open + 1 ||
        close == bar + 1)
      return "a link is written {WORDS|TOPIC}";
    const std::string words = platform::utf8_to_cp437_string(utf8.substr(open + 1, bar - open - 1));
    links.push_back({row, int(shown.size()), int(words.size()),
                     help_topic_name(utf8.substr(bar + 1, close - bar - 1))});
    shown += words;
    i = close + 1;
  }
  return {};
}

// Writes `text` centred into the frame row `row` of the cells.
void frame_text(std::vector<platform::Cell>& cells, int cols, int row, const std::string& text) {
  if (text.empty()) return;
  const std::string padded = " " + text + " ";
  const int at = (cols - int(padded.size())) / 2;
  for (size_t k = 0; k < padded.size(); ++k)
    cells[size_t(row * cols + at) + k].ch = uint8_t(padded[k]);
}

// Turns a finished draft into its topic; an error text when it does not fit.
std::string finish(TopicDraft& d) {
  HelpTopic& t = d.topic;
  const bool framed = d.title.has_value();
  const int row0 = framed ? 1 : 0, col0 = framed ? 2 : 0;  // where the text starts
  int rows = d.rows_given ? d.rows_given : int(d.rows.size()) + 2 * row0;
  int cols = d.cols_given;
  if (!cols) {
    for (const auto& r : d.rows) cols = std::max(cols, int(r.size()) + 2 * col0);
    if (framed) cols = std::max({cols, int(d.title->size()) + 6, int(d.style.footer.size()) + 6});
  }
  if (rows < 1 || rows > 25 || cols < 1 || cols > 80)
    return "topic " + t.name + ": window of " + std::to_string(rows) + " x " +
           std::to_string(cols) + " does not fit the screen";
  if (int(d.rows.size()) > rows - 2 * row0)
    return "topic " + t.name + ": more text rows than the window has";
  if (framed &&
      (rows < 2 || int(d.title->size()) + 4 > cols || int(d.style.footer.size()) + 4 > cols))
    return "topic " + t.name + ": the title or footer is wider than the window";
  t.height = rows;
  t.width = cols;
  if (t.fixed && (t.top < 1 || t.left < 1 || t.top + rows - 1 > 25 || t.left + cols - 1 > 80))
    return "topic " + t.name + ": the fixed position puts the window off the screen";
  t.cells.assign(size_t(rows * cols), platform::Cell{' ', d.style.colour});
  if (framed) {
    auto put = [&](int r, int c, char ch) { t.cells[size_t(r * cols + c)].ch = uint8_t(ch); };
    for (int c = 1; c < cols - 1; ++c) {
      put(0, c, kAcross);
      put(rows - 1, c, kAcross);
    }
    for (int r = 1; r < rows - 1; ++r) {
      put(r, 0, kDown);
      put(r, cols - 1, kDown);
    }
    put(0, 0, kTopLeft);
    put(0, cols - 1, kTopRight);
    put(rows - 1, 0, kBottomLeft);
    put(rows - 1, cols - 1, kBottomRight);
    frame_text(t.cells, cols, 0, *d.title);
    frame_text(t.cells, cols, rows - 1, d.style.footer);
  }
  for (size_t r = 0; r < d.rows.size(); ++r) {
    if (int(d.rows[r].size()) > cols - 2 * col0)
      return "topic " + t.name + ": a text row is wider than the window";
    for (size_t c = 0; c < d.rows[r].size(); ++c)
      t.cells[(r + size_t(row0)) * size_t(cols) + c + size_t(col0)].ch = uint8_t(d.rows[r][c]);
  }
  for (const TextLink& tl : d.text_links) {
    HelpLink l;
    l.row = tl.row + row0 + 1;
    l.col = tl.col + col0 + 1;
    l.width = tl.width;
    l.target = tl.target;
    d.links.emplace_back(l, false);
  }
  for (auto& [l, coloured] : d.links) {
    if (l.row > rows || l.col + l.width - 1 > cols)
      return "topic " + t.name + ": a link lies outside the window";
    if (!coloured) {
      l.colour = d.style.links ? d.style.links->first : d.style.colour;
      l.highlight = d.style.links ? d.style.links->second : reverse_attr(d.style.colour);
    }
    for (int c = 0; c < l.width; ++c)
      t.cells[size_t((l.row - 1) * cols + l.col - 1 + c)].attr = l.colour;
    t.links.push_back(l);
  }
  if (t.links.size() > 255) return "topic " + t.name + ": more than 255 links";
  return {};
}

int help_pack(const std::vector<std::string>& args) {
  int format = 2;
  bool packed = true;
  std::vector<std::string> files;
  bool options = true;  // until a "--"
  for (size_t i = 0; i < args.size(); ++i) {
    if (options && args[i] == "--") {
      options = false;
    } else if (options && args[i] == "--format") {
      if (i + 1 >= args.size() || (args[i + 1] != "1" && args[i + 1] != "2"))
        return usage_error("help-pack", "--format takes 1 or 2");
      format = args[++i][0] - '0';
    } else if (options && args[i] == "--plain") {
      packed = false;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return usage_error("help-pack", "takes a description and a help file");
  std::ifstream in(files[0]);
  if (!in || std::filesystem::is_directory(files[0])) return cannot_read("help-pack", files[0]);

  Style defaults;
  std::vector<TopicDraft> drafts;
  std::string text;
  int line_no = 0;
  while (std::getline(in, text)) {
    ++line_no;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (!text.empty() && text[0] == '|') {
      if (drafts.empty()) return fail(line_no, "text before the first topic");
      TopicDraft& d = drafts.back();
      std::string shown;
      std::string err = read_text_row(text.substr(1), int(d.rows.size()), shown, d.text_links);
      if (!err.empty()) return fail(line_no, err);
      d.rows.push_back(shown);
      continue;
    }
    std::istringstream words(text);
    std::string cmd;
    if (!(words >> cmd) || cmd[0] == '#') continue;
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (cmd == "topic") {
      if (w.size() != 1) return fail(line_no, "topic takes one name");
      drafts.emplace_back();
      drafts.back().topic.name = help_topic_name(w[0]);
      drafts.back().line = line_no;
      drafts.back().style = defaults;
      for (size_t i = 0; i + 1 < drafts.size(); ++i)
        if (drafts[i].topic.name == drafts.back().topic.name)
          return fail(line_no, "topic " + w[0] + " is given twice");
      continue;
    }
    // The words that may set the defaults of every topic.
    Style& style = drafts.empty() ? defaults : drafts.back().style;
    int a = 0, b = 0, c = 0;
    if (cmd == "colour") {
      if (w.size() != 1 || !parse_int(w[0], a, 16)) return fail(line_no, "colour takes XX");
      style.colour = uint8_t(a);
      continue;
    }
    if (cmd == "links") {
      if (w.size() != 2 || !parse_int(w[0], a, 16) || !parse_int(w[1], b, 16))
        return fail(line_no, "links takes XX YY");
      style.links = {uint8_t(a), uint8_t(b)};
      continue;
    }
    if (cmd == "footer") {
      style.footer = platform::utf8_to_cp437_string(rest_of(text, cmd));
      continue;
    }
    if (drafts.empty()) return fail(line_no, cmd + " before the first topic");
    TopicDraft& d = drafts.back();
    if (cmd == "size") {
      if (w.size() != 2 || !parse_int(w[0], a) || !parse_int(w[1], b))
        return fail(line_no, "size takes ROWS COLUMNS");
      d.rows_given = a;
      d.cols_given = b;
    } else if (cmd == "at") {
      if (w.size() != 2 || !parse_int(w[0], a) || !parse_int(w[1], b) || a < 1 || a > 25 || b < 1 ||
          b > 80)
        return fail(line_no, "at takes ROW (1-25) COLUMN (1-80)");
      d.topic.fixed = true;
      d.topic.top = a;
      d.topic.left = b;
    } else if (cmd == "title") {
      d.title = platform::utf8_to_cp437_string(rest_of(text, cmd));
    } else if (cmd == "link") {
      if (w.size() < 4 || w.size() == 6 || w.size() > 7 || !parse_int(w[0], a) ||
          !parse_int(w[1], b) || !parse_int(w[2], c) || a < 1 || b < 1 || c < 1)
        return fail(line_no, "link takes ROW COLUMN WIDTH TARGET [KEY [COLOUR HIGHLIGHT]]");
      HelpLink l;
      l.row = a;
      l.col = b;
      l.width = c;
      l.target = help_topic_name(w[3]);
      if (w.size() >= 5) {
        if (w[4].size() != 1) return fail(line_no, "a link's key is one character");
        l.key = uint8_t(w[4][0]);
      }
      bool coloured = false;
      if (w.size() == 7) {
        int n = 0, h = 0;
        if (!parse_int(w[5], n, 16) || !parse_int(w[6], h, 16))
          return fail(line_no, "link colours are XX XX");
        l.colour = uint8_t(n);
        l.highlight = uint8_t(h);
        coloured = true;
      }
      d.links.emplace_back(l, coloured);
    } else {
      return fail(line_no, "unknown word '" + cmd + "'");
    }
  }
  if (drafts.empty()) return fail(line_no, "no topic");

  std::vector<HelpTopic> topics;
  for (auto& d : drafts) {
    std::string err = finish(d);
    if (!err.empty()) return fail(d.line, err);
    topics.push_back(d.topic);
  }
  for (const auto& t : topics)
    for (const auto& l : t.links) {
      bool known = false;
      for (const auto& u : topics) known = known || u.name == l.target;
      if (!known)
        std::fprintf(stderr, "tbxutil help-pack: warning: topic %s links to unknown topic %s\n",
                     t.name.c_str(), l.target.c_str());
    }

  std::vector<uint8_t> bytes = write_help_file(topics, format, packed);
  // Read the file back as the help window will.
  ByteView v(bytes.data(), bytes.size());
  auto index = read_help_index(v);
  if (!index || index->size() != topics.size())
    return fail(0, "the written index does not read back");
  for (const auto& e : *index)
    if (!read_help_topic(v, e.offset, format))
      return fail(0, "topic " + e.name + " does not read back");

  std::string tmp = files[1] + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.flush();
    if (!out) {
      std::fprintf(stderr, "tbxutil help-pack: cannot write %s\n", tmp.c_str());
      std::remove(tmp.c_str());
      return kExitFindings;
    }
  }
  if (std::rename(tmp.c_str(), files[1].c_str()) != 0) {
    std::fprintf(stderr, "tbxutil help-pack: cannot write %s\n", files[1].c_str());
    std::remove(tmp.c_str());
    return kExitFindings;
  }
  std::printf("%zu topics written to %s\n", topics.size(), files[1].c_str());
  return kExitOk;
}

constexpr const char* kHelp =
    "Writes the help file HELPFILE from the text description DESC, read line\n"
    "by line:\n"
    "  topic NAME            starts a topic\n"
    "  size ROWS COLUMNS     its window's size (default: the size of its text)\n"
    "  at ROW COLUMN         a fixed place (default: beside the field)\n"
    "  colour XX             the text's attribute, hexadecimal\n"
    "  links XX YY           the links' colours, normal and highlighted\n"
    "  title TEXT            a frame with TEXT on its top line\n"
    "  footer TEXT           TEXT on the frame's bottom line\n"
    "  link ROW COLUMN WIDTH TARGET [KEY [COLOUR HIGHLIGHT]]\n"
    "                        a link to the topic TARGET\n"
    "  |TEXT                 one row of the text; {WORDS|TARGET} in it is a link\n"
    "colour, links and footer before the first topic apply to every topic;\n"
    "lines starting with # are skipped.  Format 2 with packed blocks unless\n"
    "--format 1, or --plain for format 2 without packing.  Every topic is read\n"
    "back before the file is replaced.\n"
    "Exit status: 0 written, 1 the description is wrong or a file cannot be\n"
    "read or written, 2 bad usage.\n";

const ToolCommand kHelpPack("help-pack", "help-pack [--format 1|2] [--plain] DESC HELPFILE",
                            "write a help file from a text description", kHelp, help_pack,
                            {{.name = "--format", .takes_value = true}, {.name = "--plain"}});

}  // namespace
}  // namespace zv::tools
