// Data benchmark: the record statements on SALES.DAT with its three keys at
// 1,000, 10,000 and 100,000 records, beside the same workload on SQLite (a
// table with the same columns and the three indexes, COLLATE NOCASE on the
// strings), with the commit on and off.  Google Benchmark times each case;
// at the end a table shows our time per statement beside SQLite's and the
// ratio.
//
//   zv_bench [--sizes=1000,10000] [google benchmark flags]
//
// The files are made in $ZV_BENCH_DIR (default ./zv_bench_data), which
// should be on a real disk: with the commit on, every ADD, PUT and DELETE
// waits for fdatasync.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/files.h"
#include "engine/core/bytes.h"
#include "engine/data/dos_file.h"
#include "engine/data/file_control_block.h"
#include "engine/data/record_statements.h"

namespace {

std::atomic<long> g_syncs{0};

}  // namespace

// Counts the disk syncs of both engines; forwards to the system calls.
extern "C" int fdatasync(int fd) {
  ++g_syncs;
  return int(::syscall(SYS_fdatasync, fd));
}
extern "C" int fsync(int fd) {
  ++g_syncs;
  return int(::syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string g_root;

// ---------------------------------------------------------------------------
// The sales records of every case: company names, dates and items drawn so
// that each company has a handful of sales and keys have duplicates.

struct Sale {
  std::string company;
  int32_t date;
  std::string item;
  double quantity, amount;
};

Sale make_sale(std::mt19937& rng, size_t n) {
  char company[32], item[24];
  std::snprintf(company, sizeof company, "Company %06u", unsigned(rng() % (n / 4 + 1)));
  std::snprintf(item, sizeof item, "Item %04u", unsigned(rng() % 500));
  return Sale{company, int32_t(70000 + rng() % 5000), item, double(rng() % 100),
              double(rng() % 100000) / 100.0};
}

// ---------------------------------------------------------------------------
// Our side.

void put_text(zv::FileControlBlock& f, size_t off, size_t len, const std::string& s) {
  for (size_t i = 0; i < len; ++i) f.record[off + i] = i < s.size() ? uint8_t(s[i]) : ' ';
}

void fill(zv::FileControlBlock& f, const Sale& s) {
  put_text(f, 0, 30, s.company);
  zv::store_i32(f.record.data() + 30, s.date);
  put_text(f, 34, 20, s.item);
  zv::store_f64(f.record.data() + 54, s.quantity);
  zv::store_f64(f.record.data() + 62, s.amount);
  put_text(f, 70, 1, "N");
  put_text(f, 71, 1, "N");
}

std::vector<uint8_t>& sales_declaration() {
  static std::vector<uint8_t> d = zv::file_declaration_bytes(zv::app::file_specs()[0]);
  return d;
}

std::unique_ptr<zv::FileControlBlock> sales_block(const std::string& dir) {
  return zv::make_file_control_block(dir + "/SALES.DAT", sales_declaration());
}

const char* kSalesFiles[] = {"SALES.DAT", "SALES.K01", "SALES.K02", "SALES.K03"};

// SALES.DAT with n records added in random key order, made once per size.
std::string our_base(size_t n) {
  std::string dir = g_root + "/ours_" + std::to_string(n);
  if (fs::exists(dir + "/SALES.K03")) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  zv::g_commit_to_disk = false;
  auto f = sales_block(dir);
  if (zv::create_file(*f) != 0) std::abort();
  std::mt19937 rng(1);
  for (size_t i = 0; i < n; ++i) {
    fill(*f, make_sale(rng, n));
    zv::add_record(*f);
  }
  zv::close_file(*f);
  zv::g_commit_to_disk = true;
  return dir;
}

std::string fresh_copy(const std::string& base, const char* const* names, size_t count) {
  std::string dir = g_root + "/work";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (size_t i = 0; i < count; ++i)
    if (fs::exists(base + "/" + names[i]))
      fs::copy_file(base + "/" + names[i], dir + "/" + names[i]);
  ::sync();
  return dir;
}

enum class Work { Add, Get, Scan1, Scan2, Scan3, Put, PutKey, Delete };
const char* kWorkNames[] = {"ADD",
                            "GET by COMSALESKEY",
                            "NEXT scan COMSALESKEY",
                            "NEXT scan DATEKEY",
                            "NEXT scan ITEMKEY",
                            "PUT, no key change",
                            "PUT, key change",
                            "DELETE in key order"};

bool is_scan(Work w) {
  return w == Work::Scan1 || w == Work::Scan2 || w == Work::Scan3;
}

// Results for the closing table: per row (work and size) and column, one
// sample per run; the table shows the median.  Cases that wait for the disk
// run three times, since fdatasync times vary from run to run.
struct Cell {
  std::vector<double> us;
  double syncs = 0;
  double median() const {
    if (us.empty()) return 0;
    std::vector<double> v = us;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
};
std::map<std::pair<int, size_t>, std::map<std::string, Cell>> g_table;

void record_cell(Work w, size_t n, const std::string& column, double us, double syncs) {
  Cell& c = g_table[{int(w), n}][column];
  c.us.push_back(us);
  c.syncs = syncs;
}

void run_ours(benchmark::State& state, Work w, size_t n, bool commit) {
  std::string dir = fresh_copy(our_base(n), kSalesFiles, 4);
  zv::g_commit_to_disk = commit;
  auto f = sales_block(dir);
  if (zv::open_file(*f) != 0) {
    state.SkipWithError("cannot open SALES.DAT");
    return;
  }
  std::mt19937 rng(7);
  std::vector<uint32_t> records;
  std::vector<std::pair<std::string, int32_t>> keys;
  for (uint32_t r = 1; r <= f->header.slot_count; ++r) {
    if (zv::get_record(*f, r) != 0) continue;
    records.push_back(r);
    keys.emplace_back(std::string(reinterpret_cast<const char*>(f->record.data()), 30),
                      zv::load_i32(f->record.data() + 30));
  }
  if (w == Work::Delete) zv::set_key(*f, 0);
  double total = 0;
  long statements = 0;
  const long syncs_before = g_syncs;
  for (auto _ : state) {
    double us = 0;
    if (is_scan(w)) {
      auto t0 = Clock::now();
      zv::set_key(*f, int(w) - int(Work::Scan1));
      long count = 0;
      while (zv::next_record(*f) == 0) ++count;
      us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      statements += count;
    } else {
      size_t pick = rng() % records.size();
      if (w == Work::Add) {
        fill(*f, make_sale(rng, n));
      } else if (w == Work::Get) {
        put_text(*f, 0, 30, keys[pick].first);
        zv::store_i32(f->record.data() + 30, keys[pick].second);
      } else if (w == Work::Put || w == Work::PutKey) {
        zv::get_record(*f, records[pick]);
        if (w == Work::Put)
          zv::store_f64(f->record.data() + 62, double(rng() % 1000));
        else
          zv::store_i32(f->record.data() + 30, int32_t(70000 + rng() % 5000));
      } else if (w == Work::Delete) {
        if (zv::next_record(*f) != 0) {
          state.SkipWithError("ran out of records");
          break;
        }
      }
      auto t0 = Clock::now();
      int err = 0;
      switch (w) {
        case Work::Add:
          err = zv::add_record(*f);
          break;
        case Work::Get:
          err = zv::get_by_key(*f, 0);
          break;
        case Work::Put:
        case Work::PutKey:
          err = zv::put_record(*f);
          break;
        case Work::Delete:
          err = zv::delete_record(*f);
          break;
        default:
          break;
      }
      us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      if (err) {
        state.SkipWithError("statement failed");
        break;
      }
      ++statements;
    }
    state.SetIterationTime(us / 1e6);
    total += us;
  }
  const double syncs = double(g_syncs - syncs_before);
  zv::close_file(*f);
  zv::g_commit_to_disk = true;
  if (statements == 0) return;
  state.counters["us_per_stmt"] = total / double(statements);
  state.counters["syncs_per_stmt"] = syncs / double(statements);
  record_cell(w, n, commit ? "ours commit" : "ours no commit", total / double(statements),
              syncs / double(statements));
}

// ---------------------------------------------------------------------------
// SQLite side.

struct SqliteMode {
  const char* name;
  const char* synchronous;
  const char* journal;
};
const SqliteMode kModes[] = {{"sqlite FULL journal", "FULL", "DELETE"},
                             {"sqlite FULL WAL", "FULL", "WAL"},
                             {"sqlite OFF journal", "OFF", "DELETE"},
                             {"sqlite OFF WAL", "OFF", "WAL"}};

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, err ? err : "?");
    std::abort();
  }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, sqlite3_errmsg(db));
    std::abort();
  }
  return s;
}

