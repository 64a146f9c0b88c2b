// The scale benchmark: what a user waits for at a business's scale, beside
// sqlite3 doing the same job on the same rows in the same run.
//
//   zv_scale [--sizes=100000,1000000] [--dir=DIR] [--runs=3] [--skip=resets,...]
//            [--reports=DYPRODRP,...] [--keep-reports=DIR]
//
// For each size N it generates N sales (about 100 a day, so that a day holds
// as many sales at every size), N/10 companies, contacts and log entries,
// N/1000 products and ten activity types as CSV files, then times
//   - the import of all six files (`tbxutil import` against `sqlite3` with
//     `.import` into tables with the same indexes), and their peak memory;
//   - the rebuild of SALES's keys (`tbxutil rebuild` against REINDEX);
//   - a start after a crash (the program headless, its folder left open)
//     against a clean start;
//   - the five sales reports in this process, printing to a counting sink,
//     against SQLite's query for the same lines formatted the same way;
//   - a durable ADD of a sale and a sale's save (PUT product, PUT company,
//     ADD sale) against SQLite WAL with synchronous FULL;
//   - the three resets, each once on a copy of the folder, against one
//     SQLite transaction each (rollback journal, synchronous FULL).
// Each measure but the resets is the median of --runs runs.  The table at
// the end gives each measure, ours, the peer's, the ratio and the goal.
// --keep-reports writes each report's printed bytes to DIR, for comparing
// the output of two builds byte for byte.
//
// DIR (default /var/tmp/zv_scale) should lie on a disk: the durable cases
// and the resets wait for it.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/files.h"
#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/arithmetic.h"
#include "engine/core/clear.h"
#include "engine/core/date.h"
#include "engine/core/engine.h"
#include "engine/core/error_state.h"
#include "engine/core/value.h"
#include "engine/data/journal.h"
#include "engine/data/record_operands.h"
#include "engine/data/record_statements.h"
#include "engine/fields/field_handlers.h"
#include "engine/fields/menu_field.h"
#include "engine/report/report.h"
#include "engine/screen/screen.h"
#include "platform/platform.h"
#include "platform/printer.h"

namespace fs = std::filesystem;

