// Every report, listing and the labels printed through the real program
// to a PDF folder (ZV_PRINTER=pdf:DIR) and to the default PRINTER.TXT: one
// PDF file a run, whose pages read (pdftotext -layout) as the pages of the
// text, fonts embedded, a sound file (qpdf --check), accents and box
// characters as on the screen, a control byte of a name drawn as its glyph
// and printed as a blank.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/clear.h"
#include "engine/core/date.h"
#include "platform/cp437.h"
#include "tests/app/integration_fixture.h"
#include "tests/app/program_runner.h"
#include "tests/support/pty_terminal.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFiles[] = {"SAL", "COM", "CON", "LOG", "ITM", "TYP"};

// The output of a shell command, and its exit status.
struct Shell {
  int status = -1;
  std::string out;
};
Shell shell(const std::string& command) {
  Shell r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Blanks of any kind and length as one blank; none at the ends.
std::string runs(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// A text printout cut into sheets of `lines` lines, UTF-8: every line feed
// ends a line, carriage returns only go back to the margin.
std::vector<std::string> text_pages(const std::string& cp437, int lines) {
  std::vector<std::string> pages(1);
  int line = 0;
  for (char c : cp437) {
    if (c == '\r') continue;
    if (c == '\n') {
      pages.back() += '\n';
      if (++line == lines) {
        line = 0;
        pages.emplace_back();
      }
      continue;
    }
    pages.back() += platform::cp437_to_utf8(uint8_t(c));
  }
  while (!pages.empty() && runs(pages.back()).empty()) pages.pop_back();
  return pages;
}

class PrintPdfTest : public IntegrationTest {
 protected:
  void SetUp() override {
    IntegrationTest::SetUp();
    if (shell("command -v pdftotext && command -v qpdf && command -v pdffonts").status != 0)
      GTEST_SKIP() << "poppler-utils or qpdf missing";
    g = DeclBuilder{DeclBuilder::kGlobalTable};
    app::install_application(g);
    for (const char* f : kFiles) open_or_create(op(f));
    add_sample();
    for (const char* f : kFiles) CLOSE(op(f));
    fs::create_directory(path("pdf"));
  }

  void add(const char* file, std::initializer_list<std::pair<const char*, std::string>> texts,
           std::initializer_list<std::pair<const char*, double>> numbers = {}) {
    clear_record(op(file));
    for (const auto& [field, text] : texts) set_text(op(field), text);
    for (const auto& [field, number] : numbers) set_real(op(field), number);
    ADD(op(file));
    ASSERT_EQ(error_code(), 0) << file << " " << error_text();
  }

  // Enough companies for the listings and labels to run over pages; names
  // with accents (code page 437 0x81, 0x82), a box line and an escape byte.
  void add_sample() {
    const int32_t day = date_to_day(3, 9, 2026);
    add("COM", {{"COM:NAME", "M\x81ller Caf\x82"}, {"COM:NOTES", "Line \xC4\xC4\xC4 one"}});
    add("COM", {{"COM:NAME", "Arrow \x1B Co"}, {"COM:CITY", "Z\x81rich"}});
    for (int i = 0; i < 30; ++i)
      add("COM",
          {{"COM:NAME", "Company " + std::to_string(100 + i)}, {"COM:ADDRESS", "1 Main St"}});
    add("CON", {{"CON:NAME", "Ann Lee"}, {"CON:COMPANY", "M\x81ller Caf\x82"}});
    add("ITM", {{"ITM:DESCRIPTION", "Widget"}, {"ITM:UNIT", "EA"}},
        {{"ITM:PRICE", 2.5}, {"ITM:QTRPRD", 3}, {"ITM:AMTPRD", 7.5}});
    add("TYP", {{"TYP:ACTIVITY", "Phone call"}});
    add("LOG", {{"LOG:TYPE", "Phone call"}, {"LOG:CONTACT", "Ann Lee"}}, {{"LOG:DATE", day}});
    for (int i = 0; i < 40; ++i)
      add("SAL",
          {{"SAL:COMPANY", i % 2 ? "M\x81ller Caf\x82" : "Company 100"}, {"SAL:ITEM", "Widget"}},
          {{"SAL:DATE", day + i % 3}, {"SAL:QUANTITY", 1}, {"SAL:AMOUNT", 2.5}});
  }

  int run(const KeyScript& keys, const std::string& printer) {
    RunOptions o{.keys = keys.text()};
    if (!printer.empty()) o.env.push_back({"ZV_PRINTER", printer});
    o.env.push_back({"ZV_PAPER", "a4"});
    return run_in(dir_, o);
  }

  std::vector<fs::path> pdfs() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_ / "pdf")) out.push_back(e.path());
    return out;
  }
};

