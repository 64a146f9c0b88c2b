/*
 * Builds report declarations in memory, prints them through the engine and compares the output
 * byte for byte, control characters included. A test declares variables and lines with the
 * builders, calls install() to hand the finished tables to the engine, then opens, prints and
 * closes the report. Output goes to a scratch file, a shell command or a named device, and is read
 * back from disk. The page and line counters are checked beside the text, since page breaks,
 * padding and footers move both. The failure tests script the answers to the printer prompt as key
 * presses.
 */
#include "engine/report/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/clear.h"
#include "engine/core/decl_builder.h"
#include "engine/core/dump_file.h"
#include "engine/core/engine.h"
#include "engine/core/error_state.h"
#include "engine/core/hooks.h"
#include "engine/core/picture.h"
#include "engine/core/run_error.h"
#include "engine/core/settings.h"
#include "engine/core/value.h"
#include "engine/report/print_device.h"
#include "engine/report/report_builder.h"
#include "engine/report/report_entry.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "tests/support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A global table with LINE and PAGE, and a procedure table that holds the
// reports, as the application declares them.  Printed output goes to a
// file in a scratch folder, which is also the current directory.
class ReportTest : public ::testing::Test {
 protected:
  // Engine, settings, error code and printer are shared by the whole process, so they are put in a
  // known state before the tables are declared. LINE and PAGE are declared here so that a test can
  // name them as counters in its ReportBuilder.
  void SetUp() override {
    reset_engine();
    reset_report_state();
    clear_error();
    settings() = Settings{};
    hp_ = &platform::use_headless();
    // The hook passes the picture first while format_picture takes the text first, so the lambda
    // swaps the two arguments.
    hooks().format_picture = [](ByteView pic, std::string_view text) {
      return format_picture(text, pic);
    };
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    set_printer(std::make_unique<FilePrinter>((dir_ / "PRINTER.TXT").string()));
    LINE = g_.long_var("LINE");
    PAGE = g_.long_var("PAGE");
  }
  // Regions point into the vectors of g_ and p_, so they are released while those members still
  // exist. The old directory is restored before folder_ is destroyed, so the process does not stay
  // in a scratch folder that is going away.
  void TearDown() override {
    for (uint8_t r : regions_) release_region(r);
    set_printer(nullptr);
    fs::current_path(old_cwd_);
    platform::clear_terminate();
  }

  // Makes the two tables the engine's global and current pair.
  void install() {
    // Registers the vector's own storage, not a copy, so what the engine writes lands in the
    // builder's bytes. Declare everything before install(): a later declaration could grow a
    // vector and move its storage, leaving the region with a stale pointer. An empty vector gets
    // one byte first, so that a region has an address and a size above zero.
    auto reg = [&](std::vector<uint8_t>& v) {
      if (v.empty()) v.push_back(0);
      uint8_t r = register_region(v.data(), v.size());
      regions_.push_back(r);
      return far_address(r, 0);
    };
    engine().global = {reg(g_.table()), reg(g_.data())};
    engine().current = {reg(p_.table()), reg(p_.data())};
  }

  int32_t get(Operand op) {
    ValueDescriptor d;
    fetch_operand(op, d, Access::kRead);
    return value_as_long(d);
  }
  // Writes through the variable's own descriptor, so the declared length applies: "L001XYZ" put
  // into a four-place string is stored as "L001".
  void set_text(Operand op, std::string_view text) {
    ValueDescriptor s = string_value(text);
    ValueDescriptor d;
    fetch_operand(op, d, Access::kWrite);
    convert(s, d);
  }
  void set_number(Operand op, double v) {
    ValueDescriptor s = real_value(v);
    ValueDescriptor d;
    fetch_operand(op, d, Access::kWrite);
    convert(s, d);
  }
  // Decodes the report's run-time state from the data area at the moment of the call. The result
  // is a copy, so ask again after each print or close. Both decoded values are used unchecked: the
  // operand must be a report and install() must have run.
  ReportBlock block(Operand report) {
    EntryRef e = resolve_operand(report);
    auto r = ReportEntry::decode(e.bytes);
    return *ReportBlock::decode(far_view(far_add(e.module.data_area, r->block_offset)));
  }

