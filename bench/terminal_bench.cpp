// Terminal output benchmark: runs the real zelvantor on a pseudo-terminal
// (the test's terminal model plays the terminal) with a company list of 200
// names, and measures what the terminal receives:
//   - Down in the company list, while the bar moves and while the list
//     scrolls: bytes per changed cell (a cell that looks different
//     afterwards: a blank's foreground does not show);
//   - a full repaint (after SIGWINCH) of the title screen, the menu and the
//     list: bytes against the UTF-8 text of the terminal's cells;
// for the terminal's 16 colours, the VGA palette in 24-bit colour and a
// terminal without UTF-8 (DEC graphics), at 80 x 25 and 100 x 30.
//
//   zv_term_bench [--program=PATH]   (default: the zelvantor built beside it)
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zv::test::PtyTerminal;
using zv::test::TerminalModel;

struct Variant {
  const char* name;
  std::vector<std::string> env;
  bool utf8;
  int cols, rows;
};

struct Ratio {
  double bytes = 0, of = 0;
  double value() const { return of > 0 ? bytes / of : 0; }
};

struct Result {
  Ratio moving, scrolling;  // bytes per changed cell
  Ratio title, menu, list;  // bytes per byte of UTF-8 text
};

int changed_cells(const TerminalModel& a, const TerminalModel& b) {
  int n = 0;
  for (int r = 0; r < a.rows(); ++r)
    for (int c = 0; c < a.cols(); ++c) {
      const auto x = a.look(r, c), y = b.look(r, c);
      const bool blanks = x.ch == U' ' && y.ch == U' ' && !x.reverse && !y.reverse;
      n += blanks ? x.bg != y.bg
                  : !(x.ch == y.ch && x.fg == y.fg && x.bg == y.bg && x.blink == y.blink);
    }
  return n;
}

int changed_rows(const TerminalModel& a, const TerminalModel& b) {
  int n = 0;
  for (int r = 0; r < a.rows(); ++r) n += a.text(r) != b.text(r);
  return n;
}

// The bytes of a full repaint of what the terminal shows now.
Ratio repaint(PtyTerminal& pty) {
  pty.settle();
  const size_t before = pty.output().size();
  kill(pty.pid(), SIGWINCH);
  pty.wait_for([&] { return pty.output().size() > before; }, 5000);
  pty.settle();
  return Ratio{double(pty.output().size() - before), double(pty.model().utf8_size())};
}

bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// A folder with the company list.
bool make_data(const fs::path& dir) {
  const char* firsts[] = {"Anders", "Baker",  "Carlson", "Dalton", "Evans",  "Fisher",
                          "Gordon", "Harris", "Ingram",  "Jensen", "Keller", "Larson"};
  const char* kinds[] = {"Supply", "Foods", "Tools", "Books", "Garage", "Bakery", "Print"};
  const char* cities[] = {"Springfield", "Riverton", "Lakeside", "Hillview"};
  const fs::path csv = dir / "companies.csv";
  std::ofstream out(csv);
  out << "NAME,ADDRESS,CITY,STATE,ZIP,PHONE\n";
  for (int i = 0; i < 200; ++i)
    out << firsts[i * 7 % 12] << ' ' << kinds[i * 5 % 7] << ' ' << i << ',' << 10 + i * 37 % 900
        << " Main Street," << cities[i * 3 % 4] << ",CA," << 10000 + i * 331 % 89999 << ','
        << 5550000000LL + i << '\n';
  out.close();
  return run({ZV_TBXUTIL_PATH, "import", dir.string(), "COMPANY", csv.string()});
}

bool measure(const std::string& program, const fs::path& dir, const Variant& v, Result& r) {
  PtyTerminal pty(PtyTerminal::in_folder(
      {program}, dir, v.env,
      {.cols = v.cols, .rows = v.rows, .utf8 = v.utf8, .linux_console = false}));
  if (!pty.wait_for_text("Press ENTER")) return false;
  r.title = repaint(pty);
  pty.send("\r");
  if (!pty.wait_for_text("Quit")) return false;
  r.menu = repaint(pty);
  pty.send("\x1b[B\x1b[B\r");
  if (!pty.wait_for_text("Company List")) return false;
  r.list = repaint(pty);
  for (int i = 0; i < 40; ++i) {
    const TerminalModel before = pty.model();
    const size_t bytes = pty.output().size();
    pty.send("\x1b[B");
    pty.wait_for([&] { return pty.output().size() > bytes; }, 5000);
    pty.settle(60);
    const int cells = changed_cells(before, pty.model());
    Ratio& into = changed_rows(before, pty.model()) > 2 ? r.scrolling : r.moving;
    into.bytes += double(pty.output().size() - bytes);
    into.of += cells;
  }
  kill(pty.pid(), SIGTERM);
  pty.wait_exit();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = ZV_ZELVANTOR_PATH;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--program=", 0) == 0) {
      program = a.substr(10);
    } else {
      std::fprintf(stderr, "usage: zv_term_bench [--program=PATH]\n");
      return 2;
    }
  }
  const zv::test::TempFolder folder("zv_term_bench");
  const fs::path& dir = folder.path();
  if (!make_data(dir)) {
    std::fprintf(stderr, "zv_term_bench: could not make the company list in %s\n", dir.c_str());
    return 1;
  }

  const Variant variants[] = {
      {"16 colours, UTF-8, 80 x 25", {"TERM=xterm", "LANG=C.UTF-8"}, true, 80, 25},
      {"VGA 24-bit, UTF-8, 80 x 25", {"TERM=xterm", "ZV_PALETTE=vga"}, true, 80, 25},
      {"16 colours, DEC graphics, 80 x 25", {"TERM=xterm"}, false, 80, 25},
      {"16 colours, UTF-8, 100 x 30", {"TERM=xterm"}, true, 100, 30},
  };
  std::printf("%-36s %12s %12s %10s %10s %10s\n", "terminal", "Down moves", "Down scrolls", "title",
              "menu", "list");
  std::printf("%-36s %12s %12s %10s %10s %10s\n", "", "bytes/cell", "bytes/cell", "x text",
              "x text", "x text");
  int status = 0;
  for (const Variant& v : variants) {
    Result r;
    if (!measure(program, dir, v, r)) {
      std::fprintf(stderr, "zv_term_bench: %s: the program did not show its screens\n", v.name);
      status = 1;
      continue;
    }
    std::printf("%-36s %12.2f %12.2f %10.2f %10.2f %10.2f\n", v.name, r.moving.value(),
                r.scrolling.value(), r.title.value(), r.menu.value(), r.list.value());
  }
  std::printf(
      "goals: a scrolling Down <= 2.2 bytes per changed cell; a full repaint <= 1.3 x "
      "its UTF-8 text\n");
  return status;
}
