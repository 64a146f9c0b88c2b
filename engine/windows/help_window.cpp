/*
 * Shows help topics over the current screen and lets the user move between them. show_help
 * normalizes the name and calls run_help, which saves the screen and input settings, reads the
 * help file and hands it to a HelpSession; the session draws one topic after another until a key
 * ends help. The static HelpState keeps the index and the last link followed per topic between
 * requests, while the history lasts for one request. A function key that ends help travels back as
 * a return value, so that the hook runs after everything is restored.
 */
#include "engine/windows/help_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "engine/screen/colour_map.h"
#include "engine/screen/field_value.h"
#include "engine/screen/key_bar.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/menu_links.h"
#include "engine/screen/screen.h"
#include "engine/screen/window.h"
#include "engine/windows/help_file.h"
#include "engine/windows/message_box.h"
#include "engine/windows/stop_prompt.h"

namespace zv {
namespace {

using platform::Cell;

constexpr size_t kMaxHelpFileSize = 16u << 20;  // larger files are not help files

// The index is kept once loaded, but the file's bytes are read again for each request. A new file
// name must therefore clear loaded, as set_help_file_name does. remembered_link is keyed by the
// 8-character topic name.
struct HelpState {
  std::string file_name = "TAMBRIX.HLP";
  bool loaded = false;
  int format = 2;
  std::vector<HelpIndexEntry> index;
  std::map<std::string, int> remembered_link;  // per topic
  std::vector<std::string> history;
  std::optional<std::string> topic_override;
  bool active = false;
};

HelpState& hs() {
  static HelpState s;
  return s;
}

std::string with_extension(std::string name) {
  // The dot is looked for after the last slash, so "a.d/main" still gets the extension.
  size_t slash = name.find_last_of('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (name.find('.', base) == std::string::npos) name += ".HLP";
  return name;
}

bool readable(const std::string& path) {
  return ::access(path.c_str(), R_OK) == 0;
}

std::optional<std::vector<uint8_t>> read_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
    if (data.size() > kMaxHelpFileSize) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return data;
}

// The key bar while help is shown: on a topic with links, and on one
// without links or a message.
constexpr KeyBarItem kLinkKeys[] = {
    {"Tab", "Next link"},
    {"Enter", "Follow link"},
    {"PgUp", "Back"},
    {"F1", "First topic"},
    {"Esc", "Close help", KeyWeight::kMajor},
};
constexpr KeyBarItem kTopicKeys[] = {
    {"PgUp", "Back"},
    {"F1", "First topic"},
    {"Esc", "Close help", KeyWeight::kMajor},
};
constexpr KeyBarItem kMessageKeys[] = {{"Esc", "Close help", KeyWeight::kMajor}};

// Shows one of the help messages until a key that ends help is pressed;
// returns that key when it is a function key for the function-key hook
// (`fkey_hook`: one is installed; it rests while help is shown).
std::optional<uint16_t> show_help_message(std::string_view text, bool fkey_hook) {
  BoxKeyBar bar(kMessageKeys);
  SavedCells under = open_engine_box(9, 20, 3, 40, {});
  put_text(10, centred_col(20, 40, int(text.size())), text, error_colour());
  beep();
  std::optional<uint16_t> hand_on;
  for (;;) {
    int k = read_box_key();
    // This test comes first, so with a hook installed a function key closes the message and is
    // handed on; without one it is ignored.
    if (k > kKeyFBase && fkey_hook) {
      hand_on = uint16_t(k);
      break;
    }
    if (k == kKeyEsc || k == kKeyCtrlEsc || k == ctrl_key('Q') || k == kKeyEnter ||
        k == kKeyCtrlEnter)
      break;
  }
  restore_cells(under);
  return hand_on;
}

// Where a window of h x v goes next to the cursor area.
void place_help_window(const HelpTopic& t, int& top, int& left) {
  if (t.fixed) {
    top = t.top;
    left = t.left;
    return;
  }
  const CursorArea& ca = cursor_area();
  const int r = ca.row, c = ca.col, w = ca.width, h = t.height, v = t.width;
  // To the right of the cursor area if it fits, else to the left, else centred. On 80 columns, an
  // area at column 70 of width 5 and a window 30 wide would end at 104, so the window goes to 70 -
  // 30 = 40 and covers columns 40-69.
  if (c + w + v - 1 <= kScreenCols)
    left = c + w;
  else if (c - v < 1)
    left = 41 - v / 2;
  else
    left = c - v;
  // Rows work alike: below, else above, else centred. On 25 rows, a cursor on row 20 and height 10
  // give top 10, the window ending on row 19, just above the cursor.
  if (r + h <= kScreenRows)
    top = r + 1;
  else if (r - h < 1)
    top = 13 - h / 2;
  else
    top = r - h;
  if (left < 1) left = 1;
  if (top < 1) top = 1;
}

// Help screens keep their own colours; only a monochrome display maps them.
uint8_t help_colour(uint8_t a) {
  return mono_mapping_on() ? mono_colour(a) : a;
}

// `beneath` is the whole screen as it was before help began, row by row, so transparent cells show
// that screen and not the topic displayed before.
void draw_help_window(const HelpTopic& t, int top, int left, const std::vector<Cell>& beneath) {
  for (int r = 0; r < t.height; ++r) {
    std::vector<Cell> row;
    for (int c = 0; c < t.width; ++c) {
      size_t i = size_t(r * t.width + c);
      Cell cell = t.cells[i];
      uint8_t flag = i < t.flags.size() ? t.flags[i] : 0;
      int sr = top + r, sc = left + c;
      // Flag bit 0x20 makes a blank cell show the character beneath; the
      // colour comes from beneath only when bit 0x40 is clear as well.
      if (sr <= kScreenRows && sc <= kScreenCols && (flag & kHelpCellFromBeneath)) {
        const Cell& b = beneath[size_t((sr - 1) * kScreenCols + (sc - 1))];
        if ((flag & 0x60) == kHelpCellFromBeneath) cell.attr = b.attr;
        if (cell.ch == ' ') cell.ch = b.ch;
      }
      cell.attr = help_colour(cell.attr);
      row.push_back(cell);
    }
    write_cells(top + r, left, row);
  }
}

// With a blank key the character is read from the screen, so the window must already be drawn.
int link_key(const HelpLink& l, int top, int left) {
  uint8_t k = l.key;
  if (k == ' ') k = uint8_t(read_text(top + l.row - 1, left + l.col - 1, 1)[0]);
  return std::toupper(k);
}

// One help request, from the first topic to the key that ends it. file_ is a view, so the file's
// bytes must outlive the session. screen_ is the screen from before help, which is put back before
// each topic is drawn.
class HelpSession {
 public:
  HelpSession(ByteView file, int format, std::vector<Cell> screen, bool fkey_hook)
      : file_(file), format_(format), screen_(std::move(screen)), fkey_hook_(fkey_hook) {}