  // Binary mode keeps "\n\r" as written on every platform. A file that cannot be opened gives an
  // empty string, the same as an empty file.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string printed() const { return slurp(dir_ / "PRINTER.TXT"); }

  DeclBuilder g_{DeclBuilder::kGlobalTable};
  DeclBuilder p_{DeclBuilder::kProcedureTable};
  Operand LINE = kNoOperand, PAGE = kNoOperand;
  platform::HeadlessPlatform* hp_ = nullptr;
  // Declaration order matters: dir_ is initialised from folder_, so folder_ must come first.
  const test::TempFolder folder_{"zv_report"};
  const fs::path dir_ = folder_.path();
  fs::path old_cwd_;
  std::vector<uint8_t> regions_;
};

// ---- entry bytes ------------------------------------------------------------

TEST_F(ReportTest, BuilderWritesTheEntriesByteForByte) {
  // The expected offsets below follow from the declaration order. The report entry takes 15 bytes,
  // the line entry 12, then come its fields of 5, 7, 8 and 6 bytes in the order they were added.
  Operand name = p_.string_var("NAME", 6);
  Operand pic = p_.picture(compile_picture("@N5.1"));
  ReportBuilder rb(p_, "REP", {.page_length = 57, .line_count = LINE, .page_count = PAGE});
  ReportLine l(&p_);
  l.literal("AB").string_field(name, 3).picture_field(name, pic).text_picture(pic, 5, "TOTAL");
  l.end_row();
  Operand line = rb.line(l);
  Operand total = p_.operand("TOTAL");

  const std::vector<uint8_t>& t = p_.table();
  const std::vector<uint8_t>& d = p_.data();
  uint32_t rep = rb.report();
  ASSERT_EQ(t[rep], 0x2C);
  EXPECT_EQ(load_u16(&t[rep + 1]), LINE);
  EXPECT_EQ(load_u16(&t[rep + 3]), PAGE);
  EXPECT_EQ(load_u16(&t[rep + 5]), 0xFFFF);
  EXPECT_EQ(t[rep + 7], 57);
  EXPECT_EQ(load_u16(&t[rep + 8]), 0xFFFF);
  EXPECT_EQ(load_u16(&t[rep + 10]), 0xFFFF);
  // The entry holds a 24-bit offset into the data area, where the report's changing state is kept
  // apart from its fixed declaration.
  uint32_t blk = load_off24(&t[rep + 12]);
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + blk, d.begin() + blk + 4),
            (std::vector<uint8_t>{0xFF, 0xFF, 0, 0}));

  ASSERT_EQ(line, rep + 15) << "the line follows its report";
  ASSERT_EQ(t[line], 0x2D);
  uint32_t text = load_off24(&t[line + 1]);
  EXPECT_EQ(load_u16(&t[line + 4]), rb.report());
  EXPECT_EQ(load_u16(&t[line + 6]), 1);  // one line feed: one printed line
  EXPECT_EQ(load_u16(&t[line + 8]), 4);
  // The line's text is 18 bytes: 2 for "AB", 3 for the string, 5 for each of the two picture
  // fields and 3 for the row end. The fields therefore start at text + 0, 2, 5 and 10, the offsets
  // checked below.
  EXPECT_EQ(load_u16(&t[line + 10]), 2 + 3 + 5 + 5 + 3);
  EXPECT_EQ(std::string(d.begin() + text, d.begin() + text + 18),
            std::string("AB" + std::string(13, ' ') + "\n\r\r"));

  uint32_t f = line + 12;
  // The text offset is known only after the build, so each expected entry starts with zeros that
  // are then overwritten with the offset and operands.
  std::vector<uint8_t> lit = {0x1B, 0, 0, 0, 2};
  store_off24(&lit[1], text);
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + f, t.begin() + f + 5), lit);
  f += 5;
  std::vector<uint8_t> str = {0x2F, 0, 0, 0, 0, 0, 3};
  store_off24(&str[1], text + 2);
  store_u16(&str[4], name);
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + f, t.begin() + f + 7), str);
  f += 7;
  std::vector<uint8_t> pf = {0x30, 0, 0, 0, 0, 0, 0, 0};
  store_off24(&pf[1], text + 5);
  store_u16(&pf[4], name);
  store_u16(&pf[6], pic);
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + f, t.begin() + f + 8), pf);
  f += 8;
  // The name given to text_picture resolves to the field's own entry, which lets a program assign
  // to that part of the line directly.
  EXPECT_EQ(f, total);
  std::vector<uint8_t> tp = {0x1C, 0, 0, 0, 0, 0};
  store_off24(&tp[1], text + 10);
  store_u16(&tp[4], pic);
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + f, t.begin() + f + 6), tp);
}