void bind_sale(sqlite3_stmt* s, const Sale& sale) {
  sqlite3_bind_text(s, 1, sale.company.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(s, 2, sale.date);
  sqlite3_bind_text(s, 3, sale.item.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_double(s, 4, sale.quantity);
  sqlite3_bind_double(s, 5, sale.amount);
  sqlite3_bind_text(s, 6, "N", -1, SQLITE_STATIC);
  sqlite3_bind_text(s, 7, "N", -1, SQLITE_STATIC);
}

const char* kSqliteFiles[] = {"sales.db"};

std::string sqlite_base(size_t n) {
  std::string dir = g_root + "/sqlite_" + std::to_string(n);
  if (fs::exists(dir + "/sales.db")) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/sales.db").c_str(), &db);
  exec(db,
       "CREATE TABLE sales (company TEXT COLLATE NOCASE, date INTEGER, item TEXT COLLATE "
       "NOCASE, quantity REAL, amount REAL, arp TEXT COLLATE NOCASE, invp TEXT COLLATE NOCASE);"
       "CREATE INDEX comsaleskey ON sales (company, date);"
       "CREATE INDEX datekey ON sales (date, company);"
       "CREATE INDEX itemkey ON sales (item, date, company);");
  exec(db, "BEGIN");
  sqlite3_stmt* ins = prepare(db, "INSERT INTO sales VALUES (?, ?, ?, ?, ?, ?, ?)");
  std::mt19937 rng(1);
  for (size_t i = 0; i < n; ++i) {
    bind_sale(ins, make_sale(rng, n));
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  exec(db, "COMMIT");
  sqlite3_close(db);
  return dir;
}

void run_sqlite(benchmark::State& state, Work w, size_t n, const SqliteMode& mode) {
  std::string dir = fresh_copy(sqlite_base(n), kSqliteFiles, 1);
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/sales.db").c_str(), &db);
  exec(db, (std::string("PRAGMA journal_mode=") + mode.journal).c_str());
  exec(db, (std::string("PRAGMA synchronous=") + mode.synchronous).c_str());
  std::vector<int64_t> rows;
  std::vector<std::pair<std::string, int32_t>> keys;
  {
    sqlite3_stmt* s = prepare(db, "SELECT rowid, company, date FROM sales");
    while (sqlite3_step(s) == SQLITE_ROW) {
      rows.push_back(sqlite3_column_int64(s, 0));
      keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                        sqlite3_column_int(s, 2));
    }
    sqlite3_finalize(s);
  }
  static const char* kScans[] = {
      "SELECT * FROM sales INDEXED BY comsaleskey ORDER BY company, date",
      "SELECT * FROM sales INDEXED BY datekey ORDER BY date, company",
      "SELECT * FROM sales INDEXED BY itemkey ORDER BY item, date, company"};
  sqlite3_stmt* ins = prepare(db, "INSERT INTO sales VALUES (?, ?, ?, ?, ?, ?, ?)");
  sqlite3_stmt* get = prepare(db,
                              "SELECT * FROM sales INDEXED BY comsaleskey WHERE company = ? AND "
                              "date = ? ORDER BY company, date, rowid LIMIT 1");
  sqlite3_stmt* put = prepare(db, "UPDATE sales SET amount = ? WHERE rowid = ?");
  sqlite3_stmt* put_key = prepare(db, "UPDATE sales SET date = ? WHERE rowid = ?");
  sqlite3_stmt* first =
      prepare(db, "SELECT rowid FROM sales INDEXED BY comsaleskey ORDER BY company, date LIMIT 1");
  sqlite3_stmt* del = prepare(db, "DELETE FROM sales WHERE rowid = ?");
  std::mt19937 rng(7);
  double total = 0;
  long statements = 0;
  for (auto _ : state) {
    double us = 0;
    if (is_scan(w)) {
      sqlite3_stmt* s = prepare(db, kScans[int(w) - int(Work::Scan1)]);
      auto t0 = Clock::now();
      long count = 0;
      while (sqlite3_step(s) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(s, 0));
        ++count;
      }
      us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      sqlite3_finalize(s);
      statements += count;
    } else {
      size_t pick = rng() % rows.size();
      sqlite3_stmt* s = nullptr;
      switch (w) {
        case Work::Add:
          s = ins;
          bind_sale(s, make_sale(rng, n));
          break;
        case Work::Get:
          s = get;
          sqlite3_bind_text(s, 1, keys[pick].first.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int(s, 2, keys[pick].second);
          break;
        case Work::Put:
          s = put;
          sqlite3_bind_double(s, 1, double(rng() % 1000));
          sqlite3_bind_int64(s, 2, rows[pick]);
          break;
        case Work::PutKey:
          s = put_key;
          sqlite3_bind_int(s, 1, int32_t(70000 + rng() % 5000));
          sqlite3_bind_int64(s, 2, rows[pick]);
          break;
        case Work::Delete: {
          if (sqlite3_step(first) != SQLITE_ROW) {
            state.SkipWithError("ran out of rows");
            break;
          }
          int64_t row = sqlite3_column_int64(first, 0);
          sqlite3_reset(first);
          s = del;
          sqlite3_bind_int64(s, 1, row);
          break;
        }
        default:
          break;
      }
      if (!s) break;
      auto t0 = Clock::now();
      int rc = sqlite3_step(s);
      if (w == Work::Get) benchmark::DoNotOptimize(sqlite3_column_text(s, 0));
      sqlite3_reset(s);
      us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        state.SkipWithError(sqlite3_errmsg(db));
        break;
      }
      ++statements;
    }
    state.SetIterationTime(us / 1e6);
    total += us;
  }
  for (sqlite3_stmt* s : {ins, get, put, put_key, first, del}) sqlite3_finalize(s);
  sqlite3_close(db);
  if (statements == 0) return;
  state.counters["us_per_stmt"] = total / double(statements);
  record_cell(w, n, mode.name, total / double(statements), 0);
}

// ---------------------------------------------------------------------------

int64_t iterations(Work w, size_t n, bool durable) {
  if (is_scan(w)) return n >= 100000 ? 2 : 5;
  if (w == Work::Delete) return std::min<int64_t>(int64_t(n / 2), durable ? 200 : 2000);
  return durable ? 200 : 2000;
}

void print_table(const std::vector<size_t>& sizes) {
  const char* columns[] = {"ours commit",    "sqlite FULL journal", "ours no commit",
                           "sqlite OFF WAL", "sqlite FULL WAL",     "sqlite OFF journal"};
  std::printf(
      "\nTime per statement in microseconds (ratio = ours / SQLite; below 1 is faster)\n\n");
  std::printf(
      "| statement | records | ours, commit | syncs | SQLite FULL, journal | ratio "
      "| ours, no commit | SQLite OFF, WAL | ratio | SQLite FULL, WAL | SQLite OFF, "
      "journal |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (int w = 0; w <= int(Work::Delete); ++w) {
    for (size_t n : sizes) {
      auto it = g_table.find({w, n});
      if (it == g_table.end()) continue;
      auto& row = it->second;
      auto cell = [&](const char* c) { return row.count(c) ? row[c].median() : 0.0; };
      auto ratio = [&](const char* a, const char* b) {
        return cell(b) > 0 ? cell(a) / cell(b) : 0.0;
      };
      // A case that does not run (reads commit nothing) shows "-".
      auto text = [&](double v, const char* format) {
        if (v <= 0) return std::string("-");
        char buf[32];
        std::snprintf(buf, sizeof buf, format, v);
        return std::string(buf);
      };
      std::printf("| %s | %zu | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", kWorkNames[w], n,
                  text(cell(columns[0]), "%.1f").c_str(),
                  text(row.count(columns[0]) ? row[columns[0]].syncs : 0.0, "%.1f").c_str(),
                  text(cell(columns[1]), "%.1f").c_str(),
                  text(ratio(columns[0], columns[1]), "%.2f").c_str(),
                  text(cell(columns[2]), "%.1f").c_str(), text(cell(columns[3]), "%.1f").c_str(),
                  text(ratio(columns[2], columns[3]), "%.2f").c_str(),
                  text(cell(columns[4]), "%.1f").c_str(), text(cell(columns[5]), "%.1f").c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes = {1000, 10000, 100000};
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
      sizes.clear();
      for (const char* p = argv[i] + 8; *p;) {
        sizes.push_back(std::strtoul(p, const_cast<char**>(&p), 10));
        if (*p == ',') ++p;
      }
      continue;
    }
    rest.push_back(argv[i]);
  }
  const char* env = std::getenv("ZV_BENCH_DIR");
  g_root = fs::absolute(env && *env ? env : "zv_bench_data").string();
  fs::create_directories(g_root);
  // The files of every size are made first and flushed, so that their
  // write-back does not fall into the timed statements.
  for (size_t n : sizes) {
    our_base(n);
    sqlite_base(n);
  }
  ::sync();
  ::sleep(1);

  for (int wi = 0; wi <= int(Work::Delete); ++wi) {
    const Work w = Work(wi);
    for (size_t n : sizes) {
      for (bool commit : {true, false}) {
        if ((w == Work::Get || is_scan(w)) && commit) continue;  // reads commit nothing
        std::string name = std::string("ours/") + kWorkNames[wi] + "/" + std::to_string(n) +
                           (commit ? "/commit" : "/no_commit");
        benchmark::RegisterBenchmark(name.c_str(),
                                     [=](benchmark::State& s) { run_ours(s, w, n, commit); })
            ->UseManualTime()
            ->Iterations(iterations(w, n, commit))
            ->Repetitions(commit ? 3 : 1)
            ->Unit(benchmark::kMicrosecond);
      }
      for (const SqliteMode& mode : kModes) {
        const bool durable = std::strcmp(mode.synchronous, "FULL") == 0;
        if ((w == Work::Get || is_scan(w)) && durable) continue;
        std::string name = std::string(mode.name) + "/" + kWorkNames[wi] + "/" + std::to_string(n);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [=](benchmark::State& s) { run_sqlite(s, w, n, mode); })
            ->UseManualTime()
            ->Iterations(iterations(w, n, durable))
            ->Repetitions(durable ? 3 : 1)
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
  int rest_argc = int(rest.size());
  benchmark::Initialize(&rest_argc, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_table(sizes);
  fs::remove_all(g_root + "/work");
  return 0;
}