  // Runs help from `topic`; returns the key that ended it when that key is
  // to be handed to the function-key hook.
  std::optional<uint16_t> run(std::string topic);

 private:
  ByteView file_;
  int format_;
  std::vector<Cell> screen_;
  bool fkey_hook_;  // a function-key hook is installed (it rests meanwhile)
  BoxKeyBar bar_{kTopicKeys};
};

std::optional<uint16_t> HelpSession::run(std::string topic) {
  const std::string first = topic;
  auto& st = hs();
  for (;;) {
    const HelpIndexEntry* entry = nullptr;
    for (const auto& e : st.index)
      if (e.name == topic) {
        entry = &e;
        break;
      }
    if (!entry) return show_help_message("No help for this topic can be found", fkey_hook_);
    auto t = read_help_topic(file_, entry->offset, format_);
    if (!t) return show_help_message("No help is available", fkey_hook_);
    int top = 1, left = 1;
    place_help_window(*t, top, left);
    // Topics differ in size and place, so the previous window is wiped before the next is drawn.
    platform::platform().video() = [&] {
      platform::VideoMemory v{};
      std::copy(screen_.begin(), screen_.end(), v.begin());
      return v;
    }();
    draw_help_window(*t, top, left, screen_);
    if (t->links.empty())
      bar_.show(kTopicKeys);
    else
      bar_.show(kLinkKeys);

    std::vector<MenuItemBox> boxes;
    for (const auto& l : t->links) boxes.push_back({top + l.row - 1, left + l.col - 1, l.width});
    std::vector<MenuLinks> links = compute_menu_links(boxes, true);
    const int n = int(t->links.size());
    int cur = 0;
    // A remembered link is used only if the topic still has that many links.
    if (auto it = st.remembered_link.find(topic); it != st.remembered_link.end())
      cur = it->second < n ? it->second : 0;

    std::optional<std::string> next;
    while (!next) {
      if (n > 0) {
        const HelpLink& l = t->links[size_t(cur)];
        // The highlight is put on before waiting for a key and taken off right after, so cur can
        // change below without leaving two links lit.
        write_attr(boxes[size_t(cur)].row, boxes[size_t(cur)].col, l.width,
                   help_colour(l.highlight));
        set_cursor_area(boxes[size_t(cur)].row, boxes[size_t(cur)].col, 1, l.width);
      }
      int key = read_box_key();
      if (n > 0) {
        const HelpLink& l = t->links[size_t(cur)];
        write_attr(boxes[size_t(cur)].row, boxes[size_t(cur)].col, l.width, help_colour(l.colour));
      }
      // From here PgDn acts as Enter, so it also closes a topic without links.
      if (key == kKeyPgDn) key = kKeyEnter;
      const MenuLinks& L = n > 0 ? links[size_t(cur)] : MenuLinks{};
      auto move_to = [&](int to) {
        if (to != kNoLink) cur = to;
      };
      switch (key) {
        case kKeyEsc:
        case kKeyCtrlEsc:
        case ctrl_key('Q'):
          return std::nullopt;
        case kKeyEnter:
        case kKeyCtrlEnter:
          if (n == 0) return std::nullopt;
          // Recorded so that coming back to this topic, by PgUp or in a later request, starts on
          // the link that was followed.
          st.remembered_link[topic] = cur;
          st.history.push_back(topic);
          if (int(st.history.size()) > kHelpHistorySize) st.history.erase(st.history.begin());
          next = t->links[size_t(cur)].target;
          break;
        case kKeyPgUp:
          if (st.history.empty()) {
            beep();
            break;
          }
          // The topic being left is not pushed, so there is no way forward again except by its
          // link.
          next = st.history.back();
          st.history.pop_back();
          break;
        case kKeyTab:
          // Wraps around: with three links, Tab goes from 2 to 0, and Shift-Tab below from 0 to (0
          // + 3 - 1) % 3 = 2.
          if (n > 0) cur = (cur + 1) % n;
          break;
        case kKeyShiftTab:
          if (n > 0) cur = (cur + n - 1) % n;
          break;
        case kKeyHome:
          cur = 0;
          break;
        case kKeyEnd:
          if (n > 0) cur = n - 1;
          break;
        case kKeyUp:
          move_to(L.up);
          break;
        case kKeyDown:
          move_to(L.down);
          break;
        case kKeyLeft:
          move_to(L.left);
          break;
        case kKeyRight:
          move_to(L.right);
          break;
        default:
          // With an empty history F1 is treated like other function keys: handed to the hook if
          // there is one, else a beep.
          if (key == kKeyFBase + 1 && !st.history.empty()) {
            st.history.clear();
            next = first;
            break;
          }
          if (key > kKeyFBase && fkey_hook_) return uint16_t(key);
          if (key >= 1 && key <= 255 && n > 0) {
            int want = std::toupper(key);
            bool found = false;
            // The search starts after the current link and ends on it, so pressing a letter shared
            // by several links cycles through them. With n = 4 and cur = 1 the order is 2, 3, 0,
            // 1.
            for (int k = 1; k <= n && !found; ++k) {
              int i = (cur + k) % n;
              if (link_key(t->links[size_t(i)], top, left) == want) {
                cur = i;
                found = true;
              }
            }
            if (found) break;
          }
          beep();
      }
    }
    // A link target is taken from the file as it stands, so it is normalized before the exact
    // comparison with index names.
    topic = help_topic_name(*next);
  }
}

}  // namespace

void set_help_file_name(std::string name) {
  hs().file_name = std::move(name);
  hs().loaded = false;
  hs().index.clear();
  hs().remembered_link.clear();
}

const std::string& help_file_name() {
  return hs().file_name;
}

std::optional<std::string> find_help_file() {
  std::string name = with_extension(hs().file_name);
  if (name.empty()) return std::nullopt;
  if (readable(name)) return name;
  // A name with a folder is tried just as given. A bare name is tried in the current folder, then
  // near the program, then along PATH.
  if (name.find('/') != std::string::npos) return std::nullopt;
  const std::string program = platform::program_folder();
  if (!program.empty())
    for (const std::string& dir : {program, program + "/../share/zelvantor"})
      if (readable(dir + "/" + name)) return dir + "/" + name;
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view p(path);
  while (!p.empty()) {
    size_t colon = p.find(':');
    std::string dir(p.substr(0, colon));
    p = colon == std::string_view::npos ? std::string_view{} : p.substr(colon + 1);
    if (dir.empty()) continue;
    std::string full = dir + "/" + name;
    if (readable(full)) return full;
  }
  return std::nullopt;
}

void set_help_topic_override(std::optional<std::string> topic) {
  hs().topic_override = std::move(topic);
}

std::string current_help_topic() {
  // An override wins even when its text is empty, in which case the help key shows nothing.
  if (hs().topic_override) return *hs().topic_override;
  ScreenContext* s = top_screen();
  if (!s) return {};
  Operand op = s->field_help != kOmitted ? s->field_help : s->help;
  if (op == kOmitted) return {};
  return variable_text(s->module, op);
}

bool help_active() {
  return hs().active;
}
const std::vector<std::string>& help_history() {
  return hs().history;
}

namespace {

// One help request; returns the function key that ended it when that key
// is to go on to the function-key hook.
std::optional<uint16_t> run_help(const std::string& topic, const FunctionKeyHook& fkey) {
  auto& st = hs();
  st.active = true;

  // Ctrl-Break and the function-key hook rest while help is shown.
  bool poll_was = break_poll_enabled();
  set_break_poll_enabled(false);
  set_function_key_hook(nullptr);
  CursorArea area = cursor_area();
  platform::VideoMemory saved = platform::platform().video();
  // Puts everything back on each return and when an exception unwinds. It is declared before the
  // session, so it is destroyed after it, and the saved screen goes over whatever the key bar
  // leaves. The cursor area is included because the session moves it to the links.
  struct Restore {
    HelpState& st;
    bool poll;
    const FunctionKeyHook& fkey;
    CursorArea area;
    platform::VideoMemory& saved;
    ~Restore() {
      platform::platform().video() = saved;
      st.history.clear();
      set_function_key_hook(fkey);
      set_break_poll_enabled(poll);
      cursor_area() = area;
      st.active = false;
    }
  } restore{st, poll_was, fkey, area, saved};

  std::optional<std::string> path = find_help_file();
  std::optional<std::vector<uint8_t>> data;
  if (path) data = read_file(*path);
  // loaded is set only after a complete read of the index, so a failed attempt is repeated at the
  // next request.
  if (!st.loaded) {
    std::optional<std::vector<HelpIndexEntry>> index;
    std::optional<int> format;
    if (data) {
      format = help_file_format(ByteView(data->data(), data->size()));
      if (format) index = read_help_index(ByteView(data->data(), data->size()));
    }
    if (!index) return show_help_message("No help is available", bool(fkey));
    st.index = std::move(*index);
    st.format = *format;
    st.loaded = true;
  } else if (!data) {
    return show_help_message("Help file cannot be found", bool(fkey));
  }

  std::vector<Cell> screen(saved.begin(), saved.end());
  HelpSession session(ByteView(data->data(), data->size()), st.format, std::move(screen),
                      bool(fkey));
  return session.run(topic);
}

}  // namespace

void show_help(std::string_view topic_text) {
  std::string topic = help_topic_name(topic_text);
  if (topic == "RETURN  " || topic == std::string(8, ' ')) return;
  if (hs().active) return;
  // Must be a copy: run_help clears the installed hook and later puts it back from this one.
  FunctionKeyHook fkey = function_key_hook();
  std::optional<uint16_t> hand_on = run_help(topic, fkey);
  // The function key that ended help goes to the hook once help is gone.
  if (hand_on && fkey) fkey(*hand_on);
}

void install_help_key_hook() {
  set_help_key_hook([](uint16_t) {
    if (help_active()) return false;
    std::string topic = current_help_topic();
    if (topic.find_first_not_of(' ') == std::string::npos) return false;
    show_help(topic);
    return true;
  });
}

// The file name stays, and format is set again by the next load.
void reset_help() {
  auto& st = hs();
  st.loaded = false;
  st.index.clear();
  st.remembered_link.clear();
  st.history.clear();
  st.topic_override.reset();
  st.active = false;
}

}  // namespace zv
