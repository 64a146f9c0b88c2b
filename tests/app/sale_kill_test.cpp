// Killed in the middle of a sale: the real program, headless, adds sales,
// moves one to another company and product, changes an amount, deletes a
// sale, then runs the three resets, and is killed with SIGKILL part way:
// just before its n-th file write (the preloaded library counts them) or
// after a random time.  The next start (in most rounds the engine's start
// in this process, in every eighth the real program's) replays the journal
// and checks the folder.  The files must then pass the check, and the
// sales with every product's and company's totals must be exactly those of
// the script after some number of its actions: never a sale without its
// totals, never a total without its sale.
//
// The rounds run in four worker processes.  ZV_SALE_KILL_ROUNDS sets their
// number (the tests run 520).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

#include "app/files.h"
#include "engine/core/bytes.h"
#include "engine/core/run_error.h"
#include "engine/data/data_check.h"
#include "engine/data/file_control_block.h"
#include "engine/data/file_definition.h"
#include "engine/data/folder_lock.h"
#include "engine/data/folder_repair.h"
#include "engine/data/record_statements.h"
#include "tests/app/kill_runner.h"
#include "tests/app/program_runner.h"
#include "tests/support/temp_folder.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCompanies[] = {"Acme", "Beta", "Gamma"};
constexpr const char* kProducts[] = {"Widget", "Gadget"};
constexpr int kWorkers = 4;

// What the test tells the folder's states apart by.
struct Sale {
  std::string company, item;
  double quantity = 0, amount = 0;
  auto operator<=>(const Sale&) const = default;
};
struct Totals {
  double period_quantity = 0, period_amount = 0, quantity = 0, amount = 0;
  bool operator==(const Totals&) const = default;
};
struct State {
  std::vector<Sale> sales;  // sorted
  std::map<std::string, Totals> products;
  std::map<std::string, double> companies;
  bool operator==(const State&) const = default;
};

void PrintTo(const State& st, std::ostream* os) {
  for (const Sale& s : st.sales)
    *os << "sale " << s.company << "/" << s.item << " " << s.quantity << " " << s.amount << "; ";
  for (const auto& [name, t] : st.products)
    *os << name << " " << t.period_quantity << " " << t.period_amount << " " << t.quantity << " "
        << t.amount << "; ";
  for (const auto& [name, sales] : st.companies) *os << name << " " << sales << "; ";
}

std::string typed(const std::string& text) {
  std::string keys;
  for (char c : text) keys += std::string(" ") + c;
  return keys;
}

// The script, and the state after each of its actions.
struct Script {
  std::string keys;
  std::vector<State> states;
};

Script make_script() {
  Script s;
  State st;
  for (const char* c : kCompanies) st.companies[c] = 0;
  for (const char* p : kProducts) st.products[p] = {};
  s.states.push_back(st);
  auto count = [](State& st, const Sale& sale, double sign) {
    Totals& t = st.products[sale.item];
    t.period_quantity += sign * sale.quantity;
    t.period_amount += sign * sale.amount;
    t.quantity += sign * sale.quantity;
    t.amount += sign * sale.amount;
    st.companies[sale.company] += sign * sale.amount;
  };
  auto step = [&](auto change) {
    State next = s.states.back();
    change(next);
    std::sort(next.sales.begin(), next.sales.end());
    s.states.push_back(next);
  };
  // The sales list, empty: its add form opens.
  s.keys = "Enter Enter Enter";
  const Sale added[] = {{"Acme", "Widget", 5, 100},
                        {"Beta", "Gadget", 2, 30},
                        {"Gamma", "Widget", 1, 7},
                        {"Acme", "Gadget", 3, 45}};
  for (size_t i = 0; i < std::size(added); ++i) {
    const Sale& a = added[i];
    if (i > 0) s.keys += " Ins";
    s.keys += typed(a.company) + " Enter Enter" + typed(a.item) + " Enter" +
              typed(std::to_string(int(a.quantity)) + ".") + " Enter" +
              typed(std::to_string(int(a.amount)) + ".") + " Enter";
    step([&](State& st) {
      st.sales.push_back(a);
      count(st, a, 1);
    });
  }
  // The first sale in the list (Acme's Widget) moves to Gamma and Gadget
  // and costs 140.
  s.keys += " Ctrl-PgUp Enter Ctrl-End" + typed("Gamma") + " Enter Enter Ctrl-End" +
            typed("Gadget") + " Enter Enter Ctrl-Home" + typed("140.") + " Enter";
  step([&](State& st) {
    const Sale from = added[0], to = {"Gamma", "Gadget", 5, 140};
    st.sales.erase(std::find(st.sales.begin(), st.sales.end(), from));
    count(st, from, -1);
    st.sales.push_back(to);
    count(st, to, 1);
  });
  // Acme's Gadget, first now, costs 60; then it is deleted.
  s.keys += " Ctrl-PgUp Enter Enter Enter Enter Enter Ctrl-Home" + typed("60.") + " Enter";
  step([&](State& st) {
    const Sale from = added[3], to = {"Acme", "Gadget", 3, 60};
    *std::find(st.sales.begin(), st.sales.end(), from) = to;
    count(st, from, -1);
    count(st, to, 1);
  });
  s.keys += " Ctrl-PgUp Del Enter";
  step([&](State& st) {
    const Sale gone = {"Acme", "Gadget", 3, 60};
    st.sales.erase(std::find(st.sales.begin(), st.sales.end(), gone));
    count(st, gone, -1);
  });
  // The resets: Company Sales, Year To Date, Period Sales.
  // Each from the main menu, whose highlight is back on its first item.
  const std::string reset_menu = " Down Down Down Down Down Down Down Enter";
  s.keys += " Esc Esc" + reset_menu + " Down Down Enter Y Enter Esc";
  step([](State& st) {
    for (auto& [name, sales] : st.companies) sales = 0;
  });
  s.keys += reset_menu + " Down Enter Y Enter Esc";
  step([](State& st) {
    for (auto& [name, t] : st.products) t.quantity = t.amount = 0;
  });
  s.keys += reset_menu + " Enter Y Enter";
  step([](State& st) {
    st.sales.clear();
    for (auto& [name, t] : st.products) t.period_quantity = t.period_amount = 0;
  });
  return s;
}

