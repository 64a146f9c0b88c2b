// Crash safety: a child process adds, changes and deletes records of the
// sales and company files while it is killed with SIGKILL, either at a
// random moment or just before its n-th write to a file.  After each kill
// the files are opened and checked as the next start does it (no rebuild
// runs); the check must then find nothing, and every statement that
// returned before the kill must be found in the files with its contents.
// The rounds run on the same files, so deleted chains, memo chains and deep
// key trees build up.  The same holds for tbxutil import, killed part way
// and run again.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <sstream>

#include "engine/core/bytes.h"
#include "engine/core/run_error.h"
#include "engine/data/data_check.h"
#include "engine/data/file_control_block.h"
#include "engine/data/folder_lock.h"
#include "engine/data/folder_repair.h"
#include "tests/tools/tools_fixture.h"

namespace zv::tools_test {
namespace {

// In the child: the process kills itself just before its n-th file write,
// so every boundary between two writes of a statement can be a crash point.
class KillAtWrite : public FileSystemCalls {
 public:
  explicit KillAtWrite(long n) : left_(n) {}
  ssize_t pwrite(int fd, const void* buf, size_t len, off_t offset) override {
    if (left_ > 0 && --left_ == 0) ::kill(::getpid(), SIGKILL);
    return FileSystemCalls::pwrite(fd, buf, len, offset);
  }

