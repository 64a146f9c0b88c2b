// The LMDB peer: the records in one database by row number, each key in a
// database of its own whose entries are the key value followed by the row
// number (so that equal values stay apart, as in a key file), built the way
// the key files build them: strings upper-cased, the date big-endian with
// its sign bit flipped.  One write transaction per statement, committed
// durably (the default) or without sync (MDB_NOSYNC: the pages are written,
// the disk is not waited for).
#include <lmdb.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/workload.h"

namespace zv::bench {

namespace {

// The flags go to mdb_env_open. The durable field goes to register_case and also picks the one
// mode in which the read works run.
struct LmdbMode {
  const char* name;
  unsigned flags;
  bool durable;
};
const LmdbMode kModes[] = {{"lmdb durable", 0, true}, {"lmdb no sync", MDB_NOSYNC, false}};

// LMDB calls return 0 on success. Any other code, MDB_NOTFOUND included, ends the process here, so
// a call that may miss has to test its result itself, as get_row does.
void check(int rc, const char* what) {
  if (rc == 0) return;
  std::fprintf(stderr, "lmdb: %s: %s\n", what, mdb_strerror(rc));
  std::abort();
}

// make_lmdb_base writes this folder and run_lmdb copies from it, so both must derive the same path
// from n.
std::string base_dir(size_t n) {
  return bench_root() + "/lmdb_" + std::to_string(n);
}

// Owns the environment and the four database handles. The handles are opened in a write
// transaction that is committed, which is what lets later transactions use them. Transactions must
// have ended before the destructor closes the environment.
struct Store {
  MDB_env* env = nullptr;
  MDB_dbi rows = 0;
  MDB_dbi keys[3] = {};

