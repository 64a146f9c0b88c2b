// Killed at a random moment: the real program, headless, adds, changes and
// deletes companies in their form and resets the company sales, and is
// killed with SIGKILL part way: just before its n-th file write (a library
// preloaded into it counts them) or after a random time.  Started again, it checks and repairs its
// files before its title screen; no rebuild runs in between.  The files
// must then pass the check, and the companies must be those of the script
// after some number of its statements: every company either missing or
// whole in the state one of its statements left it in, never a record or
// memo in part.
//
// ZV_KILL_ROUNDS sets the number of rounds (the tests run a few).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "app/files.h"
#include "engine/core/bytes.h"
#include "engine/data/data_check.h"
#include "engine/data/file_control_block.h"
#include "engine/data/file_definition.h"
#include "engine/data/record_statements.h"
#include "tests/app/kill_runner.h"
#include "tests/app/program_runner.h"
#include "tests/support/temp_folder.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCompanies = 8;
constexpr int kChanged = 4;         // K01 to K04 get a new city and memo
constexpr int kDeleted[] = {5, 6};  // then K05 and K06 are deleted
const std::string kCity = "Boston";

std::string name_of(int i) {
  return std::string("K0") + char('0' + i);
}
std::string memo_of(int i) {
  return "note-" + name_of(i) + "-original";
}
// The change types over the start of the memo.
std::string changed_memo_of(int i) {
  std::string m = memo_of(i);
  const std::string typed = "CHANGED";
  return typed + m.substr(typed.size());
}

// Key names for text typed into a field.
std::string typed(const std::string& text) {
  std::string keys;
  for (char c : text) keys += c == ' ' ? " Space" : std::string(" ") + c;
  return keys;
}

// The whole script: the company file (its add form, the file being empty),
// the adds, the changes, the deletes, then the main menu's Reset Sales,
// Company Sales, confirmed.  The waits let the list take each key after it
// has drawn itself.
std::string script() {
  auto fields = [](int i) {
    return typed(name_of(i)) + " Enter" + typed("Road") + " Enter" + typed(kCity) + " Enter" +
           typed("MA") + " Enter Enter Enter" + typed("7") + " Enter" + typed(memo_of(i)) +
           " Ctrl-Enter Wait:50";
  };
  std::string s = "Enter Down Down Enter" + fields(1);
  for (int i = 2; i <= kCompanies; ++i) s += " Ins Wait:50" + fields(i);
  auto to_row = [](int i) {
    std::string keys = " Ctrl-PgUp Wait:50";
    for (int r = 1; r < i; ++r) keys += " Down";
    return keys;
  };
  for (int i = 1; i <= kChanged; ++i)
    s += to_row(i) + " Enter Wait:50 Enter Enter Ctrl-End" + typed("Changed") +
         " Enter Enter Enter Enter Enter" + typed("CHANGED") + " Ctrl-Enter Wait:50";
  for (size_t d = 0; d < std::size(kDeleted); ++d)
    s += to_row(kDeleted[0]) + " Del Wait:50 Enter Wait:50";
  s += " Esc Wait:50 Down Down Down Down Down Down Down Enter Wait:50 Down Down Enter Wait:50 Y "
       "Enter Wait:50";
  return s;
}

// A company as the test tells its states apart.
struct Company {
  std::string city, memo;
  bool sales = false;  // not zero
  bool operator==(const Company&) const = default;
};
using Companies = std::map<std::string, Company>;

// The companies after the first p statements of the script.
std::vector<Companies> states_of_the_script() {
  std::vector<Companies> states(1);
  auto step = [&](auto change) {
    states.push_back(states.back());
    change(states.back());
  };
  for (int i = 1; i <= kCompanies; ++i)
    step([&](Companies& c) { c[name_of(i)] = {kCity, memo_of(i), true}; });
  for (int i = 1; i <= kChanged; ++i)
    step([&](Companies& c) { c[name_of(i)] = {"Changed", changed_memo_of(i), true}; });
  for (int i : kDeleted) step([&](Companies& c) { c.erase(name_of(i)); });
  // The reset puts each company in name order.
  for (const auto& [name, company] : Companies(states.back()))
    step([&](Companies& c) { c[name].sales = false; });
  return states;
}

