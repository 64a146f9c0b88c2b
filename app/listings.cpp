// The file listings and labels: COMPLIST (companies), CONTLIST (contacts),
// COLABELS (a mailing label per company), PRICES (the price list), PRODLIST
// (products with their totals), LISTLOG (the activity log) and LOGACTIVRPT
// (the log entries of the activity type REPORT_ACTIVITY).
//
// All of them run one listing loop over one file in key order: a carriage
// return to start at the left margin, the key SET to the start of the file,
// today's date in the page header, the report opened, then every record
// printed as one detail, with today's date put into the header again after
// each record.  A table gives what differs (file, key, memo, selection);
// each listing's lines are declared in its own procedure table.
//
// The listings with a memo print the memo's first line inside the detail
// and its further lines up to the last non-blank one on notes lines of
// their own; blank lines in between print as empty notes lines.  The memo
// is copied into a local record laid out as 10 lines of 40 so that its
// lines can be reached by number.
#include <array>
#include <string>
#include <string_view>

#include "app/files.h"
#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/arithmetic.h"
#include "engine/core/compare.h"
#include "engine/core/condition.h"
#include "engine/core/date.h"
#include "engine/core/error_state.h"
#include "engine/core/picture.h"
#include "engine/core/subscript.h"
#include "engine/data/file_locks.h"
#include "engine/data/record_operands.h"
#include "engine/report/report.h"
#include "engine/report/report_builder.h"