// Each refusal has a different cause: a report entry one byte short, a report entry with the tag
// of a line, a field one byte shorter than its tag needs, and a tag that is no report field
// although enough bytes follow.
TEST(ReportEntryCodec, DamagedBytesDecodeToNothing) {
  ReportEntry e;
  e.page_length = 9;
  auto bytes = e.encode();
  EXPECT_TRUE(ReportEntry::decode(ByteView(bytes.data(), bytes.size())));
  EXPECT_FALSE(ReportEntry::decode(ByteView(bytes.data(), bytes.size() - 1)));
  bytes[0] = 0x2D;
  EXPECT_FALSE(ReportEntry::decode(ByteView(bytes.data(), bytes.size())));
  uint8_t field[] = {0x30, 1, 2, 3, 4, 5, 6};  // a picture field needs 8 bytes
  EXPECT_FALSE(decode_report_field(ByteView(field, sizeof field)));
  uint8_t other[] = {0x1D, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(decode_report_field(ByteView(other, sizeof other)));
}

// ---- pagination -------------------------------------------------------------

// The header of the sales reports: seven printed lines.
ReportLine seven_line_header() {
  // Line feeds decide the line count: 2 before SALES, 2 after it, then 1 each after ITEM, UNIT and
  // the rule make 7. Column 28 becomes 27 spaces, because columns count from 1 and the "\r" before
  // it starts a new row.
  ReportLine h;
  h.raw("\n\n\r").at(28).literal("SALES").raw("\n\r\n\r").literal("ITEM").raw("\n\r");
  h.literal("UNIT").raw("\n\r").literal(std::string(79, '=')).raw("\n\r");
  return h;
}
const std::string kSevenLineHeader = "\n\n\r" + std::string(27, ' ') +
                                     "SALES\n\r\n\rITEM\n\rUNIT\n\r" + std::string(79, '=') +
                                     "\n\r";
const std::string kTwoLineFooter = "\n\n\r\r";

TEST_F(ReportTest, PageLengthZeroNeverBreaks) {
  ReportBuilder rb(p_, "R", {.page_length = 0, .line_count = LINE, .page_count = PAGE});
  ReportLine h, f, d;
  rb.header(h.literal("HEAD").raw("\n\r"));
  rb.footer(f.literal("FOOT").raw("\n\r"));
  Operand detail = rb.line(d.literal("D").raw("\n\r"));
  install();

  open_report(rb.report());
  EXPECT_EQ(get(PAGE), 1);
  // LINE names the next line to print, so it starts at 1 and the header's single line feed makes
  // it 2.
  EXPECT_EQ(get(LINE), 2);
  for (int i = 0; i < 100; ++i) print_line(detail);
  close_report(rb.report());
  // The engine puts a "\r" of its own before the footer. With page length 0 no blank lines are
  // added to fill the page.
  EXPECT_EQ(printed(), "HEAD\n\r" + repeat("D\n\r", 100) + "\rFOOT\n\r");
  EXPECT_EQ(get(PAGE), 1);
  EXPECT_EQ(get(LINE), 2 + 100 + 1);
  EXPECT_FALSE(block(rb.report()).open());
  EXPECT_EQ(error_code(), 0);
}

TEST_F(ReportTest, FiftyEighthLineStartsANewPage) {
  Operand item = p_.string_var("ITEM", 4);
  ReportBuilder rb(p_, "R", {.page_length = 57, .line_count = LINE, .page_count = PAGE});
  rb.header(seven_line_header());
  ReportLine f, d;
  rb.footer(f.raw(kTwoLineFooter));
  Operand detail = rb.line(d.at(3).string_field(item, 6).end_row());
  install();

  // Adding 1000 and dropping the first digit pads the number with zeros: 58 gives "1058", then
  // "058".
  auto detail_text = [](int n) {
    std::string s = "L" + std::to_string(1000 + n).substr(1);  // L001 ...
    return "  " + s + "  \n\r\r";
  };
  open_report(rb.report());
  for (int n = 1; n <= 57; ++n) {
    set_text(item, "L" + std::to_string(1000 + n).substr(1) + "XYZ");  // cut to 4, padded to 6
    print_line(detail);
  }
  EXPECT_EQ(get(PAGE), 1);
  EXPECT_EQ(get(LINE), 8 + 57);
  set_text(item, "L058");
  print_line(detail);
  EXPECT_EQ(get(PAGE), 2);
  // The counter starts again on the new page: 1, plus 7 header lines, plus the detail line that
  // caused the break, is 9.
  EXPECT_EQ(get(LINE), 7 + 2);
  EXPECT_EQ(block(rb.report()).lines_on_page, 1);

  std::string expected = kSevenLineHeader;
  for (int n = 1; n <= 57; ++n) expected += detail_text(n);
  expected += "\r" + kTwoLineFooter + kSevenLineHeader + detail_text(58);
  EXPECT_EQ(printed(), expected);

  close_report(rb.report());
  // Closing fills the page up to its length before the footer: 57 minus the 1 detail line printed
  // leaves 56 line feeds.
  expected += "\r" + std::string(56, '\n') + kTwoLineFooter;
  EXPECT_EQ(printed(), expected);
  // Two pages of 7 + 57 + 2 printed lines each.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 2 * 66);
}

TEST_F(ReportTest, PrintingTheHeaderLineStartsAPageWithoutFooter) {
  ReportBuilder rb(p_, "R", {.page_length = 57, .line_count = LINE, .page_count = PAGE});
  Operand header = rb.header(seven_line_header());
  ReportLine f, d;
  rb.footer(f.raw(kTwoLineFooter));
  Operand detail = rb.line(d.literal("D").raw("\n\r"));
  install();

  open_report(rb.report());
  open_report(rb.report());  // already open: nothing
  for (int i = 0; i < 3; ++i) print_line(detail);
  // Printing the header line itself forces a new page. PAGE goes up and the page's line count
  // returns to 0, but the 3 lines already printed are neither padded nor followed by a footer.
  print_line(header);
  EXPECT_EQ(get(PAGE), 2);
  EXPECT_EQ(get(LINE), 8);
  EXPECT_EQ(block(rb.report()).lines_on_page, 0);
  close_report(rb.report());
  // Header lines do not count toward the page length, so closing straight after a header pads all
  // 57 lines.
  EXPECT_EQ(printed(), kSevenLineHeader + repeat("D\n\r", 3) + kSevenLineHeader + "\r" +
                           std::string(57, '\n') + kTwoLineFooter);
}

TEST_F(ReportTest, LabelsOfPageLengthFiveTakeOnePageEach) {
  Operand name = p_.string_var("NAME", 30);
  ReportBuilder rb(p_, "LABELS", {.page_length = 5, .line_count = LINE, .page_count = PAGE});
  ReportLine f, label;
  rb.footer(f.raw("\n"));
  // A label is one report line holding three printed lines. A second label would bring the page to
  // 3 + 3 = 6 lines, over the limit of 5, so the break comes before it and a label is not split.
  label.at(3).string_field(name, 10).raw("\n\r").at(3).literal("STREET").raw("\n\r");
  label.at(3).literal("CITY").raw("\n\r");
  Operand detail = rb.line(label);
  install();

  for (const char* n : {"ACME", "BOLTS AND NUTS LIMITED"}) {
    set_text(name, n);
    print_line(detail);  // opens the report on the first label
  }
  EXPECT_EQ(get(PAGE), 2);
  close_report(rb.report());
  std::string rest = "\n\r  STREET\n\r  CITY\n\r";
  // Each page ends with "\r", two line feeds of padding (5 - 3) and the footer's one, which look
  // alike in the output.
  EXPECT_EQ(printed(), "  ACME      " + rest + "\r\n\n\n" + "  BOLTS AND " + rest + "\r\n\n\n");
  EXPECT_EQ(get(LINE), 1 + 3 + 2 + 1);
}

// Two kinds of field behave differently here. QTY's field is filled from the variable at each
// print, while TOTAL and CAPTION are the line's own text, formatted when they are assigned.
TEST_F(ReportTest, FieldsAreFilledAtEveryPrintAndTextVariablesKeepTheirValue) {
  Operand qty = p_.real_var("QTY");
  Operand pic = p_.picture(compile_picture("@N-8.2"));
  ReportBuilder rb(p_, "R", {.page_length = 0, .line_count = LINE, .page_count = PAGE});
  ReportLine d(&p_);
  d.literal("QTY", "CAPTION").at(5).picture_field(qty, pic).at(15).text_picture(pic, 8, "TOTAL");
  d.end_row();
  Operand detail = rb.line(d);
  Operand total = p_.operand("TOTAL");
  Operand caption = p_.operand("CAPTION");
  install();

  set_number(qty, 1.5);
  set_number(total, 10);
  print_line(detail);
  set_number(qty, -12.25);
  set_number(total, 123.4);
  set_text(caption, "SUMMARY");  // cut to the word's three places
  print_line(detail);
  EXPECT_EQ(printed(),
            "QTY     1.50     10.00\n\r\r"
            "SUM   -12.25    123.40\n\r\r");
}

// A line tied to no report, a string and a number can each be printed with no report open. They
// add no line end or padding and leave LINE and PAGE at 0.
TEST_F(ReportTest, LinesOfNoReportAndOtherValuesGoStraightToThePrinter) {
  Operand word = p_.string_const("PLAIN");
  Operand count = p_.long_const(42);
  ReportLine cr;
  Operand free_line = add_report_line(p_, cr.raw("\r"), kNoOperand);
  install();

  print_line(free_line);
  print_line(word);
  print_line(count);
  EXPECT_EQ(printed(), "\rPLAIN42");
  EXPECT_EQ(get(LINE), 0);
  EXPECT_EQ(get(PAGE), 0);
  EXPECT_EQ(error_code(), 0);
}

TEST_F(ReportTest, ClearingALineBlanksItsOwnFieldsOnly) {
  Operand pic = p_.picture(compile_picture("@N6.1"));
  ReportBuilder rb(p_, "R", {.page_length = 0});
  ReportLine d(&p_);
  d.literal("WORD", "CAPTION").text_picture(pic, 6, "TOTAL").end_row();
  Operand total_line = rb.line(d);
  // AFTER is declared after the line, so a clear that ran past the line's fields would be noticed
  // in it.
  Operand after = p_.string_var("AFTER", 4);
  Operand total = p_.operand("TOTAL");
  install();
  set_number(total, 12.5);
  set_text(after, "KEEP");
  clear_record(total_line);
  // CAPTION's 4 places and TOTAL's 6 become 10 blanks. The row end belongs to no field and stays.
  print_line(total_line);
  // A picture string receives the empty text unformatted: blanks.
  EXPECT_EQ(printed(), std::string(10, ' ') + "\n\r\r");
  ValueDescriptor d2;
  fetch_operand(after, d2, Access::kRead);
  EXPECT_EQ(value_as_text(d2), "KEEP");
}

// ---- output devices -----------------------------------------------------------

TEST_F(ReportTest, NamedFileGetsTheReportAndIsListedWhileOpen) {
  Operand device = p_.string_var("DEVICE", 12);
  ReportBuilder rb(p_, "R", {.page_length = 0, .device = device});
  ReportLine d;
  Operand detail = rb.line(d.literal("X").raw("\n\r"));
  install();
  set_text(device, "OUT.TXT");

  // Earlier sources are dropped first, so the list can be expected to hold exactly the one print
  // file.
  clear_dump_files_sources();
  add_print_files_to_dump();
  open_report(rb.report());
  ReportBlock b = block(rb.report());
  EXPECT_GE(b.handle, 5);
  EXPECT_NE(b.handle, kReportNotOpen);
  std::vector<DumpFileEntry> files = dump_open_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].kind, DumpFileKind::kReport);
  EXPECT_EQ(files[0].path, (dir_ / "OUT.TXT").string());
  EXPECT_EQ(files[0].handle, b.handle);
  EXPECT_NE(format_dump_open_files(files).find(" RPT "), std::string::npos);

  print_line(detail);
  close_report(rb.report());
  EXPECT_TRUE(open_print_files().empty());
  // With no footer and page length 0, closing adds nothing, not even the "\r" seen before a
  // footer.
  EXPECT_EQ(slurp(dir_ / "OUT.TXT"), "X\n\r");
  EXPECT_EQ(printed(), "");

  // A second run replaces the file.
  open_report(rb.report());
  close_report(rb.report());
  EXPECT_EQ(slurp(dir_ / "OUT.TXT"), "");
  EXPECT_EQ(error_code(), 0);
}