namespace zv::bench {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Works on a copy, so the caller's order stays. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// --- the generated rows ----------------------------------------------------------

// The first day of the sales: 1 January 2000.
int32_t first_day() {
  return date_to_day(1, 1, 2000);
}

// Year first and zero-padded, so that for four-digit years text order is date order. The SQLite
// indexes and ORDER BY on DATE rely on it.
std::string iso_date(int32_t day) {
  CalendarDate d = day_to_date(day);
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
  return b;
}

// The number of companies also serves for the contacts and log entries; days is the span over
// which the sales are spread.
struct Sizes {
  size_t sales, companies, products, days;
};

// 100,000 sales give 10,000 companies, 100 products and 1,000 days. The minimums keep the counts
// above zero for small n, since the generator and fill_sale take remainders by them: 50 sales give
// 10 companies, 20 products and one day.
Sizes sizes_for(size_t n) {
  return {n, std::max<size_t>(10, n / 10), std::max<size_t>(20, n / 1000),
          std::max<size_t>(1, n / 100)};
}

// Scatters the names, so that neighbouring numbers do not sort next to each other: 1 gives Company
// 0007919, 2 gives Company 0015838 and 1263 wraps round to Company 0001678. The multiplier and the
// modulus share no factor, so names stay distinct for i below 10000019, as the unique index on
// NAME needs.
std::string company_name(size_t i) {
  char b[32];
  std::snprintf(b, sizeof b, "Company %07zu", (i * 7919) % 10000019);
  return b;
}

// Zero-padded to five digits, so up to 99999 the names sort in the order of their numbers.
std::string product_name(size_t i) {
  char b[32];
  std::snprintf(b, sizeof b, "Item %05zu", i);
  return b;
}

// A price from 1.00 to 99.99 that depends on the number alone: product 0 costs 1.00 and product 1
// costs 1.37. The CSV rows, fill_sale and the SQLite inserts can therefore work out the same
// amounts without a lookup.
double price_of(size_t i) {
  return double(100 + (i * 37) % 9900) / 100.0;
}

// Writes the six CSV files into `dir`.
void write_csv_files(const std::string& dir, const Sizes& s) {
  // The fixed seed gives the same sales at each generation of a size, so runs stay comparable.
  std::mt19937 rng(20270103);
  {
    // NOTES is quoted and holds a line break, so one company takes two lines of the file and an
    // importer cannot split records at line ends alone. Each block closes its stream when it ends.
    std::ofstream f(dir + "/COMPANY.csv");
    f << "NAME,ADDRESS,CITY,STATE,ZIP,PHONE,SALES,NOTES\n";
    for (size_t i = 0; i < s.companies; ++i)
      f << company_name(i) << ',' << i << " Main Street,Springfield,MA," << (10000 + i % 90000)
        << "-0000,(617)555-" << (1000 + i % 9000) << ',' << (i % 5000) << ".25,\"Customer since "
        << 1990 + i % 30 << "\nCalls on Mondays\"\n";
  }
  {
    std::ofstream f(dir + "/CONTACTS.csv");
    f << "NAME,COMPANY,WORK_PHONE,OTHER_PHONE,NOTES\n";
    for (size_t i = 0; i < s.companies; ++i)
      f << "Contact " << i << ',' << company_name(i) << ",(617)555-" << (1000 + i % 9000)
        << ",(508)555-" << (1000 + (i * 3) % 9000) << ",Met at the fair\n";
  }
  {
    std::ofstream f(dir + "/SALEITEM.csv");
    f << "DESCRIPTION,UNIT,PRICE,QTRPRD,AMTPRD,QTYTD,AMTYTD\n";
    for (size_t i = 0; i < s.products; ++i)
      f << product_name(i) << (i % 2 ? ",EA," : ",BX,") << price_of(i) << ',' << i % 90 << ','
        << double(i % 90) * price_of(i) << ',' << i % 400 << ',' << double(i % 400) * price_of(i)
        << '\n';
  }
  {
    std::ofstream f(dir + "/SALES.csv");
    f << "COMPANY,DATE,ITEM,QUANTITY,AMOUNT,ARP,INVP\n";
    char line[160];
    for (size_t i = 0; i < s.sales; ++i) {
      size_t c = rng() % s.companies, p = rng() % s.products;
      int32_t day = first_day() + int32_t(rng() % s.days);
      // A quantity of halves now and then: amounts with a third decimal.
      double qty = double(1 + rng() % 40) / (rng() % 8 == 0 ? 2 : 1);
      // A halved quantity times a price in cents needs three decimals at most: 0.5 * 1.37 = 0.685.
      // The names and numbers hold no commas, so no field needs quotes.
      std::snprintf(line, sizeof line, "%s,%s,%s,%g,%.3f,N,N\n", company_name(c).c_str(),
                    iso_date(day).c_str(), product_name(p).c_str(), qty, qty * price_of(p));
      f << line;
    }
  }
  {
    std::ofstream f(dir + "/LOG.csv");
    f << "DATE,TIME,TYPE,CONTACT,COMPANY,NOTES\n";
    // The hours run from 10 to 17 and the minutes from 10 to 50, so both have two digits without
    // padding. Entry 7 gets 17:30:00.
    for (size_t i = 0; i < s.companies; ++i)
      f << iso_date(first_day() + int32_t(i % s.days)) << ',' << 10 + i % 8 << ':'
        << 10 + (i % 5) * 10 << ":00,Call " << i % 10 << ",Contact " << i << ',' << company_name(i)
        << ",Asked for a price list\n";
  }
  {
    // Written last on purpose of run(), which takes the presence of this file as the sign that the
    // whole set exists. A new CSV file belongs before it.
    std::ofstream f(dir + "/TYPEACT.csv");
    f << "ACTIVITY\n";
    for (int i = 0; i < 10; ++i) f << "Call " << i << '\n';
  }
}

// Gives both importers the same files in the same order. The first name goes to tbxutil and also
// names the CSV file; the second is the SQLite table.
const std::vector<std::pair<std::string, std::string>>& csv_tables() {
  // (our file, its CSV and SQLite table)
  static const std::vector<std::pair<std::string, std::string>> t = {
      {"COMPANY", "COMPANY"}, {"CONTACTS", "CONTACTS"}, {"SALEITEM", "SALEITEM"},
      {"SALES", "SALES"},     {"LOG", "LOG"},           {"TYPEACT", "TYPEACT"}};
  return t;
}

// The SQLite schema: the columns of our files, an index per key, strings
// compared without case as our keys compare them.
constexpr const char* kSchema = R"(
CREATE TABLE COMPANY(NAME TEXT COLLATE NOCASE, ADDRESS TEXT, CITY TEXT, STATE TEXT, ZIP TEXT,
                     PHONE TEXT, SALES REAL, NOTES TEXT);
CREATE UNIQUE INDEX COMPANY_NAME ON COMPANY(NAME);
CREATE TABLE CONTACTS(NAME TEXT COLLATE NOCASE, COMPANY TEXT, WORK_PHONE TEXT, OTHER_PHONE TEXT,
                      NOTES TEXT);
CREATE INDEX CONTACTS_NAME ON CONTACTS(NAME);
CREATE TABLE SALEITEM(DESCRIPTION TEXT COLLATE NOCASE, UNIT TEXT, PRICE REAL, QTRPRD REAL,
                      AMTPRD REAL, QTYTD REAL, AMTYTD REAL);
CREATE UNIQUE INDEX SALEITEM_DESCRIPTION ON SALEITEM(DESCRIPTION);
CREATE TABLE SALES(COMPANY TEXT COLLATE NOCASE, DATE TEXT, ITEM TEXT COLLATE NOCASE,
                   QUANTITY REAL, AMOUNT REAL, ARP TEXT, INVP TEXT);
CREATE INDEX SALES_COMSALESKEY ON SALES(COMPANY, DATE);
CREATE INDEX SALES_DATEKEY ON SALES(DATE, COMPANY);
CREATE INDEX SALES_ITEMKEY ON SALES(ITEM, DATE, COMPANY);
CREATE TABLE LOG(DATE TEXT, TIME TEXT, TYPE TEXT, CONTACT TEXT, COMPANY TEXT, NOTES TEXT);
CREATE INDEX LOG_LOGKEY ON LOG(DATE, TIME);
CREATE TABLE TYPEACT(ACTIVITY TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX TYPEACT_ACTIVITY ON TYPEACT(ACTIVITY);
)";

// --- child processes ---------------------------------------------------------------

struct Child {
  // The time is wall time from before the fork to the end of the wait, so it includes starting the
  // program. The status is the raw wait status, not the exit code, and is -1 when the fork or the
  // wait failed.
  double seconds = 0;
  long peak_kb = 0;
  int status = 0;
};

// Runs argv in `cwd` with `env` added, standard output and error to
// /dev/null (standard input from `input` when given).
Child run_child(const std::vector<std::string>& argv, const std::string& cwd = {},
                const std::vector<std::string>& env = {}, const std::string& input = {}) {
  // Empties the buffer before the fork. Otherwise the child would hold a copy of any pending text,
  // and its freopen of stdout would print that text a second time.
  std::fflush(stdout);
  Clock::time_point t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // The folder changes before standard input is opened, so a relative input path counts from
    // cwd.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    // putenv keeps the pointer instead of copying the text. The strings belong to the caller's
    // vector, which lives in the child until execvp replaces it.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    FILE* in = input.empty() ? nullptr : std::freopen(input.c_str(), "r", stdin);
    if (!input.empty() && !in) _exit(127);
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
      _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached when execvp fails. _exit ends the child without running the exit handlers or
    // flushing the buffers it inherited from the benchmark. The code 127 then reaches the parent
    // in the status, as it does for the failures above.
    _exit(127);
  }
  Child c;
  struct rusage ru {};
  // wait4 reports the resources of this one child, so its peak is not mixed with that of earlier
  // children. Linux gives ru_maxrss in kilobytes.
  if (pid < 0 || wait4(pid, &c.status, 0, &ru) < 0) {
    c.status = -1;
    return c;
  }
  c.seconds = seconds_since(t0);
  c.peak_kb = ru.ru_maxrss;
  return c;
}

