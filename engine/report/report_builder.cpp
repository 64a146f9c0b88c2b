/*
 * Builds a report's entries in a declaration table: the report, its lines and their fields. A line
 * is first put together in memory as text plus a list of fields, each with its position in that
 * text; only adding it to the table turns these positions into data-area offsets. The report entry
 * comes first because its lines carry its operand. The header and footer operands are known only
 * once those lines exist, so they are patched into the report entry afterwards.
 */
#include "engine/report/report_builder.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/decl_table.h"
#include "engine/core/run_error.h"

namespace zv {
namespace {

// Table offset of an operand that belongs to the builder's table.
std::optional<uint32_t> table_offset(const DeclBuilder& b, Operand op) {
  // An operand gets an offset only if it is an ordinary one, its global bit fits this builder's
  // table, and it lies inside that table.
  if (is_special_operand(op)) return std::nullopt;
  bool global = is_global_operand(op);
  if (global != (b.scope() == DeclBuilder::kGlobalTable)) return std::nullopt;
  uint32_t off = op & ~kGlobalBit;
  if (off >= b.table().size()) return std::nullopt;
  return off;
}

// Overwrites two bytes of an entry already in the table; both must lie within the table, or an
// error is raised.
void patch_u16(DeclBuilder& b, Operand entry, size_t at, uint16_t v) {
  std::optional<uint32_t> off = table_offset(b, entry);
  if (!off || *off + at + 2 > b.table().size()) raise_error(kInternalInvalidOperand);
  store_u16(b.table().data() + *off + at, v);
}

}  // namespace

// ---- ReportLine ---------------------------------------------------------------

ReportLine& ReportLine::raw(std::string_view bytes) {
  text_.insert(text_.end(), bytes.begin(), bytes.end());
  return *this;
}

ReportLine& ReportLine::blanks(size_t n) {
  text_.insert(text_.end(), n, ' ');
  return *this;
}

// Columns count from 1 after the last line feed or carriage return: "AB\nCD" has two bytes after
// the break, so the next column is 3, and an empty text gives 1.
int ReportLine::column() const {
  auto last_break =
      std::find_if(text_.rbegin(), text_.rend(), [](uint8_t c) { return c == '\n' || c == '\r'; });
  return int(std::distance(text_.rbegin(), last_break)) + 1;
}

ReportLine& ReportLine::at(int column) {
  int now = this->column();
  // A column already reached or passed adds nothing; the text is never shortened.
  if (column > now) blanks(size_t(column - now));
  return *this;
}

ReportLine& ReportLine::literal(std::string_view text, std::string_view name) {
  // The field's length is a single byte, so a literal is cut at 255 characters.
  size_t length = std::min<size_t>(text.size(), 255);
  fields_.push_back(Field{text_.size(), TextStringField{0, uint8_t(length)}, std::string(name)});
  return raw(text.substr(0, length));
}

ReportLine& ReportLine::string_field(Operand source, uint8_t length) {
  // The position is taken before the blanks are added, so it is where the field's storage starts;
  // printing later fills those blanks from the source.
  fields_.push_back(Field{text_.size(), ReportStringField{0, source, length}, {}});
  return blanks(length);
}

ReportLine& ReportLine::picture_field(Operand source, Operand picture, uint8_t width) {
  // A width of 0 asks for the picture's own width, which can be looked up only when the line has a
  // table.
  if (width == 0 && table_) width = picture_width_in(*table_, picture);
  if (width == 0) throw std::invalid_argument("report picture field without a width");
  fields_.push_back(Field{text_.size(), ReportPictureField{0, source, picture}, {}});
  return blanks(width);
}

ReportLine& ReportLine::text_picture(Operand picture, uint8_t width, std::string_view name) {
  fields_.push_back(Field{text_.size(), TextPictureField{0, picture}, std::string(name)});
  return blanks(width);
}

ReportLine& ReportLine::text_string(uint8_t length, std::string_view name) {
  fields_.push_back(Field{text_.size(), TextStringField{0, length}, std::string(name)});
  return blanks(length);
}

ReportLine& ReportLine::end_row(std::string_view row_end) {
  return raw(row_end);
}

ReportLine& ReportLine::printed_lines(uint16_t n) {
  printed_lines_ = n;
  return *this;
}

uint16_t ReportLine::line_count() const {
  if (printed_lines_) return *printed_lines_;
  // Unless set by hand, the count is that of the line feeds, so "\r\n" counts once. Pagination
  // adds this number to the lines on the page.
  return uint16_t(std::count(text_.begin(), text_.end(), uint8_t('\n')));
}

// ---- building -------------------------------------------------------------------

uint8_t picture_width_in(const DeclBuilder& b, Operand picture) {
  std::optional<uint32_t> off = table_offset(b, picture);
  // The width is the byte after the entry's code; 0 means that the operand is no picture of this
  // table.
  if (!off || *off + 2 > b.table().size() || b.table()[*off] != kPicture) return 0;
  return b.table()[*off + 1];
}

Operand add_report_line(DeclBuilder& b, const ReportLine& line, Operand report,
                        std::string_view name) {
  ReportLineEntry e;
  e.report = report;
  e.printed_lines = line.line_count();
  e.field_count = uint16_t(line.fields().size());
  e.text_length = uint16_t(line.text().size());
  auto bytes = e.encode();
  Operand op = b.raw_entry(bytes, line.text().size(), 1, name, ' ');
  // The text's place in the data area is read back from byte 1 of the new entry, the same position
  // that was passed to raw_entry.
  uint32_t text_offset = load_off24(b.table().data() + (op & ~kGlobalBit) + 1);
  if (!line.text().empty()) b.write_data(text_offset, line.text());

  for (const ReportLine::Field& f : line.fields()) {
    ReportField entry = f.entry;
    // With the line's text at 200, a field at position 5 gets offset 205.
    std::visit([&](auto& x) { x.text_offset = text_offset + uint32_t(f.at); }, entry);
    size_t size = 0;
    auto fb = encode_report_field(entry, &size);
    // Field entries must follow their line entry directly and in order, since printing finds them
    // by stepping field_count entries on from it.
    b.raw_entry(std::span<const uint8_t>(fb.data(), size), 0, {}, f.name);
  }
  return op;
}

ReportBuilder::ReportBuilder(DeclBuilder& b, std::string_view name, const ReportOptions& o)
    : b_(b) {
  ReportEntry e;
  e.line_count_var = o.line_count;
  e.page_count_var = o.page_count;
  e.device = o.device;
  e.page_length = o.page_length;
  auto bytes = e.encode();
  report_ = b.raw_entry(bytes, kReportBlockSize, 12, name);
  uint32_t block = load_off24(b.table().data() + (report_ & ~kGlobalBit) + 12);
  b.write_data(block, ReportBlock{}.encode());
}

Operand ReportBuilder::line(const ReportLine& line, std::string_view name) {
  return add_report_line(b_, line, report_, name);
}

Operand ReportBuilder::header(const ReportLine& line, std::string_view name) {
  Operand op = add_report_line(b_, line, report_, name);
  // Printing knows the header by this operand in the report entry; without it the line would print
  // as a detail line.
  patch_u16(b_, report_, 8, op);
  return op;
}

Operand ReportBuilder::footer(const ReportLine& line, std::string_view name) {
  Operand op = add_report_line(b_, line, report_, name);
  patch_u16(b_, report_, 10, op);
  return op;
}

}  // namespace zv
