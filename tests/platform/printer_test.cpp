#include "platform/printer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/preview_printer.h"
#include "tests/support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string,
  // so a comparison with text also proves that the file exists.
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The length is passed explicitly, so NUL bytes inside the string are written too.
  static PrintResult put(Printer& p, const std::string& s) {
    return p.write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }

  // Must stay above dir_: members are initialised in declaration order, and dir_ takes its value
  // from this one.
  const test::TempFolder folder_{"zv_printer"};
  const fs::path dir_ = folder_.path();
};

// Bytes that a text-mode sink would mangle: line ends in both orders, NUL,
// form feed and bytes above 0x7F.
const std::string kAwkwardBytes =
    std::string("\n\n\rHEAD\n\r\r", 10) + std::string("\0\x0c\xff\xb0", 4);

TEST(PrinterChoice, SettingSelectsSink) {
  struct Case {
    const char* setting;
    bool command;
    std::string target;
  } cases[] = {
      {nullptr, false, "PRINTER.TXT"},
      {"", false, "PRINTER.TXT"},
      {"|lp -d office", true, "lp -d office"},
      {"|  lpr", true, "lpr"},
      {"|", false, "PRINTER.TXT"},
      {"/dev/usb/lp0", false, "/dev/usb/lp0"},
      {"out/print.txt", false, "out/print.txt"},
      {"preview", false, "PRINTER.TXT"},
      {"preview:|lp -d office", true, "lp -d office"},
      {"preview:/tmp/p.txt", false, "/tmp/p.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    auto p = make_printer(c.setting);
    if (auto* preview = dynamic_cast<PreviewPrinter*>(p.get())) p = preview->release_destination();
    if (c.command) {
      auto* cp = dynamic_cast<CommandPrinter*>(p.get());
      ASSERT_NE(cp, nullptr);
      EXPECT_EQ(cp->command(), c.target);
    } else {
      auto* fp = dynamic_cast<FilePrinter*>(p.get());
      ASSERT_NE(fp, nullptr);
      EXPECT_EQ(fp->path(), c.target);
    }
  }
}

TEST_F(PrinterTest, FileSinkAppendsJobsByteForByte) {
  // Text already in the file shows that opening a job appends and does not truncate.
  std::ofstream(path("p.txt"), std::ios::binary) << "earlier\n";
  FilePrinter p(path("p.txt"));
  EXPECT_FALSE(p.job_open());
  ASSERT_TRUE(put(p, kAwkwardBytes).ok());
  EXPECT_TRUE(p.job_open());
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_FALSE(p.job_open());
  ASSERT_TRUE(put(p, "second").ok());
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_EQ(slurp(path("p.txt")), "earlier\n" + kAwkwardBytes + "second");
}

// A file the user names is reached through a link as any program would;
// the program's own default file never is.
TEST_F(PrinterTest, OnlyANamedFileIsWrittenThroughALink) {
  std::ofstream(path("target"), std::ios::binary) << "kept\n";
  fs::create_symlink(path("target"), path("link"));
  FilePrinter named(path("link"));
  EXPECT_TRUE(put(named, "job\n").ok());
  EXPECT_TRUE(named.end_job().ok());
  EXPECT_EQ(slurp(path("target")), "kept\njob\n");
  FilePrinter own(path("link"), PrintCharset::kCp437, true);
  EXPECT_EQ(put(own, "job\n").error, ELOOP);
  EXPECT_EQ(slurp(path("target")), "kept\njob\n");
}

TEST_F(PrinterTest, FileSinkThatCannotBeOpenedReportsTheErrorAndStaysClosed) {
  FilePrinter p(path("missing/p.txt"));
  PrintResult r = put(p, "x");
  EXPECT_EQ(r.error, ENOENT);
  // A count of zero tells the caller that the whole buffer is still to be sent, so the retry below
  // repeats it unchanged.
  EXPECT_EQ(r.written, 0u);
  EXPECT_FALSE(p.job_open());
  // Once the folder exists a retry of the same write goes through.
  fs::create_directories(dir_ / "missing");
  EXPECT_TRUE(put(p, "x").ok());
  EXPECT_TRUE(p.end_job().ok());
  EXPECT_EQ(slurp(path("missing/p.txt")), "x");
}

TEST_F(PrinterTest, FileSinkOnFullDeviceReportsNoSpace) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FilePrinter p("/dev/full");
  // The error has to come from the write itself, so the bytes may not sit in a buffer until
  // end_job.
  EXPECT_EQ(put(p, "x").error, ENOSPC);
  p.discard_job();
  EXPECT_FALSE(p.job_open());
}

