/*
 * Turns 32-bit far addresses into checked pointers through a table of registered memory regions,
 * and holds the single engine object whose stacks live in such regions. Building that object
 * registers its stacks, so the table is created on first use and can serve before the engine is
 * complete. The typed push and pop functions pack values into fixed-size byte elements and unpack
 * them in the same layout, so both sides must change together.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/run_error.h"

namespace zv {

namespace {

struct Region {
  uint8_t* base = nullptr;
  size_t size = 0;
  bool used = false;
};

std::array<Region, 256>& regions() {
  static std::array<Region, 256> r;
  return r;
}

}  // namespace

uint8_t register_region(uint8_t* base, size_t size) {
  auto& r = regions();
  // The lowest free number is taken, so a released number can be given out again, and old far
  // addresses carrying it would then resolve into the new region.
  for (size_t i = 1; i < 255; ++i) {
    if (!r[i].used) {
      r[i] = {base, size, true};
      return uint8_t(i);
    }
  }
  raise_error(kInsufficientMemory);
}

void move_region(uint8_t region, uint8_t* base, size_t size) {
  auto& r = regions()[region];
  if (!r.used) return;
  r.base = base;
  r.size = size;
}

void release_region(uint8_t region) {
  if (region == 0 || region == 255) return;
  regions()[region] = {};
}

uint8_t* far_pointer(FarAddress a, size_t width) {
  if (a == kNoAddress) return nullptr;
  const Region& r = regions()[far_region(a)];
  if (!r.used || r.base == nullptr) return nullptr;
  size_t off = far_offset(a);
  // Testing the offset first keeps the subtraction from wrapping. With size 40 and offset 36,
  // width 4 fits and width 5 gives nullptr.
  if (off > r.size || width > r.size - off) return nullptr;
  return r.base + off;
}

uint8_t* far_bytes(FarAddress a, size_t width) {
  uint8_t* p = far_pointer(a, width);
  if (!p) raise_error(kInternalInvalidOperand);
  return p;
}

ByteView far_view(FarAddress a) {
  if (a == kNoAddress) return {};
  const Region& r = regions()[far_region(a)];
  size_t off = far_offset(a);
  if (!r.used || r.base == nullptr || off > r.size) return {};
  return ByteView(r.base + off, r.size - off);
}

size_t region_size(uint8_t region) {
  const Region& r = regions()[region];
  return r.used ? r.size : 0;
}

Engine& engine() {
  static Engine e;
  return e;
}

void reset_engine() {
  Engine& e = engine();
  e.global = {};
  e.current = {};
  e.current_module = kNoAddress;
  e.state_word = 0;
  e.module_context.clear();
  e.screen_layers.clear();
  e.long_stack.clear();
  e.real_stack.clear();
  e.string_stack.clear();
  e.element_stack.clear();
  e.condition_stack.clear();
  e.call_stack.clear();
  e.compare_result = 0;
}

ModuleContextScope::ModuleContextScope(const ModulePair& pair) {
  Engine& e = engine();
  uint8_t* p = e.module_context.push();
  store_u32(p, e.current.decl_table);
  store_u32(p + 4, e.current.data_area);
  // Taken after the push, so it counts this scope's own element: with 2 elements before, it is 3.
  // Nested scopes must end in reverse order for the sizes to match.
  depth_ = e.module_context.size();
  e.current = pair;
}

ModuleContextScope::~ModuleContextScope() {
  Engine& e = engine();
  // A run-time error may have emptied the stack already; restore only the
  // element this scope pushed.
  if (e.module_context.size() != depth_) return;
  uint8_t buf[8];
  e.module_context.pop(buf);
  e.current = {load_u32(buf), load_u32(buf + 4)};
}

void push_long(int32_t v) {
  uint8_t b[4];
  store_i32(b, v);
  engine().long_stack.push(b);
}

int32_t pop_long() {
  uint8_t b[4];
  engine().long_stack.pop(b);
  return load_i32(b);
}

void dup_long() {
  uint8_t b[4];
  // The top is copied out first because the push may grow the storage and leave the pointer from
  // top() dangling.
  std::memcpy(b, engine().long_stack.top(), 4);
  engine().long_stack.push(b);
}

void push_real(double v) {
  uint8_t b[8];
  store_f64(b, v);
  engine().real_stack.push(b);
}

double pop_real() {
  uint8_t b[8];
  engine().real_stack.pop(b);
  return load_f64(b);
}

void push_string(std::string_view text) {
  // The length has to fit in one byte: a text of 300 characters is stored as its first 255, with
  // p[0] = 255.
  size_t n = std::min<size_t>(text.size(), 255);
  uint8_t* p = engine().string_stack.push();
  p[0] = uint8_t(n);
  if (n) std::memcpy(p + 1, text.data(), n);
}

std::string pop_string() {
  uint8_t b[kStringElementSize];
  engine().string_stack.pop(b);
  // The length comes from b[0], not from a terminator, so NUL characters inside the text survive.
  return std::string(reinterpret_cast<const char*>(b + 1), b[0]);
}

void push_element(const ElementRef& el) {
  uint8_t b[16];
  store_u32(b, el.entry);
  store_u32(b + 4, el.storage);
  store_u32(b + 8, el.decl_table);
  store_u32(b + 12, el.data_area);
  engine().element_stack.push(b);
}

ElementRef pop_element() {
  uint8_t b[16];
  engine().element_stack.pop(b);
  return {load_u32(b), load_u32(b + 4), load_u32(b + 8), load_u32(b + 12)};
}

void push_condition(uint8_t c) {
  engine().condition_stack.push(&c);
}

uint8_t pop_condition() {
  uint8_t c;
  engine().condition_stack.pop(&c);
  return c;
}

}  // namespace zv
