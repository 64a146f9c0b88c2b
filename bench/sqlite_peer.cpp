// The SQLite peer: a table with the same columns and the three indexes,
// COLLATE NOCASE on the strings, with synchronous FULL and OFF, each with
// the rollback journal and with WAL.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "bench/workload.h"

namespace zv::bench {

namespace {

// Times a set of workloads against a SQLite sales table and hands the totals to the shared
// benchmark helpers. A base database is built once per size, and each run opens the copy that
// fresh_copy gives it, under one journal and synchronous setting. Registration crosses a workload
// with those settings, and the registered callback later does the run. Inside a run, statements
// are prepared before the loop and reused through bind, step and reset, with scans prepared per
// iteration. Time is measured by hand so that setup stays out of it.
struct SqliteMode {
  const char* name;
  const char* synchronous;
  const char* journal;
  // True for the FULL modes. It is passed on to register_case and also decides which modes a read
  // workload skips.
  bool durable;
};
const SqliteMode kModes[] = {{"sqlite FULL journal", "FULL", "DELETE", true},
                             {"sqlite FULL WAL", "FULL", "WAL", true},
                             {"sqlite OFF journal", "OFF", "DELETE", false},
                             {"sqlite OFF WAL", "OFF", "WAL", false}};

// Runs every statement in the string, so the whole schema can go in one call. Any failure aborts
// the process, since timings after a failed setup would mean nothing.
void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, err ? err : "?");
    std::abort();
  }
}

// The caller owns the result and must finalize it before closing the connection. An INDEXED BY
// query whose index cannot be used fails here and aborts, rather than being timed on another plan.
sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, sqlite3_errmsg(db));
    std::abort();
  }
  return s;
}