// A device that fails sets the error code but the report still opens, on the printer. The printer
// names come after the failing cases, so an error left over from those would show up as a wrong 0.
TEST_F(ReportTest, DeviceThatCannotBeOpenedFallsBackToThePrinter) {
  struct Case {
    const char* name;
    int error;
    bool printer_name;
  } cases[] = {
      {"NO/SUCH/FOLDER/OUT.TXT", 2, false},
      {".", 5, false},  // a folder
      {"PRN", 0, true},
      {"lpt1:", 0, true},
  };
  Operand device = p_.string_var("DEVICE", 40);
  ReportBuilder rb(p_, "R", {.page_length = 0, .device = device});
  ReportLine h;
  rb.header(h.literal("H").raw("\n\r"));
  install();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_text(device, c.name);
    open_report(rb.report());
    EXPECT_EQ(error_code(), c.error);
    EXPECT_EQ(block(rb.report()).handle, kPrinterHandle);
    close_report(rb.report());
  }
  EXPECT_EQ(printed(), repeat("H\n\r", 4));
}

// ---- device failures ------------------------------------------------------------

class FailingPrinterTest : public ReportTest {
 protected:
  // Page length 3 with one detail line leaves 2 lines of padding, so kReport ends in "\r", two
  // line feeds and the footer's own.
  void build() {
    ReportBuilder rb(p_, "R", {.page_length = 3, .line_count = LINE, .page_count = PAGE});
    ReportLine h, f, d;
    rb.header(h.literal("H").raw("\n\r"));
    rb.footer(f.raw("\n"));
    detail_ = rb.line(d.literal("D").raw("\n\r"));
    report_ = rb.report();
    install();
  }
  void run_report() {
    open_report(report_);
    print_line(detail_);
    close_report(report_);
  }
  Operand report_ = kNoOperand, detail_ = kNoOperand;
  const std::string kReport = "H\n\rD\n\r\r\n\n\n";
};