TEST_F(PrinterTest, CommandSinkRunsOneJobPerEndWithExactBytes) {
  // Each run of the command stores its standard input in a new file.
  std::string cmd = "cd '" + dir_.string() + "' && n=$(ls | wc -l) && cat > job$n";
  // The shell counts the files before cat creates the new one: the first run sees 0 and makes
  // job0, the second sees 1 and makes job1.
  CommandPrinter p(cmd);
  ASSERT_TRUE(put(p, "first ").ok());
  ASSERT_TRUE(put(p, kAwkwardBytes).ok());
  EXPECT_TRUE(fs::is_empty(dir_)) << "nothing runs before the job ends";
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_FALSE(p.job_open());
  ASSERT_TRUE(put(p, "second").ok());
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_TRUE(p.end_job().ok()) << "ending without a job runs nothing";

  EXPECT_EQ(slurp(path("job0")), "first " + kAwkwardBytes);
  EXPECT_EQ(slurp(path("job1")), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(PrinterTest, FailedCommandKeepsTheJobForARetry) {
  std::string flag = path("online");
  std::string cmd = "test -e '" + flag + "' && cat > '" + path("out") + "'";
  CommandPrinter p(cmd);
  ASSERT_TRUE(put(p, "page").ok());
  // Without the flag file, test fails and cat never runs; the non-zero exit status is reported as
  // EIO. Once the flag exists, the second end_job sends the same page with no new write.
  EXPECT_EQ(p.end_job().error, EIO);
  EXPECT_TRUE(p.job_open());
  std::ofstream(flag) << "";
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_EQ(slurp(path("out")), "page");
  EXPECT_FALSE(p.job_open());
}

TEST_F(PrinterTest, CommandFailuresAreErrorsNotCrashes) {
  // A command that does not exist, one killed by a signal, and one that
  // stops reading before the job is through (SIGPIPE must not end us).
  std::vector<uint8_t> big(1 << 20, 'x');
  EXPECT_NE(run_print_command("/nonexistent/zv-no-such-printer", {'a'}).error, 0);
  EXPECT_EQ(run_print_command("cat > /dev/null; kill -9 $$", {'a'}).error, EIO);
  EXPECT_EQ(run_print_command("exit 0", big).error, EPIPE);
  EXPECT_EQ(run_print_command("cat > /dev/null", big).error, 0);
}

// A failing command's own words are kept for the prompt, also when it
// writes a lot of them before it reads its job (no deadlock on a full
// pipe); control characters of its output never reach the screen.
TEST_F(PrinterTest, CommandErrorOutputIsKeptForThePrompt) {
  CommandPrinter p("echo 'lp: The printer or class does not exist.' >&2; exit 1");
  ASSERT_TRUE(put(p, "job").ok());
  EXPECT_EQ(p.end_job().error, EIO);
  EXPECT_EQ(first_error_lines(p.error_text(), 3, 37),
            (std::vector<std::string>{"lp: The printer or class does not exi"}));
  EXPECT_TRUE(p.job_open());  // kept for a retry

  std::vector<uint8_t> big(1 << 20, 'x');
  PrintCommandResult r =
      run_print_command("head -c 200000 /dev/zero | tr '\\0' e >&2; cat >/dev/null; exit 2", big);
  EXPECT_EQ(r.error, EIO);
  EXPECT_EQ(r.error_output.size(), 4096u);

  EXPECT_EQ(first_error_lines("\n  one\x1b[31m\n\ntwo\nthree\nfour\n", 3, 20),
            (std::vector<std::string>{"one [31m", "two", "three"}));
}

// A command slower than the hand-over time runs on in the background: the
// job counts as handed over, a later failure is reported with its words
// and can be run again; a slow command that succeeds reports nothing.
TEST_F(PrinterTest, SlowCommandIsHandedOverAndItsLateFailureReported) {
  auto late = [](Printer& p) {
    std::optional<Printer::LateFailure> f;
    for (int i = 0; i < 1000 && !f; ++i) {
      f = p.take_late_failure();
      if (!f) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return f;
  };
  const std::string runs = path("runs");
  CommandPrinter failing("cat >> '" + runs + "'; sleep 1; echo 'lp: printer gone' >&2; exit 1");
  ASSERT_TRUE(put(failing, "job\n").ok());
  ASSERT_TRUE(failing.end_job().ok());
  EXPECT_FALSE(failing.job_open());
  std::optional<Printer::LateFailure> f = late(failing);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->error, EIO);
  EXPECT_EQ(f->error_text, "lp: printer gone\n");
  EXPECT_FALSE(failing.take_late_failure());  // one at a time, until answered
  failing.retry_failed();
  ASSERT_TRUE(late(failing));
  EXPECT_EQ(slurp(runs), "job\njob\n");  // the whole job again
  failing.drop_failed();
  EXPECT_FALSE(failing.take_late_failure());

  CommandPrinter slow("sleep 1; cat > '" + path("out") + "'");
  ASSERT_TRUE(put(slow, "page").ok());
  ASSERT_TRUE(slow.end_job().ok());
  EXPECT_EQ(slow.running(), 1u);
  for (int i = 0; i < 1000 && slow.running() > 0; ++i) {
    EXPECT_FALSE(slow.take_late_failure());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(slow.running(), 0u);
  EXPECT_EQ(slurp(path("out")), "page");
}

// Code page 437 stays as it is for a file; a command gets UTF-8 unless
// ZV_PRINTER_CHARSET says otherwise; line ends stay in both.
TEST_F(PrinterTest, TextReachesEachSinkInItsCharacterSet) {
  const std::string cp437 = "M\x81ller Caf\x82 \xC4\xB0\n\r";
  const std::string utf8 = "Müller Café ─░\n\r";
  struct Case {
    const char* charset;
    bool command;
    std::string expected;
  } cases[] = {
      {nullptr, false, cp437}, {nullptr, true, utf8}, {"utf-8", false, utf8},
      {"cp437", true, cp437},  {"UTF8", false, utf8}, {"bogus", true, utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset ? c.charset : "(unset)") +
                 (c.command ? " command" : " file"));
    fs::remove(path("out"));
    const std::string setting = c.command ? "|cat > '" + path("out") + "'" : path("out");
    auto p = make_printer(setting.c_str(), c.charset);
    ASSERT_TRUE(put(*p, cp437).ok());
    ASSERT_TRUE(p->end_job().ok());
    EXPECT_EQ(slurp(path("out")), c.expected);
  }
}

// The word after a print counts the 66-line sheets the job filled.
TEST_F(PrinterTest, NoticeSaysHowManyPagesWentWhere) {
  FilePrinter p(path("p.txt"));
  ASSERT_TRUE(put(p, std::string(66, '\n') + "x\n").ok());
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_EQ(p.notice(), "2 pages printed to " + path("p.txt"));
  ASSERT_TRUE(put(p, "\rone line\n\r").ok());
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_EQ(p.notice(), "1 page printed to " + path("p.txt"));
}

TEST_F(PrinterTest, ReportDataNeverReachesTheShell) {
  // Text that would run a command if it were ever put on a command line.
  std::string marker = path("pwned");
  std::string payload =
      "$(touch '" + marker + "')`touch '" + marker + "'`;touch '" + marker + "'\n";
  CommandPrinter p("cat > '" + path("out") + "'");
  ASSERT_TRUE(put(p, payload).ok());
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_EQ(slurp(path("out")), payload);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(PrinterTest, FinishAtProgramEndDeliversTheOpenJob) {
  set_printer(std::make_unique<FilePrinter>(path("p.txt")));
  ASSERT_TRUE(put(printer(), "tail").ok());
  finish_printer_job();
  EXPECT_FALSE(printer().job_open());
  EXPECT_EQ(slurp(path("p.txt")), "tail");
  // Replaces the global printer, which would otherwise keep a path in this test's folder for later
  // tests.
  set_printer(nullptr);
}

}  // namespace
}  // namespace zv
