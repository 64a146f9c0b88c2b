// Several clerks: the cost of sharing a folder to one clerk, and what four
// clerks adding at once get done against one.
//
//   zv_bench --benchmark_filter=clerks --sizes=0
//
// clerks/add/shared and clerks/add/alone: one clerk's durable ADD to
// SALES.DAT (three keys), each an action of its own with its one sync, with
// the byte locks and the change counters (a clerk) and without them (a
// program alone on its folder, as before several clerks).  The goal: shared
// at most 1.2 times alone.
//
// clerks/adding/1 and clerks/adding/4: that many processes, each adding
// kAddsPerClerk sales to the one folder at once; the counter adds_per_s is
// the total throughput.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "app/files.h"
#include "bench/workload.h"
#include "engine/data/file_control_block.h"
#include "engine/data/file_definition.h"
#include "engine/data/file_locks.h"
#include "engine/data/record_statements.h"

namespace zv::bench {

namespace {

namespace fs = std::filesystem;

constexpr int kAddsPerClerk = 400;

std::unique_ptr<FileControlBlock> sales_in(const std::string& dir) {
  static std::vector<uint8_t> d = file_declaration_bytes(app::file_descriptions()[0]);
  return make_file_control_block(dir + "/SALES.DAT", d);
}

std::string fresh_folder(const char* name) {
  const std::string dir = bench_root() + "/clerks_" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto f = sales_in(dir);
  if (create_file(*f) != 0) std::abort();
  close_all_files();
  return dir;
}

void one_clerk_add(benchmark::State& state, bool shared) {
  const std::string dir = fresh_folder(shared ? "shared" : "alone");
  g_share_files = shared;
  auto f = sales_in(dir);
  if (open_file(*f) != 0) {
    state.SkipWithError("cannot open SALES.DAT");
    return;
  }
  std::mt19937 rng(3);
  for (auto _ : state) {
    encode_sale(make_sale(rng, 100000), f->record.data());
    if (add_record(*f) != 0) state.SkipWithError("ADD failed");
  }
  close_all_files();
  g_share_files = true;
}

void clerks_adding(benchmark::State& state) {
  const int clerks = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = fresh_folder("adding");
    state.ResumeTiming();
    std::vector<pid_t> pids;
    for (int c = 0; c < clerks; ++c) {
      pid_t pid = ::fork();
      if (pid == 0) {
        auto f = sales_in(dir);
        if (open_file(*f) != 0) ::_exit(1);
        std::mt19937 rng(unsigned(c + 1));
        for (int i = 0; i < kAddsPerClerk; ++i) {
          encode_sale(make_sale(rng, 100000), f->record.data());
          if (add_record(*f) != 0) ::_exit(2);
        }
        close_all_files();
        ::_exit(0);
      }
      pids.push_back(pid);
    }
    for (pid_t pid : pids) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("a clerk failed");
    }
  }
  state.counters["adds_per_s"] = benchmark::Counter(
      double(clerks) * kAddsPerClerk * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(one_clerk_add, shared, true)->Name("clerks/add/shared")->MinTime(2.0);
BENCHMARK_CAPTURE(one_clerk_add, alone, false)->Name("clerks/add/alone")->MinTime(2.0);
BENCHMARK(clerks_adding)->Name("clerks/adding")->Arg(1)->Arg(4)->UseRealTime()->Iterations(3);

}  // namespace

}  // namespace zv::bench