// The first run exits without reading its input, so the second can only write the full report if
// the printer kept the job. The marker file "tried" lands in the scratch folder, which is the
// current directory.
TEST_F(FailingPrinterTest, RetryRunsTheCommandAgainWithTheSameJob) {
  // Fails on its first run, prints on the second.
  set_printer(std::make_unique<CommandPrinter>(
      "if [ -e tried ]; then cat > job; else touch tried; exit 1; fi"));
  build();
  hp_->push_keys({"r"});
  run_report();
  EXPECT_EQ(hp_->keys_left(), 0u) << "the prompt took the answer";
  EXPECT_EQ(slurp(dir_ / "job"), kReport);
  EXPECT_EQ(error_code(), 0);
}

TEST_F(FailingPrinterTest, IgnoreGoesOnAsIfPrinted) {
  set_printer(std::make_unique<CommandPrinter>("exit 1"));
  build();
  // The x is no answer to the prompt: it sounds one tone and the prompt goes on waiting for the i.
  hp_->push_keys({"x", "i"});
  run_report();
  EXPECT_EQ(hp_->keys_left(), 0u);
  EXPECT_EQ(hp_->tones().size(), 1u);  // the x
  EXPECT_EQ(error_code(), 0);
  EXPECT_FALSE(printer().job_open()) << "the failed job is dropped";
  EXPECT_FALSE(block(report_).open());
}

