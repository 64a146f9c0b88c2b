// Random damage to a key file or a memo file: every statement on the damaged
// files either works or raises the error of the damaged file, and every
// reading loop ends by itself.  The number of rounds is fixed, so the test
// stays within a few seconds under the sanitizers.
#include <map>
#include <random>
#include <set>

#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

using DamagedFuzzTest = DataTest;

constexpr int kRecords = 120;

void log_record(FileControlBlock& f, int32_t date, size_t memo_length) {
  clear_record(f);
  put_long(f, 0, date);
  put_long(f, 4, date % 7);
  put_string(f, 28, 30, "CONTACT " + std::to_string(date));
  std::memset(f.memo.data(), ' ', f.memo.size());
  for (size_t i = 0; i < memo_length; ++i) f.memo[i] = uint8_t('a' + (date + i) % 26);
}

// The errors a damaged data, key or memo file may raise.
bool damage_error(int code) {
  static const std::set<int> allowed = {36, 38, 46, 47, 60, 1018};
  return allowed.count(code) != 0;
}

struct Files {
  std::vector<uint8_t> data, key, memo;
};

TEST_F(DamagedFuzzTest, RandomDamageRaisesItsErrorAndNeverLoops) {
  Files clean;
  {
    auto f = created(log_layout());
    // Records in mixed order so that the key has split leaves, memos of
    // none, one and two blocks, and some freed blocks and deleted slots.
    for (int i = 0; i < kRecords; ++i) {
      int32_t date = (i * 37) % kRecords + 1;
      log_record(*f, date, size_t((i * 53) % 401));
      ASSERT_EQ(add_record(*f), 0);
    }
    for (uint32_t n = 5; n <= uint32_t(kRecords); n += 11) {
      ASSERT_EQ(get_record(*f, n), 0);
      ASSERT_EQ(delete_record(*f), 0);
    }
    ASSERT_EQ(close_file(*f), 0);
    expect_sound(log_layout());
    clean = {bytes_of("LOG.DAT"), bytes_of("LOG.K01"), bytes_of("LOG.MEM")};
  }
  auto restore = [&](const std::string& name, const std::vector<uint8_t>& b) {
    truncate(name, 0);
    corrupt_bytes(name, 0, b);
  };

  std::mt19937 rng(20240611);
  auto below = [&](size_t n) { return size_t(rng() % n); };
  std::map<int, int> raised;
  const int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    restore("LOG.DAT", clean.data);
    restore("LOG.K01", clean.key);
    restore("LOG.MEM", clean.memo);
    const bool key_file = round % 2 == 0;
    const std::string name = key_file ? "LOG.K01" : "LOG.MEM";
    const std::vector<uint8_t>& bytes = key_file ? clean.key : clean.memo;
    std::string what;
    int hits = 1 + int(below(3));
    for (int h = 0; h < hits; ++h) {
      size_t at = below(bytes.size());
      // Mostly the numbers that hold the files together: a node's head or
      // an entry's number, a memo block's link or the free chain head.
      if (below(4) != 0) {
        if (key_file) {
          size_t node = 512 * (1 + below(bytes.size() / 512 - 1));
          at = node + (below(2) == 0 ? below(13) : 13 + 12 * below(41));
        } else {
          at = below(3) == 0 ? 2 : 6 + 256 * below((bytes.size() - 6) / 256);
        }
      }
      std::vector<uint8_t> b;
      if (below(2) == 0) {
        // A small number where a node, block or record number may stand.
        uint32_t v = uint32_t(below(key_file ? 12 : 80));
        b = {uint8_t(v), uint8_t(v >> 8), 0, 0};
        if (at + 4 > bytes.size()) at = bytes.size() - 4;
      } else {
        b = {uint8_t(rng())};
      }
      corrupt_bytes(name, (long long)at, b);
      what += " " + std::to_string(at) + "=" + std::to_string(b[0]);
    }
    SCOPED_TRACE("round " + std::to_string(round) + " " + name + what);

    auto f = block(log_layout());
    int code = raised_code([&] {
      if (open_file(*f) != 0) return;
      const int limit = 4 * kRecords;
      int steps = 0;
      set_key(*f, 0);
      while (next_record(*f) == 0 && ++steps < limit) {
      }
      EXPECT_LT(steps, limit) << "NEXT did not reach the end";
      steps = 0;
      set_key(*f, 0);
      while (previous_record(*f) == 0 && ++steps < limit) {
      }
      EXPECT_LT(steps, limit) << "PREVIOUS did not reach the beginning";
      set_key(*f, 0);
      skip_records(*f, 1000);
      skip_records(*f, -1000);
      for (int32_t date : {1, 40, 77, kRecords, kRecords + 5}) {
        clear_record(*f);
        put_long(*f, 0, date);
        put_long(*f, 4, date % 7);
        set_key_value(*f, 0, key_value_of(*f, 0));
        next_record(*f);
        get_by_key(*f, 0);
        pointer_of_key(*f, 0);
      }
      // Changes: a memo grown and shrunk, records deleted and added.
      for (uint32_t n : {1u, 2u, 60u, 119u}) {
        if (get_record(*f, n) != 0) continue;
        std::memset(f->memo.data(), 'z', f->memo.size());
        put_record(*f);
        std::memset(f->memo.data() + 10, ' ', f->memo.size() - 10);
        put_record(*f);
        delete_record(*f);
      }
      for (int32_t date : {0, 3, 500}) {
        log_record(*f, date, 300);
        add_record(*f);
      }
      get_by_position(*f, 0, 50);
    });
    if (code != -1) {
      EXPECT_TRUE(damage_error(code)) << "raised " << code;
    }
    ++raised[code];
    close_all_files();
  }
  // The damage was found often enough for the rounds to mean something.
  EXPECT_GT(kRounds - raised[-1], kRounds / 10);
}

}  // namespace
}  // namespace zv::test
