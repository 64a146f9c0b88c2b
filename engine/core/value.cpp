// Fetching operands into value descriptors, and the descriptor temporaries.
#include "engine/core/value.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/core/convert.h"
#include "engine/core/decl_table.h"
#include "engine/core/hooks.h"
#include "engine/core/run_error.h"

namespace zv {

namespace {

constexpr uint8_t kStringPictureKind = 5;

ValueDescriptor temporary(ValueType t, uint16_t length) {
  ValueDescriptor d;
  d.type = t;
  d.length = length;
  return d;
}

// The picture entry named by an operand stored inside `e`.
EntryRef picture_of(const EntryRef& e, size_t at) {
  auto op = e.bytes.u16(at);
  if (!op) raise_error(kInternalInvalidOperand);
  EntryRef p = resolve_operand_in(*op, e.module);
  if (p.code != kPicture) raise_error(kInternalInvalidOperand);
  return p;
}

// The caller sets d.type first, because a string picture turns a screen picture into a screen
// string and anything else into a string variable. Other pictures leave the type as it was.
void set_picture(ValueDescriptor& d, const EntryRef& e, size_t at) {
  EntryRef p = picture_of(e, at);
  d.picture = p.entry;
  d.length = *p.bytes.u8(1);
  if ((*p.bytes.u8(2) & 0x07) == kStringPictureKind) {
    d.type = d.type == ValueType::kScreenPicture ? ValueType::kScreenString : ValueType::kStringVar;
  }
}

// Without a hook, or when the hook finds no place, the row, column and attribute keep the zeros
// that fetch_entry() put there.
void set_screen_place(ValueDescriptor& d, const EntryRef& e) {
  d.on_screen = false;
  if (!hooks().screen_place) return;
  if (auto place = hooks().screen_place(e)) {
    d.on_screen = true;
    d.row = place->row;
    d.column = place->column;
    d.attribute = place->attribute;
  }
}

// Tells whether a far address lies on one of the three evaluation stacks. `type` is written only
// when the answer is true.
bool is_stack_region(uint8_t region, ValueType& type) {
  Engine& en = engine();
  if (region == en.long_stack.region())
    type = ValueType::kLongVar;
  else if (region == en.real_stack.region())
    type = ValueType::kRealVar;
  else if (region == en.string_stack.region())
    type = ValueType::kStringVar;
  else
    return false;
  return true;
}

}  // namespace

ValueDescriptor long_value(int32_t v) {
  ValueDescriptor d = temporary(ValueType::kLongTemp, 4);
  store_i32(d.value.data(), v);
  return d;
}

ValueDescriptor short_value(int16_t v) {
  ValueDescriptor d = temporary(ValueType::kShortTemp, 2);
  // The cast keeps the bit pattern, so -1 is stored as 0xFFFF and reads back as -1.
  store_u16(d.value.data(), uint16_t(v));
  return d;
}

ValueDescriptor byte_value(uint8_t v) {
  ValueDescriptor d = temporary(ValueType::kByteTemp, 1);
  d.value[0] = v;
  return d;
}

ValueDescriptor real_value(double v) {
  ValueDescriptor d = temporary(ValueType::kRealTemp, 8);
  store_f64(d.value.data(), v);
  return d;
}

ValueDescriptor string_value(std::string_view text) {
  size_t n = std::min<size_t>(text.size(), 255);
  ValueDescriptor d = temporary(ValueType::kStringTemp, uint16_t(n));
  // An empty view may have a null data pointer, which memcpy must not be given.
  if (n) std::memcpy(d.value.data(), text.data(), n);
  return d;
}

ValueDescriptor decimal_value(uint8_t digits, uint8_t decimals, double v) {
  // The size is limited to the 257 bytes of the descriptor's buffer. DECIMAL(7, 2) needs (7 + 2 +
  // 2) / 2 = 5 bytes.
  size_t size = std::min<size_t>(decimal_size(digits, decimals), 257);
  ValueDescriptor d = temporary(ValueType::kDecimalTemp, uint16_t(size));
  d.digits = digits;
  d.decimals = decimals;
  real_to_decimal(v, digits, decimals, std::span<uint8_t>(d.value.data(), size));
  return d;
}

bool entry_readable(uint8_t c) {
  return (c >= 10 && c <= 36) || c == 41 || c == 43 || (c >= 45 && c <= 48) || c == 56;
}

// The readable codes without 13 to 19.
bool entry_writable(uint8_t c) {
  return (c >= 10 && c <= 12) || (c >= 20 && c <= 36) || c == 41 || c == 43 ||
         (c >= 45 && c <= 48) || c == 56;
}

void fetch_entry(const EntryRef& e, ValueDescriptor& d, Access access, FarAddress storage) {
  // Every field is reset but the temporaries' bytes, which no entry's value
  // uses: clearing and copying those would cost more than the rest.
  static const ValueDescriptor kBlank{};
  // The partial copy below stops where `value` begins, so a field placed after it would keep its
  // old contents. The assertion allows fewer than 8 bytes behind the buffer, room for padding
  // only.
  static_assert(std::is_trivially_copyable_v<ValueDescriptor> &&
                offsetof(ValueDescriptor, value) + sizeof kBlank.value + 8 >
                    sizeof(ValueDescriptor));
  std::memcpy(static_cast<void*>(&d), &kBlank, offsetof(ValueDescriptor, value));
  if (e.code == kReferenceParameter) {
    FarAddress slot_at = storage_address(e);
    // The slot holds four 32-bit addresses: the declaration entry, the bound storage, and the
    // declaration table and data area of the module that the entry belongs to.
    const uint8_t* slot = far_bytes(slot_at, 16);
    FarAddress entry = load_u32(slot), bound = load_u32(slot + 4);
    ModulePair pair{load_u32(slot + 8), load_u32(slot + 12)};
    if (entry == kNoAddress) raise_error(kExternalParameterNotPassed);
    ValueType stack_type;
    if (is_stack_region(far_region(bound), stack_type)) {
      d.type = stack_type;
      if (stack_type == ValueType::kLongVar)
        d.length = 4;
      else if (stack_type == ValueType::kRealVar)
        d.length = 8;
      else {
        // A string on the stack has its length byte in front. The bytes 3, 'A', 'B', 'C' give
        // length 3 and the address of 'A'.
        d.length = *far_bytes(bound, 1);
        bound = far_add(bound, 1);
      }
      d.address = bound;
      return;
    }
    ModuleContextScope scope(pair);
    EntryRef target = entry_at(entry, pair);
    if (target.code == kReferenceParameter)
      raise_error(kInternalInvalidOperand);  // slots never chain
    // The bound address replaces the entry's own storage address, so a parameter can stand for a
    // single array element. The recursion goes one level deep, because a target that is itself a
    // reference parameter was refused above.
    fetch_entry(target, d, access, bound);
    return;
  }

  // kReadWrite sets both flags and so needs both permissions; the read check comes first and
  // decides which error is raised.
  bool read = access != Access::kWrite, write = access != Access::kRead;
  if (read && !entry_readable(e.code)) raise_error(kInternalReadDenied);
  if (write && !entry_writable(e.code)) raise_error(kInternalWriteDenied);

  d.entry = e.entry;
  d.decl_table = e.module.decl_table;
  d.data_area = e.module.data_area;
  d.address = storage != kNoAddress ? storage : storage_address(e);
  const ByteView& b = e.bytes;
  // A position past the end of the entry's bytes reads as 0 instead of failing.
  auto u8 = [&](size_t at) { return b.u8(at).value_or(0); };
  auto u16 = [&](size_t at) { return b.u16(at).value_or(0); };
  // The digits and the decimals are neighbouring bytes, with the digits at `at`.
  auto decimal = [&](ValueType t, size_t at) {
    d.type = t;
    d.digits = u8(at);
    d.decimals = u8(at + 1);
    d.length = uint16_t(decimal_size(d.digits, d.decimals));
  };
  auto simple = [&](ValueType t, uint16_t len) {
    d.type = t;
    d.length = len;
  };

  switch (e.code) {
    case kMenuItem:
      simple(ValueType::kScreenString, u8(19));
      set_screen_place(d, e);
      break;
    case kScreenText:
      simple(ValueType::kScreenString, u8(9));
      set_screen_place(d, e);
      break;
    case kPictureDisplay:
    case kPictureItem:
      d.type = ValueType::kScreenPicture;
      // The type is already set here because set_picture() looks at it to choose between a screen
      // string and a string variable.
      set_picture(d, e, e.code == kPictureDisplay ? 9 : 13);
      set_screen_place(d, e);
      break;
    case kByteConstant:
      simple(ValueType::kByteVar, 1);
      break;
    case kShortConstant:
      simple(ValueType::kShortVar, 2);
      break;
    case kLongConstant:
      simple(ValueType::kLongVar, 4);
      break;
    case kRealConstant:
    // A decimal constant is fetched as an 8-byte REAL, not as packed digits.
    case kDecimalConstant:
      simple(ValueType::kRealVar, 8);
      break;
    case kStringConstant:
      simple(ValueType::kStringVar, u8(1));
      break;
    case kPicture:
      simple(ValueType::kPictureVar, u8(1));
      // A picture entry fetched as a value is its own picture, so no operand has to be resolved as
      // in set_picture().
      d.picture = e.entry;
      if ((u8(2) & 0x07) == kStringPictureKind) d.type = ValueType::kStringVar;
      break;
    // A group is handled as one string over its whole storage, with a 16-bit length because it may
    // exceed 255 bytes. Records, memos and file texts are treated alike.
    case kGroup:
      simple(ValueType::kStringVar, u16(4));
      break;
    case kByteVariable:
    case kByteField:
    case kEntry46:
      simple(ValueType::kByteVar, 1);
      break;
    case kShortVariable:
    case kShortField:
      simple(ValueType::kShortVar, 2);
      break;
    case kLongVariable:
    case kLongField:
      simple(ValueType::kLongVar, 4);
      break;
    case kRealVariable:
    case kRealField:
      simple(ValueType::kRealVar, 8);
      break;
    case kDecimalVariable:
      decimal(ValueType::kDecimalVar, 4);
      break;
    // Fields keep their size data three bytes further on than variables do: 7 against 4, for
    // decimals, strings and pictures alike.
    case kDecimalField:
      decimal(ValueType::kDecimalVar, 7);
      break;
    case kStringVariable:
      simple(ValueType::kStringVar, u8(4));
      break;
    case kStringField:
      simple(ValueType::kStringVar, u8(7));
      break;
    case kPictureVariable:
      d.type = ValueType::kPictureVar;
      set_picture(d, e, 4);
      break;
    case kPictureField:
      d.type = ValueType::kPictureVar;
      set_picture(d, e, 7);
      break;
    case kReportPictureField:
      d.type = ValueType::kPictureVar;
      set_picture(d, e, 6);
      break;
    case kRecord:
      simple(ValueType::kStringVar, u16(7));
      break;
    case kMemo:
    case kFileText:
      simple(ValueType::kStringVar, u16(4));
      break;
    case kReportLine:
      simple(ValueType::kStringVar, u16(10));
      break;
    case kReportStringField:
      simple(ValueType::kStringVar, u8(6));
      break;
    default:
      // Reached by codes that pass the permission tests but have no case above. A read-write
      // access reports the read error.
      raise_error(read ? kInternalReadDenied : kInternalWriteDenied);
  }
}

// For the three value stacks only the type is noted, and the value stays on its stack until it is
// converted or read. An array element differs: its reference is popped right here, so several
// elements must be fetched in the reverse order of their pushes.
void fetch_operand(Operand op, ValueDescriptor& d, Access access) {
  switch (op) {
    case kLongTop:
      d = temporary(ValueType::kLongStack, 4);
      return;
    case kRealTop:
      d = temporary(ValueType::kRealStack, 8);
      return;
    case kStringTop:
      // The length stays 0 because the string has not been looked at yet.
      d = temporary(ValueType::kStringStack, 0);
      return;
    case kElementTop: {
      ElementRef el = pop_element();
      ModulePair pair{el.decl_table, el.data_area};
      ModuleContextScope scope(pair);
      // el.storage is the element's address as worked out by subscript(). Without it the fetch
      // would fall back on the storage address of the entry itself.
      fetch_entry(entry_at(el.entry, pair), d, access, el.storage);
      return;
    }
    case kOmitted:
    case kInvalidOperand:
      raise_error(kInternalInvalidOperand);
    default:
      fetch_entry(resolve_operand(op), d, access);
  }
}

}  // namespace zv
