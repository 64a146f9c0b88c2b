// Random statements on the sales and company files against an in-memory
// model of their records and orders; check() over the files at the end.
#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

// A component of an order: a string (compared upper-cased, unsigned) or a
// signed LONG.
struct Part {
  // Byte positions in the record. A LONG is read as four bytes from offset, whatever length says.
  size_t offset, length;
  bool is_long;
};

// The model keeps pointers to its orders, in order_ and as cache keys, so its orders must not be
// added to or moved after construction.
struct Order {
  int key;  // -1: record order
  std::vector<Part> parts;
  bool unique = false;
};

using Data = std::vector<uint8_t>;

uint8_t upper(uint8_t c) {
  return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c;
}

// The first part that differs decides. Zero means equal keys, not equal records: "ACME" and "acme"
// give 0.
int compare_values(const Order& o, const Data& a, const Data& b) {
  for (const Part& p : o.parts) {
    if (p.is_long) {
      int32_t x = load_i32(&a[p.offset]), y = load_i32(&b[p.offset]);
      if (x != y) return x < y ? -1 : 1;
    } else {
      for (size_t i = p.offset; i < p.offset + p.length; ++i) {
        uint8_t x = upper(a[i]), y = upper(b[i]);
        if (x != y) return x < y ? -1 : 1;
      }
    }
  }
  return 0;
}

// A key is null when its strings are blank and its LONGs zero; one other byte or number is enough
// to make it count. An order without parts comes out null too, so callers deal with record order
// first.
bool is_null(const Order& o, const Data& d) {
  for (const Part& p : o.parts) {
    if (p.is_long) {
      if (load_i32(&d[p.offset]) != 0) return false;
    } else {
      for (size_t i = p.offset; i < p.offset + p.length; ++i)
        if (d[i] != ' ') return false;
    }
  }
  return true;
}

class Model {
 public:
  Model(FileControlBlock& f, std::vector<Order> orders, uint32_t seed)
      : f_(f), orders_(std::move(orders)), rng_(seed) {}

