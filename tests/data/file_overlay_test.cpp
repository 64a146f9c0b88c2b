// An action's overlay of a file: random writes, cuts and extensions, each
// read back through the overlay beside a plain copy of the bytes; applied,
// the file holds exactly the copy, and discarded, its old bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "engine/data/dos_file.h"
#include "tests/support/temp_folder.h"

namespace zv::test {
namespace {

// Runs 40 seeded rounds in which one DosFile and one vector get the same operations, with the size
// and a random read compared after each. The bytes on disk are fetched through a separate stream,
// which sees only what has really reached the file. Seeds divisible by 4 discard the overlay and
// the others apply it.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileOverlayTest, ReadsAndAppliesAsThePlainBytesWould) {
  const TempFolder folder{"zv_overlay"};
  const std::string path = (folder.path() / "F.DAT").string();
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::vector<uint8_t> old(rng() % 20000);
    for (auto& b : old) b = uint8_t(rng());
    // The temporary stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file is closed before DosFile opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(old.data()), std::streamsize(old.size()));
    DosFile f;
    ASSERT_EQ(f.open(path), 0);
    f.begin_overlay();
    std::vector<uint8_t> model = old;
    for (int op = 0; op < 60; ++op) {
      const unsigned kind = rng() % 10;
      if (kind < 6) {
        // Small writes near others, now and then a long one.
        const uint64_t at = rng() % 24000;
        // With kind 0 the length can be 0. The model still grows to `at` then, so an empty write
        // past the end must extend the file.
        std::vector<uint8_t> bytes(kind == 0 ? rng() % 6000 : 1 + rng() % 600);
        for (auto& b : bytes) b = uint8_t(rng());
        ASSERT_TRUE(f.write_at(at, bytes.data(), bytes.size()));
        // A write past the end leaves a gap of zeros: 10 bytes at 300 in a file of 100 give a size
        // of 310, with 100 to 299 zero.
        if (model.size() < at + bytes.size()) model.resize(at + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), model.begin() + long(at));
      } else if (kind < 8) {
        const uint64_t length = rng() % 24000;
        ASSERT_TRUE(f.truncate(length));
        model.resize(length, 0);
      }
      ASSERT_EQ(f.size(), (long long)model.size());
      const uint64_t at = rng() % 25000;
      std::vector<uint8_t> got(rng() % 9000);
      const long n = f.read_at(at, got.data(), got.size());
      // A read stops at the end: with 1000 bytes in the model, 300 asked for at 900 give 100, and
      // at 1000 or beyond 0.
      const size_t expected = at >= model.size() ? 0 : std::min(got.size(), model.size() - at);
      ASSERT_EQ(n, long(expected)) << "op " << op;
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + long(expected), model.begin() + long(at)))
          << "op " << op << ": the read at " << at;
    }
    EXPECT_EQ(file_bytes(path), old) << "the file changed before the overlay was applied";
    if (seed % 4 == 0) {
      f.discard_overlay();
      f.close();
      EXPECT_EQ(file_bytes(path), old);
      continue;
    }
    ASSERT_TRUE(f.apply_overlay());
    EXPECT_FALSE(f.in_overlay());
    f.close();
    EXPECT_EQ(file_bytes(path), model);
  }
}

}  // namespace
}  // namespace zv::test
