// Every screen of the real program, headless, from fixed key scripts: the
// title, the menus, the lists, the forms, the report and listing prompts,
// the resets, help, the prompts and the halt windows.  Each screen as
// ZV_SCREEN_OUT writes it (25 rows and the key bar) must be the one in
// tests/app/screen_tour.txt, character for character, so that a change to
// the drawing code that moves one frame character shows up here.
//
// After a deliberate change to what the program shows, record the screens
// anew (and read the difference before committing it):
//   ZV_RECORD_SCREENS=1 build/test/tests/app_tests --gtest_filter='ScreenTour*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/program_runner.h"
#include "tests/support/temp_folder.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(ZV_SOURCE_DIR) / "tests/app/screen_tour.txt";

// The wall clock stands still (9 March 2026, 14:05 UTC) so that dates and
// times on the screens are the same at every run.
RunOptions options(std::string keys, std::string screen_out) {
  return RunOptions{.keys = std::move(keys),
                    .screen_out = std::move(screen_out),
                    .env = {{"LD_PRELOAD", ZV_FIXED_CLOCK_PATH},
                            {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                            {"TZ", "UTC"},
                            {"LANG", "C.UTF-8"}}};
}

// One company, product, sale, contact, activity type and log entry, typed
// in through the forms; ends on the main menu.
std::string setup_keys() {
  KeyScript k;
  k.keys({"Enter", "Down", "Down", "Enter"}).type("Acme Tools").keys({"Enter"});
  k.type("12 Harbour Road").keys({"Enter"}).type("Springfield").keys({"Enter"});
  k.type("MA").keys({"Enter"}).type("021340000").keys({"Enter"}).type("6175550100");
  k.keys({"Enter", "Enter"}).type("Pays within 30 days.").keys({"Ctrl-Enter", "Wait:50", "Esc"});
  k.keys({"Down", "Down", "Down", "Enter"}).type("Hammer").keys({"Enter"}).type("EA");
  k.keys({"Enter"}).type("12.5").keys({"Ctrl-Enter", "Wait:50", "Esc"});
  k.keys({"Enter", "Enter"}).type("acme").keys({"Enter", "Wait:50", "Enter", "Enter"});
  k.type("Hammer").keys({"Enter"}).type("3.").keys({"Enter"}).type("37.50");
  k.keys({"Enter", "Wait:50", "Esc", "Esc"});
  k.keys({"Down", "Enter", "Wait:50"}).type("Jane Smith").keys({"Enter"}).type("acme");
  k.keys({"Enter", "Wait:50", "Enter", "Wait:50", "Enter"}).type("6175550101").keys({"Enter"});
  k.type("Call on Mondays.").keys({"Ctrl-Enter", "Wait:50", "Esc"});
  k.keys({"Down", "Down", "Down", "Down", "Enter", "Wait:50", "Enter", "Enter"}).type("Call");
  k.keys({"Enter", "Wait:50"}).type("Call").keys({"Ctrl-Enter", "Wait:50", "Esc", "Wait:50"});
  k.type("Jane").keys({"Enter", "Wait:50", "Enter", "Wait:50", "Enter"});
  k.type("Asked for prices.").keys({"Ctrl-Enter", "Wait:50", "Esc"});
  return k.text();
}

// A screen of the tour: the keys from the start of the program (the title
// screen) to it, and what is done to the folder or the run first.
struct Stop {
  const char* name;
  const char* keys;
  std::function<void(const fs::path& dir, RunOptions& o)> prepare = {};
};

void printer_off_line(const fs::path&, RunOptions& o) {
  o.env.push_back({"ZV_PRINTER", "/nonexistent-folder/printer"});
}

void company_cut_short(const fs::path& dir, RunOptions&) {
  fs::resize_file(dir / "COMPANY.DAT", fs::file_size(dir / "COMPANY.DAT") - 10);
}

#define W " Wait:50"
#define MAIN "Enter"
#define SALES MAIN " Enter"
#define CONTACTS MAIN " Down Enter" W
#define COMPANIES MAIN " Down Down Enter" W
#define PRODUCTS MAIN " Down Down Down Enter" W
#define LOG MAIN " Down Down Down Down Enter" W
#define REPORTS MAIN " Down Down Down Down Down Enter"
#define LISTINGS MAIN " Down Down Down Down Down Down Enter"
#define RESETS MAIN " Down Down Down Down Down Down Down Enter"

const Stop kTour[] = {
    {.name = "title", .keys = ""},
    {.name = "title help", .keys = "F1"},
    {.name = "main menu", .keys = MAIN},
    {.name = "main menu help", .keys = MAIN " F1"},
    {.name = "help on help", .keys = MAIN " F1 F1"},
    {.name = "program stop", .keys = MAIN " Ctrl-Break"},
    {.name = "sales menu", .keys = SALES},
    {.name = "sales menu help", .keys = SALES " F1"},
    {.name = "sales by company", .keys = SALES " Enter" W},
    {.name = "sales by date", .keys = SALES " Down Enter" W},
    {.name = "sales by item", .keys = SALES " Down Down Enter" W},
    {.name = "sale changed", .keys = SALES " Enter" W " Enter" W},
    {.name = "sale added", .keys = SALES " Enter" W " Ins" W},
    {.name = "sale company look-up", .keys = SALES " Enter" W " Ins" W " z Enter" W},
    {.name = "sale deleted", .keys = SALES " Enter" W " Del" W},
    {.name = "list help", .keys = SALES " Enter" W " F1"},
    {.name = "contact list", .keys = CONTACTS},
    {.name = "contact changed", .keys = CONTACTS " Enter" W},
    {.name = "contact field help", .keys = CONTACTS " Enter" W " F1"},
    {.name = "company list", .keys = COMPANIES},
    {.name = "company changed", .keys = COMPANIES " Enter" W},
    {.name = "company added", .keys = COMPANIES " Ins" W},
    {.name = "company duplicate",
     .keys = COMPANIES " Ins" W " A c m e Space T o o l s Ctrl-Enter" W},
    {.name = "company deleted", .keys = COMPANIES " Del" W},
    {.name = "company notes",
     .keys = COMPANIES " Enter" W " Enter Enter Enter Enter Enter Enter Enter"},
    {.name = "product list", .keys = PRODUCTS},
    {.name = "product changed", .keys = PRODUCTS " Enter" W},
    {.name = "log list", .keys = LOG},
    {.name = "log changed", .keys = LOG " Enter" W},
    {.name = "activity types", .keys = LOG " Enter" W " Enter Enter x Enter" W},
    {.name = "reports menu", .keys = REPORTS},
    {.name = "day sales by products", .keys = REPORTS " Enter" W},
    {.name = "day sales by accounts", .keys = REPORTS " Down Enter" W},
    {.name = "period sales by accounts", .keys = REPORTS " Down Down Enter" W},
    {.name = "period sales by dates", .keys = REPORTS " Down Down Down Enter" W},
    {.name = "total product sales", .keys = REPORTS " Down Down Down Down Enter" W},
    {.name = "report printed", .keys = REPORTS " Enter" W " Enter" W},
    {.name = "listings menu", .keys = LISTINGS},
    {.name = "companies listed", .keys = LISTINGS " Enter" W},
    {.name = "contacts listed", .keys = LISTINGS " Down Enter" W},
    {.name = "labels listed", .keys = LISTINGS " Down Down Enter" W},
    {.name = "price list listed", .keys = LISTINGS " Down Down Down Enter" W},
    {.name = "products listed", .keys = LISTINGS " Down Down Down Down Enter" W},
    {.name = "log listed", .keys = LISTINGS " Down Down Down Down Down Enter" W},
    {.name = "resets menu", .keys = RESETS},
    {.name = "reset period sales", .keys = RESETS " Enter" W},
    {.name = "reset year to date", .keys = RESETS " Down Enter" W},
    {.name = "reset company sales", .keys = RESETS " Down Down Enter" W},
    {.name = "critical error", .keys = REPORTS " Enter" W " Enter" W, .prepare = printer_off_line},
    {.name = "program halt", .keys = COMPANIES, .prepare = company_cut_short},
};

// The screen with the run's own folder (a file name in the Program Halt
// report) as "<folder>", the blanks after the name made one, so that the
// screen is the same wherever the temporary folders are.
std::string without_folder(std::string screen, const fs::path& dir) {
  const std::string name = dir.string();
  for (size_t at; (at = screen.find(name)) != std::string::npos;) {
    screen.replace(at, name.size(), "<folder>");
    size_t end = screen.find(' ', at);
    size_t next = end == std::string::npos ? end : screen.find_first_not_of(' ', end);
    if (next != std::string::npos && next > end + 1) screen.erase(end + 1, next - end - 1);
  }
  return screen;
}

TEST(ScreenTour, EveryScreenAsRecorded) {
  const TempFolder base("zv_tour", memory_backed_base());
  ASSERT_EQ(run_in(base.path(), options(setup_keys(), "")), 255);

  std::string all;
  for (const Stop& stop : kTour) {
    const TempFolder dir("zv_stop", memory_backed_base());
    fs::copy(base.path(), dir.path(), fs::copy_options::recursive);
    const fs::path out = dir.path() / "SCREEN.TXT";
    RunOptions o = options(stop.keys, out.string());
    if (stop.prepare) stop.prepare(dir.path(), o);
    run_in(dir.path(), o);
    all += std::string("=== ") + stop.name + "\n" + without_folder(slurp(out), dir.path());
  }

  if (std::getenv("ZV_RECORD_SCREENS")) {
    std::ofstream(kSample, std::ios::binary | std::ios::trunc) << all;
    GTEST_SKIP() << "recorded " << kSample;
  }
  const std::string want = slurp(kSample);
  ASSERT_FALSE(want.empty()) << "no recorded screens at " << kSample;
  // Screen by screen, so that a failure names the screen.
  auto screens = [](const std::string& text) {
    std::vector<std::string> v;
    size_t at = 0;
    while ((at = text.find("=== ", at)) != std::string::npos) {
      size_t next = text.find("\n=== ", at);
      v.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
      if (next == std::string::npos) break;
      at = next + 1;
    }
    return v;
  };
  const auto got = screens(all), expected = screens(want);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]);
}

}  // namespace
}  // namespace zv::test
