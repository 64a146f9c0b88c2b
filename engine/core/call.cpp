// call_procedure, argument binding and RETURN.
#include "engine/core/call.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/decl_table.h"
#include "engine/core/engine.h"
#include "engine/core/hooks.h"
#include "engine/core/procedure_table.h"
#include "engine/core/run_error.h"
#include "engine/core/value.h"

namespace zv {

namespace {

// Set by RETURN and read by call_procedure once the procedure's code has ended. RETURN runs inside
// that code, so its own return value does not reach call_procedure directly.
int last_result = -1;

// Procedures run on the machine stack; calls nested deeper than this are
// refused like a call frame that finds no memory.
constexpr size_t kMaxCallDepth = 2000;

// Arguments of these codes are bound to a reference parameter as they are.
bool bound_as_is(uint8_t code) {
  // bind_value uses the same list the other way round, to refuse these codes for a value
  // parameter.
  switch (code) {
    case kReferenceParameter:
    case kFile:
    case kKey:
    case kIndex:
    case kEntry42:
    case kFileText:
    case kReport:
    case kScreenHeader:
      return true;
    default:
      return false;
  }
}

std::string parameter_text(size_t index) {
  return "PARAMETER " + std::to_string(index + 1);
}

CallFrame frame_of_current(uint8_t kind) {
  Engine& e = engine();
  CallFrame f;
  f.caller_module = e.current_module;
  f.saved_state = e.state_word;
  f.caller_decl_table = e.current.decl_table;
  f.caller_data_area = e.current.data_area;
  // The module header holds the procedure's number at offset 1, and that number's table row holds
  // the two id words. If either address does not resolve, the id keeps its default and the frame
  // is still usable.
  if (const uint8_t* h = far_pointer(e.current_module, kModuleHeaderSize)) {
    if (const uint8_t* row =
            far_pointer(module_procedure_entry(load_u16(h + 1)), kProcedureEntrySize)) {
      f.caller_procedure_id[0] = load_u16(row + 14);
      f.caller_procedure_id[1] = load_u16(row + 16);
    }
  }
  f.kind = kind;
  return f;
}

void push_frame(const CallFrame& f) {
  // Checked before the push, so the stack holds at most 2000 frames, argument frames included.
  if (engine().call_stack.size() >= kMaxCallDepth) raise_error(kInsufficientMemory);
  try {
    engine().call_stack.push_back(f);
  } catch (const std::bad_alloc&) {
    raise_error(kInsufficientMemory);
  }
}

void restore_from(const CallFrame& f) {
  Engine& e = engine();
  e.current_module = f.caller_module;
  e.current = {f.caller_decl_table, f.caller_data_area};
  e.state_word = f.saved_state;
}

// Evaluation of an argument in the caller's context: a kind-9 frame saves
// the called procedure's context while the caller's is current.
class CallerContext {
 public:
  CallerContext(const ModulePair& caller, FarAddress caller_module) {
    // The frame must be pushed before the context is switched, as it records the called
    // procedure's context for the destructor to bring back.
    push_frame(frame_of_current(kCallArguments));
    depth_ = engine().call_stack.size();
    engine().current = caller;
    engine().current_module = caller_module;
  }
  ~CallerContext() {
    auto& stack = engine().call_stack;
    // Acts only when its own frame is on top. A RETURN during the evaluation has already removed
    // such frames and restored their contexts, and a second restore would undo that.
    if (stack.size() != depth_ || stack.back().kind != kCallArguments) return;
    restore_from(stack.back());
    stack.pop_back();
  }
  CallerContext(const CallerContext&) = delete;
  CallerContext& operator=(const CallerContext&) = delete;

