#include "engine/report/report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/date.h"
#include "engine/core/decl_table.h"
#include "engine/core/engine.h"
#include "engine/core/error_state.h"
#include "engine/core/picture.h"
#include "engine/core/procedure_table.h"
#include "engine/core/run_error.h"
#include "engine/core/value.h"
#include "engine/report/print_device.h"
#include "engine/report/report_entry.h"

namespace zv {
namespace {

// The engine's two re-entrance flags.
bool g_printing_header = false;
bool g_printing_footer = false;

class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

struct Report {
  EntryRef ref;
  ReportEntry entry;
  FarAddress block = kNoAddress;

  const ModulePair& module() const { return ref.module; }
  ReportBlock load_block() const {
    return *ReportBlock::decode(ByteView(far_bytes(block, kReportBlockSize), kReportBlockSize));
  }
  void store_block(const ReportBlock& b) const {
    auto bytes = b.encode();
    uint8_t* p = far_bytes(block, kReportBlockSize);
    for (size_t i = 0; i < kReportBlockSize; ++i) p[i] = bytes[i];
  }
};

struct Line {
  EntryRef ref;
  ReportLineEntry entry;
};

Report report_from(const EntryRef& ref) {
  std::optional<ReportEntry> e = ReportEntry::decode(ref.bytes);
  if (ref.code != kReportCode || !e) raise_error(kInternalInvalidOperand);
  Report r{ref, *e, kNoAddress};
  r.block = far_add(ref.module.data_area, e->block_offset);
  far_bytes(r.block, kReportBlockSize);  // checks that the block lies in the data area
  return r;
}

std::optional<Line> line_from(const EntryRef& ref) {
  if (ref.code != kReportLineCode) return std::nullopt;
  std::optional<ReportLineEntry> e = ReportLineEntry::decode(ref.bytes);
  if (!e) return std::nullopt;
  return Line{ref, *e};
}

// Operands stored in an entry are relative to that entry's table.
EntryRef resolve_in(Operand op, const ModulePair& module) {
  return resolve_operand_in(op, module);
}

bool same_entry(Operand op, const ModulePair& module, const EntryRef& e) {
  return op != kNoOperand && resolve_in(op, module).entry == e.entry;
}

// ---- the line-count and page-count variables --------------------------------

int32_t read_counter(Operand op, const ModulePair& module) {
  ValueDescriptor d;
  fetch_entry(resolve_in(op, module), d, Access::kRead);
  return value_as_long(d);
}

void write_counter(Operand op, const ModulePair& module, int32_t v) {
  ValueDescriptor d;
  fetch_entry(resolve_in(op, module), d, Access::kWrite);
  ValueDescriptor s = long_value(v);
  convert(s, d);
}

void set_counter(Operand op, const ModulePair& module, int32_t v) {
  if (op == kNoOperand) return;
  write_counter(op, module, v);
}

void add_counter(Operand op, const ModulePair& module, int32_t n) {
  if (op == kNoOperand) return;
  write_counter(op, module, int32_t(uint32_t(read_counter(op, module)) + uint32_t(n)));
}

// ---- lines --------------------------------------------------------------------

// A line's text as it is sent, and as a drawn page shows it: a byte below
// 0x20 inside a field's value (a company name holding 0x1B, the code page
// 437 arrow) is sent as a blank, so that no stored data reaches a printer
// or a terminal as a control code; the line's own line feeds and carriage
// returns stay.  A drawn page (PDF, preview) shows such a byte as its
// glyph.
struct LineText {
  std::vector<uint8_t> sent;
  std::vector<uint8_t> glyphs;
};

// What filling a line takes, field by field: the field's storage, and the
// source it is filled from when it names one.
struct FieldPlan {
  ValueDescriptor field;
  Operand source = kNoOperand;
  ValueDescriptor src;        // when fixed
  bool source_fixed = false;  // a variable: its descriptor stays what it is
  bool blank = false;         // its storage has its control bytes blanked
};
struct LinePlan {
  std::vector<FieldPlan> fields;
  bool fixed = true;  // every field's storage a variable
};

// One walk of the line's fields: the filling ends at a field that cannot
// be read, the blanking at one that has no size.
LinePlan plan_line(const Line& line) {
  const ModulePair& m = line.ref.module;
  ByteView table = far_view(m.decl_table);
  LinePlan plan;
  plan.fields.reserve(line.entry.field_count);
  bool filling = true, blanking = true;
  std::optional<size_t> off = next_entry(table, line.ref.offset());
  for (uint16_t i = 0; i < line.entry.field_count && off && (filling || blanking);
       ++i, off = next_entry(table, *off)) {
    std::optional<uint8_t> code = table.u8(*off);
    if (!code) break;
    blanking = blanking && report_field_size(*code) != 0;
    FieldPlan f;
    if (filling && (*code == kReportStringFieldCode || *code == kReportPictureFieldCode)) {
      std::optional<ReportField> field =
          decode_report_field(*table.sub(*off, report_field_size(*code)));
      if (field)
        f.source = std::holds_alternative<ReportStringField>(*field)
                       ? std::get<ReportStringField>(*field).source
                       : std::get<ReportPictureField>(*field).source;
      else
        filling = false;
    }
    if (f.source == kNoOperand && !blanking) continue;
    fetch_entry(entry_at(far_add(m.decl_table, uint32_t(*off)), m), f.field,
                f.source == kNoOperand ? Access::kRead : Access::kWrite);
    plan.fixed = plan.fixed && is_variable_type(f.field.type);
    if (f.source != kNoOperand) {
      fetch_entry(resolve_in(f.source, m), f.src, Access::kRead);
      f.source_fixed = is_variable_type(f.src.type);
    }
    f.blank = blanking;
    plan.fields.push_back(f);
  }
  return plan;
}

// The plans of the detail lines of the reports open now, by line entry and
// data area: a report's declarations stay as they are while it is open.
// Emptied whenever a report opens or closes.
std::unordered_map<uint64_t, LinePlan>& line_plans() {
  static std::unordered_map<uint64_t, LinePlan> plans;
  return plans;
}

// Fills every string and picture field that names a source with the
// source's current value, through the conversion rules (strings cut or
// padded, numbers formatted by the field's picture), and gives the line's
// text then, with the control bytes inside the fields' storage blanked.
// `keep`: the line's plan is kept for its next print (a detail line of an
// open report).
LineText filled_text(const Line& line, bool keep = false) {
  const ModulePair& m = line.ref.module;
  LinePlan made;
  LinePlan* plan = &made;
  if (keep) {
    const uint64_t key = uint64_t(line.ref.entry) << 32 | m.data_area;
    auto it = line_plans().find(key);
    if (it == line_plans().end()) {
      made = plan_line(line);
      if (made.fixed) it = line_plans().emplace(key, std::move(made)).first;
    }
    if (it != line_plans().end()) plan = &it->second;
  } else {
    made = plan_line(line);
  }
  // A plan just made has its sources fetched already; the others are
  // fetched again unless they are variables.
  const bool fresh = plan == &made;
  for (FieldPlan& f : plan->fields) {
    if (f.source == kNoOperand) continue;
    if (!fresh && !f.source_fixed) fetch_entry(resolve_in(f.source, m), f.src, Access::kRead);
    convert(f.src, f.field);
  }

  LineText t;
  size_t n = line.entry.text_length;
  if (n == 0) return t;
  const FarAddress text = far_add(m.data_area, line.entry.text_offset);
  const uint8_t* p = far_bytes(text, n);
  t.glyphs.assign(p, p + n);
  t.sent = t.glyphs;
  for (const FieldPlan& f : plan->fields) {
    const FarAddress at = f.field.address;
    if (!f.blank || at == kNoAddress || far_region(at) != far_region(text) ||
        far_offset(at) < far_offset(text))
      continue;
    const size_t start = far_offset(at) - far_offset(text);
    for (size_t k = start; k < start + f.field.length && k < t.sent.size(); ++k)
      if (t.sent[k] < 0x20) t.sent[k] = ' ';
  }
  return t;
}

// Writes to the output; a failure becomes the returned error.
bool write_output(uint16_t handle, const LineText& text) {
  int err = write_print_output(handle, text.sent, text.glyphs);
  if (err == 0) return true;
  set_dos_error(err);
  set_error(err);
  return false;
}

bool write_output(uint16_t handle, const std::vector<uint8_t>& bytes) {
  return write_output(handle, LineText{bytes, bytes});
}

// ---- a line as a table row ----------------------------------------------------

std::string trimmed_text(ValueDescriptor& d) {
  std::string t = value_as_text(d);
  for (char& c : t)
    if (uint8_t(c) < 0x20) c = ' ';
  t.erase(t.find_last_not_of(' ') + 1);
  t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
  return t;
}

std::optional<Picture> picture_of(Operand op, const ModulePair& module) {
  if (op == kNoOperand) return std::nullopt;
  EntryRef e = resolve_in(op, module);
  if (e.code != kPictureCode) return std::nullopt;
  return decode_picture(e.bytes);
}

// The cell of a value shown through a picture: a number plainly with the
// picture's decimals, a date as YYYY-MM-DD (none for day 0), anything
// else as its text.
PrintCell picture_cell(ValueDescriptor& value, ValueDescriptor& shown,
                       const std::optional<Picture>& pic) {
  if (pic && (pic->kind == PictureKind::kNumeric || pic->kind == PictureKind::kExponent)) {
    double v = value_as_real(value);
    if (v == 0) v = 0;  // no "-0.00"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", int(std::min<uint8_t>(pic->decimals(), 15)), v);
    return PrintCell{buf, true};
  }
  if (pic && pic->kind == PictureKind::kDate) {
    const int32_t day = value_as_long(value);
    if (day == 0) return PrintCell{};
    CalendarDate d = day_to_date(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year % 10000, d.month % 100, d.day % 100);
    return PrintCell{buf, false};
  }
  return PrintCell{trimmed_text(shown), false};
}

// One cell a field of the line, in their order, as the line prints now.
std::vector<PrintCell> line_row(const Line& line) {
  std::vector<PrintCell> row;
  const ModulePair& m = line.ref.module;
  ByteView table = far_view(m.decl_table);
  std::optional<size_t> off = next_entry(table, line.ref.offset());
  for (uint16_t i = 0; i < line.entry.field_count && off; ++i, off = next_entry(table, *off)) {
    std::optional<uint8_t> code = table.u8(*off);
    if (!code || report_field_size(*code) == 0) break;
    std::optional<ReportField> f = decode_report_field(*table.sub(*off, report_field_size(*code)));
    if (!f) break;
    ValueDescriptor shown;
    fetch_entry(entry_at(far_add(m.decl_table, uint32_t(*off)), m), shown, Access::kRead);
    if (const auto* p = std::get_if<ReportPictureField>(&*f); p && p->source != kNoOperand) {
      ValueDescriptor source;
      fetch_entry(resolve_in(p->source, m), source, Access::kRead);
      row.push_back(picture_cell(source, shown, picture_of(p->picture, m)));
    } else if (const auto* t = std::get_if<TextPictureField>(&*f)) {
      ValueDescriptor value = shown;
      row.push_back(picture_cell(value, shown, picture_of(t->picture, m)));
    } else {
      row.push_back(PrintCell{trimmed_text(shown), false});
    }
  }
  return row;
}

// Hands the line to a destination that takes rows: every detail and total
// line with something in it.
void write_row(uint16_t handle, const Line& line) {
  if (handle != kPrinterHandle || !printer_takes_rows()) return;
  std::vector<PrintCell> row = line_row(line);
  for (const PrintCell& c : row)
    if (!c.text.empty()) {
      write_print_row(row);
      return;
    }
}

// ---- pagination ---------------------------------------------------------------

void ensure_open(const Report& r);

bool page_header(const Report& r) {
  if (g_printing_header) return true;
  FlagScope printing(g_printing_header);

  std::optional<Line> header;
  if (r.entry.header_line != kNoOperand) {
    header = line_from(resolve_in(r.entry.header_line, r.module()));
    if (!header) raise_error(kInternalInvalidOperand);
    if (header->entry.report != kNoOperand)
      ensure_open(report_from(resolve_in(header->entry.report, header->ref.module)));
  }
  add_counter(r.entry.page_count_var, r.module(), 1);
  set_counter(r.entry.line_count_var, r.module(), 1);
  bool ok = true;
  if (header) {
    ok = write_output(r.load_block().handle, filled_text(*header));
    if (ok) set_counter(r.entry.line_count_var, r.module(), header->entry.printed_lines + 1);
  }
  ReportBlock b = r.load_block();
  b.lines_on_page = 0;
  r.store_block(b);
  return ok;
}

bool page_footer(const Report& r) {
  if (g_printing_footer || r.entry.footer_line == kNoOperand) return true;
  FlagScope printing(g_printing_footer);

  ensure_open(r);
  std::optional<Line> footer = line_from(resolve_in(r.entry.footer_line, r.module()));
  if (!footer) raise_error(kInternalInvalidOperand);

  const uint16_t on_page = r.load_block().lines_on_page;
  const uint16_t length = r.entry.page_length;
  const uint16_t n = (length != 0 && length >= on_page) ? uint16_t(length - on_page) : 0;
  add_counter(r.entry.line_count_var, r.module(), n);
  LineText text = filled_text(*footer);

  LineText bytes;
  bytes.sent.push_back(0x0D);
  bytes.sent.insert(bytes.sent.end(), n, 0x0A);
  bytes.glyphs = bytes.sent;
  bytes.sent.insert(bytes.sent.end(), text.sent.begin(), text.sent.end());
  bytes.glyphs.insert(bytes.glyphs.end(), text.glyphs.begin(), text.glyphs.end());
  if (!write_output(r.load_block().handle, bytes)) return false;

  add_counter(r.entry.line_count_var, r.module(), footer->entry.printed_lines);
  ReportBlock b = r.load_block();
  b.lines_on_page = uint16_t(b.lines_on_page + footer->entry.printed_lines);
  r.store_block(b);
  return true;
}

// The printed lines of one page: header, body and footer; 0 without page
// breaks.
int form_lines(const Report& r) {
  if (r.entry.page_length == 0) return 0;
  int lines = r.entry.page_length;
  for (Operand op : {r.entry.header_line, r.entry.footer_line}) {
    if (op == kNoOperand) continue;
    if (std::optional<Line> l = line_from(resolve_in(op, r.module())))
      lines += l->entry.printed_lines;
  }
  return lines;
}

void open_output(const Report& r) {
  line_plans().clear();
  ReportBlock b = r.load_block();
  b.handle = kPrinterHandle;
  if (r.entry.device != kNoOperand) {
    ValueDescriptor d;
    fetch_entry(resolve_in(r.entry.device, r.module()), d, Access::kRead);
    PrintOpenResult opened = open_print_output(value_as_text(d));
    b.handle = opened.handle;
    if (opened.dos_error != 0) {
      set_dos_error(opened.dos_error);
      set_error(opened.dos_error);
    }
  }
  r.store_block(b);
  if (b.handle == kPrinterHandle) describe_print_job(procedure_name_of(r.module()), form_lines(r));
}

void ensure_open(const Report& r) {
  if (r.load_block().open()) return;
  open_output(r);
  set_counter(r.entry.line_count_var, r.module(), 1);
  set_counter(r.entry.page_count_var, r.module(), 0);
  page_header(r);
}

void print_detail(const Report& r, const Line& line) {
  ensure_open(r);
  const uint16_t length = r.entry.page_length;
  if (length != 0 && r.load_block().lines_on_page + line.entry.printed_lines > length) {
    if (!page_footer(r)) return;
    if (!page_header(r)) return;
  }
  LineText text = filled_text(line, true);
  write_row(r.load_block().handle, line);
  if (!write_output(r.load_block().handle, text)) return;
  add_counter(r.entry.line_count_var, r.module(), line.entry.printed_lines);
  ReportBlock b = r.load_block();
  b.lines_on_page = uint16_t(b.lines_on_page + line.entry.printed_lines);
  r.store_block(b);
}

// Any value that is not a line entry: its text goes to the printer.
void print_value(Operand op) {
  ValueDescriptor d;
  fetch_operand(op, d, Access::kRead);
  std::string text = value_as_text(d);
  write_output(kPrinterHandle, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

void open_report(Operand report) {
  clear_error();
  ensure_open(report_from(resolve_operand(report)));
}

void print_line(Operand op) {
  clear_error();
  std::optional<Line> line;
  if (!is_special_operand(op)) line = line_from(resolve_operand(op));
  if (!line) {
    print_value(op);
    return;
  }
  if (line->entry.report == kNoOperand) {
    write_output(kPrinterHandle, filled_text(*line));
    return;
  }
  Report r = report_from(resolve_in(line->entry.report, line->ref.module));
  ensure_open(r);
  if (same_entry(r.entry.header_line, r.module(), line->ref)) {
    page_header(r);
  } else if (same_entry(r.entry.footer_line, r.module(), line->ref)) {
    page_footer(r);
  } else {
    print_detail(r, *line);
  }
}

void close_report(Operand report) {
  clear_error();
  Report r = report_from(resolve_operand(report));
  line_plans().clear();
  if (!r.load_block().open()) return;
  page_footer(r);
  ReportBlock b = r.load_block();
  close_print_output(b.handle);
  b.handle = kReportNotOpen;
  r.store_block(b);
}

void reset_report_state() {
  line_plans().clear();
  g_printing_header = false;
  g_printing_footer = false;
}

}  // namespace zv
