// The five sales reports: DYPRODRP (one day's sales by product), DYACCTRP
// (one day's sales by company), PDSALACCT (the period's sales by company),
// PDSALDATS (the period's sales by date) and SUMMSALS (every product with
// its period and year-to-date totals).
//
// All five run one report loop, driven by a table of what differs: the
// file and key read, whether only the sales of REPORT_DATE are printed, the
// group field, and where the product of a sale is looked up.  Each report's
// lines are declared in its own procedure table; the totals are the numeric
// variables of the total lines themselves, zeroed where a group or the
// report starts and added to as each record is read.
//
// The period is the whole sales file (the period reset deletes the sales),
// so the period reports select nothing.  A day report reads only its day:
// SAL:DATEKEY (date, company) from the day's first entry to its last,
// the entries put in the order of the report's own key (which is the same
// order for SAL:COMSALESKEY, and for SAL:ITEMKEY a stable sort by product).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/files.h"
#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/arithmetic.h"
#include "engine/core/clear.h"
#include "engine/core/compare.h"
#include "engine/core/condition.h"
#include "engine/core/date.h"
#include "engine/core/error_state.h"
#include "engine/core/picture.h"
#include "engine/core/picture_number.h"
#include "engine/core/value.h"
#include "engine/data/file_locks.h"
#include "engine/data/record_operands.h"
#include "engine/data/record_statements.h"
#include "engine/report/report.h"
#include "engine/report/report_builder.h"