  // The entries of an order: live records, in order.
  const std::vector<uint32_t>& entries(const Order& o) {
    // The list is built on first use after a change. The reference handed out dies with the next
    // changed(), so callers must not hold it across one.
    auto& cached = cache_[&o];
    if (cached.valid) return cached.list;
    std::vector<uint32_t>& out = cached.list;
    out.clear();
    cached.valid = true;
    for (auto& [n, d] : live_)
      if (o.key < 0 || !is_null(o, d)) out.push_back(n);
    // Equal keys fall back to the record number, which leaves no two entries tied.
    std::stable_sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) {
      if (o.key < 0) return a < b;
      int c = compare_values(o, live_.at(a), live_.at(b));
      return c ? c < 0 : a < b;
    });
    return out;
  }
  // Takes the key bytes from the caller instead of live_, because the sequence may stand on a
  // record since changed or deleted.
  bool before(const Order& o, const Data& da, uint32_t a, const Data& db, uint32_t b) const {
    if (o.key < 0) return a < b;
    int c = compare_values(o, da, db);
    return c ? c < 0 : a < b;
  }

  virtual void random_record(Data& d) = 0;
  virtual ~Model() = default;

  // One random statement, weighted by ranges of 0 to 99: 20 in 100 add, 10 in 100 delete, 20 in
  // 100 read forward. Reads and skips whose outcome the model can't predict turn into do_set().
  void step() {
    int op = int(rng_() % 100);
    if (op < 20) return do_add();
    if (op < 28) return do_get_number();
    if (op < 34) return do_get_key();
    if (op < 42) return do_put();
    if (op < 52) return do_delete();
    if (op < 60) return do_set();
    if (op < 80) return do_next();
    if (op < 90) return do_previous();
    return do_skip();
  }

  // Key counts are compared with the entries, which leave out null keys, so a count may be below
  // the number of live records. Then the live records are read back by number.
  void finish() {
    for (const Order& o : orders_) {
      if (o.key < 0) continue;
      EXPECT_EQ(record_count_of(f_, o.key), entries(o).size());
    }
    for (auto& [n, d] : live_) {
      ASSERT_EQ(get_record(f_, n), 0);
      EXPECT_EQ(Data(f_.record.begin(), f_.record.end()), d) << n;
    }
  }

 protected:
  void invalidate() { cache_.clear(); }
  Data buffer() const { return Data(f_.record.begin(), f_.record.end()); }
  void set_buffer(const Data& d) { std::copy(d.begin(), d.end(), f_.record.begin()); }
  // Looks for another live record with the same unique key. Null keys don't collide. The record
  // being rewritten goes in as except; an add passes 0, which no record has since numbers begin at
  // 1.
  bool collides(const Data& d, uint32_t except) const {
    for (const Order& o : orders_) {
      if (!o.unique || is_null(o, d)) continue;
      for (auto& [n, other] : live_)
        if (n != except && !is_null(o, other) && compare_values(o, d, other) == 0) return true;
    }
    return false;
  }
  // After a change a sequence standing on a record can still be predicted forward, from the copied
  // key. One set between entries can't, so it must be set anew; one at its start is unaffected.
  void changed() {
    invalidate();
    if (state_ == State::At) after_change_ = true;
    if (state_ == State::Between) state_ = State::Unknown;
  }

  void do_add() {
    Data d(f_.record.size());
    random_record(d);
    set_buffer(d);
    int r = add_record(f_);
    // live_ still lacks the new record here, so it can't collide with itself. A refused add leaves
    // current_ as it was.
    if (collides(d, 0)) {
      ASSERT_EQ(r, kCreatesDuplicateKey);
      return;
    }
    ASSERT_EQ(r, 0);
    // Freed slots are reused last in, first out. With five slots, deleting 2 and then 4 makes the
    // next adds take 4, 2 and 6.
    uint32_t want = free_.empty() ? slots_ + 1 : free_.back();
    ASSERT_EQ(f_.current, want);
    if (free_.empty())
      ++slots_;
    else
      free_.pop_back();
    live_[want] = d;
    current_ = want;
    changed();
  }
  void do_get_number() {
    // Runs from 0 to slots_ + 1, so both numbers just outside the file are tried as well as
    // deleted slots.
    uint32_t n = uint32_t(rng_() % (slots_ + 2));
    Data before = buffer();
    int r = get_record(f_, n);
    if (!live_.count(n)) {
      ASSERT_EQ(r, kRecordNotFound) << n;
      // A failed read must leave the record buffer untouched, yet it takes away the current
      // record.
      ASSERT_EQ(buffer(), before);
      current_ = 0;
      return;
    }
    ASSERT_EQ(r, 0);
    ASSERT_EQ(buffer(), live_[n]);
    current_ = n;
  }
  void do_get_key() {
    const Order* o = pick_key();
    if (!o) return;
    Data d(f_.record.size());
    random_record(d);
    set_buffer(d);
    int r = get_by_key(f_, o->key);
    std::optional<uint32_t> want;
    // A null key is in no index, so looking one up must fail even if live records have it.
    // Otherwise the first of several equal entries is wanted.
    if (!is_null(*o, d))
      for (uint32_t n : entries(*o))
        if (compare_values(*o, live_[n], d) == 0) {
          want = n;
          break;
        }
    if (!want) {
      ASSERT_EQ(r, kRecordNotFound);
      current_ = 0;
      return;
    }
    ASSERT_EQ(r, 0);
    ASSERT_EQ(f_.current, *want);
    current_ = *want;
    const auto& all = entries(*o);
    // Positions count from 1: with entries 7, 3, 9 and record 3 found, the answer is 2.
    EXPECT_EQ(pointer_of_key(f_, o->key),
              uint32_t(std::find(all.begin(), all.end(), *want) - all.begin() + 1));
  }
  void do_put() {
    if (current_ == 0) {
      ASSERT_EQ(put_record(f_), kRecordNotAvailable);
      return;
    }
    Data d = live_[current_];
    Data fresh(d.size());
    random_record(fresh);
    // Change a part of the record: one of its halves.
    size_t half = d.size() / 2;
    // Replacing just one half lets some puts leave a key alone; the second half of a company
    // record, for one, doesn't touch the name.
    if (rng_() % 2)
      std::copy(fresh.begin(), fresh.begin() + long(half), d.begin());
    else
      std::copy(fresh.begin() + long(half), fresh.end(), d.begin() + long(half));
    set_buffer(d);
    int r = put_record(f_);
    // The record's own old key is no duplicate, hence current_ as the exception. After a refusal
    // live_ keeps the old bytes and the record stays current.
    if (collides(d, current_)) {
      ASSERT_EQ(r, kCreatesDuplicateKey);
      return;
    }
    ASSERT_EQ(r, 0);
    live_[current_] = d;
    changed();
  }
  void do_delete() {
    int r = delete_record(f_);
    if (current_ == 0) {
      ASSERT_EQ(r, kRecordNotAvailable);
      return;
    }
    ASSERT_EQ(r, 0);
    live_.erase(current_);
    // Pushed last, so the next add is expected to take this slot.
    free_.push_back(current_);
    current_ = 0;
    changed();
  }
  const Order* pick_key() {
    std::vector<const Order*> keys;
    for (auto& o : orders_)
      if (o.key >= 0) keys.push_back(&o);
    if (keys.empty()) return nullptr;
    return keys[rng_() % keys.size()];
  }
  // Starts a new sequence, at the start of an order or, for about half of the keyed ones, at a
  // random key value. It clears after_change_, so reading is predictable again in both directions.
  void do_set() {
    order_ = &orders_[rng_() % orders_.size()];
    after_change_ = false;
    if (order_->key < 0 || rng_() % 2) {
      if (order_->key < 0)
        set_file(f_);
      else
        set_key(f_, order_->key);
      state_ = State::Start;
      return;
    }
    Data d(f_.record.size());
    random_record(d);
    // The key value is taken from the record buffer, so the buffer must be filled first.
    set_buffer(d);
    set_key_value(f_, order_->key, key_value_of(f_, order_->key));
    between_ = d;
    state_ = State::Between;
  }
  // True when the model can tell what comes next. After a change only do_next(), which passes
  // true, may go on; the others set a new sequence.
  bool sequence_ready(bool next_only) {
    if (!order_ || state_ == State::Unknown) return false;
    if (after_change_ && !next_only) return false;
    return true;
  }
  // Checks a sequential read and moves the model along. Without a wanted record the position
  // becomes Unknown, which forces a do_set() before the next read.
  void read_result(int r, std::optional<uint32_t> want, bool forward) {
    if (!want) {
      ASSERT_EQ(r, kRecordNotAvailable);
      state_ = State::Unknown;
      current_ = 0;
      return;
    }
    ASSERT_EQ(r, 0);
    ASSERT_EQ(f_.current, *want);
    ASSERT_EQ(buffer(), live_[*want]);
    const auto& all = entries(*order_);
    if (forward) {
      EXPECT_EQ(eof_of(f_), *want == all.back());
    } else {
      EXPECT_EQ(bof_of(f_), *want == all.front());
    }
    current_ = *want;
    at_ = *want;
    // A copy, so that a later put or delete of this record doesn't shift the place the sequence
    // goes on from.
    at_data_ = live_[*want];
    state_ = State::At;
    after_change_ = false;
  }
  void do_next() {
    if (!sequence_ready(true)) return do_set();
    const auto& all = entries(*order_);
    std::optional<uint32_t> want;
    if (state_ == State::Start) {
      if (!all.empty()) want = all.front();
    } else if (state_ == State::Between) {
      for (uint32_t n : all)
        if (compare_values(*order_, live_[n], between_) >= 0) {
          want = n;
          break;
        }
    } else {
      // Searches by the key as it was read. If the record's name has since gone from ACME to Zeta,
      // the next one is still the first after ACME.
      for (uint32_t n : all)
        if (before(*order_, at_data_, at_, live_[n], n)) {
          want = n;
          break;
        }
    }
    read_result(next_record(f_), want, true);
  }
  void do_previous() {
    if (!sequence_ready(false)) return do_set();
    const auto& all = entries(*order_);
    std::optional<uint32_t> want;
    if (state_ == State::Start) {
      if (!all.empty()) want = all.back();
    } else if (state_ == State::Between) {
      // On an exact match the first equal entry is wanted, not the last: if records 3 and 8 both
      // hold the key, 3 is read. Failing that, the loop without a break ends on the nearest entry
      // below.
      for (uint32_t n : all)
        if (compare_values(*order_, live_[n], between_) == 0) {
          want = n;
          break;
        }
      if (!want)
        for (uint32_t n : all)
          if (compare_values(*order_, live_[n], between_) < 0) want = n;
    } else {
      for (uint32_t n : all)
        if (before(*order_, live_[n], n, at_data_, at_)) want = n;
    }
    read_result(previous_record(f_), want, false);
  }
  void do_skip() {
    if (!sequence_ready(false) || state_ == State::Between) return do_set();
    const auto& all = entries(*order_);
    // Gives -3 to 3, with 0 turned into 1.
    int count = int(rng_() % 7) - 3;
    if (count == 0) count = 1;
    skip_records(f_, count);
    if (all.empty()) {
      EXPECT_TRUE(eof_of(f_));
      return;
    }
    long idx;
    if (state_ == State::Start) {
      // Forward, the first entry counts as one step; backward, counting begins on the last entry.
      // Over five entries a skip of 2 ends at index 1, a skip of -1 at index 3.
      idx = count > 0 ? count - 1 : long(all.size()) - 1 + count;
    } else {
      // The search can't miss: sequence_ready(false) has ruled out a change since at_ was reached,
      // so that record is still live.
      long at = long(std::find(all.begin(), all.end(), at_) - all.begin());
      idx = at + count;
    }
    if (idx < 0 || idx >= long(all.size())) {
      // Past an end: the start state again.
      EXPECT_TRUE(count > 0 ? eof_of(f_) : bof_of(f_));
      // A next after this wants the first entry and a previous the last, whichever end was passed.
      state_ = State::Start;
      return;
    }
    if (count > 0) {
      EXPECT_EQ(eof_of(f_), idx + 1 == long(all.size()));
    } else {
      EXPECT_EQ(bof_of(f_), idx == 0);
    }
    // current_ is left alone: a put or delete after a skip is still expected to act on the record
    // that was current before it.
    at_ = all[size_t(idx)];
    at_data_ = live_[at_];
    state_ = State::At;
  }

  FileControlBlock& f_;
  std::vector<Order> orders_;
  std::mt19937 rng_;
  std::map<uint32_t, Data> live_;
  // Deleted slots, used as a stack.
  std::vector<uint32_t> free_;
  uint32_t slots_ = 0;
  // 0 when there is no current record; put and delete must then be refused.
  uint32_t current_ = 0;
  enum class State { Unknown, Start, Between, At } state_ = State::Unknown;
  const Order* order_ = nullptr;
  Data between_, at_data_;
  uint32_t at_ = 0;
  bool after_change_ = false;
  struct Cached {
    bool valid = false;
    std::vector<uint32_t> list;
  };
  std::map<const Order*, Cached> cache_;
};

