// Data benchmark: the record statements on SALES.DAT with its three keys at
// 1,000, 10,000 and 100,000 records, beside the same workload on SQLite and
// LMDB, with the commit on and off, and the floor of a durable ADD written
// statement by statement: four back-to-back fdatasyncs of four files.  A
// sale's save (two PUTs and an ADD as one action, one journal sync) is
// timed beside SQLite's transaction of two UPDATEs and an INSERT, and
// beside the same three statements each synced on its own, as the program
// wrote them before the journal.  Google Benchmark times each case
// three times, the runs of all cases in a random order; at the end two
// tables show the medians: every statement beside its peers, and the goals
// as ratios.
//
//   zv_bench [--sizes=1000,10000] [google benchmark flags]
//
// The files are made in $ZV_BENCH_DIR (default ./zv_bench_data), which
// should be on a real disk: with the commit on, every ADD, PUT and DELETE
// waits for fdatasync.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/files.h"
#include "bench/workload.h"
#include "engine/core/bytes.h"
#include "engine/data/block_cache.h"
#include "engine/data/data_file_header.h"
#include "engine/data/dos_file.h"
#include "engine/data/file_control_block.h"
#include "engine/data/journal.h"
#include "engine/data/record_statements.h"

namespace {

std::atomic<long> g_syncs{0};
std::atomic<long long> g_sync_ns{0};

// Counts the disk syncs of every engine and the time spent in them.
int timed_sync(long call, int fd) {
  auto t0 = std::chrono::steady_clock::now();
  int rc = int(::syscall(call, fd));
  g_sync_ns +=
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  ++g_syncs;
  return rc;
}

}  // namespace

extern "C" int fdatasync(int fd) {
  return timed_sync(SYS_fdatasync, fd);
}
extern "C" int fsync(int fd) {
  return timed_sync(SYS_fsync, fd);
}

