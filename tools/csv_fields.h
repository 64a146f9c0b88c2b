// The decoded text form of a record's fields, shared by export and import:
// strings right-trimmed (code page 437 shown as UTF-8), numbers as numbers,
// dates as ISO dates (YYYY-MM-DD), times as hh:mm:ss (with .cc when the
// hundredths are not zero), ZIP codes and telephone numbers as the program
// shows them (02134-0000, (617)555-0100), the memo as its lines joined by
// line breaks.  An empty text stands for a zero date, time or number and
// for a blank string.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/file_declaration.h"

namespace zv::tools {

enum class FieldForm { Text, Integer, Real, Decimal, Date, Time, Pattern, Notes, Raw };

struct ToolField {
  std::string column;  // name without the prefix: "COMPANY"
  FieldForm form = FieldForm::Text;
  uint16_t offset = 0;
  uint16_t length = 0;
  uint8_t digits = 0;
  uint8_t decimals = 0;
  std::string pattern;      // Pattern: "#####-####", each # a digit
  uint16_t line_width = 0;  // Notes: the width of a line of the notes area
};

// What the field types alone do not tell: which LONG fields hold dates and
// times, which whole-number DECIMAL fields are shown through a digit
// pattern, and how wide a line of the memo's notes area is.  Field names
// with prefix ("SAL:DATE").
struct FieldForms {
  std::vector<std::string> date_fields;
  std::vector<std::string> time_fields;
  std::vector<std::pair<std::string, std::string>> patterns;  // field, pattern
  uint16_t notes_width = 0;                                   // 0: one line
};

// The columns of a file: its fields in declaration order and, when it has a
// memo, the memo under its declared name.
std::vector<ToolField> tool_fields(const FileLayout& layout, const FieldForms& forms);

// The text of a field of the record data (or of the memo for the memo
// column: offset 0 and the memo length).
std::string decode_field(const ToolField& f, std::span<const uint8_t> bytes);
// True when the decoded text is a number to be written without quotes in
// JSON (and is not empty).
bool is_numeric_form(FieldForm form);

// Stores the text into the field's bytes.  Returns the reason when the
// text does not fit the field (the bytes are then unchanged), else empty.
std::string encode_field(const ToolField& f, std::string_view text, std::span<uint8_t> bytes);

}  // namespace zv::tools