// Pairs that differ only in case give equal keys, and the empty name gives blank ones.
const char* const kNames[] = {"ACME",  "acme",  "Best Buy", "BEST BUY", "Zeta",
                              "alpha", "Omega", "",         "Delta",    "kappa"};

// None of these orders is unique, so adds and puts must not be refused, however often keys repeat.
class SalesModel : public Model {
 public:
  SalesModel(FileControlBlock& f, uint32_t seed)
      : Model(f,
              {{-1, {}},
               {0, {{0, 30, false}, {30, 4, true}}},
               {1, {{30, 4, true}, {0, 30, false}}},
               {2, {{34, 20, false}, {30, 4, true}, {0, 30, false}}}},
              seed) {}
  void random_record(Data& d) override {
    std::fill(d.begin(), d.end(), ' ');
    std::string c = kNames[rng_() % 10];
    std::copy(c.begin(), c.end(), d.begin());
    // From -4 to 4, so that the order of negative numbers is tried and zero can be part of a null
    // key.
    store_i32(&d[30], int32_t(rng_() % 9) - 4);
    std::string item = rng_() % 5 ? "ITEM" + std::to_string(rng_() % 4) : "";
    std::copy(item.begin(), item.end(), d.begin() + 34);
    store_f64(&d[54], double(rng_() % 100) / 4);
    store_f64(&d[62], -double(rng_() % 1000));
    d[70] = 'N';
    d[71] = 'N';
  }
};

