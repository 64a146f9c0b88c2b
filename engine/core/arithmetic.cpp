// Assignment and the arithmetic and string statements.
#include "engine/core/arithmetic.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/run_error.h"
#include "engine/core/settings.h"
#include "engine/core/value.h"

namespace zv {

namespace {

enum class Op { kAdd, kSubtract, kMultiply };

// A floating-point result that is no number: 0, or error 26 when math
// errors are fatal.
double checked(double r) {
  // Catches infinities as well as NaN: 1e308 * 10 overflows to infinity and so becomes 0.
  if (std::isfinite(r)) return r;
  if (settings().math_errors_fatal) raise_error(kFloatingPointException);
  return 0;
}

template <class T>
T integer_op(Op op, T a, T b) {
  using U = std::make_unsigned_t<T>;
  // Sums and differences are formed in the unsigned type because signed 32-bit overflow is
  // undefined in C++: 2147483647 + 1 comes back as -2147483648.
  switch (op) {
    case Op::kAdd:
      return T(U(U(a) + U(b)));
    case Op::kSubtract:
      return T(U(U(a) - U(b)));
    case Op::kMultiply:
      return T(U(U(a) * U(b)));
  }
  return a;
}

// destination = destination op x, where x is produced by `other` after the
// destination has been read.
template <class Other>
void arithmetic(Operand destination, Op op, Other&& other) {
  ValueDescriptor d;
  // One fetch serves both the read and the write back, so a destination with side effects, such as
  // a popped stack top, is evaluated once.
  fetch_operand(destination, d, Access::kReadWrite);
  ValueDescriptor result;
  if (is_long_type(d.type)) {
    int32_t a = value_as_long(d);
    ValueDescriptor x = other();
    result = long_value(integer_op<int32_t>(op, a, value_as_long(x)));
  } else if (is_integer_type(d.type)) {
    // The value of `a` is taken out before other() runs, and x is brought to 16 bits before the
    // operation, not after it.
    int16_t a = value_as_short(d);
    ValueDescriptor x = other();
    result = short_value(integer_op<int16_t>(op, a, value_as_short(x)));
  } else {
    double a = value_as_real(d);
    ValueDescriptor x = other();
    double b = value_as_real(x);
    double r = op == Op::kAdd ? a + b : op == Op::kSubtract ? a - b : a * b;
    result = real_value(checked(r));
  }
  convert(result, d);
}

// Delays the fetch until arithmetic calls it; fetching at once would pop a stack operand ahead of
// the destination.
auto operand_source(Operand x) {
  return [x] {
    ValueDescriptor v;
    fetch_operand(x, v, Access::kRead);
    return v;
  };
}

auto constant_source(int16_t n) {
  return [n] { return short_value(n); };
}

}  // namespace

void assign(Operand source, Operand destination) {
  ValueDescriptor s, d;
  // Here the source is fetched first, the reverse of arithmetic, which matters when both operands
  // are on a stack.
  fetch_operand(source, s, Access::kRead);
  fetch_operand(destination, d, Access::kWrite);
  convert(s, d);
}

void assign_constant(int16_t n, Operand destination) {
  ValueDescriptor s = short_value(n), d;
  fetch_operand(destination, d, Access::kWrite);
  convert(s, d);
}

void add_to(Operand x, Operand destination) {
  arithmetic(destination, Op::kAdd, operand_source(x));
}

void subtract_from(Operand x, Operand destination) {
  arithmetic(destination, Op::kSubtract, operand_source(x));
}

void multiply_by(int16_t n) {
  arithmetic(kLongTop, Op::kMultiply, constant_source(n));
}
void increment(Operand destination) {
  // The destination's class applies here too: a SHORT of 32767 becomes -32768.
  arithmetic(destination, Op::kAdd, constant_source(1));
}
void decrement(Operand destination) {
  arithmetic(destination, Op::kSubtract, constant_source(1));
}

void negate() {
  // Unsigned subtraction keeps the lowest value defined: -2147483648 negates to itself.
  push_long(int32_t(0u - uint32_t(pop_long())));
}

void concatenate() {
  // The right-hand text was pushed last and so is popped first: pushing "AB" and then "CD" gives
  // "ABCD".
  std::string first = pop_string();
  std::string second = pop_string();
  push_string(second + first);
}

}  // namespace zv
