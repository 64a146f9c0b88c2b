// The workload every engine of the data benchmark runs, and the results
// table the cases fill.
//
// SALES with its three keys (company and date; date and company; item, date
// and company), records drawn so that each company has a handful of sales
// and the keys have duplicates.  Every engine starts each case from a fresh
// copy of a base made once per size.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zv::bench {

using Clock = std::chrono::steady_clock;

inline double micros_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

struct Sale {
  std::string company;
  int32_t date;
  std::string item;
  double quantity, amount;
};

Sale make_sale(std::mt19937& rng, size_t n);

// The record as SALES.DAT holds it: company 30, date 4, item 20, quantity 8,
// amount 8, two flags.
inline constexpr size_t kSaleLength = 72;
void encode_sale(const Sale& s, uint8_t* record);

// Action: a sale's save as one unit, two PUTs (no key change) and an ADD,
// committed together.
enum class Work { Add, Get, Scan1, Scan2, Scan3, Put, PutKey, Delete, Action };
inline constexpr int kWorkCount = int(Work::Action) + 1;
extern const char* const kWorkNames[kWorkCount];

inline bool is_scan(Work w) {
  return w == Work::Scan1 || w == Work::Scan2 || w == Work::Scan3;
}
inline bool is_read(Work w) {
  return w == Work::Get || is_scan(w);
}

// Statements per case: scans walk every record a few times, the others
// make single statements (fewer when each waits for the disk).
int64_t iterations(Work w, size_t n, bool durable);
// Every case runs three times; the tables show the median.
inline constexpr int kRepetitions = 3;

// The folder that holds the base files of every engine and size.
const std::string& bench_root();
void set_bench_root(const std::string& dir);
// A fresh working folder with copies of the named files of `base`.
std::string fresh_copy(const std::string& base, const std::vector<std::string>& names);

// One sample per run of a case: the time per statement in microseconds and
// the disk syncs per statement.
void record_cell(Work w, size_t n, const std::string& column, double us, double syncs = 0);
// The median of a column's samples, 0 when the case did not run.
double median_of(Work w, size_t n, const std::string& column);
double syncs_of(Work w, size_t n, const std::string& column);

// Makes `dir` anew for the base files of an engine, unless `last` (the file
// a finished base has) is there already: false then.
bool start_base(const std::string& dir, const std::string& last);
// Reports a case's time per statement: a counter of the case and a sample
// for the tables.
void finish_case(benchmark::State& state, Work w, size_t n, const std::string& column,
                 double total_us, long statements, double syncs = 0);

// Registers a case timed by hand: the body sets each iteration's time.
void register_case(const std::string& name, Work w, size_t n, bool durable,
                   std::function<void(benchmark::State&)> body);

// The peers: each registers its cases of one work and size.
void register_sqlite(Work w, size_t n);
void register_lmdb(Work w, size_t n);
// Makes the peers' base files for a size before anything is timed.
void make_sqlite_base(size_t n);
void make_lmdb_base(size_t n);

}  // namespace zv::bench
