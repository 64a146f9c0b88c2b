/*
 * Checks the steps between a program's print output and its destination: laying bytes out on
 * sheets, counting sheets, choosing sheet length and paper, naming PDF files, writing CSV rows and
 * holding a job for preview. Most tests run a table of cases through one function without side
 * effects. The preview test is different: it writes to a temporary folder and installs a hook,
 * which it takes out again at its end.
 */
#include "platform/print_pages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/csv_printer.h"
#include "platform/paper.h"
#include "platform/pdf_printer.h"
#include "platform/preview_printer.h"
#include "tests/support/temp_folder.h"

namespace zv {
namespace {

// With no glyphs given, the sent bytes are drawn as themselves. Otherwise glyphs runs parallel to
// sent, one byte for one byte.
std::vector<std::vector<std::string>> pages_of(const std::string& sent, int sheet_lines,
                                               std::string glyphs = {}) {
  if (glyphs.empty()) glyphs = sent;
  std::span<const uint8_t> s(reinterpret_cast<const uint8_t*>(sent.data()), sent.size());
  std::span<const uint8_t> g(reinterpret_cast<const uint8_t*>(glyphs.data()), glyphs.size());
  std::vector<std::vector<std::string>> out;
  for (const PrintedPage& p : lay_out_pages(s, g, sheet_lines)) out.push_back(p.lines);
  return out;
}

using Pages = std::vector<std::vector<std::string>>;

// The carriage as a line printer moves it.
TEST(PrintPages, BytesLandWhereALinePrinterPutsThem) {
  // Only a carriage return or a new sheet takes the column back: in "ab\ncd" the line feed leaves
  // it at 2, hence "  cd". Blanks at a line's end are dropped. In "x\n\n\n\n\r\r" the carriage
  // reaches the third sheet of two lines, yet one page comes out, since nothing is printed after
  // the first.
  struct Case {
    const char* name;
    std::string sent;
    int sheet_lines;
    Pages pages;
  } cases[] = {
      {"report rows end LF CR CR", "\n\n\rHEAD  \n\r\rbody\n\r\r", 66, {{"", "", "HEAD", "body"}}},
      {"a line feed keeps the column", "ab\ncd", 66, {{"ab", "  cd"}}},
      {"a carriage return overstrikes, blanks do not erase", "abc\r  X", 66, {{"abX"}}},
      {"the line after a full sheet starts the next", "1\n\r2\n\r3", 2, {{"1", "2"}, {"3"}}},
      {"a form feed starts the next sheet", "1\f2", 66, {{"1"}, {"2"}}},
      {"sheets left empty at the end are no pages", "x\n\n\n\n\r\r", 2, {{"x"}}},
      {"nothing printed, no page", "\r\n\n", 66, {}},
      {"a blank sheet between two is kept", "a\f\fb", 66, {{"a"}, {}, {"b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pages_of(c.sent, c.sheet_lines), c.pages);
    SheetCounter count(c.sheet_lines);
    // Fed in two pieces, as a job is written.
    const size_t half = c.sent.size() / 2;
    // The counter has to carry the carriage's position from one call to the next: "1\n\r2\n\r3"
    // arrives as "1\n\r" and "2\n\r3", and must still make two sheets. Its count has to agree with
    // lay_out_pages.
    count.feed({reinterpret_cast<const uint8_t*>(c.sent.data()), half});
    count.feed({reinterpret_cast<const uint8_t*>(c.sent.data()) + half, c.sent.size() - half});
    EXPECT_EQ(count.sheets(), int(c.pages.size()));
  }
}

// A drawn page shows the glyphs; the bytes sent steer the carriage.
TEST(PrintPages, GlyphsAreDrawnWhereTheSentBytesPutThem) {
  // The sent bytes have a blank where the glyphs have 0x1B, so that byte is drawn as a character
  // and moves nothing. The literal is split because B is a hex digit and would otherwise join the
  // escape.
  EXPECT_EQ(pages_of("A B\n\rC", 66,
                     "A\x1B"
                     "B\n\rC"),
            (Pages{{"A\x1B"
                    "B",
                    "C"}}));
}

// A form of 6 lines fits ten times into 63, giving 60, and nine times into 58, giving 54. A form
// larger than the capacity still gets one whole form (6 in 4 gives 6), while lengths 0 and 70 come
// out as 66.
TEST(PrintPages, ShortFormsFillASheetWithWholeFormsOnly) {
  struct Case {
    int form, capacity, lines;
  } cases[] = {
      {66, 63, 66}, {0, 63, 66}, {70, 63, 66}, {6, 63, 60}, {6, 58, 54}, {6, 66, 66}, {6, 4, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sheet_lines_for(c.form, c.capacity), c.lines) << c.form << " in " << c.capacity;
}

// Dots, slashes and blanks drop out of the report name, an empty name becomes PRINT, and date and
// time are padded with zeros to a fixed width.
TEST(PdfFileName, ReportAndTimeWithOnlySafeCharacters) {
  EXPECT_EQ(pdf_file_name("DYPRODRP", 2027, 1, 3, 14, 15, 2), "DYPRODRP-20270103-141502.pdf");
  EXPECT_EQ(pdf_file_name("../A B/", 2027, 12, 31, 0, 0, 0), "AB-20271231-000000.pdf");
  EXPECT_EQ(pdf_file_name("", 2027, 1, 3, 9, 5, 7), "PRINT-20270103-090507.pdf");
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// Bytes above ASCII are code page 437 on the way in and UTF-8 on the way out: 0x81 becomes ü. A
// comma, a quote or a leading blank brings quotes, with inner quotes doubled; an empty cell stays
// bare, and a row without cells is still a line.
TEST(CsvRow, TextsQuotedOnlyWhereTheyMustBe) {
  struct Case {
    std::vector<PrintCell> row;
    std::string line;
  } cases[] = {
      {{{"Widget"}, {"-2.50", true}, {"2027-01-03"}}, "Widget,-2.50,2027-01-03\r\n"},
      {{{"M\x81ller, Caf\x82"}, {"say \"hi\""}, {" lead"}},
       "\"Müller, Café\",\"say \"\"hi\"\"\",\" lead\"\r\n"},
      {{{""}, {"x"}}, ",x\r\n"},
      {{}, "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_row(c.row), c.line);
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// A known setting wins in either case of letters. An unknown one such as "legal" counts as unset,
// and the locale's paper height in millimetres decides: 279 and 0 give Letter, 297 and 300 give
// A4.
TEST(Paper, SettingFirstThenTheLocale) {
  struct Case {
    const char* setting;
    int locale_mm;
    const char* paper;
  } cases[] = {
      {"a4", 279, "A4"},      {"LETTER", 297, "Letter"}, {nullptr, 297, "A4"}, {"", 279, "Letter"},
      {nullptr, 0, "Letter"}, {"legal", 297, "A4"},      {nullptr, 300, "A4"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(choose_paper(c.setting, c.locale_mm).name, c.paper)
        << (c.setting ? c.setting : "(unset)") << " " << c.locale_mm;
}

// The preview asks once: a destination that fails after P is retried
// without asking again, and a dropped job reaches nothing.
TEST(PreviewPrinter, AsksOnceAndSendsTheSameBytes) {
  test::TempFolder folder{"zv_preview"};
  const std::string file = (folder.path() / "out" / "p.txt").string();
  int asked = 0;
  std::string shown;
  PreviewChoice answer = PreviewChoice::kPrint;
  // The hook holds references to these locals and reads answer at each call, so the assignment
  // further down changes what the second job is told.
  set_preview_hook([&](const PrintJob& job) {
    ++asked;
    shown = job.info.name;
    return answer;
  });
  PreviewPrinter p(std::make_unique<FilePrinter>(file));
  const std::string bytes =
      "\rA\x1B"
      "B\n\r";
  p.describe_job({"PRICES", 66});
  ASSERT_TRUE(p.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).ok());
  EXPECT_EQ(p.end_job().error, ENOENT);  // the folder is not there yet
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(shown, "PRICES");
  std::filesystem::create_directory(folder.path() / "out");
  // Nothing is written or described again before this retry: the printer must have kept the job's
  // bytes and the answer from the failed attempt.
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_EQ(asked, 1);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);

  answer = PreviewChoice::kDiscard;
  ASSERT_TRUE(p.write(reinterpret_cast<const uint8_t*>("more"), 4).ok());
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(p.notice(), "Not printed");
  // An unchanged size shows that the four bytes of the dropped job did not reach the file.
  EXPECT_EQ(std::filesystem::file_size(file), bytes.size());
  set_preview_hook(nullptr);
}

}  // namespace
}  // namespace zv