namespace zv::app {

namespace {

// Every page of the sales reports: 57 lines below the page header (the
// product summary 59), then a footer of two empty lines.
constexpr uint8_t kSalesPageLength = 57;
constexpr uint8_t kSummaryPageLength = 59;
constexpr int kLineEnd = 80;  // every printed line is 79 columns wide

enum Report : size_t { kDayProducts, kDayAccounts, kPeriodAccounts, kPeriodDates, kProductTotals };

// Where the product of a sale is looked up for its unit.
enum class Lookup { kNone, kPerRecord, kPerGroup };

// What differs between the reports' loops.
struct ReportPlan {
  const char* file;         // file read
  const char* key;          // key whose order the report prints in
  bool one_day;             // only the sales of REPORT_DATE, read through SAL:DATEKEY
  const char* group_field;  // nullptr: a single group
  Lookup lookup;
  const char* amount;          // added to the group and grand amount totals
  const char* to_date_amount;  // added to the second grand total (summary)
};

constexpr std::array<ReportPlan, 5> kPlans = {{
    {"SAL", "SAL:ITEMKEY", true, "SAL:ITEM", Lookup::kPerGroup, "SAL:AMOUNT", nullptr},
    {"SAL", "SAL:COMSALESKEY", true, "SAL:COMPANY", Lookup::kPerRecord, "SAL:AMOUNT", nullptr},
    {"SAL", "SAL:COMSALESKEY", false, "SAL:COMPANY", Lookup::kPerRecord, "SAL:AMOUNT", nullptr},
    {"SAL", "SAL:DATEKEY", false, "SAL:DATE", Lookup::kPerRecord, "SAL:AMOUNT", nullptr},
    {"ITM", "ITM:ITEMKEY", false, nullptr, Lookup::kNone, "ITM:AMTPRD", "ITM:AMTYTD"},
}};

// The operands of one report in its procedure's own table.
struct ReportDecl {
  Operand report = kOmitted;
  Operand carriage_return = kOmitted;
  Operand group_header = kOmitted, detail = kOmitted, group_total = kOmitted,
          grand_total = kOmitted;
  Operand done = kOmitted, group_key = kOmitted;
  Operand report_date = kOmitted;  // today's date in the page header
  Operand group_quantity = kOmitted, group_amount = kOmitted;
  Operand total_amount = kOmitted, total_to_date = kOmitted;
};

std::array<ReportDecl, 5>& decls() {
  static std::array<ReportDecl, 5> d;
  return d;
}

// The pictures a report's lines use, declared in its table.  The numbers
// carry their sign (a return is a negative sale): a negative value shows
// its minus sign within the column, a positive one prints as without it.
struct Pictures {
  Operand date, n10_3, n11_2, n11_3, n12_2, n12_3, n13_2, n14_2;
};

Pictures declare_pictures(DeclBuilder& b) {
  auto pic = [&](std::string_view text) { return b.picture(compile_picture(text)); };
  return {pic("@D1"),     pic("@N-10.3"), pic("@N-11.2"), pic("@N-11.3"),
          pic("@N-12.2"), pic("@N-12.3"), pic("@N-13.2"), pic("@N-14.2")};
}

// Ends a printed row with blanks up to the report width.
ReportLine& end_row(ReportLine& line) {
  return line.at(kLineEnd).end_row();
}

// The parts every report shares: the report entry with its two-line
// footer, the carriage return printed before it opens, the done flag.
ReportBuilder begin_report(DeclBuilder& b, ReportDecl& d, std::string_view name,
                           uint8_t page_length) {
  d.done = b.long_var("DONE");
  d.carriage_return = b.string_const("\r", "CARRIAGE_RETURN");
  ReportBuilder rb(b, name,
                   {.page_length = page_length,
                    .line_count = global_var("LINE"),
                    .page_count = global_var("PAGE")});
  d.report = rb.report();
  ReportLine foot(&b);
  foot.raw("\n\n\r\r");
  rb.footer(foot, "FOOTER");
  return rb;
}

// "* * * * *  TOTAL SALES" (or another title) after an empty line.
void grand_total_line(DeclBuilder& b, ReportBuilder& rb, ReportDecl& d, std::string_view title,
                      int title_at, int total_at, Operand picture, uint8_t width) {
  ReportLine t(&b);
  t.end_row();
  t.at(title_at).literal(title).at(total_at).text_picture(picture, width, "TOTAL_AMOUNT");
  end_row(t);
  d.grand_total = rb.line(t, "GRAND_TOTAL");
  d.total_amount = b.operand("TOTAL_AMOUNT");
}

// The page header of the daily reports: the title and REPORT_DATE, the two
// heading rows and the rule.
void daily_header(DeclBuilder& b, ReportBuilder& rb, const Pictures& p, std::string_view title,
                  const ReportLine& headings) {
  ReportLine h(&b);
  h.raw("\n\n\r").at(28).literal(title).at(46).picture_field(global_var("REPORT_DATE"), p.date);
  end_row(h);
  h.end_row();
  for (uint8_t c : headings.text()) h.raw(std::string(1, char(c)));
  h.literal(std::string(79, '='));
  end_row(h);
  rb.header(h, "HEADER");
}

// The page header of the period reports: the title and today's date, the
// heading rows and the rule.
void period_header(DeclBuilder& b, ReportBuilder& rb, ReportDecl& d, const Pictures& p,
                   std::string_view title, int title_at, const ReportLine& headings) {
  ReportLine h(&b);
  h.raw("\n\n\r").at(title_at).literal(title).at(72).text_picture(p.date, 8, "REPORT_DATE");
  end_row(h);
  h.end_row();
  for (uint8_t c : headings.text()) h.raw(std::string(1, char(c)));
  h.literal(std::string(79, '='));
  end_row(h);
  rb.header(h, "HEADER");
  d.report_date = b.operand("REPORT_DATE");
}

// Heading rows are plain words, so they are composed apart and copied into
// the header as bytes.
ReportLine headings(
    std::initializer_list<std::initializer_list<std::pair<int, const char*>>> rows) {
  ReportLine h;
  for (const auto& row : rows) {
    for (const auto& [col, text] : row) h.at(col).raw(text);
    h.at(kLineEnd).end_row();
  }
  return h;
}

Operand unit() {
  return file_operand("ITM:UNIT");
}

// --- the reading and the loop ------------------------------------------------

bool is_set(Operand flag) {
  truth(flag);
  return if_true();
}

bool differs(Operand a, Operand b) {
  compare(a, b);
  is_not_equal();
  return if_true();
}

// A text as the keys compare it: the letters a to z as capitals, trailing
// blanks dropped.
std::string key_text(Operand o) {
  ValueDescriptor d;
  fetch_operand(o, d, Access::kRead);
  std::string t = value_as_text(d);
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Whether the record read leaves the current group.  The keys of the sales
// file take "acme tools" and "ACME TOOLS" for one value and read such sales
// one after the other; the group test compares as the key does, so that one
// company (or product) is one group with one subtotal.
bool leaves_group(Operand group_field, Operand group_key) {
  ValueDescriptor d;
  fetch_operand(group_field, d, Access::kRead);
  if (!is_string_type(d.type)) return differs(group_field, group_key);
  ValueDescriptor g;
  fetch_operand(group_key, g, Access::kRead);
  if (d.type == ValueType::kStringVar && g.type == ValueType::kStringVar) {
    // Both stored texts: compared in place, as key_text would have them.
    auto trimmed = [](const uint8_t* p, size_t n) {
      while (n > 0 && p[n - 1] == ' ') --n;
      return n;
    };
    auto upper = [](uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; };
    const uint8_t* a = far_bytes(d.address, d.length);
    const uint8_t* b = far_bytes(g.address, g.length);
    const size_t n = trimmed(a, d.length);
    if (n != trimmed(b, g.length)) return true;
    for (size_t i = 0; i < n; ++i)
      if (upper(a[i]) != upper(b[i])) return true;
    return false;
  }
  return key_text(group_field) != key_text(group_key);
}

// The products a report has found, by the sale's product text: their
// record numbers, good while the product file's change counter stays what
// it was (no clerk, this one included, has changed the file since).  A
// period report looks a product up for every sale, and a record read by
// its number costs a fraction of a search of the key.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
struct FoundProducts {
  uint64_t under = 0;
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> records;
};

FoundProducts& found_products() {
  static FoundProducts found;
  return found;
}

// The product of the sale in the buffer, for its unit; a sale whose product
// is gone is printed with a blank unit.  `remember`: the products found are
// kept for the sales that follow.
void look_up_product(bool remember) {
  if (!remember) {
    assign(file_operand("SAL:ITEM"), file_operand("ITM:DESCRIPTION"));
    GET(file_operand("ITM"), file_operand("ITM:ITEMKEY"));
    if (error_code() != 0) clear_record(file_operand("ITM:RECORD"));
    return;
  }
  FileControlBlock& items = file_control_block(file_operand("ITM"));
  ValueDescriptor item;
  fetch_operand(file_operand("SAL:ITEM"), item, Access::kRead);
  const std::string_view text(reinterpret_cast<const char*>(far_bytes(item.address, item.length)),
                              item.length);
  FoundProducts& found = found_products();
  if (found.under != items.changes.value()) {
    found.records.clear();
    found.under = items.changes.value();
  }
  if (auto it = found.records.find(text); it != found.records.end()) {
    if (get_record(items, it->second) == 0) {
      clear_error();
      return;
    }
    found.records.erase(it);
  }
  const std::string key(text);
  assign(file_operand("SAL:ITEM"), file_operand("ITM:DESCRIPTION"));
  GET(file_operand("ITM"), file_operand("ITM:ITEMKEY"));
  if (error_code() != 0) {
    clear_record(file_operand("ITM:RECORD"));
    return;
  }
  if (found.under == items.changes.value()) found.records[key] = pointer_of_file(items);
}

// The sales of REPORT_DATE in the order of the report's key: their record
// numbers, read in turn.
struct DayWalk {
  std::vector<uint32_t> records;
  size_t next = 0;
};

DayWalk& day_walk() {
  static DayWalk w;
  return w;
}

// Reads SAL:DATEKEY from the first entry of REPORT_DATE (the day with the
// lowest company value: its other components all zero bytes) to the last,
// noting each sale's value of `print_key`.  The date key holds one day's
// entries in the order (company, record number); the company key's order
// within one day is the same, and the product key's is the stable sort of
// it by the product, so sorting the noted values (stably) gives the order
// the report's key reads them in.
void gather_day(const char* print_key) {
  DayWalk& w = day_walk();
  w = {};
  Operand file = file_operand("SAL");
  int date_key = 0, order_key = 0;
  FileControlBlock& f = key_file_block(file_operand("SAL:DATEKEY"), &date_key);
  key_file_block(file_operand(print_key), &order_key);
  open_on_demand(f, 1024, "ERROR IN SET");

  // The start value, built from the record buffer with REPORT_DATE in it;
  // the buffer is left as it was.
  std::vector<uint8_t> saved(f.record.begin(), f.record.end());
  assign(global_var("REPORT_DATE"), file_operand("SAL:DATE"));
  std::vector<uint8_t> start = key_value_of(f, date_key);
  std::copy(saved.begin(), saved.end(), f.record.begin());
  const size_t date_length = f.keys[size_t(date_key)].decl.components.at(0).length;
  std::fill(start.begin() + std::ptrdiff_t(std::min(date_length, start.size())), start.end(),
            uint8_t(0));
  clear_error();
  set_key_value(f, date_key, start);

  std::vector<uint8_t> values;  // one print-key value after the other
  size_t value_length = f.keys[size_t(order_key)].decl.length;
  while (!file_eof(file)) {
    NEXT(file);
    if (error_code() != 0 || differs(file_operand("SAL:DATE"), global_var("REPORT_DATE"))) break;
    std::vector<uint8_t> v = key_value_of(f, order_key);
    v.resize(value_length, 0);
    values.insert(values.end(), v.begin(), v.end());
    w.records.push_back(pointer_of_file(f));
  }
  if (order_key == date_key) return;
  std::vector<uint32_t> order(w.records.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return std::memcmp(&values[a * value_length], &values[b * value_length], value_length) < 0;
  });
  std::vector<uint32_t> sorted(order.size());
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = w.records[order[i]];
  w.records = std::move(sorted);
}

// Reads the next record the report prints, or sets the done flag at the end
// of the file (or of the day).  A failed NEXT also ends the report: the
// buffer then still holds the record already printed, which must not be
// printed again.  A sale of the day deleted since it was gathered is passed.
void read_next(const ReportPlan& plan, const ReportDecl& d) {
  Operand file = file_operand(plan.file);
  for (;;) {
    if (plan.one_day) {
      DayWalk& w = day_walk();
      if (w.next == w.records.size()) {
        assign_constant(1, d.done);
        return;
      }
      clear_error();
      if (get_record(file_control_block(file), w.records[w.next++]) != 0) continue;
    } else {
      if (file_eof(file)) {
        assign_constant(1, d.done);
        return;
      }
      NEXT(file);
      if (error_code() != 0) {
        assign_constant(1, d.done);
        return;
      }
    }
    // Over a period the same products come again and again; in a day seldom.
    if (plan.lookup == Lookup::kPerRecord) look_up_product(!plan.one_day);
    return;
  }
}

// Today's date into the page header's date; assigned again only when the
// day has changed since the last stamp (`stamped`), as the text is then the
// same.
void stamp_date(const ReportDecl& d, int32_t& stamped) {
  if (d.report_date == kOmitted) return;
  int32_t day = today_day_number();
  if (day == stamped) return;
  stamped = day;
  today();
  assign(kLongTop, d.report_date);
}

// A total of a total line: a picture-string variable in the line's text.
// Added to through the conversion matrix, its text would be read back, the
// amount added and the sum formatted into the text again at every sale;
// here the sum is kept as the number that text would read back as, and put
// into the text (by the same conversion) only before its line is printed.
// Where only the texts can tell what they read back as, the amount is added
// the long way.
class RunningTotal {
 public:
  explicit RunningTotal(Operand var) : var_(var) {
    if (var_ == kOmitted) return;
    ValueDescriptor d;
    fetch_operand(var_, d, Access::kRead);
    if (d.type == ValueType::kPictureVar) picture_ = decode_picture(far_view(d.picture));
  }
  // Sets the total to 0, as its text reads back.
  void zero() {
    if (var_ == kOmitted) return;
    assign_constant(0, var_);
    value_ = read_back();
    pending_ = false;
  }
  void add(Operand amount) {
    if (var_ == kOmitted) return;
    // The amount is a field of the sale: where it is stays the same.
    if (amount != amount_op_ || !is_variable_type(amount_.type)) {
      fetch_operand(amount, amount_, Access::kRead);
      amount_op_ = amount;
    }
    const double sum = value_ + value_as_real(amount_);
    std::optional<double> back;
    if (picture_ && std::isfinite(sum)) back = numeric_read_back(*picture_, sum);
    if (back) {
      value_ = *back;
      last_ = sum;
      pending_ = true;
      return;
    }
    flush();
    add_to(amount, var_);
    value_ = read_back();
  }
  // Puts the last sum into the text.
  void flush() {
    if (!pending_) return;
    ValueDescriptor s = real_value(last_), d;
    fetch_operand(var_, d, Access::kWrite);
    convert(s, d);
    pending_ = false;
  }

