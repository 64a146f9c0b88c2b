// Power cuts.  A run of mixed statements on SALES, COMPANY and CONTACTS
// (with memos), and of actions that change all three at once as a sale's
// save does, goes through a file layer that records every write and every
// sync (the journal's among them, with checkpoints on the way).  For every cut point of the run,
// the files a disk could hold after a power cut there are built: everything synced is there; each
// write not yet synced is there, absent, or torn at a 512-byte sector boundary (a deterministic
// sample of such combinations per cut point).  Each state is opened and repaired as the next start
// does it, and then checked: the check finds nothing, and every statement that returned before the
// cut is there with its contents.  The statement or action under way at the cut is there whole or
// not at all: every record it was writing holds its old bytes or its new ones, the same for all of
// them.
//
// ZV_POWER_LOSS_STATEMENTS and ZV_POWER_LOSS_SAMPLES make the run longer
// than the one the tests make by default.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>

#include "engine/data/folder_lock.h"
#include "engine/data/folder_repair.h"
#include "engine/data/journal.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

constexpr uint64_t kSector = 512;

int setting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

struct FileSet {
  FileDescription (*description)();
  std::vector<const char*> names;  // the data file first
};

const FileSet kFiles[] = {
    {sales_layout, {"SALES.DAT", "SALES.K01", "SALES.K02", "SALES.K03"}},
    {company_layout, {"COMPANY.DAT", "COMPANY.K01", "COMPANY.MEM"}},
    {contacts_layout, {"CONTACTS.DAT", "CONTACTS.K01", "CONTACTS.MEM"}},
};

// One write, sync or cut of a file, in the order the run made them.
struct Op {
  enum Kind { kWrite, kSync, kTruncate } kind;
  int file;             // index into the recorder's names
  uint64_t offset = 0;  // the length for a cut
  std::vector<uint8_t> bytes;
};

// Passes every call to the system and records the writes, syncs and cuts.
class Recorder : public FileSystemCalls {
 public:
  explicit Recorder(std::vector<std::string> names) : names_(std::move(names)) {}

  ssize_t pwrite(int fd, const void* buf, size_t len, off_t offset) override {
    ssize_t n = FileSystemCalls::pwrite(fd, buf, len, offset);
    if (n > 0) {
      auto* p = static_cast<const uint8_t*>(buf);
      ops.push_back({Op::kWrite, file_of(fd), uint64_t(offset), {p, p + n}});
    }
    return n;
  }
  int fdatasync(int fd) override {
    int r = FileSystemCalls::fdatasync(fd);
    if (r == 0) ops.push_back({Op::kSync, file_of(fd), 0, {}});
    return r;
  }
  int ftruncate(int fd, off_t length) override {
    int r = FileSystemCalls::ftruncate(fd, length);
    if (r == 0) ops.push_back({Op::kTruncate, file_of(fd), uint64_t(length), {}});
    return r;
  }

  std::vector<Op> ops;
  int unknown_files = 0;

 private:
  int file_of(int fd) {
    char link[4096];
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    std::string path(link, n > 0 ? size_t(n) : 0);
    std::string name = path.substr(path.find_last_of('/') + 1);
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return int(i);
    ++unknown_files;
    return -1;
  }
  std::vector<std::string> names_;
};

using Contents = std::vector<uint8_t>;  // record data, then the memo
using Records = std::map<uint32_t, Contents>;

// One statement of the run: what it was to do and where its writes lie.
struct Statement {
  int file = 0;
  char op = 'A';  // 'A', 'P', 'D'
  uint32_t record = 0;
  size_t begin = 0, end = 0;  // its ops
  bool changed = false;       // it returned 0
  int action = -1;            // the action it is part of (its statements share begin and end)
  std::optional<Contents> before, after;
};

class PowerLossTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    for (const FileSet& set : kFiles)
      for (const char* n : set.names) names_.push_back(n);
    names_.push_back(kJournalName);
  }

  int file_index(const char* name) const {
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return int(i);
    return -1;
  }
  Contents contents(const FileControlBlock& f) const {
    Contents c(f.record.begin(), f.record.end());
    c.insert(c.end(), f.memo.begin(), f.memo.end());
    return c;
  }
  void fill(FileControlBlock& f, int file, std::mt19937& rng, bool rename) {
    auto pick = [&](unsigned n) { return unsigned(rng() % n); };
    if (file == 0) {
      put_string(f, 0, 30, "Company " + std::to_string(pick(9)));
      put_long(f, 30, int32_t(70000 + pick(60)));
      put_string(f, 34, 20, "Item " + std::to_string(pick(7)));
      put_real(f, 54, pick(100));
      put_real(f, 62, pick(100000) / 100.0);
      put_string(f, 70, 2, "NN");
      return;
    }
    if (rename || get_string(f, 0, 30).empty())
      put_string(
          f, 0, 30,
          (file == 1 ? "Firm " : "Person ") + std::to_string(file == 1 ? ++names_made_ : pick(25)));
    put_string(f, 30, 30, "Line " + std::to_string(pick(1000)));
    // Memos of none to two blocks.
    const unsigned kind = pick(4);
    const size_t len = kind == 0 ? 0 : kind == 1 ? 1 + pick(252) : 253 + pick(148);
    for (size_t i = 0; i < f.memo.size(); ++i) f.memo[i] = i < len ? uint8_t('a' + pick(26)) : ' ';
  }

  std::vector<std::string> names_;
  int names_made_ = 0;
};

// Builds the state of a file set at a cut: durable images plus a choice for
// each pending write.
struct Choice {
  enum Kind { kPresent, kAbsent, kPrefix, kSuffix } kind = kPresent;
  uint64_t split = 0;  // the sector boundary of a torn write
};

void apply(std::vector<uint8_t>& image, const Op& op, uint64_t from, uint64_t to) {
  if (op.kind == Op::kTruncate) {
    image.resize(op.offset);
    return;
  }
  if (from >= to) return;
  if (image.size() < to) image.resize(to, 0);
  std::copy(op.bytes.begin() + long(from - op.offset), op.bytes.begin() + long(to - op.offset),
            image.begin() + long(from));
}

void apply(std::vector<uint8_t>& image, const Op& op, const Choice& c) {
  const uint64_t end = op.offset + op.bytes.size();
  switch (c.kind) {
    case Choice::kPresent:
      return apply(image, op, op.offset, end);
    case Choice::kAbsent:
      return;
    case Choice::kPrefix:
      return apply(image, op, op.offset, c.split);
    case Choice::kSuffix:
      return apply(image, op, c.split, end);
  }
}