// Passes exit codes 0 and 255. Another exit code, death by a signal or the -1 of a failed fork or
// wait ends the benchmark, so that the time of a failed job does not enter the table.
void must(const Child& c, const std::string& what) {
  if (c.status != 0 && !(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 255)) {
    std::fprintf(stderr, "zv_scale: %s failed (status %d)\n", what.c_str(), c.status);
    std::exit(1);
  }
}

// Replaces the target and copies the regular files directly in the folder, without subfolders. The
// sync at the end gets the copy onto the disk first, so that its writes are not left to compete
// with the durable statements timed next.
void copy_folder(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from))
    if (e.is_regular_file()) fs::copy_file(e.path(), to + "/" + e.path().filename().string());
  ::sync();
}

// --- the results table ----------------------------------------------------------------

struct Row {
  std::string measure;
  size_t n;
  // A peer of 0 means that there is nothing to compare with; run() then prints a dash for the
  // ratio.
  double ours, peer;
  std::string unit, goal;
};
std::vector<Row> g_rows;

// Prints the measure at once, as a long run would otherwise stay silent, and keeps it for the
// table at the end.
void note(const std::string& measure, size_t n, double ours, double peer, const std::string& unit,
          const std::string& goal) {
  g_rows.push_back({measure, n, ours, peer, unit, goal});
  std::printf("  %-44s %9zu %12.4f %12.4f %s\n", measure.c_str(), n, ours, peer, unit.c_str());
  std::fflush(stdout);
}

// --- our program in this process ---------------------------------------------------

// A printer that counts what it is sent (and keeps it when asked).
class CountingPrinter final : public Printer {
 public:
  // Accepts everything and reports the full size as written. The count and the kept text run on
  // across jobs, so measure_reports clears them before each report.
  PrintResult write(const uint8_t* data, size_t size) override {
    bytes += size;
    if (keep) kept.append(reinterpret_cast<const char*>(data), size);
    open_ = true;
    return {0, size};
  }
  PrintResult end_job() override {
    open_ = false;
    return {};
  }
  void discard_job() override { open_ = false; }
  bool job_open() const override { return open_; }
  size_t bytes = 0;
  bool keep = false;
  std::string kept;

 private:
  bool open_ = false;
};

// Not an owner: set_printer receives the object. start_program replaces the pointer together with
// the printer, so it must have run before this is used.
CountingPrinter* g_printer = nullptr;

// Installs the program over the folder (the current directory) and opens
// its six files, as the main procedure does.
void start_program(const std::string& folder) {
  // The process starts the program several times, for the reports, the durable statements and each
  // reset, so the state of the previous start is cleared first. The files are opened by name in
  // the current folder, which is why the folder changes before the OPENs and why run() has to
  // change back afterwards.
  close_all_screens();
  reset_file_blocks();
  reset_report_state();
  reset_engine();
  fs::current_path(folder);
  platform::use_headless();
  install_menu_handlers();
  install_screen_hooks();
  auto printer = std::make_unique<CountingPrinter>();
  // The raw pointer is taken before the move, which leaves the unique_ptr empty.
  g_printer = printer.get();
  set_printer(std::move(printer));
  DeclBuilder g(DeclBuilder::kGlobalTable);
  app::install_application(g);
  for (const char* f : {"COM", "CON", "ITM", "SAL", "LOG", "TYP"}) {
    OPEN(app::file_operand(f));
    if (error_code() != 0) {
      std::fprintf(stderr, "zv_scale: OPEN %s failed: %d\n", f, error_code());
      std::exit(1);
    }
  }
}

// Closes the files so that the folder can be copied or replaced. The current folder stays where
// start_program put it.
void stop_program() {
  close_all_files();
  reset_file_blocks();
}

// Like its two siblings below, it opens the operand for writing and lets convert bring the value
// to the type of the field, so the caller need not know how the field is stored.
void set_long(Operand o, int32_t v) {
  ValueDescriptor s = long_value(v), d;
  fetch_operand(o, d, Access::kWrite);
  convert(s, d);
}

void set_real(Operand o, double v) {
  ValueDescriptor s = real_value(v), d;
  fetch_operand(o, d, Access::kWrite);
  convert(s, d);
}

void set_text(Operand o, const std::string& t) {
  ValueDescriptor s = string_value(t), d;
  fetch_operand(o, d, Access::kWrite);
  convert(s, d);
}

// A statement of the benchmark that fails ends it.
void check(const char* what) {
  // Reads the current error code, so it belongs directly after the statement it names, before
  // another one can change the code.
  if (error_code() == 0) return;
  std::fprintf(stderr, "zv_scale: %s failed: error %d\n", what, error_code());
  std::exit(1);
}