std::string trimmed(const uint8_t* p, size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Every live record of one of the program's files, read-only.
template <typename Fn>
void each_record(const fs::path& dir, size_t file, Fn fn) {
  FileDescription description = app::file_descriptions()[file];
  description.dos_name = (dir / description.dos_name).string();
  auto decl = file_declaration_bytes(description);
  auto f = make_file_control_block(description.dos_name, decl);
  f->read_only = true;
  if (open_file(*f) != 0) return;
  for (uint32_t n = 1; n <= f->header.slot_count; ++n)
    if (get_record(*f, n) == 0) fn(f->record.data());
  close_file(*f);
}

size_t description_index(const char* name) {
  const auto& descriptions = app::file_descriptions();
  for (size_t i = 0; i < descriptions.size(); ++i)
    if (descriptions[i].dos_name == name) return i;
  return 0;
}

State state_in(const fs::path& dir) {
  State st;
  each_record(dir, description_index("SALES.DAT"), [&](const uint8_t* r) {
    st.sales.push_back({trimmed(r, 30), trimmed(r + 34, 20), load_f64(r + 54), load_f64(r + 62)});
  });
  std::sort(st.sales.begin(), st.sales.end());
  each_record(dir, description_index("SALEITEM.DAT"), [&](const uint8_t* r) {
    st.products[trimmed(r, 20)] = {load_f64(r + 30), load_f64(r + 38), load_f64(r + 46),
                                   load_f64(r + 54)};
  });
  each_record(dir, description_index("COMPANY.DAT"),
              [&](const uint8_t* r) { st.companies[trimmed(r, 30)] = load_f64(r + 88); });
  return st;
}

// The six files, made with the companies and products and nothing else.
void make_folder(const fs::path& dir) {
  for (FileDescription description : app::file_descriptions()) {
    auto decl = file_declaration_bytes(description);
    description.dos_name = (dir / description.dos_name).string();
    auto f = make_file_control_block(description.dos_name, decl);
    if (create_file(*f) != 0) throw std::runtime_error(description.dos_name);
    auto add = [&](const char* name, size_t length) {
      std::fill(f->record.begin(), f->record.end(), uint8_t(' '));
      std::copy(name, name + std::strlen(name), f->record.begin());
      for (size_t at = length; at + 8 <= f->record.size(); at += 8) store_f64(&f->record[at], 0);
      if (add_record(*f) != 0) throw std::runtime_error(name);
    };
    if (description.dos_name.ends_with("COMPANY.DAT"))
      for (const char* c : kCompanies) {
        std::fill(f->record.begin(), f->record.end(), uint8_t(' '));
        std::copy(c, c + std::strlen(c), f->record.begin());
        store_f64(&f->record[88], 0);
        if (add_record(*f) != 0) throw std::runtime_error(c);
      }
    if (description.dos_name.ends_with("SALEITEM.DAT"))
      for (const char* p : kProducts) add(p, 22);
    close_file(*f);
  }
}

// The engine's start on the folder, as the program makes it before its
// title screen: the journal replayed, the files opened and checked.
void start_in_process(const fs::path& dir) {
  std::vector<std::unique_ptr<FileControlBlock>> blocks;
  std::vector<FileControlBlock*> files;
  std::vector<int> errors;
  for (FileDescription description : app::file_descriptions()) {
    auto decl = file_declaration_bytes(description);
    description.dos_name = (dir / description.dos_name).string();
    blocks.push_back(make_file_control_block(description.dos_name, decl));
    errors.push_back(open_file(*blocks.back()));
    files.push_back(blocks.back().get());
  }
  repair_files_at_start(files, errors, folder_left_open(files[0]->path));
  close_all_files();
}

std::vector<std::string> problems(const fs::path& dir) {
  std::vector<std::string> all;
  for (FileDescription description : app::file_descriptions()) {
    auto decl = file_declaration_bytes(description);
    description.dos_name = (dir / description.dos_name).string();
    CheckReport r = check_data_file(description.dos_name, decl);
    all.insert(all.end(), r.problems.begin(), r.problems.end());
  }
  return all;
}

void copy_folder(const fs::path& from, const fs::path& to) {
  for (const auto& e : fs::directory_iterator(to)) fs::remove_all(e.path());
  for (const auto& e : fs::directory_iterator(from))
    fs::copy_file(e.path(), to / e.path().filename());
}

// The rounds of one worker; what it finds goes to `report`, a line each.
void work(int worker, int rounds, const fs::path& base, const Script& script, long writes,
          std::chrono::microseconds whole, const fs::path& report) {
  std::ofstream out(report);
  const fs::path dir = base / ("w" + std::to_string(worker));
  fs::create_directory(dir);
  std::mt19937 rng(20270103u + unsigned(worker));
  int middle = 0, kills = 0;
  for (int round = worker; round < rounds; round += kWorkers) {
    copy_folder(base / "start", dir);
    Ending ending;
    if (round % 2 == 0)
      ending.at_write = 1 + long(rng() % uint64_t(writes));
    else
      ending.after = std::chrono::microseconds(rng() % uint64_t(whole.count()));
    const std::string where = "round " + std::to_string(round) + " (killed at write " +
                              std::to_string(ending.at_write) + " or after " +
                              std::to_string(ending.after.count()) + " us): ";
    bool killed = false;
    run_script(dir, script.keys, ending, &killed);
    kills += killed;
    try {
      if (round % 8 == 7) {
        const int status = run_in(dir);
        if (status != 255) out << where << "the start after the kill ended with " << status << "\n";
      } else {
        start_in_process(dir);
      }
    } catch (const RunError& e) {
      out << where << "the start raised " << e.code << " " << e.text << "\n";
      continue;
    }
    if (fs::exists(dir / "ZELVANTOR.JNL")) out << where << "a journal is left after the start\n";
    for (const std::string& p : problems(dir)) out << where << p << "\n";
    const State now = state_in(dir);
    auto it = std::find(script.states.begin(), script.states.end(), now);
    if (it == script.states.end()) {
      std::ostringstream found;
      PrintTo(now, &found);
      out << where << "the sales and totals are in no state of the script: " << found.str() << "\n";
    } else if (it != script.states.begin() && it + 1 != script.states.end())
      ++middle;
  }
  out << "middle " << middle << "\n";
  out << "kills " << kills << "\n";
}

TEST(SaleKillTest, EveryActionIsWholeOrAbsentAfterAKill) {
  const TempFolder folder{"zv_sale_kill", memory_backed_base()};
  const fs::path base = folder.path();
  const Script script = make_script();
  fs::create_directory(base / "start");
  make_folder(base / "start");
  ASSERT_EQ(state_in(base / "start"), script.states.front());

  // The whole script, uninterrupted, ends in its last state, with no
  // journal left.
  fs::create_directory(base / "whole");
  copy_folder(base / "start", base / "whole");
  const std::string count_file = (base / "writes").string();
  const auto whole = run_script(base / "whole", script.keys, {.count_writes_to = count_file});
  long writes = 0;
  std::ifstream(count_file) >> writes;
  ASSERT_GT(writes, 0);
  ASSERT_EQ(state_in(base / "whole"), script.states.back()) << "the script no longer fits";
  EXPECT_FALSE(fs::exists(base / "whole" / "ZELVANTOR.JNL"));
  ASSERT_TRUE(problems(base / "whole").empty());

  const char* env = std::getenv("ZV_SALE_KILL_ROUNDS");
  const int rounds = env && *env ? std::atoi(env) : 520;
  std::vector<pid_t> workers;
  for (int w = 0; w < kWorkers; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      work(w, rounds, base, script, writes, whole, base / ("report" + std::to_string(w)));
      _exit(0);
    }
    workers.push_back(pid);
  }
  for (pid_t pid : workers) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a worker died";
  }
  int middle = 0, kills = 0;
  for (int w = 0; w < kWorkers; ++w) {
    std::ifstream in(base / ("report" + std::to_string(w)));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("middle ", 0) == 0)
        middle += std::atoi(line.c_str() + 7);
      else if (line.rfind("kills ", 0) == 0)
        kills += std::atoi(line.c_str() + 6);
      else
        ADD_FAILURE() << line;
    }
  }
  std::printf("sale kill: %d rounds, %d kills, %d killed between the first and the last action\n",
              rounds, kills, middle);
  // Most kills land between two actions of the script, not before its
  // first or after its last.
  EXPECT_GT(middle, rounds / 3);
}

}  // namespace
}  // namespace zv::test