struct Printout {
  const char* name;  // the report's procedure: the start of the PDF's name
  KeyScript keys;    // from the title screen to the printout
  int sheet_lines;   // lines on an A4 sheet
};

KeyScript menu(int main_down, int item_down) {
  return KeyScript()
      .keys({"Enter"})
      .repeat("Down", main_down)
      .keys({"Enter"})
      .repeat("Down", item_down);
}

TEST_F(PrintPdfTest, EveryPrintoutAsOnePdfWhosePagesReadAsThePrintedText) {
  const Printout printouts[] = {
      {"DYPRODRP", menu(5, 0).keys({"Enter", "Enter"}), 66},
      {"DYACCTRP", menu(5, 1).keys({"Enter", "Enter"}), 66},
      {"PDSALACCT", menu(5, 2).keys({"Enter"}), 66},
      {"PDSALDATS", menu(5, 3).keys({"Enter"}), 66},
      {"SUMMSALS", menu(5, 4).keys({"Enter"}), 66},
      {"COMPLIST", menu(6, 0).keys({"Enter"}), 66},
      {"CONTLIST", menu(6, 1).keys({"Enter"}), 66},
      // Labels of 6 lines at six lines to the inch: ten to an A4 sheet.
      {"COLABELS", menu(6, 2).keys({"Enter", "Enter"}), 60},
      {"PRICES", menu(6, 3).keys({"Enter"}), 66},
      {"PRODLIST", menu(6, 4).keys({"Enter"}), 66},
      {"LISTLOG", menu(6, 5).keys({"Enter"}), 66},
  };
  for (const Printout& p : printouts) {
    SCOPED_TRACE(p.name);
    fs::remove(path("PRINTER.TXT"));
    for (const fs::path& f : pdfs()) fs::remove(f);
    run(p.keys, "");
    run(p.keys, "pdf:" + path("pdf").string());
    const std::vector<fs::path> files = pdfs();
    ASSERT_EQ(files.size(), 1u);
    const std::string pdf = files[0].string();
    EXPECT_EQ(files[0].filename().string().rfind(std::string(p.name) + "-", 0), 0u) << pdf;
    EXPECT_EQ(files[0].extension(), ".pdf");

    EXPECT_EQ(shell("qpdf --check '" + pdf + "'").status, 0);
    const Shell fonts = shell("pdffonts '" + pdf + "'");
    ASSERT_EQ(fonts.status, 0) << fonts.out;
    EXPECT_NE(fonts.out.find("DejaVuSansMono"), std::string::npos) << fonts.out;
    std::istringstream font_lines(fonts.out);
    std::string fl;
    for (int i = 0; std::getline(font_lines, fl); ++i)
      if (i >= 2) {
        EXPECT_NE(fl.find(" yes "), std::string::npos) << "not embedded: " << fl;
      }
    const Shell info = shell("pdfinfo '" + pdf + "'");
    EXPECT_NE(runs(info.out).find("Title: " + std::string(p.name) + " "), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("595.28 x 841.89"), std::string::npos) << info.out;

    const std::vector<std::string> expected = text_pages(slurp("PRINTER.TXT"), p.sheet_lines);
    ASSERT_FALSE(expected.empty());
    for (size_t page = 0; page < expected.size() + 1; ++page) {
      const Shell text = shell("pdftotext -layout -f " + std::to_string(page + 1) + " -l " +
                               std::to_string(page + 1) + " '" + pdf + "' -");
      if (page == expected.size()) {
        EXPECT_NE(text.status, 0) << "a page more than the text has";
        break;
      }
      ASSERT_EQ(text.status, 0) << text.out;
      std::string shown = text.out;
      // The escape byte of a name: printed as a blank, drawn as its arrow.
      for (size_t at; (at = shown.find("\u2190")) != std::string::npos;) shown.replace(at, 3, " ");
      EXPECT_EQ(runs(shown), runs(expected[page])) << "page " << page + 1;
    }
  }
}

