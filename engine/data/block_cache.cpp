/*
 * Keeps file blocks in memory under one byte budget shared by all caches. Both constructors shown
 * here enter the cache in a process-wide list, so make_room() can take blocks from the largest
 * cache, whichever one asks. insert() and update() store bytes, find() hands them out and marks
 * the block as recently used, and evict_one() spares marked blocks once. Each change of a slot
 * must keep where_, free_, held_ and the shared byte count in step.
 */
#include "engine/data/block_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zv {

namespace {

// Never destroyed: control blocks in static storage outlive any static
// made after them.
std::vector<BlockCache*>& caches() {
  static auto* all = new std::vector<BlockCache*>;
  return *all;
}

size_t& used() {
  static size_t bytes = 0;
  return bytes;
}

// SIZE_MAX means that no limit has been worked out yet; cache_limit() replaces it on its first
// call.
size_t& limit() {
  static size_t bytes = SIZE_MAX;
  return bytes;
}

// Without ZV_CACHE_KB: the budget follows the open files' sizes.
bool& sized_from_files() {
  static bool yes = false;
  return yes;
}

uint64_t& files_total() {
  static uint64_t bytes = 0;
  return bytes;
}

// A quarter of the memory available (MemAvailable of /proc/meminfo, else
// of the physical memory), read once.
size_t memory_cap() {
  static const size_t cap = [] {
    unsigned long long kb = 0;
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
      char line[128];
      while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
      std::fclose(f);
    }
    unsigned long long bytes = kb * 1024;
    // Zero means that the line was not found or the file could not be opened.
    if (bytes == 0) {
      long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
      if (pages > 0 && page > 0) bytes = (unsigned long long)pages * (unsigned long long)page;
    }
    return size_t(std::min<unsigned long long>(bytes / 4, SIZE_MAX / 2));
  }();
  return cap;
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
    // A value with trailing characters counts as unset: "64" fixes the budget at 65536 bytes,
    // while "64M" gives the default and lets file sizes raise it.
    sized_from_files() = !env || !*env || (end && *end);
    if (end && *end) kb = kDefaultCacheKb;
    l = kb > SIZE_MAX / 2048 ? SIZE_MAX / 2 : size_t(kb) * 1024;
  }
  if (!sized_from_files()) return l;
  // An eighth is added to the file sizes: 80 MB of files ask for 90 MB. The result is never below
  // the base limit, and only that limit can lift it above the memory cap.
  const uint64_t wanted = files_total() + files_total() / 8;
  return std::max(l, size_t(std::min<uint64_t>(wanted, std::max(memory_cap(), l))));
}

void set_cache_limit(size_t bytes) {
  limit() = bytes;
  sized_from_files() = false;
}

void BlockCache::set_file_size(uint64_t bytes) {
  files_total() -= file_size_;
  file_size_ = bytes;
  files_total() += file_size_;
}

// Frees cached blocks until `size` more bytes fit the budget, largest
// cache first.  False when the budget is smaller than `size`.
bool make_room(size_t size) {
  const size_t l = cache_limit();
  if (size > l) return false;
  while (used() + size > l) {
    BlockCache* largest = nullptr;
    // Caches holding nothing are passed over, because evict_one() would search an empty one
    // forever.
    for (BlockCache* c : caches())
      if (c->held_ && (!largest || c->bytes() > largest->bytes())) largest = c;
    if (!largest) return false;
    largest->evict_one();
  }
  return true;
}

BlockCache::BlockCache(size_t block_size) : block_size_(block_size) {
  caches().push_back(this);
}

BlockCache::BlockCache(BlockCache&& other) noexcept : block_size_(other.block_size_) {
  caches().push_back(this);
  *this = std::move(other);
}

BlockCache& BlockCache::operator=(BlockCache&& other) noexcept {
  if (this != &other) {
    // The blocks held so far leave the shared count here. Those taken over stay counted, since
    // only their owner changes.
    clear();
    block_size_ = other.block_size_;
    slots_ = std::move(other.slots_);
    where_ = std::move(other.where_);
    free_ = std::move(other.free_);
    held_ = std::exchange(other.held_, 0);
    hand_ = std::exchange(other.hand_, 0);
    set_file_size(other.file_size_);
    other.set_file_size(0);
    other.slots_.clear();
    other.where_.clear();
    other.free_.clear();
  }
  return *this;
}