std::string trimmed(const uint8_t* p, size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

Companies companies_in(const fs::path& dir) {
  Companies out;
  FileDescription description = app::file_descriptions()[1];
  description.dos_name = (dir / description.dos_name).string();
  auto decl = file_declaration_bytes(description);
  auto f = make_file_control_block(description.dos_name, decl);
  f->read_only = true;
  EXPECT_EQ(open_file(*f), 0);
  for (uint32_t n = 1; f->is_open() && n <= f->header.slot_count; ++n) {
    if (get_record(*f, n) != 0) continue;
    out[trimmed(f->record.data(), 30)] = {trimmed(f->record.data() + 60, 15),
                                          trimmed(f->memo.data(), f->memo.size()),
                                          load_f64(f->record.data() + 88) != 0};
  }
  close_file(*f);
  return out;
}

// Starts the program with the script and waits for it, killing it as
// `ending` says.  Gives how long it ran.
std::chrono::microseconds run_script(const fs::path& dir, const Ending& ending) {
  return zv::test::run_script(dir, script(), ending);
}

class KillTest : public ::testing::Test {
 protected:
  // The folder made empty for the next round.
  void empty_folder() {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
  }
  std::vector<std::string> problems() {
    std::vector<std::string> all;
    for (FileDescription description : app::file_descriptions()) {
      auto decl = file_declaration_bytes(description);
      description.dos_name = (dir_ / description.dos_name).string();
      CheckReport r = check_data_file(description.dos_name, decl);
      all.insert(all.end(), r.problems.begin(), r.problems.end());
    }
    return all;
  }

  const TempFolder folder_{"zv_kill", memory_backed_base()};
  const fs::path dir_ = folder_.path();
};

TEST_F(KillTest, KilledAnywhereTheNextStartLeavesTheFilesWhole) {
  const std::vector<Companies> states = states_of_the_script();
  // The whole script, uninterrupted, ends in its last state.
  const std::string count_file = (dir_ / "writes").string();
  const auto whole = run_script(dir_, {.count_writes_to = count_file});
  long writes = 0;
  std::ifstream(count_file) >> writes;
  fs::remove(count_file);
  ASSERT_GT(writes, 0);
  ASSERT_EQ(companies_in(dir_), states.back()) << "the key script no longer fits the forms";
  ASSERT_TRUE(problems().empty());

  const char* env = std::getenv("ZV_KILL_ROUNDS");
  const int rounds = env && *env ? std::atoi(env) : 12;
  std::mt19937 rng(20261222);
  int killed_in_the_middle = 0;
  for (int round = 0; round < rounds && !HasFailure(); ++round) {
    empty_folder();
    // Every other round just before a write, the others at a moment.
    Ending ending;
    if (round % 2 == 0)
      ending.at_write = 1 + long(rng() % uint64_t(writes));
    else
      ending.after = std::chrono::microseconds(rng() % uint64_t(whole.count()));
    SCOPED_TRACE("round " + std::to_string(round) + ", killed at write " +
                 std::to_string(ending.at_write) + " or after " +
                 std::to_string(ending.after.count()) + " us");
    run_script(dir_, ending);
    ASSERT_EQ(run_in(dir_), 255) << "the start after the kill";
    for (const std::string& p : problems()) ADD_FAILURE() << p;
    const Companies now = companies_in(dir_);
    auto it = std::find(states.begin(), states.end(), now);
    EXPECT_NE(it, states.end()) << "the companies are in no state of the script";
    if (it != states.begin() && it + 1 != states.end()) ++killed_in_the_middle;
  }
  RecordProperty("killed_in_the_middle", killed_in_the_middle);
  std::printf("kill: %d rounds, %d killed between the first and the last statement\n", rounds,
              killed_in_the_middle);
}

}  // namespace
}  // namespace zv::test