  Store(const std::string& dir, unsigned flags) {
    check(mdb_env_create(&env), "env");
    // Four named databases: the rows and three keys. LMDB wants this set before mdb_env_open, and
    // a fifth database would need a higher number.
    check(mdb_env_set_maxdbs(env, 4), "maxdbs");
    // The map size is the upper limit of the file, here 4 GiB. A put beyond it returns
    // MDB_MAP_FULL and ends the run through check. The cast keeps the shift out of 32-bit
    // arithmetic.
    check(mdb_env_set_mapsize(env, size_t(1) << 32), "mapsize");
    check(mdb_env_open(env, dir.c_str(), flags, 0664), "open");
    MDB_txn* t = nullptr;
    check(mdb_txn_begin(env, nullptr, 0, &t), "begin");
    // MDB_INTEGERKEY compares keys as native integers, so a uint32_t row can be passed as it is
    // and the cursor walks the rows in numeric order.
    check(mdb_dbi_open(t, "rows", MDB_CREATE | MDB_INTEGERKEY, &rows), "rows");
    const char* names[] = {"comsaleskey", "datekey", "itemkey"};
    // The place in this array is the key number that key_entry switches on and that run_lmdb
    // derives from the scan.
    for (int i = 0; i < 3; ++i) check(mdb_dbi_open(t, names[i], MDB_CREATE, &keys[i]), names[i]);
    check(mdb_txn_commit(t), "commit");
  }
  ~Store() { mdb_env_close(env); }
};

// Key entries: value, then the row number big-endian.
struct KeyEntry {
  // The longest entry is that of key 2: 20 + 4 + 30 + 4 = 58 bytes. Nothing checks the bound, so a
  // longer key needs a larger array.
  uint8_t b[64];
  size_t len = 0;
  void text(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) b[len++] = (p[i] >= 'a' && p[i] <= 'z') ? p[i] - 32 : p[i];
  }
  // LMDB compares keys byte by byte from the left. With the sign bit flipped, -1 becomes 7F FF FF
  // FF and sorts before 0, which becomes 80 00 00 00; 70000 becomes 80 01 11 70.
  void date(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    v ^= 0x80000000u;
    for (int i = 3; i >= 0; --i) b[len++] = uint8_t(v >> (8 * i));
  }
  void row(uint32_t r) {
    for (int i = 3; i >= 0; --i) b[len++] = uint8_t(r >> (8 * i));
  }
  // Points into this entry, which must outlive the MDB_val.
  MDB_val val() { return MDB_val{len, b}; }
};

// Reads a 30-byte text at offset 0, the date at 30 and a 20-byte text at 34. The widths are fixed,
// so entries of one key line up field by field.
KeyEntry key_entry(int key, const uint8_t* record, uint32_t row) {
  KeyEntry e;
  if (key == 0) {
    e.text(record, 30);
    e.date(record + 30);
  } else if (key == 1) {
    e.date(record + 30);
    e.text(record, 30);
  } else {
    e.text(record + 34, 20);
    e.date(record + 30);
    e.text(record, 30);
  }
  e.row(row);
  return e;
}

// With MDB_APPEND the row must be higher than those stored, or the put fails and ends the run;
// with flags 0 an existing row is replaced.
void put_row(Store& s, MDB_txn* t, uint32_t row, const uint8_t* record, unsigned flags) {
  MDB_val k{sizeof row, &row}, v{kSaleLength, const_cast<uint8_t*>(record)};
  check(mdb_put(t, s.rows, &k, &v, flags), "put row");
}

void put_keys(Store& s, MDB_txn* t, uint32_t row, const uint8_t* record) {
  for (int i = 0; i < 3; ++i) {
    KeyEntry e = key_entry(i, record, row);
    MDB_val k = e.val(), v{0, nullptr};
    check(mdb_put(t, s.keys[i], &k, &v, 0), "put key");
  }
}

// The entries are rebuilt from the record, so it must still hold the values its keys were put
// with. Otherwise mdb_del finds nothing and check aborts.
void delete_keys(Store& s, MDB_txn* t, uint32_t row, const uint8_t* record) {
  for (int i = 0; i < 3; ++i) {
    KeyEntry e = key_entry(i, record, row);
    MDB_val k = e.val();
    check(mdb_del(t, s.keys[i], &k, nullptr), "delete key");
  }
}

// Copies the row's record out of the transaction.
bool get_row(Store& s, MDB_txn* t, uint32_t row, uint8_t* record) {
  MDB_val k{sizeof row, &row}, v;
  if (mdb_get(t, s.rows, &k, &v) != 0 || v.mv_size != kSaleLength) return false;
  std::memcpy(record, v.mv_data, kSaleLength);
  return true;
}

// Undoes KeyEntry::row: an entry ending in 00 00 01 02 gives row 258.
uint32_t row_of(const MDB_val& key) {
  const uint8_t* p = static_cast<const uint8_t*>(key.mv_data) + key.mv_size - 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Runs on a fresh copy, since the writing works change the data. Rows and records are loaded
// before timing and share an index.
void run_lmdb(benchmark::State& state, Work w, size_t n, const LmdbMode& mode) {
  std::string dir = fresh_copy(base_dir(n), {"data.mdb"});
  Store s(dir, mode.flags);
  std::vector<uint32_t> rows;
  std::vector<std::array<uint8_t, kSaleLength>> records;
  MDB_txn* reader = nullptr;
  check(mdb_txn_begin(s.env, nullptr, MDB_RDONLY, &reader), "begin read");
  {
    MDB_cursor* c = nullptr;
    check(mdb_cursor_open(reader, s.rows, &c), "cursor");
    MDB_val k, v;
    for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0;
         rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
      uint32_t row;
      std::memcpy(&row, k.mv_data, 4);
      rows.push_back(row);
      records.emplace_back();
      std::memcpy(records.back().data(), v.mv_data, kSaleLength);
    }
    mdb_cursor_close(c);
  }
  // A reset drops the snapshot but keeps the handle, so that old pages are not held back from the
  // writers. The handle must be renewed before its next read.
  mdb_txn_reset(reader);
  // The cursor returned the rows in rising order, so the last is the highest and the next one fits
  // MDB_APPEND.
  uint32_t next_row = rows.empty() ? 1 : rows.back() + 1;
  std::mt19937 rng(7);
  double total = 0;
  long statements = 0;
  uint8_t record[kSaleLength];
  for (auto _ : state) {
    double us = 0;
    if (is_scan(w)) {
      auto t0 = Clock::now();
      check(mdb_txn_renew(reader), "renew");
      MDB_cursor* c = nullptr;
      check(mdb_cursor_open(reader, s.keys[int(w) - int(Work::Scan1)], &c), "cursor");
      long count = 0;
      MDB_val k, v;
      for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0;
           rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
        // An entry holds no record, so a scan pays a second lookup, by row number, for each entry.
        if (!get_row(s, reader, row_of(k), record)) std::abort();
        benchmark::DoNotOptimize(record);
        ++count;
      }
      mdb_cursor_close(c);
      mdb_txn_reset(reader);
      us = micros_since(t0);
      statements += count;
    } else {
      // The random draws are made before the clock starts.
      size_t pick = rng() % rows.size();
      Sale sale;
      if (w == Work::Add) sale = make_sale(rng, n);
      const uint32_t put_date = uint32_t(70000 + rng() % 5000);
      const double put_amount = double(rng() % 1000);
      auto t0 = Clock::now();
      if (w == Work::Get) {
        check(mdb_txn_renew(reader), "renew");
        KeyEntry want;
        want.text(records[pick].data(), 30);
        want.date(records[pick].data() + 30);
        MDB_cursor* c = nullptr;
        check(mdb_cursor_open(reader, s.keys[0], &c), "cursor");
        MDB_val k = want.val(), v;
        // The wanted 34 bytes lack a row number, so MDB_SET_RANGE lands on the lowest row with
        // that value. It also succeeds on a larger value, hence the comparison.
        bool found = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE) == 0 &&
                     std::memcmp(k.mv_data, want.b, want.len) == 0 &&
                     get_row(s, reader, row_of(k), record);
        mdb_cursor_close(c);
        mdb_txn_reset(reader);
        if (!found) std::abort();
        benchmark::DoNotOptimize(record);
      } else {
        MDB_txn* t = nullptr;
        check(mdb_txn_begin(s.env, nullptr, 0, &t), "begin");
        if (w == Work::Add) {
          encode_sale(sale, record);
          put_row(s, t, next_row, record, MDB_APPEND);
          put_keys(s, t, next_row, record);
          ++next_row;
        } else if (w == Work::Put || w == Work::PutKey) {
          const uint32_t row = rows[pick];
          if (!get_row(s, t, row, record)) std::abort();
          if (w == Work::Put) {
            std::memcpy(record + 62, &put_amount, 8);
          } else {
            // The old entries must go before the date changes, because they are rebuilt from the
            // record. The date is part of all three keys.
            delete_keys(s, t, row, record);
            std::memcpy(record + 30, &put_date, 4);
            put_keys(s, t, row, record);
          }
          put_row(s, t, row, record, 0);
        } else if (w == Work::Delete) {
          MDB_cursor* c = nullptr;
          check(mdb_cursor_open(t, s.keys[0], &c), "cursor");
          MDB_val k, v;
          // Deletes take the first entry of key 0, so they never pick a row that is already gone.
          int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST);
          uint32_t row = rc == 0 ? row_of(k) : 0;
          mdb_cursor_close(c);
          if (rc != 0 || !get_row(s, t, row, record)) {
            mdb_txn_abort(t);
            state.SkipWithError("ran out of rows");
            break;
          }
          delete_keys(s, t, row, record);
          MDB_val rk{sizeof row, &row};
          check(mdb_del(t, s.rows, &rk, nullptr), "delete row");
        }
        check(mdb_txn_commit(t), "commit");
      }
      us = micros_since(t0);
      ++statements;
    }
    state.SetIterationTime(us / 1e6);
    total += us;
  }
  mdb_txn_abort(reader);
  finish_case(state, w, n, mode.name, total, statements);
}

}  // namespace