 private:
  long left_;
};

enum : uint8_t { kBegin = 1, kDone = 2 };
enum : uint8_t { kAdd = 'A', kPut = 'P', kDelete = 'D' };

// One message of the child: a statement about to run (with the record it
// writes) or a statement that returned (with its record number and result).
struct Message {
  uint8_t kind = 0, op = 0, file = 0;
  uint32_t record = 0;
  int32_t result = 0;
  std::vector<uint8_t> bytes;  // record data, then the memo
};

void send(int fd, const Message& m) {
  std::vector<uint8_t> b(15 + m.bytes.size());
  b[0] = m.kind;
  b[1] = m.op;
  b[2] = m.file;
  store_u32(&b[3], m.record);
  store_u32(&b[7], uint32_t(m.result));
  store_u32(&b[11], uint32_t(m.bytes.size()));
  if (!m.bytes.empty()) std::memcpy(b.data() + 15, m.bytes.data(), m.bytes.size());
  // Below PIPE_BUF: one write, never interleaved or torn.
  (void)!::write(fd, b.data(), b.size());
}

std::vector<Message> parse(const std::vector<uint8_t>& b) {
  std::vector<Message> out;
  size_t p = 0;
  while (p + 15 <= b.size()) {
    Message m;
    m.kind = b[p];
    m.op = b[p + 1];
    m.file = b[p + 2];
    m.record = load_u32(&b[p + 3]);
    m.result = int32_t(load_u32(&b[p + 7]));
    uint32_t n = load_u32(&b[p + 11]);
    if (p + 15 + n > b.size()) break;
    m.bytes.assign(b.begin() + long(p + 15), b.begin() + long(p + 15 + n));
    out.push_back(std::move(m));
    p += 15 + n;
  }
  return out;
}

std::vector<uint8_t> contents(const FileControlBlock& f) {
  std::vector<uint8_t> v(f.record.begin(), f.record.end());
  v.insert(v.end(), f.memo.begin(), f.memo.end());
  return v;
}

void put_text(FileControlBlock& f, size_t off, size_t len, const std::string& s) {
  for (size_t i = 0; i < len; ++i) f.record[off + i] = i < s.size() ? uint8_t(s[i]) : ' ';
}

// Fills the record buffer (and memo) with new random contents.
void fill(FileControlBlock& f, int file, std::mt19937& rng) {
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  if (file == 0) {
    static const char* kCompanies[] = {"Acme", "Brill", "Corvo", "Dunmore", "Elba", "Fenwick"};
    static const char* kItems[] = {"Widget", "Gadget", "Sprocket", "Flange"};
    put_text(f, 0, 30, kCompanies[pick(6)]);
    store_i32(f.record.data() + 30, 70000 + pick(40));
    put_text(f, 34, 20, kItems[pick(4)]);
    store_f64(f.record.data() + 54, pick(100));
    store_f64(f.record.data() + 62, pick(100000) / 100.0);
    put_text(f, 70, 1, "N");
    put_text(f, 71, 1, "N");
  } else {
    put_text(f, 0, 30, "Company " + std::to_string(pick(120)));
    put_text(f, 30, 30, "Street " + std::to_string(pick(1000)));
    put_text(f, 60, 15, "City");
    put_text(f, 75, 2, "ST");
    std::memset(f.record.data() + 77, 0, 11);
    store_f64(f.record.data() + 88, pick(1000));
    // Memos of 0 to 3 blocks.
    const int len = pick(4) == 0 ? 0 : pick(401);
    for (size_t i = 0; i < f.memo.size(); ++i)
      f.memo[i] = int(i) < len ? uint8_t('a' + pick(26)) : ' ';
  }
}

// The child: random statements until it is killed.
[[noreturn]] void child(const std::string& dir, int fd, unsigned seed, long kill_at_write) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> decls[2] = {file_declaration_bytes(sales_layout(dir)),
                                   file_declaration_bytes(company_layout(dir))};
  std::unique_ptr<FileControlBlock> files[2];
  std::vector<uint32_t> live[2];
  try {
    for (int i = 0; i < 2; ++i) {
      files[i] = make_file_control_block(i ? dir + "/COMPANY.DAT" : dir + "/SALES.DAT", decls[i]);
      int err = open_file(*files[i]);
      if (err == 2) err = create_file(*files[i]);
      if (err) ::_exit(10 + err);
      for (uint32_t n = 1; n <= files[i]->header.slot_count; ++n)
        if (get_record(*files[i], n) == 0) live[i].push_back(n);
    }
    static KillAtWrite killer(kill_at_write);
    set_file_system_calls(&killer);
    for (int step = 0; step < 3000; ++step) {
      const int which = int(rng() % 2);
      FileControlBlock& f = *files[which];
      std::vector<uint32_t>& l = live[which];
      unsigned r = rng() % 10;
      uint8_t op = l.empty() || r < 5 ? kAdd : r < 8 ? kPut : kDelete;
      size_t slot = l.empty() ? 0 : rng() % l.size();
      uint32_t n = 0;
      if (op != kAdd) {
        n = l[slot];
        if (get_record(f, n) != 0) ::_exit(3);
      }
      if (op != kDelete) fill(f, which, rng);
      send(fd, Message{kBegin, op, uint8_t(which), n, 0, contents(f)});
      int result = op == kAdd ? add_record(f) : op == kPut ? put_record(f) : delete_record(f);
      if (op == kAdd && result == 0) n = f.current;
      send(fd, Message{kDone, op, uint8_t(which), n, result, {}});
      if (result == 0 && op == kAdd) l.push_back(n);
      if (result == 0 && op == kDelete) l.erase(l.begin() + long(slot));
    }
  } catch (const RunError& e) {
    ::_exit(4);
  }
  ::_exit(0);
}

class CrashTest : public ToolsTest {
 protected:
  using Model = std::map<uint32_t, std::vector<uint8_t>>;