 private:
  size_t depth_;
};

// A slot is 16 bytes, four little-endian words: entry, storage, declaration table and data area.
void set_slot(uint8_t* slot, FarAddress entry, FarAddress storage, const ModulePair& module) {
  store_u32(slot, entry);
  store_u32(slot + 4, storage);
  store_u32(slot + 8, module.decl_table);
  store_u32(slot + 12, module.data_area);
}

// The caller's context is copied here because the engine's current one is already the called
// procedure's while arguments are bound. The argument span is only borrowed from the caller.
struct Binding {
  std::span<const Operand> arguments;
  ModulePair caller;
  FarAddress caller_module;
  size_t frame;  // index of the call's frame
  // Values of the arguments taken from the top of the long, real or string
  // stack, one per argument (none for the others).
  std::vector<std::optional<ValueDescriptor>> from_stacks;
};

bool is_stack_top(Operand op) {
  return op == kLongTop || op == kRealTop || op == kStringTop;
}

// The caller pushed its stack-top arguments first argument first; they are
// taken off last argument first before any parameter is bound, so that every
// parameter gets its own element and temporaries pushed for reference
// parameters do not stand in the way.
void take_stack_arguments(Binding& b) {
  b.from_stacks.resize(b.arguments.size());
  // If the caller pushed 10 and then 20 for two LONG arguments, i = 1 pops 20 and i = 0 pops 10,
  // so values and positions match.
  for (size_t i = b.arguments.size(); i-- > 0;) {
    Operand op = b.arguments[i];
    if (op == kLongTop)
      b.from_stacks[i] = long_value(pop_long());
    else if (op == kRealTop)
      b.from_stacks[i] = real_value(pop_real());
    else if (op == kStringTop)
      b.from_stacks[i] = string_value(pop_string());
  }
}

CallFrame& call_frame(const Binding& b) {
  // Looked up by index each time, since argument frames pushed in between could move the elements.
  return engine().call_stack[b.frame];
}

// Binds a reference parameter to the top element of a stack.
void bind_to_stack_top(const Binding& b, uint8_t* slot, Operand stack_operand) {
  Engine& e = engine();
  EvalStack& stack = stack_operand == kLongTop   ? e.long_stack
                     : stack_operand == kRealTop ? e.real_stack
                                                 : e.string_stack;
  stack.top();  // underflow error when empty
  FarAddress at = stack.address_of(stack.size() - 1);
  // A stack element has no declaration entry, so its address stands for both entry and storage,
  // with an empty module pair.
  set_slot(slot, at, at, {});
  // RETURN drops as many elements as are counted here; a temporary left uncounted would stay on
  // the caller's stack.
  CallFrame& f = call_frame(b);
  if (stack_operand == kLongTop)
    ++f.long_temporaries;
  else if (stack_operand == kRealTop)
    ++f.real_temporaries;
  else
    ++f.string_temporaries;
}

void bind_reference(const Binding& b, const EntryRef& parameter, size_t index, bool passed) {
  uint8_t* slot = far_bytes(storage_address(parameter), 16);
  // A required code of 0 accepts an argument of any type.
  uint8_t required = parameter.bytes.u8(1).value_or(0);
  if (!passed) {
    // An omitted parameter's slot is filled with 0xFF so that no binding from an earlier call
    // remains in it.
    std::memset(slot, 0xFF, 16);
    return;
  }
  Operand arg = b.arguments[index];
  if (is_stack_top(arg)) {
    // The value goes back on its stack as this parameter's temporary.
    ValueDescriptor value = *b.from_stacks[index], dst;
    fetch_operand(arg, dst, Access::kWrite);
    convert(value, dst);
    bind_to_stack_top(b, slot, arg);
    return;
  }
  if (arg == kElementTop) {
    // Elements are not taken off beforehand like the other stack arguments. They are popped here,
    // which fits because bind_arguments goes from the last parameter to the first.
    ElementRef el = pop_element();
    ModulePair pair{el.decl_table, el.data_area};
    EntryRef a = entry_at(el.entry, pair);
    if (required != 0 && a.code != required)
      raise_error(kExternalParameterTypeMismatch, parameter_text(index));
    set_slot(slot, el.entry, el.storage, pair);
    return;
  }
  // Operand numbers count within the caller's declarations, so they are resolved there and not in
  // the current module.
  EntryRef a = resolve_operand_in(arg, b.caller);
  if (required != 0 && a.code != required)
    raise_error(kExternalParameterTypeMismatch, parameter_text(index));
  if (a.code == kReferenceParameter) {
    // Copying the whole slot makes the new parameter refer to the original target, not to the
    // caller's slot; an omitted parameter passed on stays omitted.
    std::memcpy(slot, far_bytes(storage_address(a), 16), 16);  // the caller's binding
    return;
  }
  if (bound_as_is(a.code) || entry_writable(a.code)) {
    set_slot(slot, a.entry, storage_address(a), a.module);
    return;
  }
  // A constant: its value becomes a temporary on the matching stack.
  Operand stack_operand;
  switch (a.code) {
    case kByteConstant:
    case kShortConstant:
    case kLongConstant:
      stack_operand = kLongTop;
      break;
    case kRealConstant:
    case kDecimalConstant:
      stack_operand = kRealTop;
      break;
    case kStringConstant:
      stack_operand = kStringTop;
      break;
    default:
      raise_error(kExternalParameterTypeMismatch, parameter_text(index));
  }
  {
    // The inner block ends the caller's context before the slot is written. The constant is read
    // there and its value pushed, so that bind_to_stack_top finds it on top.
    CallerContext context(b.caller, b.caller_module);
    ValueDescriptor src, dst;
    fetch_operand(arg, src, Access::kRead);
    fetch_operand(stack_operand, dst, Access::kWrite);
    convert(src, dst);
  }
  bind_to_stack_top(b, slot, stack_operand);
}

void bind_value(const Binding& b, const EntryRef& parameter, size_t index, bool passed) {
  ValueDescriptor dst;
  // The destination is fetched while the called procedure's context is still current; after the
  // switch below the parameter would be looked up in the caller's.
  fetch_entry(parameter, dst, Access::kWrite);
  if (!passed) {
    // The parameter is written even when omitted, so it does not keep what its storage held
    // before.
    ValueDescriptor empty = string_value("");
    convert(empty, dst);
    return;
  }
  Operand arg = b.arguments[index];
  if (is_stack_top(arg)) {
    ValueDescriptor value = *b.from_stacks[index];
    convert(value, dst);
    return;
  }
  // Special operands have no declaration entry to resolve, so they skip this test.
  if (!is_special_operand(arg) && bound_as_is(resolve_operand_in(arg, b.caller).code))
    raise_error(kExternalParameterExpected, parameter_text(index));
  CallerContext context(b.caller, b.caller_module);
  ValueDescriptor src;
  fetch_operand(arg, src, Access::kRead);
  convert(src, dst);
}

void bind_arguments(Binding& b) {
  Engine& e = engine();
  EntryRef header = entry_at(e.current.decl_table, e.current);
  size_t declared = 0;
  // A declaration table that starts with neither header counts as declaring no parameters.
  if (header.code == kProcedureHeader || header.code == kFunctionHeader)
    declared = header.bytes.u8(3).value_or(0);
  size_t passed = b.arguments.size();
  // Passing too many is an error, while passing too few leaves the last ones omitted. Three
  // declared and four passed give "3 DEFINED - 4 PASSED".
  if (passed > declared) {
    char text[64];
    std::snprintf(text, sizeof text, "%zu DEFINED - %zu PASSED", declared, passed);
    raise_error(kIncorrectParameterCount, text);
  }
  if (declared == 0) return;
  take_stack_arguments(b);
  // One flag byte per declared parameter tells whether it was passed: three declared and two
  // passed give 1, 1, 0.
  uint8_t* flags = far_bytes(storage_address(header), declared);
  std::memset(flags, 0, declared);
  for (size_t i = declared; i-- > 0;) {
    // Parameter operands are 16-bit words from offset 7 of the header entry, so the third one is
    // at 7 + 2 * 2 = 11.
    Operand op = header.bytes.u16(7 + 2 * i).value_or(kOmitted);
    EntryRef parameter = resolve_operand(op);
    bool given = i < passed;
    if (parameter.code == kReferenceParameter)
      bind_reference(b, parameter, i, given);
    else
      bind_value(b, parameter, i, given);
    if (given) flags[i] = 1;
  }
}

}  // namespace

int call_procedure(std::span<const Operand> arguments, Operand procedure, uint8_t kind) {
  Engine& e = engine();
  if (kind > kCallStringFunction) raise_error(kInternalInvalidOperand);
  EntryRef entry = resolve_operand(procedure);
  if (entry.code != kProcedure) raise_error(kProcedureNotFound);
  const uint8_t* row = far_bytes(storage_address(entry), kProcedureEntrySize);
  FarAddress header = load_u32(row + 18);
  const uint8_t* h = far_bytes(header, kModuleHeaderSize);
  const std::function<void()>* code = module_code(load_u16(h + 1));
  if (!code) raise_error(kProcedureNotFound);
  ModulePair callee{load_u32(h + 3), load_u32(h + 7)};

  // Must come before the frame is pushed and the context switched: it takes the caller's context,
  // and the present stack size is the index the new frame will get.
  Binding b{arguments, e.current, e.current_module, e.call_stack.size(), {}};
  push_frame(frame_of_current(kind));
  e.current_module = header;
  e.current = callee;
  bind_arguments(b);

  // Runs a copy, so the callable stays alive even if the stored one is replaced during the call.
  std::function<void()> run = *code;
  run();
  // The procedure's RETURN popped its frame; anything else is a procedure
  // that left without RETURN.
  if (e.call_stack.size() != b.frame) raise_error(kMissingReturn);
  return last_result;
}

int RETURN(uint16_t flag, Operand value) {
  Engine& e = engine();
  ValueDescriptor source;
  bool has_source = false;
  if (flag != 0) {
    // With a nonzero flag the operand is itself the 16-bit constant, not a reference: 65535 means
    // -1.
    source = short_value(int16_t(value));
    has_source = true;
  } else if (value != kOmitted) {
    // Read before any frame is removed, since the operand belongs to the context current at the
    // RETURN.
    fetch_operand(value, source, Access::kRead);
    has_source = true;
  }

  // Argument frames still open on top are unwound first, so that the frame below is that of the
  // procedure call.
  while (!e.call_stack.empty() && e.call_stack.back().kind == kCallArguments) {
    restore_from(e.call_stack.back());
    e.call_stack.pop_back();
  }
  // With no call open, RETURN ends the program with code 0.
  if (e.call_stack.empty()) program_exit(0);
  // A copy, because it is still needed after the frame is popped.
  CallFrame f = e.call_stack.back();

  ValueDescriptor result;
  // The result is converted to the function's type while the procedure's context and temporaries
  // still exist. A function that returns no value still gets a result, so its caller finds an
  // element to pop.
  if (f.kind >= kCallLongFunction && f.kind <= kCallStringFunction) {
    result = f.kind == kCallLongFunction   ? long_value(0)
             : f.kind == kCallRealFunction ? real_value(0)
                                           : string_value("");
    if (!has_source) source = string_value("");
    convert(source, result);
  }

  // Has to run before restore_from, which replaces the declaration table passed here.
  if (hooks().close_procedure_screens) hooks().close_procedure_screens(e.current.decl_table);
  restore_from(f);
  e.call_stack.pop_back();
  // Temporaries are dropped before the result is pushed. In the other order, a LONG function with
  // one LONG temporary would lose its result and leave the temporary in its place.
  for (int i = 0; i < f.long_temporaries; ++i) e.long_stack.drop();
  for (int i = 0; i < f.real_temporaries; ++i) e.real_stack.drop();
  for (int i = 0; i < f.string_temporaries; ++i) e.string_stack.drop();

  switch (f.kind) {
    case kCallLongFunction:
      push_long(load_i32(result.value.data()));
      break;
    case kCallRealFunction:
      push_real(load_f64(result.value.data()));
      break;
    case kCallStringFunction:
      push_string(
          std::string_view(reinterpret_cast<const char*>(result.value.data()), result.length));
      break;
    default:
      break;
  }
  last_result = int(f.kind) - 1;
  return last_result;
}

}  // namespace zv