void make_lmdb_base(size_t n) {
  std::string dir = base_dir(n);
  if (!start_base(dir, "data.mdb")) return;
  // The load runs without sync and is forced to disk once by mdb_env_sync at the end.
  Store s(dir, MDB_NOSYNC);
  MDB_txn* t = nullptr;
  check(mdb_txn_begin(s.env, nullptr, 0, &t), "begin");
  std::mt19937 rng(1);
  uint8_t record[kSaleLength];
  for (uint32_t row = 1; row <= n; ++row) {
    encode_sale(make_sale(rng, n), record);
    put_row(s, t, row, record, MDB_APPEND);
    put_keys(s, t, row, record);
  }
  check(mdb_txn_commit(t), "commit");
  check(mdb_env_sync(s.env, 1), "sync");
}

void register_lmdb(Work w, size_t n) {
  if (w == Work::Action) return;  // the action is timed beside SQLite's transaction
  for (const LmdbMode& mode : kModes) {
    if (is_read(w) && mode.durable) continue;  // reads commit nothing
    register_case(std::string(mode.name) + "/" + kWorkNames[int(w)] + "/" + std::to_string(n), w, n,
                  mode.durable, [=](benchmark::State& s) { run_lmdb(s, w, n, mode); });
  }
}

}  // namespace zv::bench
