#include "tools/csv_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/bytes.h"
#include "engine/core/convert.h"
#include "engine/core/date.h"
#include "engine/core/time_value.h"
#include "platform/cp437.h"

namespace zv::tools {

namespace {

std::string trim_right(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string real_text(double v) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool parse_real(std::string_view s, double& out) {
  if (s.empty()) {
    out = 0;
    return true;
  }
  if (s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool parse_int(std::string_view s, long long& out) {
  if (s.empty()) {
    out = 0;
    return true;
  }
  if (s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Reads exactly `width` digits (or 1 to width when width is negative).
bool digits_at(std::string_view s, size_t& pos, int width, int& out) {
  int max = width < 0 ? -width : width;
  int n = 0;
  out = 0;
  while (pos < s.size() && n < max && s[pos] >= '0' && s[pos] <= '9') {
    out = out * 10 + (s[pos++] - '0');
    ++n;
  }
  return width < 0 ? n > 0 : n == width;
}

int32_t parse_date(std::string_view s) {
  size_t p = 0;
  int y, m, d;
  if (!digits_at(s, p, 4, y) || p >= s.size() || s[p++] != '-' || !digits_at(s, p, 2, m) ||
      p >= s.size() || s[p++] != '-' || !digits_at(s, p, 2, d) || p != s.size())
    return -1;
  if (y < 1801) return -1;
  return date_to_day(m, d, y);
}

int32_t parse_time(std::string_view s) {
  size_t p = 0;
  int h, m, sec = 0, cc = 0;
  if (!digits_at(s, p, -2, h) || p >= s.size() || s[p++] != ':' || !digits_at(s, p, 2, m))
    return -1;
  if (p < s.size()) {
    if (s[p++] != ':' || !digits_at(s, p, 2, sec)) return -1;
    if (p < s.size()) {
      if (s[p++] != '.' || !digits_at(s, p, 2, cc) || p != s.size()) return -1;
    }
  }
  return time_to_value(h, m, sec, cc);
}

}  // namespace

std::vector<ToolField> tool_fields(const FileLayout& layout,
                                   const std::vector<std::string>& date_fields,
                                   const std::vector<std::string>& time_fields) {
  std::vector<ToolField> out;
  for (const FieldDescriptor& d : layout.fields) {
    ToolField f;
    std::string name = trim_right(d.name);
    auto colon = name.find(':');
    f.column = colon == std::string::npos ? name : name.substr(colon + 1);
    f.offset = d.offset;
    f.length = d.length;
    f.digits = d.digits;
    f.decimals = d.decimals;
    auto named = [&](const std::vector<std::string>& list) {
      return std::find(list.begin(), list.end(), name) != list.end();
    };
    switch (d.type) {
      case kFieldLong:
        f.form = named(date_fields)   ? FieldForm::Date
                 : named(time_fields) ? FieldForm::Time
                                      : FieldForm::Integer;
        if (d.length != 4) f.form = FieldForm::Raw;
        break;
      case kFieldReal:
        f.form = d.length == 8 ? FieldForm::Real : FieldForm::Raw;
        break;
      case kFieldDecimal:
        f.form =
            decimal_size(d.digits, d.decimals) == d.length ? FieldForm::Decimal : FieldForm::Raw;
        break;
      case kFieldString:
        f.form = FieldForm::Text;
        break;
      default:
        f.form = FieldForm::Raw;
    }
    out.push_back(f);
  }
  if (layout.has_memo()) {
    ToolField f;
    f.column = trim_right(layout.memo_name);
    if (f.column.empty()) f.column = "MEMO";
    f.form = FieldForm::Text;
    f.offset = 0;
    f.length = layout.memo_length;
    out.push_back(f);
  }
  return out;
}

bool is_numeric_form(FieldForm form) {
  return form == FieldForm::Integer || form == FieldForm::Real || form == FieldForm::Decimal;
}

std::string decode_field(const ToolField& f, std::span<const uint8_t> bytes) {
  if (size_t(f.offset) + f.length > bytes.size()) return {};
  const uint8_t* p = bytes.data() + f.offset;
  switch (f.form) {
    case FieldForm::Text:
      return platform::cp437_string_to_utf8(
          trim_right(std::string_view(reinterpret_cast<const char*>(p), f.length)));
    case FieldForm::Integer:
      return std::to_string(load_i32(p));
    case FieldForm::Real:
      return real_text(load_f64(p));
    case FieldForm::Decimal: {
      double v = decimal_to_real(std::span<const uint8_t>(p, f.length), f.digits, f.decimals);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*f", int(f.decimals), v);
      return std::strcmp(buf, "-0") == 0 ? "0" : buf;
    }
    case FieldForm::Date: {
      int32_t day = load_i32(p);
      if (day == 0) return {};
      CalendarDate d;
      if (day_to_date(day, d) != 0) return std::to_string(day);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
      return buf;
    }
    case FieldForm::Time: {
      int32_t v = load_i32(p);
      if (v == 0) return {};
      TimeOfDay t;
      if (value_to_time(v, t) != 0) return std::to_string(v);
      char buf[24];
      if (t.hundredths)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", t.hours, t.minutes, t.seconds,
                      t.hundredths);
      else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hours, t.minutes, t.seconds);
      return buf;
    }
    case FieldForm::Raw: {
      std::string out;
      char buf[4];
      for (size_t i = 0; i < f.length; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", p[i]);
        out += buf;
      }
      return out;
    }
  }
  return {};
}

std::string encode_field(const ToolField& f, std::string_view text, std::span<uint8_t> bytes) {
  if (size_t(f.offset) + f.length > bytes.size()) return "field lies outside the record";
  uint8_t* p = bytes.data() + f.offset;
  const std::string_view t = trim(text);
  switch (f.form) {
    case FieldForm::Text: {
      std::string cp;
      for (size_t i = 0; i < text.size();) {
        platform::Utf8Step s = platform::decode_utf8(text.substr(i));
        if (s.length == 0 || s.cp == U'\uFFFD') return "is not valid UTF-8";
        auto c = platform::unicode_to_cp437(s.cp);
        if (!c) return "holds a character the files cannot store";
        cp += char(*c);
        i += s.length;
      }
      cp = trim_right(cp);
      if (cp.size() > f.length) return "is longer than " + std::to_string(f.length) + " characters";
      std::memset(p, ' ', f.length);
      std::memcpy(p, cp.data(), cp.size());
      return {};
    }
    case FieldForm::Integer: {
      long long v;
      if (!parse_int(t, v) || v < INT32_MIN || v > INT32_MAX) return "is not a whole number";
      store_i32(p, int32_t(v));
      return {};
    }
    case FieldForm::Real: {
      double v;
      if (!parse_real(t, v)) return "is not a number";
      store_f64(p, v);
      return {};
    }
    case FieldForm::Decimal: {
      double v;
      if (!parse_real(t, v)) return "is not a number";
      double limit = std::pow(10.0, f.digits);
      if (std::fabs(v) >= limit)
        return "has more than " + std::to_string(f.digits) + " digits before the point";
      real_to_decimal(v, f.digits, f.decimals, std::span<uint8_t>(p, f.length));
      return {};
    }
    case FieldForm::Date: {
      int32_t day = t.empty() ? 0 : parse_date(t);
      if (day < 0) return "is not a date (YYYY-MM-DD, 1801 to 2099)";
      store_i32(p, day);
      return {};
    }
    case FieldForm::Time: {
      int32_t v = t.empty() ? 0 : parse_time(t);
      if (v < 0) return "is not a time (hh:mm:ss)";
      store_i32(p, v);
      return {};
    }
    case FieldForm::Raw: {
      if (t.size() != size_t(f.length) * 2)
        return "is not " + std::to_string(f.length) + " hex bytes";
      std::vector<uint8_t> out(f.length);
      for (size_t i = 0; i < f.length; ++i) {
        unsigned v;
        if (std::sscanf(std::string(t.substr(i * 2, 2)).c_str(), "%2x", &v) != 1)
          return "is not hex bytes";
        out[i] = uint8_t(v);
      }
      std::memcpy(p, out.data(), out.size());
      return {};
    }
  }
  return {};
}

}  // namespace zv::tools