  // Runs one round; returns false when the round failed (details added).
  void round(unsigned seed, long kill_at_write, int kill_after_us) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", kill at write " +
                 std::to_string(kill_at_write) + ", after " + std::to_string(kill_after_us) +
                 " us");
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(p[0]);
      child(dir_, p[1], seed, kill_at_write);
    }
    ::close(p[1]);
    std::vector<uint8_t> got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(kill_after_us);
    bool killed = false;
    for (;;) {
      int wait_ms = 200;
      if (kill_after_us >= 0 && !killed) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
          ::kill(pid, SIGKILL);
          killed = true;
        } else {
          wait_ms = int(left);
        }
      }
      pollfd pf{p[0], POLLIN, 0};
      int ready = ::poll(&pf, 1, wait_ms);
      if (ready <= 0) continue;
      uint8_t buf[8192];
      ssize_t n = ::read(p[0], buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    ::close(p[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st) || (WIFEXITED(st) && WEXITSTATUS(st) == 0))
        << "child ended with status " << (WIFEXITED(st) ? WEXITSTATUS(st) : -1);

    // The statements that returned go into the model; the one under way at
    // the kill may or may not have happened.
    std::optional<Message> pending;
    for (Message& m : parse(got)) {
      if (m.kind == kBegin) {
        pending = std::move(m);
        continue;
      }
      ASSERT_TRUE(pending && pending->op == m.op);
      if (m.result == 0) {
        if (m.op == kDelete)
          model_[m.file].erase(m.record);
        else
          model_[m.file][m.record] = pending->bytes;
      }
      pending.reset();
    }

    // The next start: the files open and are checked and repaired; the
    // check then finds nothing.
    const char* names[2] = {"SALES.DAT", "COMPANY.DAT"};
    {
      std::vector<uint8_t> decls[2] = {file_declaration_bytes(sales_layout(dir_)),
                                       file_declaration_bytes(company_layout(dir_))};
      std::unique_ptr<FileControlBlock> files[2];
      FileControlBlock* blocks[2];
      int errors[2] = {-1, -1};
      try {
        for (int i = 0; i < 2; ++i) {
          files[i] = make_file_control_block(path(names[i]), decls[i]);
          blocks[i] = files[i].get();
          errors[i] = open_file(*files[i]);
          EXPECT_EQ(errors[i], 0) << names[i];
        }
        for (const FileRepairReport& r :
             repair_files_at_start(blocks, errors, folder_left_open(files[0]->path)))
          if (r.keys_rebuilt) ++rebuilds_;
      } catch (const RunError& e) {
        ADD_FAILURE() << "the start after the kill raises " << e.code << " " << e.text;
      }
      close_all_files();
      for (int i = 0; i < 2; ++i)
        for (const std::string& problem : check_data_file(path(names[i]), decls[i]).problems)
          ADD_FAILURE() << problem;
    }

    // Every record of the model is there with its contents.
    for (int i = 0; i < 2; ++i) {
      auto decl = file_declaration_bytes(i ? company_layout(dir_) : sales_layout(dir_));
      auto f = make_file_control_block(path(names[i]), decl);
      ASSERT_EQ(open_file(*f), 0) << names[i];
      Model& model = model_[i];
      const bool uncertain_file = pending && pending->file == i;
      std::map<uint32_t, std::vector<uint8_t>> found;
      for (uint32_t n = 1; n <= f->header.slot_count; ++n)
        if (get_record(*f, n) == 0) found[n] = contents(*f);
      for (auto& [n, bytes] : found) {
        auto it = model.find(n);
        if (it != model.end() && it->second == bytes) continue;
        // Only the statement under way may explain a difference: its record
        // is there whole with its new contents, memo included.
        bool explained =
            uncertain_file && pending->bytes == bytes &&
            (pending->op == kAdd ? it == model.end() : pending->op == kPut && pending->record == n);
        EXPECT_TRUE(explained) << names[i] << " record " << n
                               << (it == model.end() ? " is not expected" : " has other contents");
        model[n] = bytes;
      }
      for (auto it = model.begin(); it != model.end();) {
        if (found.count(it->first)) {
          ++it;
          continue;
        }
        bool explained = uncertain_file && pending->op == kDelete && pending->record == it->first;
        EXPECT_TRUE(explained) << names[i] << " record " << it->first << " is missing";
        it = model.erase(it);
      }
      close_file(*f);
    }
  }

  Model model_[2];
  int rebuilds_ = 0;
};

