// End to end: failures that end or interrupt the program.  A damaged data
// file raises its error at OPEN inside the main procedure; the error reaches
// the top, the Program Halt window shows the report on the screen and the
// dump file gets it with the machine lines and the files open so far.
// Ctrl-Break while a field is edited brings the Program Stop prompt: Enter
// goes on with the same edit, Esc ends the program with status 0.

#include <fstream>

#include "engine/core/machine_info.h"
#include "engine/fields/accept.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "engine/windows/stop_prompt.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

class ErrorsTest : public IntegrationTest {
 protected:
  void SetUp() override {
    IntegrationTest::SetUp();
    capture_boxes(false);
  }

  // Overwrites bytes of a file in place.
  void corrupt_bytes(const std::string& name, long offset, const std::string& bytes) {
    std::fstream io(path(name), std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(offset);
    io.write(bytes.data(), std::streamsize(bytes.size()));
  }
};

// The six files opened in the main procedure's order; one of them damaged.
struct DamageCase {
  const char* name;
  const char* file;  // damaged file
  long offset;
  std::string bytes;
  int code;
  const char* code_line;
  std::vector<std::string> open_before;  // data files open when it failed
};

TEST_F(ErrorsTest, DamagedFileAtOpenEndsInTheHaltWindowAndTheDump) {
  const DamageCase cases[] = {
      {"company header signature",
       "COMPANY.DAT",
       0,
       std::string("\xFF\xFF", 2),
       36,
       "ERROR CODE:36 INVALID DATA FILE",
       {"SALES.DAT"}},
      {"log record length",
       "LOG.DAT",
       19,
       std::string("\x10\x00", 2),
       47,
       "ERROR CODE:47 INVALID RECORD DECLARATION",
       {"SALES.DAT", "COMPANY.DAT", "CONTACTS.DAT"}},
  };
  const char* order[] = {"SAL", "COM", "CON", "LOG", "ITM", "TYP"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    install({{"MAIN", [&] {
                for (const char* f : order) open_or_create(op(f));
                RETURN();
              }}});
    ASSERT_EQ(run_main(), 255);  // the first run creates the files
    ASSERT_EQ(error.code, 0) << error.text;
    ASSERT_FALSE(std::filesystem::exists(path("TAMBRIX.DMP")));
    reset_program_state();
    install({{"MAIN", [&] {
                for (const char* f : order) open_or_create(op(f));
                RETURN();
              }}});
    corrupt_bytes(c.file, c.offset, c.bytes);
    EXPECT_EQ(run_main(), 255);
    EXPECT_EQ(error.code, c.code) << error.text;
    EXPECT_NE(error.text.find(c.file), std::string::npos) << error.text;
    // The damaged file was not made anew.
    std::string damaged = slurp(c.file);
    EXPECT_EQ(damaged.substr(size_t(c.offset), c.bytes.size()), c.bytes);

    // The window waited once, at the end, with the whole report.
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& s = boxes[0];
    EXPECT_NE(s.find("Program Halt"), std::string::npos) << s;
    EXPECT_NE(s.find("3/09/26  2:05 PM"), std::string::npos) << s;
    EXPECT_NE(s.find(c.code_line), std::string::npos) << s;
    EXPECT_NE(s.find("Press any key to continue"), std::string::npos) << s;

    std::string d = slurp("TAMBRIX.DMP");
    std::string report = "TAMBRIX Version 2.0 Release 2007-B  3/09/26  2:05 PM\r\n" + error.text +
                         "\r\n" + c.code_line + "\r\nDOS ERROR :0 \r\n";
    ASSERT_EQ(d.substr(0, report.size()), report);
    std::string rest = d.substr(report.size());
    std::string machine = format_machine_lines(describe_machine());
    ASSERT_EQ(rest.substr(0, machine.size()), machine);
    rest = rest.substr(machine.size());
    EXPECT_EQ(rest.substr(0, 13), "Open Files:\r\n");
    for (const std::string& f : c.open_before)
      EXPECT_NE(rest.find("/" + f + "\r\n"), std::string::npos) << f << "\n" << rest;
    EXPECT_EQ(rest.find(std::string("/") + c.file), std::string::npos) << rest;
    EXPECT_EQ(rest.size() - rest.rfind(std::string(kDumpSeparator)), kDumpSeparator.size());
  }
}

class BreakTest : public ErrorsTest {
 protected:
  // EDIT: one entry field for a string of 10 in a window at row 5,
  // column 10, its title at the window's row 1.
  void declare_edit() {
    text = g.string_var("TEXT", 10);
    install({{"EDIT",
              [this] {
                open_screen(screen);
                accept();
                after = hp->screen_text();
                RETURN();
              },
              false, 0,
              [this](DeclBuilder& b) {
                Operand s10 = picture(b, "@S10");
                ScreenBuilder s(b, {.height = 12,
                                    .width = 60,
                                    .colour = 0x17,
                                    .row = b.long_const(5),
                                    .col = b.long_const(10)});
                s.text(1, 20, "Break Test Form", 0x17);
                s.text(6, 3, std::string(50, '.'), 0x17);  // covered by the prompt
                s.entry_field({.row = 3,
                               .col = 3,
                               .colour = 0x1F,
                               .highlight = 0x70,
                               .picture = s10,
                               .variable = text});
                screen = s.finish();
              }}});
    capture_boxes(true);
  }
  Operand text = kOmitted, screen = kOmitted;
  std::string after;
};

TEST_F(BreakTest, EnterAtTheStopPromptGoesOnWithTheEdit) {
  declare_edit();
  type("AB");
  keys({"Ctrl-Break", "Enter"});
  type("C");
  keys({"Enter"});
  call("EDIT");
  EXPECT_EQ(trimmed(text), "ABC");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Program Stop"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("Ctrl-Break"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find(std::string(kStopPrompt)), std::string::npos) << boxes[0];
  // The prompt's cells were put back: the form is whole again.
  EXPECT_EQ(after.find("Program Stop"), std::string::npos) << after;
  EXPECT_NE(after.find(std::string(50, '.')), std::string::npos) << after;
  EXPECT_NE(after.find("Break Test Form"), std::string::npos) << after;
  EXPECT_FALSE(program_stop_active());
}

TEST_F(BreakTest, EscAtTheStopPromptEndsTheProgramWithStatusZero) {
  declare_edit();
  type("AB");
  keys({"Ctrl-Break", "Esc", "Enter"});
  int status = -1;
  try {
    call_procedure({}, procedure_operand("EDIT"), kCallProcedure);
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(hp->keys_left(), 1u);  // the Enter after Esc is never read
  EXPECT_EQ(trimmed(text), "");    // nothing was stored
}

}  // namespace
}  // namespace zv::test