namespace zv::bench {

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kSalesFiles = {"SALES.DAT", "SALES.K01", "SALES.K02", "SALES.K03"};
const char* const kOursCommit = "ours commit";
const char* const kOursNoCommit = "ours no commit";
const char* const kOursInOrder = "ours statement by statement";
const char* const kFloor = "four fdatasyncs";
const char* const kOwnSyncs = "ours commit, its fdatasyncs";

void fill(FileControlBlock& f, const Sale& s) {
  encode_sale(s, f.record.data());
}

std::unique_ptr<FileControlBlock> sales_block(const std::string& dir) {
  static std::vector<uint8_t> d = file_declaration_bytes(app::file_descriptions()[0]);
  return make_file_control_block(dir + "/SALES.DAT", d);
}

std::string our_base_dir(size_t n) {
  return bench_root() + "/ours_" + std::to_string(n);
}

// SALES.DAT with n records added in random key order, made once per size.
void make_our_base(size_t n) {
  std::string dir = our_base_dir(n);
  if (!start_base(dir, "SALES.K03")) return;
  g_commit_to_disk = false;
  auto f = sales_block(dir);
  if (create_file(*f) != 0) std::abort();
  std::mt19937 rng(1);
  for (size_t i = 0; i < n; ++i) {
    fill(*f, make_sale(rng, n));
    add_record(*f);
  }
  close_file(*f);
  g_commit_to_disk = true;
}

// How our statements reach the disk: through the journal (one sync an
// action), each synced on its own in the order of the old write marks, or
// not at all.
enum class Commit { kJournal, kInOrder, kNone };

const char* column_of(Commit c) {
  return c == Commit::kJournal ? kOursCommit : c == Commit::kInOrder ? kOursInOrder : kOursNoCommit;
}

void run_ours(benchmark::State& state, Work w, size_t n, Commit mode) {
  std::string dir = fresh_copy(our_base_dir(n), kSalesFiles);
  const bool commit = mode != Commit::kNone;
  g_commit_to_disk = commit;
  auto f = sales_block(dir);
  if (open_file(*f) != 0) {
    state.SkipWithError("cannot open SALES.DAT");
    return;
  }
  if (mode == Commit::kInOrder) f->commit_mode = CommitMode::InOrder;
  std::mt19937 rng(7);
  std::vector<uint32_t> records;
  std::vector<std::pair<std::string, int32_t>> keys;
  for (uint32_t r = 1; r <= f->header.slot_count; ++r) {
    if (get_record(*f, r) != 0) continue;
    records.push_back(r);
    keys.emplace_back(std::string(reinterpret_cast<const char*>(f->record.data()), 30),
                      load_i32(f->record.data() + 30));
  }
  // Each case starts with the files read once, as a program that has been
  // running has them: a pass over the records in record order (which the
  // peers' cases make too) and one along each key.
  for (int key = 0; key < 3; ++key) {
    set_key(*f, key);
    while (next_record(*f) == 0) {
    }
  }
  if (w == Work::Delete) set_key(*f, 0);
  double total = 0;
  long statements = 0;
  const long syncs_before = g_syncs;
  const long long sync_ns_before = g_sync_ns;
  for (auto _ : state) {
    double us = 0;
    if (is_scan(w)) {
      auto t0 = Clock::now();
      set_key(*f, int(w) - int(Work::Scan1));
      long count = 0;
      while (next_record(*f) == 0) ++count;
      us = micros_since(t0);
      statements += count;
    } else {
      size_t pick = rng() % records.size();
      if (w == Work::Add) {
        fill(*f, make_sale(rng, n));
      } else if (w == Work::Get) {
        for (size_t i = 0; i < 30; ++i) f->record[i] = uint8_t(keys[pick].first[i]);
        store_i32(f->record.data() + 30, keys[pick].second);
      } else if (w == Work::Put || w == Work::PutKey) {
        get_record(*f, records[pick]);
        if (w == Work::Put)
          store_f64(f->record.data() + 62, double(rng() % 1000));
        else
          store_i32(f->record.data() + 30, int32_t(70000 + rng() % 5000));
      } else if (w == Work::Delete) {
        if (next_record(*f) != 0) {
          state.SkipWithError("ran out of records");
          break;
        }
      }
      const size_t other = rng() % records.size();
      const Sale sale = make_sale(rng, n);
      auto t0 = Clock::now();
      int err = 0;
      switch (w) {
        case Work::Action: {
          std::optional<Action> action;
          if (mode != Commit::kInOrder) action.emplace(std::vector<FileControlBlock*>{f.get()});
          for (size_t r : {pick, other}) {
            err = err ? err : get_record(*f, records[r]);
            store_f64(f->record.data() + 62, double(rng() % 1000));
            err = err ? err : put_record(*f);
          }
          fill(*f, sale);
          err = err ? err : add_record(*f);
          if (action) action->commit();
          break;
        }
        case Work::Add:
          err = add_record(*f);
          break;
        case Work::Get:
          err = get_by_key(*f, 0);
          break;
        case Work::Put:
        case Work::PutKey:
          err = put_record(*f);
          break;
        case Work::Delete:
          err = delete_record(*f);
          break;
        default:
          break;
      }
      us = micros_since(t0);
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
  close_file(*f);
  g_commit_to_disk = true;
  finish_case(state, w, n, column_of(mode), total, statements, syncs);
  if (mode == Commit::kJournal && statements)
    record_cell(w, n, kOwnSyncs, double(g_sync_ns - sync_ns_before) / 1e3 / double(statements));
}

// The floor of a durable ADD: the writes that the files' format asks of an
// ADD that splits no node, then the four fdatasyncs, back to back.  The
// data file gets a slot appended and its header, each key file a node
// rewritten in place and its header.
void run_floor(benchmark::State& state, size_t n) {
  std::string dir = fresh_copy(our_base_dir(n), kSalesFiles);
  int fds[4];
  for (int i = 0; i < 4; ++i) fds[i] = ::open((dir + "/" + kSalesFiles[size_t(i)]).c_str(), O_RDWR);
  off_t end = ::lseek(fds[0], 0, SEEK_END);
  const size_t slot = kSaleLength + kRecordPrefixSize;
  std::vector<uint8_t> bytes(kKeyBlockSize, 'x');
  std::mt19937 rng(7);
  double total = 0;
  long rounds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    bool ok = ::pwrite(fds[0], bytes.data(), slot, end) == ssize_t(slot) &&
              ::pwrite(fds[0], bytes.data(), kDataHeaderSize, 0) == ssize_t(kDataHeaderSize);
    end += off_t(slot);
    for (int i = 1; i < 4; ++i) {
      const off_t nodes = ::lseek(fds[i], 0, SEEK_END) / off_t(kKeyBlockSize) - 1;
      const off_t node = 1 + off_t(rng() % uint64_t(nodes));
      ok = ok &&
           ::pwrite(fds[i], bytes.data(), kKeyBlockSize, node * off_t(kKeyBlockSize)) ==
               ssize_t(kKeyBlockSize) &&
           ::pwrite(fds[i], bytes.data(), kKeyBlockSize, 0) == ssize_t(kKeyBlockSize);
    }
    for (int fd : fds) ok = ok && ::fdatasync(fd) == 0;
    const double us = micros_since(t0);
    if (!ok) {
      state.SkipWithError("write or sync failed");
      break;
    }
    state.SetIterationTime(us / 1e6);
    total += us;
    ++rounds;
  }
  for (int fd : fds) ::close(fd);
  if (rounds) record_cell(Work::Add, n, kFloor, total / double(rounds), 4);
}

std::string text(double v, const char* format) {
  if (v <= 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

double ratio(double a, double b) {
  return a > 0 && b > 0 ? a / b : 0;
}

void print_statements(const std::vector<size_t>& sizes) {
  struct Pair {
    const char* ours;
    const char* peer;
  };
  const Pair pairs[] = {{kOursCommit, "sqlite FULL journal"},
                        {kOursCommit, "lmdb durable"},
                        {kOursNoCommit, "sqlite OFF WAL"},
                        {kOursNoCommit, "lmdb no sync"}};
  const char* others[] = {"sqlite FULL WAL", "sqlite OFF journal", kOursInOrder};
  std::printf(
      "\nTime per statement in microseconds, medians of %d runs (ratio = ours / peer; below 1 "
      "is faster)\n\n",
      kRepetitions);
  std::printf(
      "| statement | records | ours, commit | syncs | SQLite FULL, journal | ratio | LMDB, "
      "durable | ratio | ours, no commit | SQLite OFF, WAL | ratio | LMDB, no sync | ratio | "
      "SQLite FULL, WAL | SQLite OFF, journal | ours, statement by statement |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (int wi = 0; wi < kWorkCount; ++wi) {
    const Work w = Work(wi);
    for (size_t n : sizes) {
      std::string line = std::string("| ") + kWorkNames[wi] + " | " + std::to_string(n);
      for (int p = 0; p < 4; ++p) {
        const Pair& pr = pairs[p];
        if (p % 2 == 0) line += " | " + text(median_of(w, n, pr.ours), "%.1f");
        if (p == 0) line += " | " + text(syncs_of(w, n, pr.ours), "%.1f");
        line += " | " + text(median_of(w, n, pr.peer), "%.1f");
        line += " | " + text(ratio(median_of(w, n, pr.ours), median_of(w, n, pr.peer)), "%.2f");
      }
      for (const char* o : others) line += " | " + text(median_of(w, n, o), "%.1f");
      std::printf("%s |\n", line.c_str());
    }
  }
}

void print_goals(const std::vector<size_t>& sizes) {
  struct Goal {
    const char* measure;
    Work work;
    const char* ours;
    const char* peer;
    double goal;
  };
  const Goal goals[] = {
      {"GET by key vs LMDB no sync", Work::Get, kOursNoCommit, "lmdb no sync", 1.5},
      {"NEXT scan COMSALESKEY vs SQLite OFF WAL", Work::Scan1, kOursNoCommit, "sqlite OFF WAL",
       1.0},
      {"NEXT scan DATEKEY vs SQLite OFF WAL", Work::Scan2, kOursNoCommit, "sqlite OFF WAL", 1.0},
      {"NEXT scan ITEMKEY vs SQLite OFF WAL", Work::Scan3, kOursNoCommit, "sqlite OFF WAL", 1.0},
      {"ADD, no commit, vs LMDB no sync", Work::Add, kOursNoCommit, "lmdb no sync", 1.0},
      {"ADD, commit, vs its own fdatasyncs", Work::Add, kOursCommit, kOwnSyncs, 1.1},
      {"ADD, commit, vs the floor of an ADD statement by statement (four fdatasyncs)", Work::Add,
       kOursCommit, kFloor, 1.0},
      {"ADD, commit, vs SQLite FULL WAL", Work::Add, kOursCommit, "sqlite FULL WAL", 1.0},
      {"ADD, commit, vs the same ADD statement by statement", Work::Add, kOursCommit, kOursInOrder,
       1.0},
      {"sale save, one action, vs SQLite FULL WAL's transaction", Work::Action, kOursCommit,
       "sqlite FULL WAL", 1.0},
      {"sale save, one action, vs the same statements each synced (before the journal)",
       Work::Action, kOursCommit, kOursInOrder, 1.0},
  };
  std::printf("\nGoals: ratios of medians of %d runs\n\n", kRepetitions);
  std::printf("| measure | records | ours, us | peer, us | ratio | goal |\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  for (const Goal& g : goals) {
    for (size_t n : sizes) {
      double a = median_of(g.work, n, g.ours), b = median_of(g.work, n, g.peer);
      if (a <= 0 || b <= 0) continue;
      std::printf("| %s | %zu | %.2f | %.2f | %.2f | <= %.1f |\n", g.measure, n, a, b, ratio(a, b),
                  g.goal);
    }
  }
  const double floor = median_of(Work::Add, sizes.back(), kFloor);
  if (floor > 0)
    std::printf(
        "\nOne fdatasync after two small writes: about %.0f us (a quarter of the floor at %zu)\n",
        floor / 4, sizes.back());
}

}  // namespace

}  // namespace zv::bench

int main(int argc, char** argv) {
  using namespace zv::bench;
  std::vector<size_t> sizes = {1000, 10000, 100000};
  std::vector<char*> rest;
  // The runs of all cases in a random order: a machine whose load drifts
  // during the run shifts every engine's medians alike.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  bool interleave_given = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0)
      interleave_given = true;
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
  set_bench_root(fs::absolute(env && *env ? env : "zv_bench_data").string());

  for (int wi = 0; wi < kWorkCount; ++wi) {
    const Work w = Work(wi);
    for (size_t n : sizes) {
      for (Commit mode : {Commit::kJournal, Commit::kInOrder, Commit::kNone}) {
        if (is_read(w) && mode != Commit::kNone) continue;  // reads commit nothing
        if (mode == Commit::kInOrder && w != Work::Add && w != Work::Action) continue;
        const char* suffix = mode == Commit::kJournal   ? "/commit"
                             : mode == Commit::kInOrder ? "/statement_by_statement"
                                                        : "/no_commit";
        register_case(std::string("ours/") + kWorkNames[wi] + "/" + std::to_string(n) + suffix, w,
                      n, mode != Commit::kNone,
                      [=](benchmark::State& s) { run_ours(s, w, n, mode); });
      }
      if (w == Work::Add)
        register_case("floor/four fdatasyncs/" + std::to_string(n), w, n, true,
                      [=](benchmark::State& s) { run_floor(s, n); });
      register_sqlite(w, n);
      register_lmdb(w, n);
    }
  }
  if (!interleave_given) rest.push_back(interleave);
  int rest_argc = int(rest.size());
  benchmark::Initialize(&rest_argc, rest.data());
  // The files of every size are made first and flushed, so that their
  // write-back does not fall into the timed statements.
  fs::create_directories(bench_root());
  for (size_t n : sizes) {
    make_our_base(n);
    make_sqlite_base(n);
    make_lmdb_base(n);
  }
  ::sync();
  ::sleep(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_statements(sizes);
  print_goals(sizes);
  std::printf("\nCache budget: %zu KB (ZV_CACHE_KB)\n", zv::cache_limit() / 1024);
  fs::remove_all(bench_root() + "/work");
  return 0;
}