void bind_sale(sqlite3_stmt* s, const Sale& sale) {
  // SQLITE_TRANSIENT makes SQLite copy the text. Callers pass a temporary Sale that is gone before
  // sqlite3_step runs, so a borrowed pointer would dangle.
  sqlite3_bind_text(s, 1, sale.company.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(s, 2, sale.date);
  sqlite3_bind_text(s, 3, sale.item.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_double(s, 4, sale.quantity);
  sqlite3_bind_double(s, 5, sale.amount);
  sqlite3_bind_text(s, 6, "N", -1, SQLITE_STATIC);
  sqlite3_bind_text(s, 7, "N", -1, SQLITE_STATIC);
}

std::string base_dir(size_t n) {
  return bench_root() + "/sqlite_" + std::to_string(n);
}

void run_sqlite(benchmark::State& state, Work w, size_t n, const SqliteMode& mode) {
  std::string dir = fresh_copy(base_dir(n), {"sales.db"});
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/sales.db").c_str(), &db);
  exec(db, (std::string("PRAGMA journal_mode=") + mode.journal).c_str());
  // synchronous belongs to the connection and is not stored in the file, so it has to be set after
  // each open.
  exec(db, (std::string("PRAGMA synchronous=") + mode.synchronous).c_str());
  std::vector<int64_t> rows;
  std::vector<std::pair<std::string, int32_t>> keys;
  {
    // Snapshot taken before timing: rows[i] and keys[i] describe the same record. The text is
    // copied into a std::string because SQLite's pointer lasts only until the next step.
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
  sqlite3_stmt* begin = prepare(db, "BEGIN");
  sqlite3_stmt* commit = prepare(db, "COMMIT");
  // The fixed seed gives every mode the same sequence of picks and values for a given workload and
  // size.
  std::mt19937 rng(7);
  double total = 0;
  long statements = 0;
  for (auto _ : state) {
    double us = 0;
    if (is_scan(w)) {
      // The index relies on the scan workloads being consecutive and in the order of kScans: Scan1
      // gives 0, the company and date scan.
      sqlite3_stmt* s = prepare(db, kScans[int(w) - int(Work::Scan1)]);
      auto t0 = Clock::now();
      long count = 0;
      while (sqlite3_step(s) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(s, 0));
        ++count;
      }
      us = micros_since(t0);
      sqlite3_finalize(s);
      // A scan counts each row it returned as one statement, so 1000 rows add 1000.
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
          // Gives dates from 70000 to 74999. The date is in all three indexes, so this update has
          // to maintain each of them, unlike the amount update.
          sqlite3_bind_int(s, 1, int32_t(70000 + rng() % 5000));
          sqlite3_bind_int64(s, 2, rows[pick]);
          break;
        case Work::Delete: {
          // Finds the first row in company and date order, outside the timed part. On an empty
          // table s stays null, which ends the benchmark loop below.
          if (sqlite3_step(first) != SQLITE_ROW) {
            state.SkipWithError("ran out of rows");
            break;
          }
          int64_t row = sqlite3_column_int64(first, 0);
          // The rowid is read before the reset, which ends the read cursor before the delete runs.
          sqlite3_reset(first);
          s = del;
          sqlite3_bind_int64(s, 1, row);
          break;
        }
        default:
          break;
      }
      if (w == Work::Action) {
        // One transaction: two UPDATEs and an INSERT.
        const size_t other = rng() % rows.size();
        const Sale sale = make_sale(rng, n);
        auto t0 = Clock::now();
        // After a failure, ok short-circuits the remaining steps, but the resets still run because
        // a statement must be reset before it can be bound again.
        bool ok = sqlite3_step(begin) == SQLITE_DONE;
        sqlite3_reset(begin);
        for (size_t row : {pick, other}) {
          sqlite3_bind_double(put, 1, double(rng() % 1000));
          sqlite3_bind_int64(put, 2, rows[row]);
          ok = ok && sqlite3_step(put) == SQLITE_DONE;
          sqlite3_reset(put);
        }
        bind_sale(ins, sale);
        ok = ok && sqlite3_step(ins) == SQLITE_DONE;
        sqlite3_reset(ins);
        ok = ok && sqlite3_step(commit) == SQLITE_DONE;
        sqlite3_reset(commit);
        us = micros_since(t0);
        if (!ok) {
          state.SkipWithError(sqlite3_errmsg(db));
          break;
        }
        // The whole transaction counts as one statement.
        ++statements;
        state.SetIterationTime(us / 1e6);
        total += us;
        continue;
      }
      if (!s) break;
      auto t0 = Clock::now();
      int rc = sqlite3_step(s);
      if (w == Work::Get) benchmark::DoNotOptimize(sqlite3_column_text(s, 0));
      // Reset falls inside the timed part because Get stops at its first row, and the reset is
      // what ends its read. The column is fetched first, as its pointer does not survive the
      // reset.
      sqlite3_reset(s);
      us = micros_since(t0);
      // A Get that finds a row returns SQLITE_ROW, and the writes return SQLITE_DONE.
      if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        state.SkipWithError(sqlite3_errmsg(db));
        break;
      }
      ++statements;
    }
    state.SetIterationTime(us / 1e6);
    total += us;
  }
  // sqlite3_close refuses to close while statements are still open, so these go first.
  for (sqlite3_stmt* s : {ins, get, put, put_key, first, del, begin, commit}) sqlite3_finalize(s);
  sqlite3_close(db);
  finish_case(state, w, n, mode.name, total, statements);
}

}  // namespace

// Does nothing when start_base returns false. Otherwise it fills the table with n generated sales
// from a fixed seed, so the contents are repeatable.
void make_sqlite_base(size_t n) {
  std::string dir = base_dir(n);
  if (!start_base(dir, "sales.db")) return;
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/sales.db").c_str(), &db);
  exec(db,
       "CREATE TABLE sales (company TEXT COLLATE NOCASE, date INTEGER, item TEXT COLLATE "
       "NOCASE, quantity REAL, amount REAL, arp TEXT COLLATE NOCASE, invp TEXT COLLATE NOCASE);"
       "CREATE INDEX comsaleskey ON sales (company, date);"
       "CREATE INDEX datekey ON sales (date, company);"
       "CREATE INDEX itemkey ON sales (item, date, company);");
  // One transaction around all the inserts avoids a commit per row.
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
}

// Registers four cases for a workload that writes and two for one that reads. The lambda captures
// by value, so it holds its own copy of the mode when it runs later.
void register_sqlite(Work w, size_t n) {
  for (const SqliteMode& mode : kModes) {
    if (is_read(w) && mode.durable) continue;  // reads commit nothing
    register_case(std::string(mode.name) + "/" + kWorkNames[int(w)] + "/" + std::to_string(n), w, n,
                  mode.durable, [=](benchmark::State& s) { run_sqlite(s, w, n, mode); });
  }
}

}  // namespace zv::bench
