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
// (read once, at the first use; default kDefaultCacheKb, 0 turns caching
// off).  A cache that needs room when the budget is spent takes it from the
// cache that holds the most, dropping that one's least recently used block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

namespace zv {

inline constexpr size_t kDefaultCacheKb = 16384;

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
  const uint8_t* find(uint64_t b, size_t& valid);
  // Keeps the first `valid` bytes of block b, unless the budget has no room
  // for a block at all.
  void insert(uint64_t b, const uint8_t* bytes, size_t valid);
  // Brings the cached blocks in step with `len` bytes written at file
  // offset `offset`.
  void update(uint64_t offset, const uint8_t* bytes, size_t len);
  void clear();
  size_t bytes() const { return blocks_.size() * block_size_; }

 private:
  struct Block {
    uint64_t number;
    size_t valid;
    std::unique_ptr<uint8_t[]> bytes;
  };
  void evict_one();
  friend bool make_room(size_t);

  size_t block_size_;
  std::list<Block> blocks_;  // most recently used first
  std::unordered_map<uint64_t, std::list<Block>::iterator> index_;
};

// The budget in bytes; tests set it (SIZE_MAX: read ZV_CACHE_KB again).
size_t cache_limit();
void set_cache_limit(size_t bytes);

}  // namespace zv