 private:
  double read_back() const {
    ValueDescriptor d;
    fetch_operand(var_, d, Access::kRead);
    return value_as_real(d);
  }

  Operand var_;
  Operand amount_op_ = kOmitted;
  ValueDescriptor amount_;
  std::optional<Picture> picture_;
  double value_ = 0;  // what the text reads back as once it holds last_
  double last_ = 0;
  bool pending_ = false;
};

void run_report(Report which) {
  if (!found_products().records.empty()) found_products() = {};
  const ReportPlan& plan = kPlans[which];
  const ReportDecl& d = decls()[which];
  const Operand amount = file_operand(plan.amount), quantity = file_operand("SAL:QUANTITY");
  const Operand to_date = plan.to_date_amount ? file_operand(plan.to_date_amount) : kOmitted;
  const Operand group_field = plan.group_field ? file_operand(plan.group_field) : kOmitted;
  RunningTotal group_quantity(d.group_quantity), group_amount(d.group_amount);
  RunningTotal total_amount(d.total_amount), total_to_date(d.total_to_date);
  assign_constant(0, d.done);
  total_amount.zero();
  total_to_date.zero();
  print_line(d.carriage_return);
  // The sales and the products are read under one hold, let go between
  // two sales when another clerk waits to change them.
  ReadHold hold(
      {&file_control_block(file_operand(plan.file)), &file_control_block(file_operand("ITM"))});
  if (plan.one_day)
    gather_day(plan.key);
  else
    SET(file_operand(plan.key));
  hold.pause_point();           // takes the files SET opened
  int32_t stamped = INT32_MIN;  // no day stamped yet
  stamp_date(d, stamped);
  read_next(plan, d);
  open_report(d.report);
  while (!is_set(d.done)) {
    if (group_field != kOmitted) assign(group_field, d.group_key);
    group_quantity.zero();
    group_amount.zero();
    if (plan.lookup == Lookup::kPerGroup) look_up_product(false);
    print_line(d.group_header);
    do {
      print_line(d.detail);
      group_quantity.add(quantity);
      group_amount.add(amount);
      total_amount.add(amount);
      if (to_date != kOmitted) total_to_date.add(to_date);
      stamp_date(d, stamped);
      hold.pause_point();
      read_next(plan, d);
    } while (!is_set(d.done) &&
             !(group_field != kOmitted && leaves_group(group_field, d.group_key)));
    group_quantity.flush();
    group_amount.flush();
    if (d.group_total != kOmitted) print_line(d.group_total);
  }
  // Nothing more is read: the files are let go before the job is handed
  // over, which may wait for the print command or the user's preview.
  hold.let_go();
  total_amount.flush();
  total_to_date.flush();
  print_line(d.grand_total);
  close_report(d.report);
}

}  // namespace

// --- DYPRODRP: one day's sales by product ------------------------------------

void declare_DYPRODRP(DeclBuilder& local) {
  ReportDecl& d = decls()[kDayProducts];
  d = {};
  Pictures p = declare_pictures(local);
  d.group_key = local.string_var("GROUP_KEY", 20);
  ReportBuilder rb = begin_report(local, d, "DYPRODRP", kSalesPageLength);
  ReportLine cols = headings(
      {{{1, "PRODUCT"}, {23, "UNIT"}}, {{8, "ACCOUNT"}, {59, "QUANTITY"}, {74, "AMOUNT"}}});
  daily_header(local, rb, p, "PRODUCT SALES FOR", cols);

  ReportLine g(&local);
  g.string_field(d.group_key, 20).at(24).string_field(unit(), 2);
  d.group_header = rb.line(end_row(g), "GROUP_HEADER");

  ReportLine l(&local);
  l.at(8)
      .string_field(file_operand("SAL:COMPANY"), 30)
      .at(57)
      .picture_field(file_operand("SAL:QUANTITY"), p.n10_3)
      .at(69)
      .picture_field(file_operand("SAL:AMOUNT"), p.n11_2);
  d.detail = rb.line(end_row(l), "DETAIL");

  ReportLine t(&local);
  t.at(35)
      .literal("* * *  ITEM TOTALS")
      .at(56)
      .text_picture(p.n11_3, 11, "GROUP_QUANTITY")
      .at(68)
      .text_picture(p.n12_2, 12, "GROUP_AMOUNT");
  d.group_total = rb.line(end_row(t), "GROUP_TOTAL");
  d.group_quantity = local.operand("GROUP_QUANTITY");
  d.group_amount = local.operand("GROUP_AMOUNT");

  grand_total_line(local, rb, d, "* * * * *  TOTAL SALES", 31, 67, p.n13_2, 13);
}

void DYPRODRP() {
  run_report(kDayProducts);
  RETURN();
}

// --- DYACCTRP: one day's sales by company -------------------------------------

// The company-grouped reports share their group header and total shape.
void declare_company_groups(DeclBuilder& b, ReportBuilder& rb, ReportDecl& d, const Pictures& p,
                            int item_at, int unit_at, int quantity_at, int total_title_at) {
  ReportLine g(&b);
  g.string_field(d.group_key, 30);
  d.group_header = rb.line(end_row(g), "GROUP_HEADER");

  ReportLine l(&b);
  l.at(item_at)
      .string_field(file_operand("SAL:ITEM"), 20)
      .at(unit_at)
      .string_field(unit(), 2)
      .at(quantity_at)
      .picture_field(file_operand("SAL:QUANTITY"), p.n10_3)
      .at(69)
      .picture_field(file_operand("SAL:AMOUNT"), p.n11_2);
  d.detail = rb.line(end_row(l), "DETAIL");

  ReportLine t(&b);
  t.at(total_title_at)
      .literal("* * *  ITEM TOTAL")
      .at(68)
      .text_picture(p.n12_2, 12, "GROUP_AMOUNT");
  d.group_total = rb.line(end_row(t), "GROUP_TOTAL");
  d.group_amount = b.operand("GROUP_AMOUNT");

  grand_total_line(b, rb, d, "* * * * *  TOTAL SALES", 31, 67, p.n13_2, 13);
}

void declare_DYACCTRP(DeclBuilder& local) {
  ReportDecl& d = decls()[kDayAccounts];
  d = {};
  Pictures p = declare_pictures(local);
  d.group_key = local.string_var("GROUP_KEY", 30);
  ReportBuilder rb = begin_report(local, d, "DYACCTRP", kSalesPageLength);
  ReportLine cols = headings(
      {{{1, "ACCOUNT"}}, {{11, "PRODUCT"}, {33, "UNIT"}, {56, "QUANTITY"}, {74, "AMOUNT"}}});
  daily_header(local, rb, p, "ACCOUNT SALES FOR", cols);
  declare_company_groups(local, rb, d, p, 11, 34, 54, 35);
}

void DYACCTRP() {
  run_report(kDayAccounts);
  RETURN();
}

// --- PDSALACCT: the period's sales by company ----------------------------------

void declare_PDSALACCT(DeclBuilder& local) {
  ReportDecl& d = decls()[kPeriodAccounts];
  d = {};
  Pictures p = declare_pictures(local);
  d.group_key = local.string_var("GROUP_KEY", 30);
  ReportBuilder rb = begin_report(local, d, "PDSALACCT", kSalesPageLength);
  ReportLine cols = headings(
      {{{1, "ACCOUNT"}}, {{21, "PRODUCT"}, {43, "UNIT"}, {57, "QUANTITY"}, {74, "AMOUNT"}}});
  period_header(local, rb, d, p, "PERIOD SALES BY ACCOUNTS", 28, cols);
  declare_company_groups(local, rb, d, p, 21, 44, 55, 23);
}

void PDSALACCT() {
  run_report(kPeriodAccounts);
  RETURN();
}

// --- PDSALDATS: the period's sales by date ---------------------------------------

void declare_PDSALDATS(DeclBuilder& local) {
  ReportDecl& d = decls()[kPeriodDates];
  d = {};
  Pictures p = declare_pictures(local);
  d.group_key = local.long_var("GROUP_KEY");
  ReportBuilder rb = begin_report(local, d, "PDSALDATS", kSalesPageLength);
  ReportLine cols =
      headings({{{1, "DATE"}},
                {{1, "PRODUCT"}, {22, "UNIT"}, {29, "ACCOUNT"}, {60, "QUANTITY"}, {74, "AMOUNT"}}});
  period_header(local, rb, d, p, "PERIOD SALES BY DATES", 32, cols);

  ReportLine g(&local);
  g.picture_field(d.group_key, p.date);
  d.group_header = rb.line(end_row(g), "GROUP_HEADER");

  ReportLine l(&local);
  l.string_field(file_operand("SAL:ITEM"), 20)
      .at(23)
      .string_field(unit(), 2)
      .at(27)
      .string_field(file_operand("SAL:COMPANY"), 30)
      .at(58)
      .picture_field(file_operand("SAL:QUANTITY"), p.n10_3)
      .at(69)
      .picture_field(file_operand("SAL:AMOUNT"), p.n11_2);
  d.detail = rb.line(end_row(l), "DETAIL");

  ReportLine t(&local);
  t.at(37).literal("* * *  TOTALS").at(67).text_picture(p.n13_2, 13, "GROUP_AMOUNT");
  d.group_total = rb.line(end_row(t), "GROUP_TOTAL");
  d.group_amount = local.operand("GROUP_AMOUNT");

  grand_total_line(local, rb, d, "* * * * *  PERIOD TOTAL", 33, 66, p.n14_2, 14);
}

void PDSALDATS() {
  run_report(kPeriodDates);
  RETURN();
}

// --- SUMMSALS: every product with its period and year-to-date totals -------

void declare_SUMMSALS(DeclBuilder& local) {
  ReportDecl& d = decls()[kProductTotals];
  d = {};
  Pictures p = declare_pictures(local);
  ReportBuilder rb = begin_report(local, d, "SUMMSALS", kSummaryPageLength);

  ReportLine h(&local);
  h.raw("\n\r").literal("PRODUCT SALES TO DATE").at(72).text_picture(p.date, 8, "REPORT_DATE");
  end_row(h);
  h.at(30).literal("------- PERIOD ------      ------- TO DATE -------");
  end_row(h);
  h.literal("PRODUCT")
      .at(22)
      .literal("UNIT")
      .at(30)
      .literal("QUANTITY")
      .at(45)
      .literal("AMOUNT")
      .at(57)
      .literal("QUANTITY")
      .at(74)
      .literal("AMOUNT");
  end_row(h);
  h.literal(std::string(79, '='));
  end_row(h);
  rb.header(h, "HEADER");
  d.report_date = local.operand("REPORT_DATE");

  ReportLine g(&local);
  d.group_header = rb.line(g.end_row(), "GROUP_HEADER");

  ReportLine l(&local);
  l.string_field(file_operand("ITM:DESCRIPTION"), 20)
      .at(23)
      .string_field(unit(), 2)
      .at(28)
      .picture_field(file_operand("ITM:QTRPRD"), p.n10_3)
      .at(40)
      .picture_field(file_operand("ITM:AMTPRD"), p.n11_2)
      .at(53)
      .picture_field(file_operand("ITM:QTYTD"), p.n12_3)
      .at(67)
      .picture_field(file_operand("ITM:AMTYTD"), p.n13_2);
  d.detail = rb.line(end_row(l), "DETAIL");

  ReportLine t(&local);
  t.end_row();
  t.at(15)
      .literal("* * *  TOTALS")
      .at(37)
      .text_picture(p.n14_2, 14, "TOTAL_AMOUNT")
      .at(66)
      .text_picture(p.n14_2, 14, "TOTAL_TO_DATE");
  end_row(t).end_row();
  d.grand_total = rb.line(t, "GRAND_TOTAL");
  d.total_amount = local.operand("TOTAL_AMOUNT");
  d.total_to_date = local.operand("TOTAL_TO_DATE");
}

void SUMMSALS() {
  run_report(kProductTotals);
  RETURN();
}

}  // namespace zv::app