TEST_F(PrintPdfTest, AccentsBoxLinesAndControlBytesReadRight) {
  run(menu(6, 0).keys({"Enter"}), "");
  run(menu(6, 0).keys({"Enter"}), "pdf:" + path("pdf").string());
  const std::vector<fs::path> files = pdfs();
  ASSERT_EQ(files.size(), 1u);
  const std::string text = shell("pdftotext -layout '" + files[0].string() + "' -").out;
  for (const char* shown : {"Müller Café", "Line ─── one", "Arrow ← Co", "Zürich"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  // The text printout has the escape as a blank: no control code reaches a
  // terminal through `cat PRINTER.TXT`.
  const std::string printed = slurp("PRINTER.TXT");
  EXPECT_EQ(printed.find('\x1B'), std::string::npos);
  EXPECT_NE(printed.find("Arrow   Co"), std::string::npos);
}

TEST_F(PrintPdfTest, PrintsOfOneSecondNeverReplaceEachOther) {
  // The date prompt prints the day once for each Enter.
  const KeyScript twice = menu(5, 0).keys({"Enter", "Enter", "Enter"});
  run(twice, "pdf:" + path("pdf").string());
  run(twice, "pdf:" + path("pdf").string());
  std::vector<fs::path> files = pdfs();
  EXPECT_EQ(files.size(), 4u);
  for (const fs::path& f : files) {
    EXPECT_EQ(f.filename().string().rfind("DYPRODRP-", 0), 0u) << f;
    EXPECT_EQ(f.extension(), ".pdf") << f;  // no temporary file left behind
  }
}

// A print that fails: the prompt shows what the print command said on its
// standard error (or why the PDF could not be made), and F1 there gives
// the help topic of a failing printer.
TEST_F(PrintPdfTest, AFailedPrintSaysWhy) {
  const std::string command = "|echo 'lp: The printer or class does not exist.' >&2; exit 1";
  struct Case {
    const char* name;
    std::string printer;
    KeyScript keys;
    std::vector<std::string> shown;
  } cases[] = {
      {"the prompt",
       command,
       menu(6, 3).keys({"Enter"}),
       {"Error on Printer", "Printer off-line", "lp: The printer or class does not exi"}},
      {"F1 in the prompt",
       command,
       menu(6, 3).keys({"Enter", "F1"}),
       {"The printer failed", "lpstat -p"}},
      {"a PDF folder that is not there",
       "pdf:/nonexistent/zv",
       menu(6, 3).keys({"Enter"}),
       {"Error on Printer", "cannot write a new file in /nonexist"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o{.keys = c.keys.text(), .screen_out = path("screen.txt").string()};
    o.env.push_back({"ZV_PRINTER", c.printer});
    run_in(dir_, o);
    const std::string screen = slurp("screen.txt");
    for (const std::string& text : c.shown)
      EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  }
}

// A slow print command does not hold the keys: the report is handed over
// and the menu works on; its failure comes up when it comes, with what the
// command said, and Ignore drops the job.
TEST_F(PrintPdfTest, ASlowPrintCommandFailsLaterWithoutFreezingTheKeys) {
  test::PtyTerminal program(test::PtyTerminal::in_folder(
      {ZV_ZELVANTOR_PATH}, dir_.string(),
      {"TERM=xterm", "LANG=C.UTF-8",
       "ZV_PRINTER=|cat > /dev/null; sleep 6; echo 'lp: printer gone' >&2; exit 1"}));
  ASSERT_TRUE(program.started());
  auto shows = [&](const std::string& text, int ms = 10000) {
    return program.wait_for(
        [&] { return program.model().screen_text().find(text) != std::string::npos; }, ms);
  };
  ASSERT_TRUE(program.wait_for_text("Enter"));
  program.settle();
  program.send("\r");
  program.settle();
  for (int i = 0; i < 6; ++i) program.send("\x1b[B");
  program.send("\r");
  program.settle();
  for (int i = 0; i < 3; ++i) program.send("\x1b[B");
  program.send("\r");  // Price List
  ASSERT_TRUE(shows("1 page sent to")) << program.model().screen_text();
  EXPECT_FALSE(shows("Error on Printer", 0));
  // The keys work while the command runs: Esc leaves the listings menu.
  program.send("\x1b");
  ASSERT_TRUE(program.wait_for([&] {
    return program.model().screen_text().find("Price List") == std::string::npos;
  })) << program.model().screen_text();
  EXPECT_FALSE(shows("Error on Printer", 0)) << "the keys waited for the command";
  ASSERT_TRUE(shows("Error on Printer")) << program.model().screen_text();
  EXPECT_TRUE(shows("lp: printer gone"));
  program.send("i");
  program.settle(300);
  EXPECT_FALSE(shows("Error on Printer", 0)) << program.model().screen_text();
}

TEST_F(PrintPdfTest, PreviewScrollsPrintsTheSameBytesSavesAndDiscards) {
  const KeyScript companies = menu(6, 0).keys({"Enter"});
  run(companies, "");
  const std::string reference = slurp("PRINTER.TXT");
  ASSERT_FALSE(reference.empty());
  fs::remove(path("PRINTER.TXT"));

  test::PtyTerminal program(test::PtyTerminal::in_folder(
      {ZV_ZELVANTOR_PATH}, dir_.string(),
      {"TERM=xterm", "LANG=C.UTF-8", "ZV_PRINTER=preview", "ZV_PAPER=a4"}));
  ASSERT_TRUE(program.started());
  auto row = [&](int r) { return program.model().text(r - 1); };
  auto shows = [&](const std::string& text) {
    return program.wait_for(
        [&] { return program.model().screen_text().find(text) != std::string::npos; });
  };
  auto key = [&](std::string_view bytes) {
    program.send(bytes);
    program.settle();
  };
  ASSERT_TRUE(program.wait_for_text("Enter"));
  program.settle();
  key("\r");
  for (int i = 0; i < 6; ++i) key("\x1b[B");
  key("\r");
  key("\r");  // Companies
  ASSERT_TRUE(shows("Preview COMPLIST")) << program.model().screen_text();
  EXPECT_NE(row(1).find("Page 1 of 2"), std::string::npos) << row(1);
  EXPECT_EQ(row(2).find_first_not_of(' '), std::string::npos) << row(2);  // the page's first line
  key("\x1b[B");
  EXPECT_NE(row(2).find("COMPANY LISTING"), std::string::npos) << program.model().screen_text();
  key("\x1b[6~");
  EXPECT_NE(row(1).find("Page 2 of 2"), std::string::npos) << row(1);
  key("\x1b[H");
  EXPECT_NE(row(1).find("Page 1 of 2"), std::string::npos) << row(1);
  EXPECT_FALSE(fs::exists(path("PRINTER.TXT")));  // nothing printed while it is shown

  key("p");
  ASSERT_TRUE(program.wait_for([&] { return slurp("PRINTER.TXT") == reference; }));
  EXPECT_TRUE(shows("2 pages printed to PRINTER.TXT")) << program.model().screen_text();

  auto pdf_count = [&] {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += e.path().extension() == ".pdf";
    return n;
  };
  program.wait_for(
      [&] { return program.model().screen_text().find("printed to") == std::string::npos; });
  key("\r");
  ASSERT_TRUE(shows("Preview COMPLIST"));
  key("s");
  ASSERT_TRUE(program.wait_for([&] { return pdf_count() == 1; }));
  EXPECT_TRUE(shows("Saved COMPLIST-")) << program.model().screen_text();

  program.wait_for(
      [&] { return program.model().screen_text().find("Saved") == std::string::npos; });
  key("\r");
  ASSERT_TRUE(shows("Preview COMPLIST"));
  key("\x1b");
  program.settle(600);
  EXPECT_EQ(program.model().screen_text().find("Preview COMPLIST"), std::string::npos);
  EXPECT_EQ(slurp("PRINTER.TXT"), reference);
  EXPECT_EQ(pdf_count(), 1u);
}

}  // namespace
}  // namespace zv::test
