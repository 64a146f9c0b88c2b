// A bounded cache of the fixed-size blocks of one open file: key nodes of a
// key file, runs of record slots of a data file.
//
// A cache is only as good as its file stays unchanged by others.  It is
// filled while the file is open and dropped when it is closed: the program
// holds its folder's lock, so no other program writes the file meanwhile,
// and a reading tool holds a shared lock on the file, which keeps writers
// out.  Every write the statements make goes through to the cached copy.
//
// All caches of the process share one memory budget: ZV_CACHE_KB kilobytes
// of blocks (read once, at the first use; 0 turns caching off).  Without
// ZV_CACHE_KB the budget is the size of the files the caches are of, an
// eighth more for their growth, at least kDefaultCacheKb and at most a
// quarter of the memory available when it is first read, so that a walk
// over a big file reads each block once.  A cache that needs room when the budget is spent takes it
// from the cache that holds the most, which gives up a block it has not
// used since its clock hand last passed (the clock approximation of least
// recently used).
//
// Blocks are found by number through a table indexed by block number: the
// files are read in blocks from their start, so the numbers are dense.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zv {

inline constexpr size_t kDefaultCacheKb = 32768;
// Blocks from this number on are not cached (16 GB into a file of 4 KB
// blocks): the table by block number stays within 16 MB.
inline constexpr uint64_t kMaxCachedBlock = uint64_t(1) << 22;

class BlockCache {
 public:
  explicit BlockCache(size_t block_size);
  BlockCache(BlockCache&& other) noexcept;
  BlockCache& operator=(BlockCache&& other) noexcept;
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;
  ~BlockCache();

  size_t block_size() const { return block_size_; }
  // The cached bytes of block b (its first `valid` bytes hold the file's
  // bytes; fewer than the block size at the end of the file), or nullptr.
  // The bytes stay in place until the next insert or clear.
  const uint8_t* find(uint64_t b, size_t& valid);
  // Keeps the first `valid` bytes of block b, unless the budget has no room
  // for a block at all, `valid` is 0 or b is beyond kMaxCachedBlock.
  void insert(uint64_t b, const uint8_t* bytes, size_t valid);
  // Brings the cached blocks in step with `len` bytes written at file
  // offset `offset`.  A write that extends the file also begins the blocks
  // it starts.
  void update(uint64_t offset, const uint8_t* bytes, size_t len, bool extends_file = false);
  void clear();
  size_t bytes() const { return held_ * block_size_; }
  // The size of the file this cache is of (0: none open), for the budget.
  void set_file_size(uint64_t bytes);

 private:
  struct Slot {
    uint64_t number = 0;
    size_t valid = 0;
    bool used = false;    // holds a block
    bool recent = false;  // found since the hand last passed
    std::unique_ptr<uint8_t[]> bytes;
  };
  Slot* slot_of(uint64_t b);
  void evict_one();
  void release(size_t i);
  friend bool make_room(size_t);

  size_t block_size_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> where_;  // block number -> slot index + 1, 0: not cached
  std::vector<uint32_t> free_;   // slots without a block
  size_t held_ = 0;
  size_t hand_ = 0;
  uint64_t file_size_ = 0;
};

// The budget in bytes; tests set it (SIZE_MAX: read ZV_CACHE_KB again, or
// size it from the files without it).
size_t cache_limit();
void set_cache_limit(size_t bytes);

}  // namespace zv
