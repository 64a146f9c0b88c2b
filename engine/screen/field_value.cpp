/*
 * Moves values between screen fields and variables by fetching an operand into a ValueDescriptor
 * and then reading, converting or writing through it. Fetches run through fetch_in, which makes
 * the element's own module current for just that step. Strings with reachable storage are copied
 * directly, so their full length survives, while other values go through the engine's text and
 * number conversions. The text readers return empty text and the writers do nothing for an omitted
 * or special operand.
 */
#include "engine/screen/field_value.h"

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

bool fetchable(Operand op) {
  return op != kOmitted && !is_special_operand(op);
}

// The scope object ends with this function, so the module context covers the fetch alone and the
// caller's context is back before the descriptor is used.
void fetch_in(const ModulePair& m, Operand op, ValueDescriptor& d, Access access) {
  ModuleContextScope scope(m);
  fetch_operand(op, d, access);
}

// A string variable's storage, when it can be reached directly (memos are
// longer than the 255 characters a string temporary holds).
uint8_t* string_storage(const ValueDescriptor& d) {
  if (d.type != ValueType::kStringVar && d.type != ValueType::kPictureVar) return nullptr;
  if (d.address == kNoAddress || d.length == 0) return nullptr;
  return far_pointer(d.address, d.length);
}

// Text "AB" stored directly into a 5-byte string gives "AB" and three blanks, and longer text is
// cut at the variable's length. Without direct storage the text is first cut to 255 characters,
// the most a string temporary holds, and then converted.
void store_plain(ValueDescriptor& d, std::string_view text) {
  if (d.type == ValueType::kStringVar) {
    if (uint8_t* p = string_storage(d)) {
      size_t n = std::min(text.size(), size_t(d.length));
      std::memcpy(p, text.data(), n);
      std::memset(p + n, ' ', d.length - n);
      return;
    }
  }
  ValueDescriptor src = string_value(text.substr(0, std::min<size_t>(text.size(), 255)));
  convert(src, d);
}

}  // namespace

std::optional<VariableInfo> variable_info(const ModulePair& m, Operand var) {
  if (!fetchable(var)) return std::nullopt;
  ValueDescriptor d;
  fetch_in(m, var, d, Access::kRead);
  return VariableInfo{d.type, d.length};
}

std::string variable_text(const ModulePair& m, Operand var) {
  if (!fetchable(var)) return {};
  ValueDescriptor d;
  fetch_in(m, var, d, Access::kRead);
  if (d.type == ValueType::kStringVar) {
    if (const uint8_t* p = string_storage(d))
      return std::string(reinterpret_cast<const char*>(p), d.length);
  }
  return value_as_text(d);
}

std::string variable_value_text(const ModulePair& m, Operand var) {
  if (!fetchable(var)) return {};
  ValueDescriptor d;
  fetch_in(m, var, d, Access::kRead);
  if (d.type == ValueType::kStringVar) {
    if (const uint8_t* p = string_storage(d))
      return std::string(reinterpret_cast<const char*>(p), d.length);
  }
  // The formatted text is read back through the variable's own picture, so callers get the bare
  // value.
  if (is_picture_type(d.type) && d.picture != kNoAddress) {
    FarAddress pic = d.picture;
    std::string shown = value_as_text(d);
    return deformat_picture(shown, far_view(pic));
  }
  return value_as_text(d);
}

void store_variable_text(const ModulePair& m, Operand var, std::string_view text) {
  if (!fetchable(var)) return;
  ValueDescriptor d;
  fetch_in(m, var, d, Access::kWrite);
  store_plain(d, text);
}

void store_field_text(const ModulePair& m, Operand var, const std::optional<Picture>& picture,
                      std::string_view display_text) {
  if (!fetchable(var)) return;
  ValueDescriptor d;
  fetch_in(m, var, d, Access::kWrite);
  if (!picture || picture->kind == PictureKind::kString) {
    store_plain(d, display_text);
    return;
  }
  // Two pictures are at work here: the field's picture turns the display text into a value, and
  // the variable's own picture formats that value for storage.
  if (d.type == ValueType::kPictureVar && d.picture != kNoAddress) {
    std::string shown =
        format_picture(deformat_picture(display_text, *picture), far_view(d.picture));
    if (uint8_t* p = string_storage(d)) {
      size_t n = std::min(shown.size(), size_t(d.length));
      std::memcpy(p, shown.data(), n);
      std::memset(p + n, ' ', d.length - n);
      return;
    }
    store_plain(d, shown);
    return;
  }
  if (is_string_type(d.type)) {
    store_plain(d, display_text);
    return;
  }
  store_plain(d, deformat_picture(display_text, *picture));
}

void clear_variable(const ModulePair& m, Operand var) {
  store_variable_text(m, var, "");
}

// Unlike the other functions, this one rejects only an omitted operand, which reads as 0; special
// operands are still fetched.
int32_t read_number(const ModulePair& m, Operand op) {
  if (op == kOmitted) return 0;
  ValueDescriptor d;
  fetch_in(m, op, d, Access::kRead);
  return value_as_long(d);
}

void write_number(const ModulePair& m, Operand op, int32_t value) {
  if (!fetchable(op)) return;
  ValueDescriptor d;
  fetch_in(m, op, d, Access::kWrite);
  ValueDescriptor src = long_value(value);
  convert(src, d);
}

std::optional<Picture> operand_picture(const ModulePair& m, Operand picture) {
  if (!fetchable(picture)) return std::nullopt;
  EntryRef e = resolve_operand_in(picture, m);
  if (e.code != kPictureCode) return std::nullopt;
  return decode_picture(e.bytes);
}

std::string format_for_field(const std::optional<Picture>& picture, std::string_view value_text) {
  if (!picture) return std::string(value_text);
  return format_picture(value_text, *picture);
}

}  // namespace zv
