/*
 * Implements a growing stack of fixed-size byte elements in one buffer that is registered as a
 * memory region. Far addresses into it stay valid when the storage moves, while raw pointers from
 * push(), top() and at() hold only until the next growth.
 */
#include "engine/core/eval_stack.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/run_error.h"

namespace zv {

EvalStack::EvalStack(size_t element_size, size_t initial_capacity, int underflow_error)
    : element_size_(element_size),
      initial_capacity_(initial_capacity),
      underflow_error_(underflow_error) {
  storage_.resize(element_size_ * initial_capacity_);
  region_ = register_region(storage_.data(), storage_.size());
}

EvalStack::~EvalStack() {
  release_region(region_);
}

void EvalStack::grow() {
  try {
    size_t capacity = storage_.size() / element_size_;
    // Doubling takes the 5-element string stack to 10, from 1280 to 2560 bytes. Storage below the
    // initial capacity returns to that first, since doubling zero would stay zero.
    size_t wanted = capacity < initial_capacity_ ? initial_capacity_ : capacity * 2;
    storage_.resize(wanted * element_size_);
  } catch (const std::bad_alloc&) {
    raise_error(kInsufficientMemory);
  } catch (const std::length_error&) {
    raise_error(kInsufficientMemory);
  }
  // The resize may have moved the buffer; without this the region would still name the old block.
  move_region(region_, storage_.data(), storage_.size());
}

uint8_t* EvalStack::push() {
  if ((count_ + 1) * element_size_ > storage_.size()) grow();
  uint8_t* p = storage_.data() + count_ * element_size_;
  // Slots are reused after pops, so this removes what an earlier element left, such as the tail of
  // a longer string.
  std::memset(p, 0, element_size_);
  ++count_;
  return p;
}

void EvalStack::push(const void* element) {
  uint8_t* p = push();
  std::memcpy(p, element, element_size_);
}

void EvalStack::pop(void* out) {
  if (count_ == 0) raise_error(underflow_error_);
  --count_;
  // A null out drops the element without copying it.
  if (out) std::memcpy(out, storage_.data() + count_ * element_size_, element_size_);
}

uint8_t* EvalStack::top() {
  if (count_ == 0) raise_error(underflow_error_);
  return storage_.data() + (count_ - 1) * element_size_;
}

uint8_t* EvalStack::at(size_t index) {
  if (index >= count_) return nullptr;
  return storage_.data() + index * element_size_;
}

FarAddress EvalStack::address_of(size_t index) const {
  return far_address(region_, uint32_t(index * element_size_));
}

}  // namespace zv