TEST_F(FailingPrinterTest, AbortEndsTheProgramWithStatusTwo) {
  set_printer(std::make_unique<CommandPrinter>("exit 3"));
  build();
  hp_->push_keys({"a"});
  try {
    run_report();
    FAIL() << "Abort returned";
  } catch (const ProgramExit& e) {
    // The status is the prompt's own: the command's exit code 3 does not come through.
    EXPECT_EQ(e.status, 2);
  }
  // Abort leaves by an exception in the middle of printing, so the test drops any job the printer
  // still holds.
  printer().discard_job();
}

TEST_F(FailingPrinterTest, OffLinePrinterFileIgnoredLineByLine) {
  // The printer file cannot be opened: every write asks; Ignore drops that
  // write and the report goes on counting its lines.
  set_printer(std::make_unique<FilePrinter>((dir_ / "offline" / "PRINTER.TXT").string()));
  build();
  hp_->push_keys({"i", "i", "i"});
  run_report();
  EXPECT_EQ(hp_->keys_left(), 0u);
  // Dropped writes still count: 2 after the header, 1 detail, 2 lines of padding and 1 footer line
  // give 6, as if the printer had worked.
  EXPECT_EQ(get(LINE), 2 + 1 + 2 + 1);
  EXPECT_EQ(error_code(), 0);
}

