// Growable last-in first-out stacks of fixed-size elements.
//
// The engine's evaluation stacks (module context, long, real, string,
// element, condition) and the screen-layer stack are all EvalStacks: an
// element size, an initial capacity, and the internal error that a pop from
// the empty stack raises.  Each stack is a memory region of its own (see
// engine.h), so that an element can be named by a far address: element i
// lies at offset i x element size of the stack's region.  A reference
// parameter bound to a constant argument keeps such an address while the
// called procedure runs; it stays valid when the stack grows because the
// region is moved with the storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv {

using FarAddress = uint32_t;

class EvalStack {
 public:
  EvalStack(size_t element_size, size_t initial_capacity, int underflow_error);
  ~EvalStack();
  EvalStack(const EvalStack&) = delete;
  EvalStack& operator=(const EvalStack&) = delete;

  size_t element_size() const { return element_size_; }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Appends a zeroed element and returns it; error 8 when no memory.
  uint8_t* push();
  // Appends a copy of element_size() bytes.
  void push(const void* element);
  // Removes the top element into `out` (element_size() bytes; may be null);
  // the stack's underflow error when empty.
  void pop(void* out);
  void drop() { pop(nullptr); }
  // The top element (underflow error when empty).
  uint8_t* top();
  // Element i counted from the bottom (0-based); nullptr when out of range.
  uint8_t* at(size_t index);
  // Far address of element i (from the bottom).
  FarAddress address_of(size_t index) const;
  // The memory region number of this stack.
  uint8_t region() const { return region_; }
  // Drops every element.
  void clear() { count_ = 0; }

 private:
  void grow();

  size_t element_size_;
  size_t initial_capacity_;
  int underflow_error_;
  size_t count_ = 0;
  std::vector<uint8_t> storage_;
  uint8_t region_ = 0;
};

}  // namespace zv