// The read system calls this process has made (/proc/self/io).
uint64_t read_calls() {
  // The file holds pairs such as "syscr: 1234", which the loop reads as a name and a number.
  // Without the file, as on systems other than Linux, the result is 0. The count covers the whole
  // process, and reading this file adds a few calls itself, which hardly shows once the difference
  // is divided by the number of sales.
  std::ifstream in("/proc/self/io");
  std::string name;
  uint64_t value = 0;
  while (in >> name >> value)
    if (name == "syscr:") return value;
  return 0;
}

double call_timed(const char* procedure) {
  Clock::time_point t0 = Clock::now();
  app::call(procedure);
  return seconds_since(t0);
}

// --- SQLite in this process --------------------------------------------------------

struct Db {
  // Owns the connection. Statements must be finalized before the destructor runs, since
  // sqlite3_close refuses to close a connection that still has some.
  sqlite3* db = nullptr;
  explicit Db(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
      std::fprintf(stderr, "zv_scale: cannot open %s\n", path.c_str());
      std::exit(1);
    }
  }
  ~Db() { sqlite3_close(db); }
  // Takes several statements separated by semicolons and stops at the first that fails, which ends
  // the benchmark. The text of an error is not freed, as the process exits.
  void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::fprintf(stderr, "zv_scale: %s: %s\n", sql, err ? err : "?");
      std::exit(1);
    }
  }
};

// A NULL becomes an empty string. The reports meet this when the LEFT JOIN finds no product for a
// sale and UNIT is NULL. The text is copied because SQLite's pointer does not outlast the next
// step.
std::string text_col(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}

// A report's lines from an ordered query: a group header when the group
// column changes, a detail line per row, group and grand totals.  The
// columns: 0 group, then the detail's fields; `amount` and `quantity` are
// column numbers.
size_t sqlite_report(Db& db, const char* sql, const std::string& day, int amount, int quantity,
                     const std::function<void(char*, size_t, sqlite3_stmt*)>& detail) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db.db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "zv_scale: %s: %s\n", sql, sqlite3_errmsg(db.db));
    std::exit(1);
  }
  // The day reports hold the one parameter; the others pass an empty day, and nothing is bound.
  if (!day.empty()) sqlite3_bind_text(st, 1, day.c_str(), -1, SQLITE_TRANSIENT);
  // The lines gather in memory and are not printed, much as our own reports go to a printer that
  // counts.
  std::string out, group;
  bool first = true;
  double group_amount = 0, group_quantity = 0, total = 0;
  char line[128];
  // snprintf returns the length the whole text would have, and that length is used to copy from
  // the buffer. A formatted line must therefore stay below the 128 bytes of the buffer.
  auto group_total = [&] {
    out += std::string(
        line, size_t(std::snprintf(line, sizeof line, "%34s* * *  ITEM TOTALS %11.3f %12.2f\n\r\r",
                                   "", group_quantity, group_amount)));
  };
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string g = text_col(st, 0);
    // The flag marks the first row, because an empty group name is a possible value and could not
    // serve as the sign. The comparison ignores ASCII case like the NOCASE columns, so names that
    // differ in case alone stay in one group, as the query sorts them.
    if (first || sqlite3_stricmp(g.c_str(), group.c_str()) != 0) {
      if (!first) group_total();
      first = false;
      group = g;
      group_amount = group_quantity = 0;
      out += std::string(line, size_t(std::snprintf(line, sizeof line, "%-79s\n\r\r", g.c_str())));
    }
    detail(line, sizeof line, st);
    out += line;
    double a = sqlite3_column_double(st, amount);
    group_amount += a;
    total += a;
    // Reports without a quantity column pass -1, and their group totals show 0.000 in that place.
    if (quantity >= 0) group_quantity += sqlite3_column_double(st, quantity);
  }
  // The last group has no change of name after it, so its total is printed here. A query without
  // rows gives the grand total line alone.
  if (!first) group_total();
  out += std::string(
      line, size_t(std::snprintf(line, sizeof line, "%30s* * * * *  TOTAL SALES %13.2f\n\r\r", "",
                                 total)));
  sqlite3_finalize(st);
  return out.size();
}

// --- the measures ---------------------------------------------------------------------

struct Options {
  std::vector<size_t> sizes = {100000, 1000000};
  std::string dir = "/var/tmp/zv_scale";
  int runs = 3;
  std::set<std::string> skip;
  std::set<std::string> reports;  // empty: all five
  std::string keep_reports;
  // Durable ADDs and saves timed in a row; a few thousand bring in the
  // journal's checkpoints (one a 4 MB of records).
  int statements = 100;
};

std::string sqlite_import_script(const std::string& data) {
  std::string script = data + "/import.sql";
  std::ofstream f(script);
  // The tables and indexes exist before the rows arrive, so SQLite keeps the indexes up to date
  // during the import. With the table already there, .import would take the header line for a row,
  // hence the skip of one line. The stream closes on return, before sqlite3 is started on the
  // script.
  f << kSchema << ".mode csv\n";
  for (const auto& [file, table] : csv_tables())
    f << ".import --skip 1 '" << data << "/" << file << ".csv' " << table << "\n";
  return script;
}