BlockCache::~BlockCache() {
  clear();
  set_file_size(0);
  forget(this);
}

BlockCache::Slot* BlockCache::slot_of(uint64_t b) {
  // where_ holds the slot index plus one, so that 0 can mean not cached.
  if (b >= where_.size() || where_[b] == 0) return nullptr;
  return &slots_[where_[b] - 1];
}

// The pointer leads into the slot's buffer, which a later insert() may refill with another block.
const uint8_t* BlockCache::find(uint64_t b, size_t& valid) {
  Slot* s = slot_of(b);
  if (!s) return nullptr;
  s->recent = true;
  valid = s->valid;
  return s->bytes.get();
}

void BlockCache::insert(uint64_t b, const uint8_t* bytes, size_t valid) {
  valid = std::min(valid, block_size_);
  Slot* s = slot_of(b);
  if (!s) {
    // Nothing past the end of the file, and nothing beyond the blocks the
    // table reaches (a damaged count could name any number).
    if (valid == 0 || b >= kMaxCachedBlock || !make_room(block_size_)) return;
    // The free list is looked at only after make_room(), which may have just released a slot of
    // this cache.
    size_t i;
    if (!free_.empty()) {
      i = free_.back();
      free_.pop_back();
    } else {
      i = slots_.size();
      slots_.emplace_back();
      slots_.back().bytes = std::make_unique<uint8_t[]>(block_size_);
    }
    // Grows with a quarter to spare: block 100 makes 100 + 1 + 25 = 126 entries.
    if (b >= where_.size()) where_.resize(size_t(b) + 1 + size_t(b) / 4, 0);
    where_[b] = uint32_t(i + 1);
    s = &slots_[i];
    s->number = b;
    s->used = true;
    s->recent = false;
    ++held_;
    used() += block_size_;
  }
  s->valid = valid;
  std::memcpy(s->bytes.get(), bytes, valid);
}

void BlockCache::update(uint64_t offset, const uint8_t* bytes, size_t len, bool extends_file) {
  if (len == 0) return;
  const uint64_t end = offset + len;
  for (uint64_t b = offset / block_size_; b * block_size_ < end; ++b) {
    const uint64_t start = b * block_size_;
    // With 512-byte blocks, 20 bytes written at offset 500 cover 500 to 512 of block 0 and 0 to 8
    // of block 1.
    const size_t from = size_t(std::max(offset, start) - start);
    const size_t to = size_t(std::min(end, start + block_size_) - start);
    Slot* s = slot_of(b);
    if (!s) {
      // A block not yet cached is added only when written from its start, as its earlier bytes
      // would otherwise be unknown.
      if (extends_file && from == 0) insert(b, bytes + (start - offset), to);
      continue;
    }
    if (from > s->valid) {
      // A write past the cached end leaves a hole the cache did not see.
      release(size_t(s - slots_.data()));
      continue;
    }
    std::memcpy(s->bytes.get() + from, bytes + (start + from - offset), to - from);
    s->valid = std::max(s->valid, to);
  }
}

void BlockCache::clear() {
  used() -= bytes();
  slots_.clear();
  where_.clear();
  free_.clear();
  held_ = 0;
  hand_ = 0;
}

// The slot must be in use. It keeps its buffer, and insert() takes released slots before making
// new ones.
void BlockCache::release(size_t i) {
  Slot& s = slots_[i];
  where_[s.number] = 0;
  s.used = false;
  free_.push_back(uint32_t(i));
  --held_;
  used() -= block_size_;
}

// The hand circles the slots and clears each mark it meets, so a second lap finds a victim even if
// all blocks were marked. At least one slot must be in use.
void BlockCache::evict_one() {
  for (;;) {
    if (hand_ >= slots_.size()) hand_ = 0;
    Slot& s = slots_[hand_++];
    if (!s.used) continue;
    if (s.recent) {
      s.recent = false;
      continue;
    }
    release(size_t(&s - slots_.data()));
    return;
  }
}

}  // namespace zv