namespace zv::app {

namespace {

constexpr int kLineEnd = 80;  // every printed line is 79 columns wide
constexpr uint8_t kMemoLines = 10;
constexpr uint8_t kMemoLineWidth = 40;

enum Listing : size_t {
  kCompanies,
  kContacts,
  kLabels,
  kPrices,
  kProducts,
  kLog,
  kLogByActivity,
  kListingCount
};

// What differs between the listings' loops.
struct ListingPlan {
  const char* file;  // file read
  const char* key;   // key read in
  const char* memo;  // nullptr: no notes lines
  bool by_activity;  // only the entries whose LOG:TYPE is REPORT_ACTIVITY
};

constexpr std::array<ListingPlan, kListingCount> kPlans = {{
    {"COM", "COM:NAME_KEY", "COM:NOTES", false},
    {"CON", "CON:NAMEKEY", "CON:NOTES", false},
    {"COM", "COM:NAME_KEY", nullptr, false},
    {"ITM", "ITM:ITEMKEY", nullptr, false},
    {"ITM", "ITM:ITEMKEY", nullptr, false},
    {"LOG", "LOG:LOGKEY", "LOG:NOTES", false},
    {"LOG", "LOG:LOGKEY", "LOG:NOTES", true},
}};

// The operands of one listing in its procedure's own table.
struct ListingDecl {
  Operand report = kOmitted;
  Operand carriage_return = kOmitted;
  Operand report_date = kOmitted;  // today's date in the page header; none for labels
  Operand detail = kOmitted;
  Operand done = kOmitted;
  // Notes lines: a copy of the memo and its lines, the line index, the
  // last non-blank line, the notes line and its text, the record's closing
  // line.
  Operand memo = kOmitted, memo_lines = kOmitted, line_index = kOmitted, last_line = kOmitted;
  Operand notes_line = kOmitted, notes_text = kOmitted, closing = kOmitted;
};

std::array<ListingDecl, kListingCount>& decls() {
  static std::array<ListingDecl, kListingCount> d;
  return d;
}

// The pictures the listings' lines use, declared in each table.  The
// product totals fall below zero with returns: the numbers carry their
// sign, which a positive value does not show.
struct Pictures {
  Operand date, time, phone, zip, n10_3, n11_2, n12_3, n13_2;
};

Pictures declare_pictures(DeclBuilder& b) {
  auto pic = [&](std::string_view text) { return b.picture(compile_picture(text)); };
  return {pic("@D1"),     pic("@T1"),     pic("@P(###)###-####P"), pic("@P#####-####P"),
          pic("@N-10.3"), pic("@N-11.2"), pic("@N-12.3"),          pic("@N-13.2")};
}

Operand field(std::string_view name) {
  return file_operand(name);
}

// Ends a printed row with blanks up to the report width.
ReportLine& end_row(ReportLine& line) {
  return line.at(kLineEnd).end_row();
}

// The parts every listing shares: the report entry with its footer, the
// carriage return printed before it opens, the done flag.
ReportBuilder begin_listing(DeclBuilder& b, ListingDecl& d, std::string_view name,
                            uint8_t page_length, std::string_view footer) {
  d.done = b.long_var("DONE");
  d.carriage_return = b.string_const("\r", "CARRIAGE_RETURN");
  ReportBuilder rb(b, name,
                   {.page_length = page_length,
                    .line_count = global_var("LINE"),
                    .page_count = global_var("PAGE")});
  d.report = rb.report();
  ReportLine foot(&b);
  foot.raw(footer);
  rb.footer(foot, "FOOTER");
  return rb;
}

// A page header: an empty line, the title row (which holds today's date
// at `date_at`), an empty line, the heading rows and a rule of `rule`
// "=" from `rule_at`.
void page_header(DeclBuilder& b, ReportBuilder& rb, ListingDecl& d, const Pictures& p,
                 const ReportLine& title, int date_at, const ReportLine& headings, int rule_at,
                 size_t rule) {
  ReportLine h(&b);
  h.raw("\n\r");
  for (uint8_t c : title.text()) h.raw(std::string(1, char(c)));
  h.at(date_at).text_picture(p.date, 8, "REPORT_DATE");
  end_row(h);
  h.end_row();
  for (uint8_t c : headings.text()) h.raw(std::string(1, char(c)));
  h.at(rule_at).literal(std::string(rule, '='));
  end_row(h);
  rb.header(h, "HEADER");
  d.report_date = b.operand("REPORT_DATE");
}

// Plain words at columns, composed apart so that the header can copy them
// as bytes; each inner list is one row.
ReportLine words(std::initializer_list<std::initializer_list<std::pair<int, const char*>>> rows) {
  ReportLine h;
  for (const auto& row : rows) {
    for (const auto& [column, text] : row) h.at(column).raw(text);
    end_row(h);
  }
  return h;
}

ReportLine title_words(std::initializer_list<std::pair<int, const char*>> row) {
  ReportLine h;
  for (const auto& [column, text] : row) h.at(column).raw(text);
  return h;
}

// The memo as 10 lines of 40, the notes line that prints one of them at
// `notes_at`, and the line that closes each record: an empty line, or a
// line of no height that prints nothing.
void notes_lines(DeclBuilder& b, ReportBuilder& rb, ListingDecl& d, int notes_at,
                 bool empty_closing_line) {
  d.line_index = b.long_var("LINE_INDEX");
  d.last_line = b.long_var("LAST_LINE");
  const std::pair<uint16_t, uint16_t> dims[] = {{kMemoLines, kMemoLineWidth}};
  const uint32_t array = b.array_descriptor(dims);
  d.memo = b.begin_record("MEMO", uint16_t(kMemoLines * kMemoLineWidth));
  d.memo_lines = b.string_field("MEMO_LINE", 0, kMemoLineWidth, array);
  b.end_record();

  ReportLine n(&b);
  n.at(notes_at).text_string(kMemoLineWidth, "NOTES_TEXT");
  end_row(n);
  d.notes_line = rb.line(n, "NOTES_LINE");
  d.notes_text = b.operand("NOTES_TEXT");

  ReportLine c(&b);
  if (empty_closing_line)
    c.end_row();
  else
    c.printed_lines(0);
  d.closing = rb.line(c, "CLOSING");
}

// --- the listings' declarations ------------------------------------------

void declare_companies(DeclBuilder& b) {
  ListingDecl& d = decls()[kCompanies];
  const Pictures p = declare_pictures(b);
  ReportBuilder rb = begin_listing(b, d, "COMPLIST", 58, "\n\n\r\r");
  page_header(b, rb, d, p, title_words({{33, "COMPANY LISTING"}}), 72,
              words({{{1, "NAME"}, {34, "ADDRESS"}}, {{1, "PHONE"}, {34, "NOTES"}}}), 1, 79);
  ReportLine l(&b);
  l.string_field(field("COM:NAME"), 30).at(34).string_field(field("COM:ADDRESS"), 30);
  end_row(l);
  l.at(3)
      .picture_field(field("COM:PHONE"), p.phone)
      .at(34)
      .string_field(field("COM:CITY"), 15)
      .at(50)
      .string_field(field("COM:STATE"), 2)
      .at(56)
      .picture_field(field("COM:ZIP"), p.zip);
  end_row(l);
  l.at(37).string_field(field("COM:NOTES"), kMemoLineWidth);
  end_row(l);
  d.detail = rb.line(l, "DETAIL");
  notes_lines(b, rb, d, 37, false);
}

void declare_contacts(DeclBuilder& b) {
  ListingDecl& d = decls()[kContacts];
  const Pictures p = declare_pictures(b);
  ReportBuilder rb = begin_listing(b, d, "CONTLIST", 58, "\n\n\r\r");
  page_header(b, rb, d, p, title_words({{35, "CONTACTS LIST"}}), 72,
              words({{{1, "NAME"}, {40, "WORK PHONE"}, {56, "OTHER PHONE"}},
                     {{1, "COMPANY"}, {40, "NOTES"}}}),
              1, 79);
  ReportLine l(&b);
  l.string_field(field("CON:NAME"), 30)
      .at(40)
      .picture_field(field("CON:WORK_PHONE"), p.phone)
      .at(56)
      .picture_field(field("CON:OTHER_PHONE"), p.phone);
  end_row(l);
  l.string_field(field("CON:COMPANY"), 30).at(40).string_field(field("CON:NOTES"), kMemoLineWidth);
  end_row(l);
  d.detail = rb.line(l, "DETAIL");
  notes_lines(b, rb, d, 40, true);
}

// One label per page: the label's three lines on a page of five, and a
// footer of one line feed.
void declare_labels(DeclBuilder& b) {
  ListingDecl& d = decls()[kLabels];
  const Pictures p = declare_pictures(b);
  ReportBuilder rb = begin_listing(b, d, "COLABELS", 5, "\n");
  ReportLine l(&b);
  l.at(3).string_field(field("COM:NAME"), 30);
  end_row(l);
  l.at(3).string_field(field("COM:ADDRESS"), 30);
  end_row(l);
  l.at(3)
      .string_field(field("COM:CITY"), 15)
      .at(19)
      .string_field(field("COM:STATE"), 2)
      .at(23)
      .picture_field(field("COM:ZIP"), p.zip);
  end_row(l);
  d.detail = rb.line(l, "LABEL");
}

void declare_prices(DeclBuilder& b) {
  ListingDecl& d = decls()[kPrices];
  const Pictures p = declare_pictures(b);
  ReportBuilder rb = begin_listing(b, d, "PRICES", 59, "\n\n\r\r");
  page_header(b, rb, d, p, title_words({{28, "PRICE LISTING -"}}), 44,
              words({{{16, "DESCRIPTION"}, {38, "UNIT"}, {58, "PRICE"}}}), 16, 47);
  ReportLine l(&b);
  l.at(16)
      .string_field(field("ITM:DESCRIPTION"), 20)
      .at(39)
      .string_field(field("ITM:UNIT"), 2)
      .at(53)
      .picture_field(field("ITM:PRICE"), p.n10_3);
  end_row(l);
  d.detail = rb.line(l, "DETAIL");
}

void declare_products(DeclBuilder& b) {
  ListingDecl& d = decls()[kProducts];
  const Pictures p = declare_pictures(b);
  ReportBuilder rb = begin_listing(b, d, "PRODLIST", 58, "\n\n\r\r");
  page_header(b, rb, d, p, title_words({{28, "PRODUCT LISTING -"}}), 46,
              words({{{3, "DESCRIPTION"},
                      {24, "UNIT"},
                      {35, "PRICE"},
                      {47, "PERIOD-QTY"},
                      {68, "TO DATE-QTY"}},
                     {{47, "PERIOD-AMT"}, {68, "TO DATE-AMT"}}}),
              3, 76);
  ReportLine l(&b);
  l.at(3)
      .string_field(field("ITM:DESCRIPTION"), 20)
      .at(25)
      .string_field(field("ITM:UNIT"), 2)
      .at(30)
      .picture_field(field("ITM:PRICE"), p.n10_3)
      .at(47)
      .picture_field(field("ITM:QTRPRD"), p.n10_3)
      .at(67)
      .picture_field(field("ITM:QTYTD"), p.n12_3);
  end_row(l);
  l.at(46)
      .picture_field(field("ITM:AMTPRD"), p.n11_2)
      .at(66)
      .picture_field(field("ITM:AMTYTD"), p.n13_2);
  end_row(l);
  d.detail = rb.line(l, "DETAIL");
}

void declare_log(DeclBuilder& b) {
  ListingDecl& d = decls()[kLog];
  const Pictures p = declare_pictures(b);
  ReportBuilder rb = begin_listing(b, d, "LISTLOG", 58, "\n\n\r\r");
  page_header(b, rb, d, p, title_words({{36, "LOG LISTING"}}), 72,
              words({{{1, "DATE"}, {11, "TIME"}, {18, "TYPE"}, {40, "CONTACT"}},
                     {{1, "COMPANY"}, {40, "NOTES"}}}),
              1, 79);
  ReportLine l(&b);
  l.picture_field(field("LOG:DATE"), p.date)
      .at(11)
      .picture_field(field("LOG:TIME"), p.time)
      .at(18)
      .string_field(field("LOG:TYPE"), 20)
      .at(40)
      .string_field(field("LOG:CONTACT"), 30);
  end_row(l);
  l.at(3)
      .string_field(field("LOG:COMPANY"), 30)
      .at(40)
      .string_field(field("LOG:NOTES"), kMemoLineWidth);
  end_row(l);
  d.detail = rb.line(l, "DETAIL");
  notes_lines(b, rb, d, 40, true);
}

void declare_log_by_activity(DeclBuilder& b) {
  ListingDecl& d = decls()[kLogByActivity];
  const Pictures p = declare_pictures(b);
  ReportBuilder rb = begin_listing(b, d, "LOGACTIVRPT", 58, "\n\n\r\r");
  ReportLine title(&b);
  title.at(2).raw("LOG REPORT             ACTIVITY:");
  // The activity is a field of the header, filled each time it prints; the
  // title words are copied into the header as bytes, so the header is
  // composed here rather than by page_header.
  ReportLine h(&b);
  h.raw("\n\r");
  for (uint8_t c : title.text()) h.raw(std::string(1, char(c)));
  h.at(36).string_field(global_var("REPORT_ACTIVITY"), 20);
  h.at(72).text_picture(p.date, 8, "REPORT_DATE");
  end_row(h);
  h.end_row();
  const ReportLine headings =
      words({{{2, "DATE     TIME   CONTACT                        COMPANY"}}, {{18, "NOTES"}}});
  for (uint8_t c : headings.text()) h.raw(std::string(1, char(c)));
  h.literal(std::string(79, '='));
  end_row(h);
  rb.header(h, "HEADER");
  d.report_date = b.operand("REPORT_DATE");

  ReportLine l(&b);
  l.picture_field(field("LOG:DATE"), p.date)
      .at(11)
      .picture_field(field("LOG:TIME"), p.time)
      .at(18)
      .string_field(field("LOG:CONTACT"), 30)
      .at(50)
      .string_field(field("LOG:COMPANY"), 30);
  end_row(l);
  l.at(20).string_field(field("LOG:NOTES"), kMemoLineWidth);
  end_row(l);
  d.detail = rb.line(l, "DETAIL");
  notes_lines(b, rb, d, 20, true);
}

// --- the listing loop -------------------------------------------------------

bool is_set(Operand flag) {
  truth(flag);
  return if_true();
}

bool differs(Operand a, Operand b) {
  compare(a, b);
  is_not_equal();
  return if_true();
}

// Reads the next record to print into the file's buffer, or sets the done
// flag when the file has no more.
void read_next(const ListingPlan& plan, const ListingDecl& d) {
  const Operand file = field(plan.file);
  for (;;) {
    if (file_eof(file)) {
      assign_constant(1, d.done);
      return;
    }
    NEXT(file);
    if (error_code() != 0) {
      assign_constant(1, d.done);
      return;
    }
    if (plan.by_activity && differs(field("LOG:TYPE"), global_var("REPORT_ACTIVITY"))) continue;
    return;
  }
}

void stamp_date(const ListingDecl& d) {
  if (d.report_date == kOmitted) return;
  today();
  assign(kLongTop, d.report_date);
}

// Memo lines 2 up to the last non-blank one (none when lines 2 to 10 are
// blank), then the record's closing line.
void print_notes(const ListingPlan& plan, const ListingDecl& d) {
  assign(field(plan.memo), d.memo);
  assign_constant(1, d.last_line);
  for (assign_constant(kMemoLines, d.line_index);; decrement(d.line_index)) {
    compare_immediate(d.line_index, 2);
    is_less();
    if (if_true()) break;
    subscript(d.memo_lines, std::array{d.line_index});
    truth(kElementTop);
    if (if_true()) {
      assign(d.line_index, d.last_line);
      break;
    }
  }
  for (assign_constant(2, d.line_index);; increment(d.line_index)) {
    compare(d.line_index, d.last_line);
    is_greater();
    if (if_true()) break;
    subscript(d.memo_lines, std::array{d.line_index});
    assign(kElementTop, d.notes_text);
    print_line(d.notes_line);
  }
  print_line(d.closing);
}

void run_listing(Listing which) {
  const ListingPlan& plan = kPlans[which];
  const ListingDecl& d = decls()[which];
  assign_constant(0, d.done);
  print_line(d.carriage_return);
  // The file is read under one hold of its lock, let go between two
  // records when another clerk waits to change it.
  ReadHold hold({&file_control_block(field(plan.file))});
  SET(field(plan.key));
  hold.pause_point();  // takes the file SET opened
  stamp_date(d);
  read_next(plan, d);
  open_report(d.report);
  while (!is_set(d.done)) {
    print_line(d.detail);
    if (plan.memo) print_notes(plan, d);
    stamp_date(d);
    hold.pause_point();
    read_next(plan, d);
  }
  hold.let_go();  // nothing more is read before the job is handed over
  close_report(d.report);
  RETURN();
}

}  // namespace

void declare_COMPLIST(DeclBuilder& local) {
  declare_companies(local);
}
void COMPLIST() {
  run_listing(kCompanies);
}

void declare_CONTLIST(DeclBuilder& local) {
  declare_contacts(local);
}
void CONTLIST() {
  run_listing(kContacts);
}

void declare_COLABELS(DeclBuilder& local) {
  declare_labels(local);
}
void COLABELS() {
  run_listing(kLabels);
}

void declare_PRICES(DeclBuilder& local) {
  declare_prices(local);
}
void PRICES() {
  run_listing(kPrices);
}

void declare_PRODLIST(DeclBuilder& local) {
  declare_products(local);
}
void PRODLIST() {
  run_listing(kProducts);
}

void declare_LISTLOG(DeclBuilder& local) {
  declare_log(local);
}
void LISTLOG() {
  run_listing(kLog);
}

void declare_LOGACTIVRPT(DeclBuilder& local) {
  declare_log_by_activity(local);
}
void LOGACTIVRPT() {
  run_listing(kLogByActivity);
}

}  // namespace zv::app
