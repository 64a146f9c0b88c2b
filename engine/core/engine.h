// The engine state: memory regions and far addresses, the global and the
// current module pair, the module context stack, the evaluation stacks, the
// call stack and the compare result.
//
// Far addresses.  Byte structures of the engine (declaration entries,
// ProcedureEntry rows, ModuleHeaders, CallFrames, reference-parameter slots,
// element-stack elements) hold 32-bit far addresses.  A far address names a
// byte of one registered memory region:
//
//   bits   meaning
//   24-31  region number (1..254; 0 and 255 never name a region)
//    0-23  byte offset inside the region
//
// 0xFFFFFFFF (kNoAddress) means "none".  Declaration tables, data areas, the
// module headers and every evaluation stack are regions; other layers may
// register regions of their own (screen buffers, texts).  Resolving a far
// address always checks that the bytes asked for lie inside the region.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/error_table.h"
#include "engine/core/eval_stack.h"

namespace zv {

inline constexpr FarAddress kNoAddress = 0xFFFFFFFF;

inline constexpr FarAddress far_address(uint8_t region, uint32_t offset) {
  return (FarAddress(region) << 24) | (offset & 0xFFFFFF);
}
inline constexpr uint8_t far_region(FarAddress a) {
  return uint8_t(a >> 24);
}
inline constexpr uint32_t far_offset(FarAddress a) {
  return a & 0xFFFFFF;
}
// The address n bytes further on in the same region (kNoAddress stays).
inline constexpr FarAddress far_add(FarAddress a, uint32_t n) {
  return a == kNoAddress ? a : far_address(far_region(a), far_offset(a) + n);
}

// Registers a region of `size` bytes at `base`; returns its number.
// Error 8 when all region numbers are taken.
uint8_t register_region(uint8_t* base, size_t size);
// The region's storage moved or changed size.
void move_region(uint8_t region, uint8_t* base, size_t size);
void release_region(uint8_t region);
// The bytes [a, a + width) or nullptr when they do not lie inside one region.
uint8_t* far_pointer(FarAddress a, size_t width);
// As far_pointer, but raises internal error 1011 when out of bounds.
uint8_t* far_bytes(FarAddress a, size_t width);
// A bounded view from `a` to the end of its region (empty when invalid).
ByteView far_view(FarAddress a);
// Size of the region that `a` lies in (0 when none).
size_t region_size(uint8_t region);

// A declaration table and its data area.
struct ModulePair {
  FarAddress decl_table = kNoAddress;
  FarAddress data_area = kNoAddress;
  bool operator==(const ModulePair&) const = default;
};

// CallFrame, 24 bytes, one per active call (kind 9: argument evaluation in
// the caller's context):
//   off width meaning
//    0   4    far address of the caller's ModuleHeader
//    4   4    saved engine state word
//    8   4    far address of the caller's declaration table
//   12   4    far address of the caller's data area
//   16   2+2  caller's procedure identification (words at offset 14 and 16
//             of its ProcedureEntry; 0xFFFF when there is none)
//   20   1    long-stack temporaries pushed for reference arguments
//   21   1    real-stack temporaries
//   22   1    string-stack temporaries
//   23   1    kind: 0 procedure; 1, 2, 3 function giving LONG, REAL, STRING;
//             9 argument evaluation
struct CallFrame {
  FarAddress caller_module = kNoAddress;
  uint32_t saved_state = 0;
  FarAddress caller_decl_table = kNoAddress;
  FarAddress caller_data_area = kNoAddress;
  uint16_t caller_procedure_id[2] = {0xFFFF, 0xFFFF};
  uint8_t long_temporaries = 0;
  uint8_t real_temporaries = 0;
  uint8_t string_temporaries = 0;
  uint8_t kind = 0;
};
static_assert(sizeof(CallFrame) == 24);

enum CallKind : uint8_t {
  kCallProcedure = 0,
  kCallLongFunction = 1,
  kCallRealFunction = 2,
  kCallStringFunction = 3,
  kCallArguments = 9,
};

// String-stack element: length byte (0-255) and up to 255 characters.
inline constexpr size_t kStringElementSize = 256;
// Element-stack element: entry, storage, declaration table, data area (far
// addresses, 4 bytes each, in that order).
struct ElementRef {
  FarAddress entry = kNoAddress;
  FarAddress storage = kNoAddress;
  FarAddress decl_table = kNoAddress;
  FarAddress data_area = kNoAddress;
};
static_assert(sizeof(ElementRef) == 16);

struct Engine {
  ModulePair global;                       // set once at start from the start module
  ModulePair current;                      // the running procedure's pair
  FarAddress current_module = kNoAddress;  // ModuleHeader of the running code
  uint32_t state_word = 0;                 // saved in every CallFrame, restored at return

  // Module context stack: 8-byte elements (declaration table, data area).
  EvalStack module_context{8, 3, kInternalContextStackEmpty};
  // Screen-layer stack: 61-byte elements, laid out by the screen layer.
  EvalStack screen_layers{61, 3, kInternalContextStackEmpty};
  EvalStack long_stack{4, 10, kInternalLongStackEmpty};
  EvalStack real_stack{8, 10, kInternalRealStackEmpty};
  EvalStack string_stack{kStringElementSize, 5, kInternalStringStackEmpty};
  EvalStack element_stack{sizeof(ElementRef), 5, kInternalElementStackEmpty};
  EvalStack condition_stack{1, 10, kInternalConditionStackEmpty};

  std::vector<CallFrame> call_stack;

  int8_t compare_result = 0;  // -1 less, 0 equal, 1 greater
};

Engine& engine();

// Empties every stack and the call stack and clears the compare result and
// the module pairs.  Start-up calls it once; tests call it between cases.
void reset_engine();

// Saves the current pair on the module context stack and makes `pair`
// current; the destructor restores it.
class ModuleContextScope {
 public:
  explicit ModuleContextScope(const ModulePair& pair);
  ~ModuleContextScope();
  ModuleContextScope(const ModuleContextScope&) = delete;
  ModuleContextScope& operator=(const ModuleContextScope&) = delete;

 private:
  size_t depth_;
};

// Typed pushes and pops of the evaluation stacks.
void push_long(int32_t v);
int32_t pop_long();  // the `pop_long` statement: drops the top, returns it
void dup_long();
void push_real(double v);
double pop_real();
void push_string(std::string_view text);  // cut to 255 characters
std::string pop_string();
void push_element(const ElementRef& e);
ElementRef pop_element();
void push_condition(uint8_t c);
uint8_t pop_condition();

}  // namespace zv
