// Several clerks on one folder: the real program, headless, four copies at
// once, recording sales into the same companies and products and changing
// the same sale.  Afterwards every sale is there, every product's and
// company's totals are the sums of its sales, and both checks (the one of
// tbxutil verify and the start-up check) find nothing.  Then one clerk is
// killed again and again in the middle of its work while three others go
// on: they never stop, and the folder is whole after each kill.
//
// ZV_CLERK_KILLS sets the number of kills (the tests run 12).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "app/files.h"
#include "engine/core/bytes.h"
#include "engine/core/date.h"
#include "engine/data/data_check.h"
#include "engine/data/file_definition.h"
#include "engine/data/folder_lock.h"
#include "engine/data/folder_repair.h"
#include "engine/data/record_statements.h"
#include "tests/app/program_runner.h"
#include "tests/support/temp_folder.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCompanies[] = {"Acme", "Beta", "Gamma"};
constexpr const char* kProducts[] = {"Widget", "Gadget"};

std::string typed(const std::string& text) {
  std::string keys;
  for (char c : text)
    keys += std::string(" ") + (c == ' ' ? std::string("Space") : std::string(1, c));
  return keys;
}

// Clerk `clerk`'s keys: `sales` sales of quantity clerk + 1 through the
// sales list (never empty: the folder starts with one sale), then, when
// `change`, a change of the amount of the first sale in the list.
std::string clerk_keys(int clerk, int sales, bool change) {
  std::string keys = "Enter Enter Enter";
  for (int i = 0; i < sales; ++i) {
    const int amount = 10 * (clerk + 1) + i;
    keys += " Ins" + typed(kCompanies[(clerk + i) % 3]) + " Enter Enter" + typed(kProducts[i % 2]) +
            " Enter" + typed(std::to_string(clerk + 1) + ".") + " Enter" +
            typed(std::to_string(amount) + ".") + " Enter";
  }
  if (change)
    keys += " Ctrl-PgUp Enter Enter Enter Enter Enter Ctrl-Home" +
            typed(std::to_string(500 + clerk) + ".") + " Enter";
  return keys;
}

pid_t start_clerk(const fs::path& dir, const std::string& keys) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    (void)!std::freopen("/dev/null", "r", stdin);
    (void)!std::freopen("/dev/null", "w", stdout);
    (void)!std::freopen("/dev/null", "w", stderr);
    ::setenv("ZV_PLATFORM", "headless", 1);
    ::setenv("ZV_KEYS", keys.c_str(), 1);
    ::unsetenv("ZV_SCREEN_OUT");
    ::unsetenv("ZV_PRINTER");
    ::execl(ZV_ZELVANTOR_PATH, ZV_ZELVANTOR_PATH, static_cast<char*>(nullptr));
    ::_exit(122);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string trimmed(const uint8_t* p, size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::unique_ptr<FileControlBlock> block_in(const fs::path& dir, const char* name,
                                           std::vector<uint8_t>& decl) {
  for (FileDescription description : app::file_descriptions()) {
    if (description.dos_name != name) continue;
    decl = file_declaration_bytes(description);
    description.dos_name = (dir / description.dos_name).string();
    return make_file_control_block(description.dos_name, decl);
  }
  return nullptr;
}

template <typename Fn>
void each_record(const fs::path& dir, const char* name, Fn fn) {
  std::vector<uint8_t> decl;
  auto f = block_in(dir, name, decl);
  f->read_only = true;
  ASSERT_EQ(open_file(*f), 0) << name;
  for (uint32_t n = 1; n <= f->header.slot_count; ++n)
    if (get_record(*f, n) == 0) fn(f->record.data());
  close_file(*f);
}

struct Sale {
  std::string company, item;
  double quantity, amount;
};
struct Folder {
  std::vector<Sale> sales;
  std::map<std::string, std::array<double, 4>> products;  // period qty, amount, year qty, amount
  std::map<std::string, double> companies;
};

Folder read_folder(const fs::path& dir) {
  Folder f;
  each_record(dir, "SALES.DAT", [&](const uint8_t* r) {
    f.sales.push_back({trimmed(r, 30), trimmed(r + 34, 20), load_f64(r + 54), load_f64(r + 62)});
  });
  each_record(dir, "SALEITEM.DAT", [&](const uint8_t* r) {
    f.products[trimmed(r, 20)] = {load_f64(r + 30), load_f64(r + 38), load_f64(r + 46),
                                  load_f64(r + 54)};
  });
  each_record(dir, "COMPANY.DAT",
              [&](const uint8_t* r) { f.companies[trimmed(r, 30)] = load_f64(r + 88); });
  return f;
}

// Every total is the sum of its sales.
void expect_totals_are_sums(const Folder& f) {
  std::map<std::string, std::array<double, 4>> products;
  std::map<std::string, double> companies;
  for (const Sale& s : f.sales) {
    auto& p = products[s.item];
    p[0] += s.quantity, p[1] += s.amount, p[2] += s.quantity, p[3] += s.amount;
    companies[s.company] += s.amount;
  }
  for (const auto& [name, totals] : f.products)
    for (size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(totals[i], products[name][i], 1e-6) << name << " total " << i;
  for (const auto& [name, total] : f.companies) EXPECT_NEAR(total, companies[name], 1e-6) << name;
}

// Both checks: the one tbxutil verify runs over each file, and the
// start-up check as the program runs it (with the repair it makes).
void expect_both_checks_clean(const fs::path& dir) {
  std::vector<std::unique_ptr<FileControlBlock>> blocks;
  std::vector<std::vector<uint8_t>> decls(app::file_descriptions().size());
  std::vector<FileControlBlock*> files;
  std::vector<int> errors;
  size_t i = 0;
  for (const FileDescription& description : app::file_descriptions()) {
    blocks.push_back(block_in(dir, description.dos_name.c_str(), decls[i++]));
    errors.push_back(open_file(*blocks.back()));
    files.push_back(blocks.back().get());
  }
  for (const FileRepairReport& r :
       repair_files_at_start(files, errors, folder_left_open(files[0]->path))) {
    EXPECT_FALSE(r.keys_rebuilt) << r.name;
    for (const std::string& p : r.findings) ADD_FAILURE() << "start-up check: " << p;
  }
  close_all_files();
  i = 0;
  for (const FileDescription& description : app::file_descriptions()) {
    FileDescription s = description;
    s.dos_name = (dir / description.dos_name).string();
    for (const std::string& p : check_data_file(s.dos_name, decls[i++]).problems)
      ADD_FAILURE() << "verify: " << p;
  }
}

// The six files with the companies, the products and one sale of Acme's
// Widget, its totals counted.
void make_folder(const fs::path& dir) {
  for (FileDescription description : app::file_descriptions()) {
    auto decl = file_declaration_bytes(description);
    description.dos_name = (dir / description.dos_name).string();
    auto f = make_file_control_block(description.dos_name, decl);
    ASSERT_EQ(create_file(*f), 0);
    auto add = [&](const char* name, std::initializer_list<std::pair<size_t, double>> reals) {
      std::fill(f->record.begin(), f->record.end(), uint8_t(' '));
      std::copy(name, name + std::strlen(name), f->record.begin());
      for (auto [at, v] : reals) store_f64(&f->record[at], v);
      ASSERT_EQ(add_record(*f), 0) << name;
    };
    if (description.dos_name.ends_with("COMPANY.DAT"))
      for (const char* c : kCompanies) add(c, {{88, std::strcmp(c, "Acme") ? 0.0 : 5.0}});
    if (description.dos_name.ends_with("SALEITEM.DAT"))
      for (const char* p : kProducts) {
        const double q = std::strcmp(p, "Widget") ? 0 : 1, a = q * 5;
        add(p, {{22, 0}, {30, q}, {38, a}, {46, q}, {54, a}});
      }
    if (description.dos_name.ends_with("SALES.DAT")) {
      std::fill(f->record.begin(), f->record.end(), uint8_t(' '));
      std::memcpy(&f->record[0], "Acme", 4);
      store_u32(&f->record[30], uint32_t(today_day_number()));
      std::memcpy(&f->record[34], "Widget", 6);
      store_f64(&f->record[54], 1);
      store_f64(&f->record[62], 5);
      ASSERT_EQ(add_record(*f), 0);
    }
    close_file(*f);
  }
}

class ClerksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(make_folder(dir_));
    ASSERT_EQ(read_folder(dir_).sales.size(), 1u);
  }
  const TempFolder folder_{"zv_clerks", memory_backed_base()};
  const fs::path dir_ = folder_.path();
};