TEST_F(CrashTest, KilledAtEveryKindOfMomentLosesNoReturnedStatement) {
  std::mt19937 rng(20261220);
  // Kills just before the n-th write: early rounds hit the first
  // statements, later ones land anywhere in long runs.
  for (int i = 0; i < 60 && !HasFailure(); ++i)
    round(unsigned(rng()), 1 + long(rng() % (i < 20 ? 40 : 400)), -1);
  // Kills at a random moment.
  for (int i = 0; i < 20 && !HasFailure(); ++i) round(unsigned(rng()), -1, int(rng() % 20000));
  RecordProperty("key_rebuilds_at_start", rebuilds_);
}

// Runs tbxutil with `args`, the kill library preloaded: killed just before
// its write number `at_write` (0: never) or after `after_us` (negative:
// never).  With `count_to`, the file receives the number of its writes.
// Gives how long it ran, in microseconds.
long run_tbxutil_killed(const std::vector<std::string>& args, long at_write, long after_us,
                        const std::string& count_to = {}) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("LD_PRELOAD", ZV_KILL_AT_WRITE_PATH, 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS",
             ((asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0").c_str(), 1);
    ::setenv("ZV_KILL_AT_WRITE", std::to_string(at_write).c_str(), 1);
    if (!count_to.empty()) ::setenv("ZV_COUNT_WRITES_TO", count_to.c_str(), 1);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    std::string prog = ZV_TBXUTIL_PATH;
    argv.push_back(prog.data());
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (after_us >= 0 &&
        std::chrono::steady_clock::now() - start >= std::chrono::microseconds(after_us)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    ::usleep(200);
  }
  return long(std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count());
}

// Runs an import into a fresh `data` folder once whole, to count its writes
// and time it (then `whole_done`), and ZV_KILL_ROUNDS times (10 by default)
// killed at a random write or a random moment, each time into a fresh
// folder, calling `check` after each kill.
void import_killed_in_rounds(const std::vector<std::string>& import_args, const std::string& data,
                             const std::string& writes_file, uint32_t seed,
                             const std::function<void()>& check,
                             const std::function<void()>& whole_done = {}) {
  auto fresh = [&] {
    std::filesystem::remove_all(data);
    std::filesystem::create_directory(data);
  };
  fresh();
  const long whole = run_tbxutil_killed(import_args, 0, -1, writes_file);
  long writes = 0;
  std::ifstream(writes_file) >> writes;
  ASSERT_GT(writes, 0);
  if (whole_done) whole_done();
  const char* env = std::getenv("ZV_KILL_ROUNDS");
  const int rounds = env && *env ? std::atoi(env) : 10;
  std::mt19937 rng(seed);
  for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
    fresh();
    const long at_write = round % 2 ? 0 : 1 + long(rng() % uint64_t(writes));
    const long after = round % 2 ? long(rng() % uint64_t(whole)) : -1;
    SCOPED_TRACE("round " + std::to_string(round) + ", killed at write " +
                 std::to_string(at_write) + " or after " + std::to_string(after) + " us");
    run_tbxutil_killed(import_args, at_write, after);
    check();
  }
}

// tbxutil import killed part way, then run again: the second run checks and
// repairs the folder first, refuses the rows the first one added (their
// names are taken) and adds the others, so that every row is there once,
// whole, and the check finds nothing.
TEST_F(CrashTest, ImportKilledAnywhereAndRunAgainHoldsEveryRowOnce) {
  constexpr int kRows = 120;
  std::map<std::string, std::pair<std::string, std::string>> want;  // name: city, notes
  std::string csv = "NAME,ADDRESS,CITY,NOTES\r\n";
  for (int i = 1; i <= kRows; ++i) {
    std::string name = "Firm " + std::to_string(i);
    std::string city = "City " + std::to_string(i % 9);
    std::string notes(size_t(i * 37 % 400), char('a' + i % 26));
    want[name] = {city, notes};
    csv += name + ",Street " + std::to_string(i) + "," + city + "," + notes + "\r\n";
  }
  write_text("rows.csv", csv);
  const std::string data = path("data");
  auto import_args = std::vector<std::string>{"import", data, "COMPANY", path("rows.csv")};
  import_killed_in_rounds(import_args, data, path("writes"), 20261223, [&] {
    ToolRun again = run_tbxutil(import_args);
    EXPECT_TRUE(again.status == 0 || again.status == 1) << again.err;
    auto decl = file_declaration_bytes(company_layout(data));
    for (const std::string& problem : check_data_file(data + "/COMPANY.DAT", decl).problems)
      ADD_FAILURE() << problem;
    auto f = make_file_control_block(data + "/COMPANY.DAT", decl);
    f->read_only = true;
    ASSERT_EQ(open_file(*f), 0);
    std::map<std::string, std::pair<std::string, std::string>> found;
    auto text = [](std::span<const uint8_t> b) {
      std::string s(b.begin(), b.end());
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    };
    for (uint32_t n = 1; n <= f->header.slot_count; ++n) {
      if (get_record(*f, n) != 0) continue;
      std::string name = text(f->record.subspan(0, 30));
      EXPECT_FALSE(found.count(name)) << name << " is there twice";
      found[name] = {text(f->record.subspan(60, 15)), text(f->memo)};
    }
    close_file(*f);
    EXPECT_EQ(found, want);
  });
}

// The sales file's keys all allow duplicates, so import lays them after the
// rows, from all the records at once.  Killed anywhere (in a batch, between
// batches, while the keys are laid), the next run that writes the folder
// rebuilds them: the check then finds nothing, and the sales are the first
// rows of the CSV, each whole, in their order.
TEST_F(CrashTest, ImportLayingItsKeysAfterTheRowsKilledAnywhereIsRepaired) {
  constexpr int kRows = 10000;  // more than two batches
  const std::string data = path("data");
  const std::string head = "COMPANY,DATE,ITEM,QUANTITY,AMOUNT,ARP,INVP";
  std::vector<std::string> rows;  // as export writes them; no two alike
  std::string csv = head + "\r\n";
  for (int i = 1; i <= kRows; ++i) {
    rows.push_back("Company " + std::to_string(i * 7 % 501) + ",2020-" +
                   std::to_string(10 + i % 3) + "-" + std::to_string(10 + i % 19) + ",Item " +
                   std::to_string(i % 37) + "," + std::to_string(i % 50) + "," + std::to_string(i) +
                   ".5,N,N");
    csv += rows.back() + "\r\n";
  }
  write_text("sales.csv", csv);
  // The exported rows, in the CSV's order: export gives them in key order.
  auto exported = [&] {
    std::vector<std::string> lines;
    std::istringstream in(run_tbxutil({"export", data, "SALES"}).out);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line != head) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  write_text("none.csv", "COMPANY\r\n");
  auto import_args = std::vector<std::string>{"import", data, "SALES", path("sales.csv")};
  import_killed_in_rounds(
      import_args, data, path("writes"), 20270103,
      [&] {
        ToolRun repair = run_tbxutil({"import", data, "SALES", path("none.csv")});
        EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
        auto decl = file_declaration_bytes(sales_layout(data));
        for (const std::string& problem : check_data_file(data + "/SALES.DAT", decl).problems)
          ADD_FAILURE() << problem;
        const std::vector<std::string> got = exported();
        std::vector<std::string> first(rows.begin(), rows.begin() + std::ptrdiff_t(got.size()));
        std::sort(first.begin(), first.end());
        EXPECT_EQ(got, first);
      },
      [&] { ASSERT_EQ(exported().size(), size_t(kRows)); });
}

}  // namespace
}  // namespace zv::tools_test