class CompanyModel : public Model {
 public:
  CompanyModel(FileControlBlock& f, uint32_t seed)
      : Model(f, {{-1, {}}, {0, {{0, 30, false}}, true}}, seed) {}
  void random_record(Data& d) override {
    std::fill(d.begin(), d.end(), ' ');
    // Two names in three get a number from 0 to 39, few enough for duplicates to turn up. An empty
    // name without a number leaves the unique key null.
    std::string c =
        std::string(kNames[rng_() % 10]) + (rng_() % 3 ? std::to_string(rng_() % 40) : "");
    std::copy(c.begin(), c.end(), d.begin());
    std::string city = "CITY" + std::to_string(rng_() % 100);
    std::copy(city.begin(), city.end(), d.begin() + 60);
    store_f64(&d[88], double(rng_() % 10000) / 8);
  }
};

using ModelTest = DataTest;

TEST_F(ModelTest, SalesFileFollowsTheModel) {
  auto f = created(sales_layout());
  SalesModel m(*f, 20261220);
  // A failed ASSERT returns just from the step it is in, so the loop has to look for it.
  for (int i = 0; i < 5000 && !HasFatalFailure(); ++i) {
    SCOPED_TRACE(i);
    m.step();
  }
  m.finish();
  expect_sound(sales_layout());
}

TEST_F(ModelTest, CompanyFileFollowsTheModel) {
  auto f = created(company_layout());
  CompanyModel m(*f, 4242);
  for (int i = 0; i < 6000 && !HasFatalFailure(); ++i) {
    SCOPED_TRACE(i);
    // A memo that changes now and then.
    if (i % 7 == 0) {
      std::memset(f->memo.data(), ' ', f->memo.size());
      // Lengths run from 0 to 400: step 7 gives 259, step 14 gives 117. The model doesn't hold
      // memos, so their text isn't compared here.
      size_t len = size_t(i * 37) % 401;
      std::memset(f->memo.data(), 'a' + i % 26, len);
    }
    m.step();
  }
  m.finish();
  expect_sound(company_layout());
}

}  // namespace
}  // namespace zv::test