TEST_F(PowerLossTest, EveryCutPointRecoversEveryReturnedStatement) {
  const int statements = setting("ZV_POWER_LOSS_STATEMENTS", 36);
  const int samples = setting("ZV_POWER_LOSS_SAMPLES", 3);
  std::mt19937 rng(20261221);
  std::unique_ptr<FileControlBlock> files[3];
  std::vector<uint32_t> live[3];
  Records model[3];
  for (int i = 0; i < 3; ++i) files[i] = created(kFiles[i].description());
  // The files the run starts from: deep enough for splits, with deleted
  // slots and free memo blocks, and past the slots whose prefix crosses a
  // sector boundary.
  const int initial[3] = {60, 75, 65};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < initial[i]; ++k) {
      clear_record(*files[i]);
      fill(*files[i], i, rng, true);
      ASSERT_EQ(add_record(*files[i]), 0);
      live[i].push_back(files[i]->current);
      model[i][files[i]->current] = contents(*files[i]);
    }
    for (int k = 0; k < initial[i] / 6; ++k) {
      size_t at = rng() % live[i].size();
      ASSERT_EQ(get_record(*files[i], live[i][at]), 0);
      ASSERT_EQ(delete_record(*files[i]), 0);
      model[i].erase(live[i][at]);
      live[i].erase(live[i].begin() + long(at));
    }
  }
  std::vector<std::vector<uint8_t>> base;
  for (const std::string& n : names_) base.push_back(bytes_of(n));

  // The recorded run.
  Recorder recorder(names_);
  std::vector<Statement> log;
  set_file_system_calls(&recorder);
  // Checkpoints every few actions.
  const size_t checkpoint_bytes = journal_checkpoint_bytes();
  set_journal_checkpoint_bytes(12 * 1024);
  // One statement on file `which`, recorded in `st`.
  auto run = [&](int which, char op, Statement& st) {
    FileControlBlock& f = *files[which];
    std::vector<uint32_t>& l = live[which];
    st.file = which;
    st.op = l.empty() ? 'A' : op;
    size_t at = l.empty() ? 0 : rng() % l.size();
    if (st.op != 'A') {
      st.record = l[at];
      ASSERT_EQ(get_record(f, st.record), 0);
      st.before = contents(f);
    } else {
      clear_record(f);
    }
    if (st.op != 'D') fill(f, which, rng, st.op == 'A' || rng() % 4 == 0);
    const Contents wanted = contents(f);
    int result = st.op == 'A' ? add_record(f) : st.op == 'P' ? put_record(f) : delete_record(f);
    ASSERT_TRUE(result == 0 || result == kCreatesDuplicateKey) << result;
    st.changed = result == 0;
    if (st.op == 'A' && st.changed) {
      st.record = f.current;
      l.push_back(f.current);
    }
    if (st.op == 'D' && st.changed) l.erase(l.begin() + long(at));
    if (st.op != 'D' && st.changed) st.after = wanted;
    if (!st.changed) st.after = st.before;
  };
  int actions = 0;
  for (int step = 0; step < statements && !HasFailure(); ++step) {
    const unsigned r = rng() % 20;
    const size_t begin = recorder.ops.size();
    if (r >= 16) {
      // A sale's save: a new sale, and the company and the contact it
      // counts in, changed together.
      Statement parts[3];
      {
        Action action({files[0].get(), files[1].get(), files[2].get()});
        run(0, 'A', parts[0]);
        run(1, 'P', parts[1]);
        run(2, 'P', parts[2]);
        action.commit();
      }
      for (Statement& st : parts) {
        st.begin = begin;
        st.end = recorder.ops.size();
        st.action = actions;
        log.push_back(std::move(st));
      }
      ++actions;
      continue;
    }
    Statement st;
    run(int(rng() % 3), r < 9 ? 'A' : r < 14 ? 'P' : 'D', st);
    st.begin = begin;
    st.end = recorder.ops.size();
    log.push_back(std::move(st));
  }
  set_journal_checkpoint_bytes(checkpoint_bytes);
  set_file_system_calls(nullptr);
  close_all_files();
  ASSERT_EQ(recorder.unknown_files, 0) << "the run wrote a file the test does not follow";
  const std::vector<Op>& ops = recorder.ops;

  // Every cut point, in order: the durable images grow with each sync.
  const std::string scratch = path("cut");
  std::filesystem::create_directory(scratch);
  std::vector<std::vector<uint8_t>> durable = base;
  std::vector<std::vector<size_t>> pending(names_.size());
  size_t done = 0;  // statements that returned before the cut
  long states = 0, findings = 0;
  auto finding = [&](const std::string& what) {
    if (++findings <= 10) ADD_FAILURE() << what;
  };
  for (size_t cut = 0; cut <= ops.size(); ++cut) {
    while (done < log.size() && log[done].end <= cut) {
      const Statement& st = log[done];
      if (st.changed) {
        if (st.after && st.op != 'D')
          model[st.file][st.record] = *st.after;
        else
          model[st.file].erase(st.record);
      }
      ++done;
    }
    // The statement under way, or the statements of the action under way.
    std::vector<const Statement*> under_way;
    for (size_t u = done; u < log.size() && log[u].begin < cut; ++u) under_way.push_back(&log[u]);
    // The writes not yet synced, in order.
    std::vector<size_t> open_writes;
    for (auto& p : pending) open_writes.insert(open_writes.end(), p.begin(), p.end());
    std::sort(open_writes.begin(), open_writes.end());
    std::mt19937 pick(unsigned(cut) * 7919u + 17u);
    std::vector<std::vector<Choice>> tried;
    for (int sample = 0; sample < std::max(samples, 2); ++sample) {
      std::vector<Choice> choice(open_writes.size());
      for (size_t w = 0; w < open_writes.size(); ++w) {
        const Op& op = ops[open_writes[w]];
        const uint64_t first = op.offset / kSector + 1,
                       last = (op.offset + op.bytes.size() - 1) / kSector;
        unsigned roll = sample == 0 ? 0 : sample == 1 ? 1 : 2 + pick() % 8;
        Choice& c = choice[w];
        if (op.kind == Op::kWrite && roll >= 6 && first <= last) {
          c.kind = roll % 2 ? Choice::kPrefix : Choice::kSuffix;
          c.split = (first + pick() % (last - first + 1)) * kSector;
        } else {
          c.kind = roll == 0 || (roll >= 2 && roll < 4) ? Choice::kPresent : Choice::kAbsent;
        }
      }
      bool seen = false;
      for (auto& t : tried)
        seen = seen ||
               std::equal(t.begin(), t.end(), choice.begin(), [](const Choice& a, const Choice& b) {
                 return a.kind == b.kind && a.split == b.split;
               });
      if (seen) continue;
      tried.push_back(choice);
      ++states;
      std::string where = "cut " + std::to_string(cut) + " of " + std::to_string(ops.size()) +
                          ", sample " + std::to_string(sample);
      for (const Statement* u : under_way)
        where += " (under way: " + std::string(1, u->op) + " of " + kFiles[u->file].names[0] +
                 " record " + std::to_string(u->record) + ")";
      // Whether each statement under way is found done (1) or not begun (0).
      std::vector<int> found_done;
      // The disk after the power cut.
      std::vector<std::vector<uint8_t>> disk = durable;
      for (size_t w = 0; w < open_writes.size(); ++w)
        apply(disk[size_t(ops[open_writes[w]].file)], ops[open_writes[w]], choice[w]);
      for (size_t i = 0; i < names_.size(); ++i) {
        std::ofstream out(scratch + "/" + names_[i], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(disk[i].data()), std::streamsize(disk[i].size()));
      }
      std::ofstream(scratch + "/" + kFolderLockName) << "OPEN 1\n";
      // The next start.
      std::vector<FileDescription> descriptions;
      std::unique_ptr<FileControlBlock> again[3];
      try {
        int errors[3];
        FileControlBlock* blocks[3];
        for (int i = 0; i < 3; ++i) {
          descriptions.push_back(kFiles[i].description());
          descriptions.back().dos_name = scratch + "/" + descriptions.back().dos_name;
          again[i] = block(descriptions.back());
          errors[i] = open_file(*again[i]);
          blocks[i] = again[i].get();
        }
        repair_files_at_start(blocks, errors, folder_left_open(again[0]->path));
        for (int i = 0; i < 3; ++i) {
          if (!again[i]->is_open()) {
            finding(where + ": " + descriptions[size_t(i)].dos_name + " does not open");
            continue;
          }
          Records found;
          for (uint32_t n = 1; n <= again[i]->header.slot_count; ++n)
            if (get_record(*again[i], n) == 0) found[n] = contents(*again[i]);
          const Statement* st = nullptr;
          for (const Statement* u : under_way)
            if (u->file == i && u->changed) st = u;
          if (st) {
            // Whole or absent: the old record (none for an ADD) or the new
            // one (none for a DELETE).
            auto it = found.find(st->record);
            const std::optional<Contents> now =
                it == found.end() ? std::nullopt : std::optional<Contents>(it->second);
            const std::optional<Contents> after = st->op == 'D' ? std::nullopt : st->after;
            if (now == after && now == st->before)
              ;  // the same either way
            else if (now == after)
              found_done.push_back(1);
            else if (now == st->before)
              found_done.push_back(0);
            else
              finding(where + ": " + descriptions[size_t(i)].dos_name + " record " +
                      std::to_string(st->record) + " under way is neither old nor new");
          }
          for (auto& [n, c] : found) {
            if (st && st->record == n) continue;
            auto it = model[i].find(n);
            if (it == model[i].end()) {
              finding(where + ": " + descriptions[size_t(i)].dos_name + " record " +
                      std::to_string(n) + " is there but should not be");
              continue;
            }
            if (it->second != c)
              finding(where + ": " + descriptions[size_t(i)].dos_name + " record " +
                      std::to_string(n) + " has other contents");
          }
          for (auto& [n, c] : model[i]) {
            if (found.count(n)) continue;
            if (!(st && st->record == n))
              finding(where + ": " + descriptions[size_t(i)].dos_name + " record " +
                      std::to_string(n) + " is lost");
          }
        }
        if (std::adjacent_find(found_done.begin(), found_done.end(), std::not_equal_to<>()) !=
            found_done.end())
          finding(where + ": the action under way is there in part");
      } catch (const RunError& e) {
        finding(where + ": raised " + std::to_string(e.code) + " " + e.text);
      }
      close_all_files();
      for (int i = 0; i < 3; ++i) {
        CheckReport r =
            check_data_file(descriptions.size() > size_t(i) ? descriptions[size_t(i)].dos_name : "",
                            file_declaration_bytes(kFiles[i].description()));
        for (const std::string& p : r.problems) finding(where + ": " + p);
      }
    }
    if (cut == ops.size()) break;
    const Op& op = ops[cut];
    if (op.kind == Op::kSync) {
      for (size_t w : pending[size_t(op.file)]) apply(durable[size_t(op.file)], ops[w], Choice{});
      pending[size_t(op.file)].clear();
    } else {
      pending[size_t(op.file)].push_back(cut);
    }
  }
  std::printf(
      "power loss: %d statements, %d actions of three, %zu writes and syncs, %ld states "
      "recovered, %ld findings\n",
      statements, actions, ops.size(), states, findings);
  RecordProperty("states", int(states));
  EXPECT_EQ(findings, 0);
}

}  // namespace
}  // namespace zv::test