void measure_import(const Options& o, size_t n, const std::string& csv, const std::string& base,
                    const std::string& db) {
  // Each run starts from an empty folder and without a database. What the last run leaves behind
  // is the base that all later measures use. Our side takes one process per file and adds up their
  // times; SQLite does all six in one process.
  std::vector<double> ours, peer;
  long our_peak = 0, peer_peak = 0;
  for (int run = 0; run < o.runs; ++run) {
    fs::remove_all(base);
    fs::create_directories(base);
    double t = 0;
    for (const auto& [file, table] : csv_tables()) {
      Child c = run_child({ZV_TBXUTIL_PATH, "import", base, file, csv + "/" + file + ".csv"});
      must(c, "tbxutil import " + file);
      t += c.seconds;
      // The peak is the highest of all processes and runs, not a median: it is compared with a
      // limit, which no run should pass.
      our_peak = std::max(our_peak, c.peak_kb);
    }
    ours.push_back(t);
    fs::remove(db);
    Child c = run_child({"sqlite3", db}, {}, {}, sqlite_import_script(csv));
    must(c, "sqlite3 .import");
    peer.push_back(c.seconds);
    peer_peak = std::max(peer_peak, c.peak_kb);
  }
  note("import of all six files, s", n, median(ours), median(peer), "s", "<= 1.0x at 1M");
  note("import peak memory, MB", n, double(our_peak) / 1024, double(peer_peak) / 1024, "MB",
       "< 64 MB");
}

void measure_rebuild(const Options& o, size_t n, const std::string& base, const std::string& db) {
  // Both sides rebuild in place, on the base and its database, and the content of the rows stays
  // the same. The three indexes named are those that the schema puts on SALES.
  std::vector<double> ours, peer;
  long peak = 0;
  for (int run = 0; run < o.runs; ++run) {
    Child c = run_child({ZV_TBXUTIL_PATH, "rebuild", base, "SALES"});
    must(c, "tbxutil rebuild");
    ours.push_back(c.seconds);
    peak = std::max(peak, c.peak_kb);
    Child p = run_child({"sqlite3", db,
                         "REINDEX SALES_COMSALESKEY; REINDEX SALES_DATEKEY; "
                         "REINDEX SALES_ITEMKEY;"});
    must(p, "sqlite3 REINDEX");
    peer.push_back(p.seconds);
  }
  note("rebuild of SALES's keys, s", n, median(ours), median(peer), "s", "-");
  // No peer here: the 0 makes the ratio a dash.
  note("rebuild peak memory, MB", n, double(peak) / 1024, 0, "MB", "< 64 MB");
}

void measure_start(const Options& o, size_t n, const std::string& base) {
  std::vector<double> clean, crashed;
  const std::vector<std::string> env = {"ZV_PLATFORM=headless"};
  must(run_child({ZV_ZELVANTOR_PATH}, base, env), "zelvantor");  // makes nothing new after this
  for (int run = 0; run < o.runs; ++run) {
    clean.push_back(run_child({ZV_ZELVANTOR_PATH}, base, env).seconds);
    // Leaves the lock file as an unfinished session would, so the next start finds the folder
    // open. The temporary stream is closed at the end of this line, before the program starts. The
    // clean start is timed first in each round, ahead of this file.
    std::ofstream(base + "/ZELVANTOR.LCK") << "OPEN 1\n";
    crashed.push_back(run_child({ZV_ZELVANTOR_PATH}, base, env).seconds);
  }
  // The crashed start stands in our column and the clean one in the peer's, so the ratio says how
  // many times longer a start after a crash takes.
  note("start after a crash vs a clean start, s", n, median(crashed), median(clean), "s", "-");
}

// Pairs a report procedure with its query. amount and quantity are column numbers of that query,
// with -1 for no quantity, and one_day says that ?1 takes the day. The detail is a plain function
// pointer, so its lambda must not capture anything.
struct ReportCase {
  const char* procedure;
  const char* title;
  const char* goal;
  const char* sql;
  int amount, quantity;
  bool one_day;
  void (*detail)(char*, size_t, sqlite3_stmt*);
};

const std::vector<ReportCase>& report_cases() {
  // In each query column 0 is the group and the ORDER BY starts with it, as sqlite_report needs to
  // keep a group together. A change to a column list must be carried into amount, quantity and the
  // detail: in the first case column 3 is AMOUNT and column 2 is QUANTITY.
  static const std::vector<ReportCase> cases = {
      {"DYPRODRP", "Day Sales by Products", "<= 2x",
       "SELECT s.ITEM, s.COMPANY, s.QUANTITY, s.AMOUNT, i.UNIT FROM SALES s LEFT JOIN SALEITEM i "
       "ON i.DESCRIPTION = s.ITEM WHERE s.DATE = ?1 ORDER BY s.ITEM, s.COMPANY",
       3, 2, true,
       [](char* b, size_t n, sqlite3_stmt* s) {
         // An empty string in a %7s field prints seven spaces. The widths add up to 7 + 30 + 19 +
         // 10 + 2 + 11 = 79 characters before the line end.
         std::snprintf(b, n, "%7s%-30s%19s%10.3f  %11.2f\n\r\r", "", text_col(s, 1).c_str(), "",
                       sqlite3_column_double(s, 2), sqlite3_column_double(s, 3));
       }},
      {"DYACCTRP", "Day Sales by Accounts", "<= 2x",
       "SELECT s.COMPANY, s.ITEM, i.UNIT, s.QUANTITY, s.AMOUNT FROM SALES s LEFT JOIN SALEITEM i "
       "ON i.DESCRIPTION = s.ITEM WHERE s.DATE = ?1 ORDER BY s.COMPANY",
       4, -1, true,
       [](char* b, size_t n, sqlite3_stmt* s) {
         std::snprintf(b, n, "%10s%-20s   %-2s%17s%10.3f     %11.2f\n\r\r", "",
                       text_col(s, 1).c_str(), text_col(s, 2).c_str(), "",
                       sqlite3_column_double(s, 3), sqlite3_column_double(s, 4));
       }},
      {"PDSALACCT", "Period Sales by Accounts", "<= 1.0x",
       "SELECT s.COMPANY, s.ITEM, i.UNIT, s.QUANTITY, s.AMOUNT FROM SALES s LEFT JOIN SALEITEM i "
       "ON i.DESCRIPTION = s.ITEM ORDER BY s.COMPANY, s.DATE",
       4, -1, false,
       [](char* b, size_t n, sqlite3_stmt* s) {
         std::snprintf(b, n, "%20s%-20s   %-2s%9s%10.3f    %11.2f\n\r\r", "",
                       text_col(s, 1).c_str(), text_col(s, 2).c_str(), "",
                       sqlite3_column_double(s, 3), sqlite3_column_double(s, 4));
       }},
      {"PDSALDATS", "Period Sales by Dates", "<= 1.0x",
       "SELECT s.DATE, s.ITEM, i.UNIT, s.COMPANY, s.QUANTITY, s.AMOUNT FROM SALES s LEFT JOIN "
       "SALEITEM i ON i.DESCRIPTION = s.ITEM ORDER BY s.DATE, s.COMPANY",
       5, -1, false,
       [](char* b, size_t n, sqlite3_stmt* s) {
         std::snprintf(b, n, "%-20s  %-2s  %-30s %10.3f %11.2f\n\r\r", text_col(s, 1).c_str(),
                       text_col(s, 2).c_str(), text_col(s, 3).c_str(), sqlite3_column_double(s, 4),
                       sqlite3_column_double(s, 5));
       }},
      {"SUMMSALS", "Total Product Sales", "-",
       "SELECT DESCRIPTION, UNIT, QTRPRD, AMTPRD, QTYTD, AMTYTD FROM SALEITEM ORDER BY DESCRIPTION",
       3, -1, false,
       [](char* b, size_t n, sqlite3_stmt* s) {
         std::snprintf(b, n, "%-20s  %-2s   %10.3f  %11.2f  %12.3f  %13.2f\n\r\r",
                       text_col(s, 0).c_str(), text_col(s, 1).c_str(), sqlite3_column_double(s, 2),
                       sqlite3_column_double(s, 3), sqlite3_column_double(s, 4),
                       sqlite3_column_double(s, 5));
       }},
  };
  return cases;
}

