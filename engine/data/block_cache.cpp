#include "engine/data/block_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zv {

namespace {

std::vector<BlockCache*>& caches() {
  static std::vector<BlockCache*> all;
  return all;
}

size_t& used() {
  static size_t bytes = 0;
  return bytes;
}

size_t& limit() {
  static size_t bytes = SIZE_MAX;
  return bytes;
}

void forget(BlockCache* c) {
  auto& all = caches();
  all.erase(std::remove(all.begin(), all.end(), c), all.end());
}

}  // namespace

size_t cache_limit() {
  size_t& l = limit();
  if (l == SIZE_MAX) {
    const char* env = std::getenv("ZV_CACHE_KB");
    char* end = nullptr;
    unsigned long long kb = env && *env ? std::strtoull(env, &end, 10) : kDefaultCacheKb;
    if (end && *end) kb = kDefaultCacheKb;
    l = kb > SIZE_MAX / 2048 ? SIZE_MAX / 2 : size_t(kb) * 1024;
  }
  return l;
}

void set_cache_limit(size_t bytes) {
  limit() = bytes;
}

// Frees cached blocks until `size` more bytes fit the budget, largest
// cache first.  False when the budget is smaller than `size`.
bool make_room(size_t size) {
  const size_t l = cache_limit();
  if (size > l) return false;
  while (used() + size > l) {
    BlockCache* largest = nullptr;
    for (BlockCache* c : caches())
      if (!c->blocks_.empty() && (!largest || c->bytes() > largest->bytes())) largest = c;
    if (!largest) return false;
    largest->evict_one();
  }
  return true;
}

BlockCache::BlockCache(size_t block_size) : block_size_(block_size) {
  caches().push_back(this);
}

BlockCache::BlockCache(BlockCache&& other) noexcept
    : block_size_(other.block_size_),
      blocks_(std::move(other.blocks_)),
      index_(std::move(other.index_)) {
  other.blocks_.clear();
  other.index_.clear();
  caches().push_back(this);
}

BlockCache& BlockCache::operator=(BlockCache&& other) noexcept {
  if (this != &other) {
    clear();
    block_size_ = other.block_size_;
    blocks_ = std::move(other.blocks_);
    index_ = std::move(other.index_);
    other.blocks_.clear();
    other.index_.clear();
  }
  return *this;
}

BlockCache::~BlockCache() {
  clear();
  forget(this);
}

const uint8_t* BlockCache::find(uint64_t b, size_t& valid) {
  auto it = index_.find(b);
  if (it == index_.end()) return nullptr;
  blocks_.splice(blocks_.begin(), blocks_, it->second);
  valid = it->second->valid;
  return it->second->bytes.get();
}

void BlockCache::insert(uint64_t b, const uint8_t* bytes, size_t valid) {
  valid = std::min(valid, block_size_);
  auto it = index_.find(b);
  if (it == index_.end()) {
    if (!make_room(block_size_)) return;
    blocks_.push_front(Block{b, 0, std::make_unique<uint8_t[]>(block_size_)});
    it = index_.emplace(b, blocks_.begin()).first;
    used() += block_size_;
  } else {
    blocks_.splice(blocks_.begin(), blocks_, it->second);
  }
  Block& block = *it->second;
  block.valid = valid;
  std::memcpy(block.bytes.get(), bytes, valid);
}

void BlockCache::update(uint64_t offset, const uint8_t* bytes, size_t len) {
  if (index_.empty() || len == 0) return;
  const uint64_t end = offset + len;
  for (uint64_t b = offset / block_size_; b * block_size_ < end; ++b) {
    auto it = index_.find(b);
    if (it == index_.end()) continue;
    Block& block = *it->second;
    const uint64_t start = b * block_size_;
    const size_t from = size_t(std::max(offset, start) - start);
    const size_t to = size_t(std::min(end, start + block_size_) - start);
    if (from > block.valid) {
      // A write past the cached end leaves a hole the cache did not see.
      used() -= block_size_;
      blocks_.erase(it->second);
      index_.erase(it);
      continue;
    }
    std::memcpy(block.bytes.get() + from, bytes + (start + from - offset), to - from);
    block.valid = std::max(block.valid, to);
  }
}

void BlockCache::clear() {
  used() -= bytes();
  blocks_.clear();
  index_.clear();
}

void BlockCache::evict_one() {
  index_.erase(blocks_.back().number);
  blocks_.pop_back();
  used() -= block_size_;
}

}  // namespace zv