TEST_F(ClerksTest, FourClerksAtOnceLoseNoSaleAndKeepEveryTotal) {
  constexpr int kClerks = 4, kSales = 6;
  std::vector<pid_t> clerks;
  for (int c = 0; c < kClerks; ++c)
    clerks.push_back(start_clerk(dir_, clerk_keys(c, kSales, true)));
  for (pid_t pid : clerks) EXPECT_EQ(wait_for(pid), 255) << "a clerk did not end as usual";
  const Folder f = read_folder(dir_);
  ASSERT_EQ(f.sales.size(), size_t(1 + kClerks * kSales));
  std::map<double, int> by_quantity;
  for (const Sale& s : f.sales) ++by_quantity[s.quantity];
  for (int c = 0; c < kClerks; ++c)
    EXPECT_EQ(by_quantity[c + 1], kSales + (c == 0 ? 1 : 0)) << "clerk " << c;
  expect_totals_are_sums(f);
  EXPECT_FALSE(fs::exists(dir_ / "ZELVANTOR.JNL")) << "the last clerk leaves no journal";
  expect_both_checks_clean(dir_);
}

TEST_F(ClerksTest, OneClerkKilledAgainAndAgainWhileThreeGoOn) {
  const char* env = std::getenv("ZV_CLERK_KILLS");
  const int kills = env && *env ? std::atoi(env) : 12;
  // The three keep selling for as long as the kills go on: each runs
  // scripts one after another.
  std::atomic<bool> done{false};
  std::vector<std::thread> others;
  std::vector<int> bad(3, 0), runs(3, 0);
  for (int c = 0; c < 3; ++c)
    others.emplace_back([&, c] {
      while (!done) {
        if (wait_for(start_clerk(dir_, clerk_keys(c, 3, false))) != 255) ++bad[size_t(c)];
        ++runs[size_t(c)];
      }
    });
  std::mt19937 rng(20270103u);
  for (int k = 0; k < kills; ++k) {
    pid_t victim = start_clerk(dir_, clerk_keys(3, 40, false));
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 400));
    ::kill(victim, SIGKILL);
    wait_for(victim);
  }
  done = true;
  for (auto& t : others) t.join();
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(bad[size_t(c)], 0) << "clerk " << c << " stopped";
    EXPECT_GT(runs[size_t(c)], 0);
  }
  const Folder f = read_folder(dir_);
  std::map<double, int> by_quantity;
  for (const Sale& s : f.sales) ++by_quantity[s.quantity];
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(by_quantity[c + 1], 3 * runs[size_t(c)] + (c == 0 ? 1 : 0)) << "clerk " << c;
  expect_totals_are_sums(f);
  expect_both_checks_clean(dir_);
  std::printf("clerk kills: %d, the three others ran %d, %d and %d scripts\n", kills, runs[0],
              runs[1], runs[2]);
}

}  // namespace
}  // namespace zv::test