void measure_reports(const Options& o, size_t n, const Sizes& s, const std::string& base,
                     const std::string& db_path) {
  // The middle of the range, so that the day has sales on both sides of it. With 100,000 sales
  // there are 1,000 days, and the day is 500 after the first: 15 May 2001.
  const int32_t day = first_day() + int32_t(s.days / 2);
  // One start serves all the reports, so the caches carry over from run to run.
  start_program(base);
  Db db(db_path);
  for (const ReportCase& c : report_cases()) {
    if (!o.reports.empty() && !o.reports.count(c.procedure)) continue;
    std::vector<double> ours, peer;
    // -1 stands for not measured, because 0 is a real result and the goal.
    double warm_reads = -1;
    for (int run = 0; run < o.runs + 1; ++run) {  // the first run fills the caches
      // Set before each call, outside the timed part.
      set_long(app::global_var("REPORT_DATE"), day);
      g_printer->bytes = 0;
      // The bytes are kept in the first run, whose time is dropped, so the copying does not slow a
      // run that counts.
      g_printer->keep = !o.keep_reports.empty() && run == 0;
      g_printer->kept.clear();
      const uint64_t reads_before = read_calls();
      double t = call_timed(c.procedure);
      // The prefix picks PDSALACCT and PDSALDATS, which go over the whole period. Run 1 is the
      // first with warm caches. The difference is divided by the sales: 200,000 calls at 100,000
      // sales would give 2.
      if (run == 1 && std::strncmp(c.procedure, "PDSAL", 5) == 0)  // warm caches
        warm_reads = double(read_calls() - reads_before) / double(n);
      if (g_printer->keep) {
        fs::create_directories(o.keep_reports);
        std::ofstream(o.keep_reports + "/" + c.procedure + "." + std::to_string(n) + ".txt",
                      std::ios::binary)
            << g_printer->kept;
      }
      Clock::time_point t0 = Clock::now();
      sqlite_report(db, c.sql, c.one_day ? iso_date(day) : std::string(), c.amount, c.quantity,
                    c.detail);
      double p = seconds_since(t0);
      // The peer has run by now as well, so both sides lose their first time and both medians come
      // from warm runs.
      if (run == 0) continue;
      ours.push_back(t);
      peer.push_back(p);
    }
    note(std::string(c.title) + ", s", n, median(ours), median(peer), "s", c.goal);
    if (warm_reads >= 0)
      note(std::string(c.title) + ", read calls per sale, warm", n, warm_reads, 0, "", "0");
  }
  stop_program();
}

// A sale's fields in the record buffer.
void fill_sale(size_t i, const Sizes& s) {
  // Clears the record first, so that fields not set here do not keep values from an earlier sale.
  // The remainders turn any number into an existing company, day and product. The quantity is 2
  // and the amount twice the price, as in the SQLite statements of measure_durable.
  clear_record(app::file_operand("SAL:RECORD"));
  set_text(app::file_operand("SAL:COMPANY"), company_name(i % s.companies));
  set_long(app::file_operand("SAL:DATE"), first_day() + int32_t(i % s.days));
  set_text(app::file_operand("SAL:ITEM"), product_name(i % s.products));
  set_real(app::file_operand("SAL:QUANTITY"), 2);
  set_real(app::file_operand("SAL:AMOUNT"), 2 * price_of(i % s.products));
}

