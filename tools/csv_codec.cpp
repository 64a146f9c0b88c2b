/*
 * Splits CSV text into records and writes values back out as CSV, JSON strings or printable
 * message text. The reader keeps its position, line count and last error between calls, so records
 * come strictly in order and error() has to be looked at before the next call clears it. The
 * writing functions keep no state.
 */
#include "tools/csv_codec.h"

#include <cstdio>

namespace zv::tools {

// Only the end of the text gives nullopt; a malformed record gives an empty vector with error()
// set. A blank line is a record of one empty field, and "a," gives two fields, the second empty.
std::optional<std::vector<std::string>> CsvReader::next() {
  error_.clear();
  if (pos_ >= text_.size()) return std::nullopt;
  record_line_ = line_;
  std::vector<std::string> fields;
  std::string field;
  // Skips the rest of a malformed record's line.
  auto fail = [&](const char* why) {
    error_ = why;
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    if (pos_ < text_.size()) {
      ++pos_;
      ++line_;
    }
    return std::vector<std::string>{};
  };
  for (;;) {
    if (pos_ < text_.size() && text_[pos_] == '"') {
      // Quoted field.
      ++pos_;
      for (;;) {
        // Here the text is used up, so the whole rest has gone into this field and the next call
        // finds the end.
        if (pos_ >= text_.size()) return fail("a quoted field is not closed");
        char c = text_[pos_++];
        if (c == '"') {
          // A doubled quote stands for one and the field goes on; a single one closes it.
          if (pos_ < text_.size() && text_[pos_] == '"') {
            field += '"';
            ++pos_;
            continue;
          }
          break;
        }
        if (c == '\n') ++line_;
        field += c;
      }
      if (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\n' &&
          !(text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') &&
          !(text_[pos_] == '\r' && pos_ + 1 == text_.size()))
        return fail("text follows a closing quote");
    } else {
      while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\n') {
        char c = text_[pos_];
        // A CR ends the field only before an LF or at the end of the text; any other CR is data.
        if (c == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] == '\n')) break;
        if (c == '"') return fail("a quote inside an unquoted field");
        field += c;
        ++pos_;
      }
    }
    fields.push_back(std::move(field));
    // A moved-from string has no specified contents, so it is cleared before reuse.
    field.clear();
    if (pos_ >= text_.size()) break;
    if (text_[pos_] == ',') {
      ++pos_;
      continue;
    }
    // Both field branches stop at a CR only where it belongs to the line end, so it can be
    // dropped.
    if (text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') {
      ++pos_;
      ++line_;
    }
    break;
  }
  return fields;
}

std::string csv_field(std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csv_record(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += csv_field(fields[i]);
  }
  out += "\r\n";
  return out;
}

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative values below 0x20 and
  // escaped.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out;
}

}  // namespace zv::tools
