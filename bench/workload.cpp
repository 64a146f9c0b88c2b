/*
 * Makes the benchmark's sample records and folders, registers cases with Google Benchmark and
 * gathers their timings in one table. The root folder has to be set before fresh_copy runs, which
 * builds its working folder under it. A case hands its total time to finish_case, which sets the
 * counters and passes the per-statement figures on to record_cell; median_of and syncs_of read
 * them back from there. The root and the table are globals that last for the whole process.
 */
#include "bench/workload.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

namespace zv::bench {

namespace fs = std::filesystem;

const char* const kWorkNames[kWorkCount] = {"ADD",
                                            "GET by COMSALESKEY",
                                            "NEXT scan COMSALESKEY",
                                            "NEXT scan DATEKEY",
                                            "NEXT scan ITEMKEY",
                                            "PUT, no key change",
                                            "PUT, key change",
                                            "DELETE in key order",
                                            "sale save: PUT, PUT, ADD as one action"};

// The braced initializer is evaluated left to right, so the draws come in a fixed order and one
// seed gives the same records again. With n = 1000 there are 1000 / 4 + 1 = 251 possible
// companies, about four sales apiece; the + 1 keeps the modulus above zero for n below 4.
Sale make_sale(std::mt19937& rng, size_t n) {
  char company[32], item[24];
  std::snprintf(company, sizeof company, "Company %06u", unsigned(rng() % (n / 4 + 1)));
  std::snprintf(item, sizeof item, "Item %04u", unsigned(rng() % 500));
  return Sale{company, int32_t(70000 + rng() % 5000), item, double(rng() % 100),
              double(rng() % 100000) / 100.0};
}

// Text is cut at its field's width or padded with spaces, without a terminator. The numbers go in
// the host's byte order.
void encode_sale(const Sale& s, uint8_t* r) {
  auto text = [&](size_t off, size_t len, const std::string& v) {
    for (size_t i = 0; i < len; ++i) r[off + i] = i < v.size() ? uint8_t(v[i]) : ' ';
  };
  text(0, 30, s.company);
  std::memcpy(r + 30, &s.date, 4);
  text(34, 20, s.item);
  std::memcpy(r + 54, &s.quantity, 8);
  std::memcpy(r + 62, &s.amount, 8);
  text(70, 1, "N");
  text(71, 1, "N");
}

int64_t iterations(Work w, size_t n, bool durable) {
  if (is_scan(w)) return n >= 100000 ? 2 : 5;
  // Half the records bound the deletes, so they cannot run out: n = 1000 gives 500, not 2000.
  if (w == Work::Delete) return std::min<int64_t>(int64_t(n / 2), durable ? 200 : 2000);
  return durable ? 200 : 2000;
}

namespace {

std::string g_root;

struct Cell {
  std::vector<double> us;
  double syncs = 0;
};
std::map<std::pair<int, size_t>, std::map<std::string, Cell>> g_table;

// Looks up with find, since operator[] would leave empty cells behind for cases that never ran.
const Cell* cell_of(Work w, size_t n, const std::string& column) {
  auto row = g_table.find({int(w), n});
  if (row == g_table.end()) return nullptr;
  auto c = row->second.find(column);
  return c == row->second.end() || c->second.us.empty() ? nullptr : &c->second;
}

}  // namespace

const std::string& bench_root() {
  return g_root;
}

void set_bench_root(const std::string& dir) {
  g_root = dir;
}

// Wipes the one working folder that is shared by successive cases, so files of the previous case
// must be closed by then. Names that the base lacks are skipped without an error.
std::string fresh_copy(const std::string& base, const std::vector<std::string>& names) {
  std::string dir = g_root + "/work";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const std::string& name : names)
    if (fs::exists(base + "/" + name)) fs::copy_file(base + "/" + name, dir + "/" + name);
  ::sync();
  return dir;
}

bool start_base(const std::string& dir, const std::string& last) {
  // A folder without `last` counts as unfinished and is wiped, so a builder must create that file
  // at the end.
  if (fs::exists(dir + "/" + last)) return false;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return true;
}

void finish_case(benchmark::State& state, Work w, size_t n, const std::string& column,
                 double total_us, long statements, double syncs) {
  // No sample is recorded here, which also avoids dividing by zero.
  if (statements == 0) return;
  state.counters["us_per_stmt"] = total_us / double(statements);
  if (syncs > 0) state.counters["syncs_per_stmt"] = syncs / double(statements);
  record_cell(w, n, column, total_us / double(statements), syncs / double(statements));
}

void record_cell(Work w, size_t n, const std::string& column, double us, double syncs) {
  Cell& c = g_table[{int(w), n}][column];
  c.us.push_back(us);
  // The last run's value replaces the earlier ones; only times are kept per run.
  c.syncs = syncs;
}

double median_of(Work w, size_t n, const std::string& column) {
  const Cell* c = cell_of(w, n, column);
  if (!c) return 0;
  std::vector<double> v = c->us;
  std::sort(v.begin(), v.end());
  // Samples 7, 5, 9 sort to 5, 7, 9 and index 3 / 2 = 1 gives 7. An even count takes the upper of
  // the middle two.
  return v[v.size() / 2];
}

double syncs_of(Work w, size_t n, const std::string& column) {
  const Cell* c = cell_of(w, n, column);
  return c ? c->syncs : 0;
}

void register_case(const std::string& name, Work w, size_t n, bool durable,
                   std::function<void(benchmark::State&)> body) {
  benchmark::RegisterBenchmark(name.c_str(), std::move(body))
      ->UseManualTime()
      ->Iterations(iterations(w, n, durable))
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace zv::bench