void measure_durable(size_t n, const Sizes& s, const std::string& base, const std::string& db_src,
                     const std::string& work, int statements) {
  // Works on a copy, since the added sales and changed totals must not reach the base.
  copy_folder(base, work);
  start_program(work);
  Clock::time_point t0 = Clock::now();
  // Steps of 7 spread the sales over companies, days and products. The peer's loop uses the same
  // steps, so both sides add the same rows. The result is the mean time of a statement, with
  // filling the record included.
  for (int i = 0; i < statements; ++i) {
    fill_sale(size_t(i) * 7, s);
    ADD(app::file_operand("SAL"));
    check("ADD");
  }
  double add = seconds_since(t0) / statements;
  // A sale's save: the product's and the company's totals, then the sale,
  // one action as the sales form makes it.
  t0 = Clock::now();
  for (int i = 0; i < statements; ++i) {
    const size_t k = size_t(i) * 13;
    // One action spans the three files, and its commit comes after the two PUTs and the ADD. It is
    // built anew in each pass, so each save is an action of its own.
    Action action({&file_control_block(app::file_operand("COM")),
                   &file_control_block(app::file_operand("ITM")),
                   &file_control_block(app::file_operand("SAL"))});
    // GET looks up the value that stands in the key's field of the record, so the name is set
    // first. The company is found the same way below.
    set_text(app::file_operand("ITM:DESCRIPTION"), product_name(k % s.products));
    GET(app::file_operand("ITM"), app::file_operand("ITM:ITEMKEY"));
    check("GET ITM");
    add_to(app::file_operand("SAL:QUANTITY"), app::file_operand("ITM:QTRPRD"));
    PUT(app::file_operand("ITM"));
    check("PUT ITM");
    set_text(app::file_operand("COM:NAME"), company_name(k % s.companies));
    GET(app::file_operand("COM"), app::file_operand("COM:NAME_KEY"));
    check("GET COM");
    add_to(app::file_operand("SAL:AMOUNT"), app::file_operand("COM:SALES"));
    PUT(app::file_operand("COM"));
    check("PUT COM");
    fill_sale(k, s);
    ADD(app::file_operand("SAL"));
    check("ADD");
    action.commit();
  }
  double save = seconds_since(t0) / statements;
  stop_program();

  // The peer's copy is made after our files are closed and lies in the same folder, so both sides
  // write to the same disk.
  const std::string db_path = work + "/peer.db";
  fs::copy_file(db_src, db_path, fs::copy_options::overwrite_existing);
  Db db(db_path);
  // With FULL, WAL mode syncs the log at each commit, which makes the peer's inserts durable like
  // our ADDs.
  db.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
  sqlite3_stmt *ins = nullptr, *upd_item = nullptr, *upd_com = nullptr;
  // Prepared once, outside the timing. The fixed 2 is the quantity that fill_sale sets.
  sqlite3_prepare_v2(db.db, "INSERT INTO SALES VALUES(?1, ?2, ?3, 2, ?4, 'N', 'N')", -1, &ins,
                     nullptr);
  sqlite3_prepare_v2(db.db, "UPDATE SALEITEM SET QTRPRD = QTRPRD + 2 WHERE DESCRIPTION = ?1", -1,
                     &upd_item, nullptr);
  sqlite3_prepare_v2(db.db, "UPDATE COMPANY SET SALES = SALES + ?2 WHERE NAME = ?1", -1, &upd_com,
                     nullptr);
  // Inserts the sale that fill_sale makes for the same number. The names are temporaries that die
  // at the end of their line, so SQLite must copy them, hence SQLITE_TRANSIENT. The reset makes
  // the statement ready for new bindings. Outside a transaction, each call commits by itself.
  auto insert = [&](size_t i) {
    sqlite3_bind_text(ins, 1, company_name(i % s.companies).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, iso_date(first_day() + int32_t(i % s.days)).c_str(), -1,
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, product_name(i % s.products).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 4, 2 * price_of(i % s.products));
    sqlite3_step(ins);
    sqlite3_reset(ins);
  };
  t0 = Clock::now();
  for (int i = 0; i < statements; ++i) insert(size_t(i) * 7);
  double peer_add = seconds_since(t0) / statements;
  t0 = Clock::now();
  for (int i = 0; i < statements; ++i) {
    const size_t k = size_t(i) * 13;
    // The two updates and the insert share one transaction, and so one commit, like the action on
    // our side.
    db.exec("BEGIN");
    sqlite3_bind_text(upd_item, 1, product_name(k % s.products).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(upd_item);
    sqlite3_reset(upd_item);
    sqlite3_bind_text(upd_com, 1, company_name(k % s.companies).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(upd_com, 2, 2 * price_of(k % s.products));
    sqlite3_step(upd_com);
    sqlite3_reset(upd_com);
    insert(k);
    db.exec("COMMIT");
  }
  double peer_save = seconds_since(t0) / statements;
  // The statements must be finalized before db closes at the end of the function.
  sqlite3_finalize(ins);
  sqlite3_finalize(upd_item);
  sqlite3_finalize(upd_com);
  note("durable ADD vs SQLite WAL FULL, ms", n, add * 1000, peer_add * 1000, "ms", "<= 1.0x");
  note("sale's save vs SQLite WAL FULL, ms", n, save * 1000, peer_save * 1000, "ms", "<= 1.0x");
}

void measure_resets(size_t n, const std::string& base, const std::string& db_src,
                    const std::string& work) {
  struct Reset {
    const char* worker;
    const char* title;
    const char* sql;
  };
  const Reset resets[] = {
      {"RESETPD", "Reset Period Sales",
       "BEGIN; DELETE FROM SALES; UPDATE SALEITEM SET QTRPRD = 0, AMTPRD = 0; COMMIT;"},
      {"RESETCOM", "Reset Company Sales", "BEGIN; UPDATE COMPANY SET SALES = 0; COMMIT;"},
      {"RESETYTD", "Reset Year To Date",
       "BEGIN; UPDATE SALEITEM SET QTYTD = 0, AMTYTD = 0; COMMIT;"},
  };
  for (const Reset& r : resets) {
    // A new copy for each reset, because the one before has already cleared data in its folder.
    // This also replaces the earlier peer.db.
    copy_folder(base, work);
    start_program(work);
    // Set after start_program, which installs the application that holds this variable, and before
    // the clock starts.
    set_long(app::global_var("ACTION"), 2);
    double ours = call_timed(r.worker);
    stop_program();
    const std::string db_path = work + "/peer.db";
    fs::copy_file(db_src, db_path, fs::copy_options::overwrite_existing);
    Db db(db_path);
    db.exec("PRAGMA synchronous=FULL;");
    Clock::time_point t0 = Clock::now();
    db.exec(r.sql);
    note(std::string(r.title) + ", s", n, ours, seconds_since(t0), "s", "<= 2x");
  }
}

Options parse(int argc, char** argv) {
  Options o;
  // Splits at commas and drops empty pieces, so "a,,b" gives a and b. After the last piece, comma
  // is the length of the text and at goes one past it, which ends the loop.
  auto list = [](std::string v, auto add) {
    for (size_t at = 0; at <= v.size();) {
      size_t comma = v.find(',', at);
      if (comma == std::string::npos) comma = v.size();
      if (comma > at) add(v.substr(at, comma - at));
      at = comma + 1;
    }
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Returns the text after the prefix, or null when the argument does not start with it:
    // "--runs=5" gives "5". The pointer leads into a, so it is good for this pass of the loop.
    auto value = [&](const char* name) -> const char* {
      size_t len = std::strlen(name);
      return a.compare(0, len, name) == 0 ? a.c_str() + len : nullptr;
    };
    if (const char* v = value("--sizes=")) {
      // Sizes given on the command line replace the defaults instead of adding to them.
      o.sizes.clear();
      list(v, [&](const std::string& s) { o.sizes.push_back(std::stoul(s)); });
    } else if (const char* v = value("--dir=")) {
      o.dir = v;
    } else if (const char* v = value("--runs=")) {
      // atoi gives 0 for text that is no number, and the lower bound turns that into one run, so
      // that the medians have a value.
      o.runs = std::max(1, std::atoi(v));
    } else if (const char* v = value("--skip=")) {
      list(v, [&](const std::string& s) { o.skip.insert(s); });
    } else if (const char* v = value("--reports=")) {
      list(v, [&](const std::string& s) { o.reports.insert(s); });
    } else if (const char* v = value("--keep-reports=")) {
      // Made absolute now, because start_program changes the current folder before the reports are
      // written.
      o.keep_reports = fs::absolute(v).string();
    } else if (const char* v = value("--statements=")) {
      o.statements = std::max(1, std::atoi(v));
    } else {
      std::fprintf(stderr,
                   "usage: zv_scale [--sizes=N,...] [--dir=DIR] [--runs=N] "
                   "[--skip=import,rebuild,start,reports,durable,resets] [--reports=DYPRODRP,...] "
                   "[--keep-reports=DIR] [--statements=N]\n");
      std::exit(2);
    }
  }
  return o;
}

int run(int argc, char** argv) {
  Options o = parse(argc, argv);
  // The measures that run the program in this process change the current folder; it is set back to
  // this one after each of them.
  const std::string here = fs::current_path().string();
  fs::create_directories(o.dir);
  std::printf("  %-44s %9s %12s %12s\n", "measure", "sales", "ours", "peer");
  for (size_t n : o.sizes) {
    const Sizes s = sizes_for(n);
    const std::string root = o.dir + "/" + std::to_string(n);
    const std::string csv = root + "/csv", base = root + "/base", work = root + "/work";
    const std::string db = root + "/peer.db";
    fs::create_directories(csv);
    // The CSV files stay from one run of the benchmark to the next and are written again when the
    // last of them is absent.
    if (!fs::exists(csv + "/TYPEACT.csv")) write_csv_files(csv, s);
    // Later measures need both the base folder and the SQLite database, so a skipped import is
    // still done when either is absent.
    const bool have_base = fs::exists(base + "/SALES.DAT") && fs::exists(db);
    if (!o.skip.count("import") || !have_base) measure_import(o, n, csv, base, db);
    // The rebuild, the starts and the reports work on the base itself; the durable statements and
    // the resets work on copies of it.
    if (!o.skip.count("rebuild")) measure_rebuild(o, n, base, db);
    if (!o.skip.count("start")) measure_start(o, n, base);
    if (!o.skip.count("reports")) measure_reports(o, n, s, base, db);
    fs::current_path(here);
    if (!o.skip.count("durable")) measure_durable(n, s, base, db, work, o.statements);
    fs::current_path(here);
    if (!o.skip.count("resets")) measure_resets(n, base, db, work);
    fs::current_path(here);
    fs::remove_all(work);
  }

  std::printf(
      "\n| measure | sales | ours | peer | ratio | goal |\n|---|---:|---:|---:|---:|---|\n");
  for (const Row& r : g_rows) {
    std::string ratio = r.peer > 0 ? std::to_string(r.ours / r.peer) : "-";
    // Cuts the text after two decimals without rounding: 1.239000 becomes 1.23.
    if (r.peer > 0) ratio = ratio.substr(0, ratio.find('.') + 3);
    std::printf("| %s | %zu | %.4f | %.4f | %s | %s |\n", r.measure.c_str(), r.n, r.ours, r.peer,
                ratio.c_str(), r.goal.c_str());
  }
  return 0;
}

}  // namespace
}  // namespace zv::bench

int main(int argc, char** argv) {
  return zv::bench::run(argc, argv);
}