TEST_F(FailingPrinterTest, FullDiskOffersRetryAndAbort) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Operand device = p_.string_var("DEVICE", 12);
  ReportBuilder rb(p_, "R", {.page_length = 0, .device = device});
  ReportLine h;
  rb.header(h.literal("H").raw("\n\r"));
  install();
  set_text(device, "/dev/full");
  // The i only beeps, the r writes again and fails again, and the a ends the program. The header
  // is printed on opening, so open_report itself throws.
  hp_->push_keys({"i", "r", "a"});  // Ignore is not offered for a disk
  try {
    open_report(rb.report());
    FAIL() << "Abort returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 2);
  }
  EXPECT_EQ(hp_->keys_left(), 0u);
  EXPECT_EQ(hp_->tones().size(), 1u);
  // The exception skipped the normal close, so the output is closed here through the handle still
  // kept in the report's block.
  close_print_output(block(rb.report()).handle);
}

TEST_F(ReportTest, CommandSinkGetsOneJobPerReport) {
  // The command names its output after the number of job files already there, so the runs write
  // job0 and job1. An extra job would shift the numbers and fail the comparison.
  set_printer(std::make_unique<CommandPrinter>("n=$(ls | grep -c '^job'); cat > job$n"));
  ReportBuilder rb(p_, "R", {.page_length = 0, .line_count = LINE, .page_count = PAGE});
  ReportLine h, f, d, cr;
  rb.header(h.literal("H").raw("\n\r"));
  rb.footer(f.literal("F").raw("\n\r"));
  Operand detail = rb.line(d.literal("D").raw("\n\r"));
  Operand start = add_report_line(p_, cr.raw("\r"), kNoOperand);
  install();

  for (int run = 0; run < 2; ++run) {
    print_line(start);
    open_report(rb.report());
    print_line(detail);
    // The command has not produced its file while the report is open; closing the report completes
    // the job. The "\r" printed before opening is part of that same job.
    EXPECT_FALSE(fs::exists(dir_ / ("job" + std::to_string(run))));
    close_report(rb.report());
  }
  const std::string job = "\rH\n\rD\n\r\rF\n\r";
  EXPECT_EQ(slurp(dir_ / "job0"), job);
  EXPECT_EQ(slurp(dir_ / "job1"), job);
}

}  // namespace
}  // namespace zv
