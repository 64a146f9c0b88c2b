// Backing up and restoring through export and import: complete or failing
// exports, honest imports, CSV forms that survive a round trip, and the
// tools beside the running program.
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "engine/data/file_locks.h"
#include "engine/data/folder_lock.h"
#include "tests/support/pty_terminal.h"
#include "tests/tools/tools_fixture.h"

namespace zv::tools_test {
namespace {

using namespace std::chrono_literals;

// Every live record of a file (data bytes and memo text), sorted: what a
// restore must give back byte for byte, whatever the record order.
std::vector<std::string> live_records(const std::string& dir, size_t index) {
  auto decl = file_declaration_bytes(described_in(dir, index));
  auto f = make_file_control_block(described_in(dir, index).dos_name, decl);
  f->read_only = true;
  std::vector<std::string> out;
  if (open_file(*f) != 0) return out;
  for (uint32_t n = 1; n <= f->header.slot_count; ++n) {
    if (get_record(*f, n) != 0) continue;
    std::string r(f->record.begin(), f->record.end());
    out.push_back(r + "|" + std::string(f->memo.begin(), f->memo.end()));
  }
  close_file(*f);
  std::sort(out.begin(), out.end());
  return out;
}

class BackupTest : public ToolCommandsTest {
 protected:
  void write_every_file();
};

// The records that only a full export keeps: blank keys, a ZIP with a
// leading zero, telephone numbers, notes over several lines.
void BackupTest::write_every_file() {
  const std::vector<std::pair<const char*, std::string>> csv = {
      {"SALES",
       "COMPANY,DATE,ITEM,QUANTITY,AMOUNT,ARP,INVP\n"
       "Acme,2024-02-29,Bolt,3,4.5,Y,N\n"
       ",,,0,0,,\n"},
      {"COMPANY",
       "NAME,ADDRESS,CITY,STATE,ZIP,PHONE,SALES,NOTES\n"
       "Acme,1 Main St,Boston,MA,02134-0000,(617)555-0100,-12.5,\"Calls on Monday\n"
       "  ask for Bo\n\nlast line\"\n"
       "Brill,,,,,,0,\n"},
      {"CONTACTS",
       "NAME,COMPANY,WORK_PHONE,OTHER_PHONE,NOTES\n"
       ",Acme,6175550101,,no name yet\n"
       "Ann Lee,Acme,(617)555-0102,(508)555-0103,\n"},
      {"LOG",
       "DATE,TIME,TYPE,CONTACT,COMPANY,NOTES\n"
       ",,Call,Ann Lee,Acme,undated\n"
       "2024-03-01,09:30:00,Visit,Ann Lee,Acme,\n"},
      {"SALEITEM", "DESCRIPTION,UNIT,PRICE,QTRPRD,AMTPRD,QTYTD,AMTYTD\nBolt,EA,1.5,3,4.5,3,4.5\n"},
      {"TYPEACT", "ACTIVITY\nCall\nVisit\n"},
  };
  for (auto& [file, text] : csv) {
    write_text(std::string(file) + ".csv", text);
    ToolRun r = run_tbxutil({"import", dir_, file, path(std::string(file) + ".csv")});
    ASSERT_EQ(r.status, 0) << file << "\n" << r.err;
  }
}

TEST_F(BackupTest, ExportOfEveryFileImportedIntoAnEmptyFolderGivesTheSameRecords) {
  write_every_file();
  const std::string copy = dir_ + "/restored";
  std::filesystem::create_directory(copy);
  for (size_t i = 0; i < app::file_descriptions().size(); ++i) {
    const std::string& dos = app::file_descriptions()[i].dos_name;
    const std::string file = dos.substr(0, dos.find('.'));
    SCOPED_TRACE(file);
    ToolRun out = run_tbxutil({"export", dir_, file});
    ASSERT_EQ(out.status, 0) << out.err;
    write_text(file + ".out.csv", out.out);
    ToolRun in = run_tbxutil({"import", copy, file, path(file + ".out.csv")});
    EXPECT_EQ(in.status, 0) << in.err;
    std::vector<std::string> want = live_records(dir_, i);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(live_records(copy, i), want);
  }
  EXPECT_EQ(run_tbxutil({"verify", copy}).status, 0);
}

TEST_F(BackupTest, ZipPhoneAndNotesKeepTheirShape) {
  write_every_file();
  ToolRun r = run_tbxutil({"export", dir_, "COMPANY"});
  EXPECT_NE(r.out.find("Acme,1 Main St,Boston,MA,02134-0000,(617)555-0100,-12.5,\"Calls on "
                       "Monday\n  ask for Bo\n\nlast line\"\r\n"),
            std::string::npos)
      << r.out;
  r = run_tbxutil({"export", dir_, "CONTACTS", "--json"});
  EXPECT_NE(r.out.find("\"WORK_PHONE\": \"(617)555-0101\""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.back(), '\n');
  // A long line wraps at a word; notes that do not fit, shapes that are
  // neither the program's nor plain digits are refused, and control bytes
  // are shown escaped in the message.
  const std::string word_line = "alpha beta gamma delta epsilon zeta eta theta iota";
  write_text("more.csv",
             "NAME,ZIP,PHONE,NOTES\n"
             "Corvo,021340000,,\"" +
                 word_line +
                 "\"\n"
                 "Dace,2134-0000,,\n"
                 "Elm,,617-555-0100,\n"
                 "Fen,,,\"" +
                 std::string(11, '\n') +
                 "x\"\n"
                 "Gorse\x01,,,\n");
  r = run_tbxutil({"import", dir_, "COMPANY", path("more.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("1 record added, 4 rows refused"), std::string::npos) << r.out;
  for (const char* line : {"line 3: ZIP \"2134-0000\" is not of the form #####-####",
                           "line 4: PHONE \"617-555-0100\" is not of the form (###)###-####",
                           "line 5: NOTES", "does not fit the notes (10 lines of 40)",
                           "line 17: NAME \"Gorse\\x01\" holds a character"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  EXPECT_EQ(r.err.find('\x01'), std::string::npos);
  r = run_tbxutil({"export", dir_, "COMPANY"});
  EXPECT_NE(r.out.find("Corvo,,,,02134-0000,,0,\"alpha beta gamma delta epsilon zeta eta\ntheta "
                       "iota\""),
            std::string::npos)
      << r.out;
}

// A note of at most 400 characters always imports: word-wrapped when the
// wrapped text fits the ten lines of 40, else exactly as given, 40
// characters a line.  The sample is a company as an earlier export wrote
// it: ZIP and telephone as plain numbers, the notes as the notes area holds
// them, ten lines of 40 run together with words across the line ends.
TEST_F(BackupTest, NotesOfAtMost400CharactersAlwaysImport) {
  const std::string sentence = "Wants a quote for bolts and brackets by Friday; call Ann. ";
  std::string typed;  // 400 characters typed across the line ends
  while (typed.size() < 400) typed += sentence;
  typed.resize(400);
  std::vector<std::string> lines;
  for (size_t at = 0; at < 400; at += 40) {
    std::string line = typed.substr(at, 40);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  std::string shown;  // the notes as export writes them now: lines joined by breaks
  for (const std::string& line : lines) shown += (shown.empty() ? "" : "\n") + line;
  write_text("old.csv",
             "NAME,ADDRESS,CITY,STATE,ZIP,PHONE,SALES,NOTES\r\n"
             "Acme,1 Main St,Boston,MA,21340000,6175550100,-12.5,\"" +
                 typed +
                 "\"\r\n"
                 "Brill,,,,0,0,0,\"" +
                 typed.substr(0, 120) +
                 "\"\r\n"
                 "Corvo,,,,0,0,0,\"" +
                 typed + "x\"\r\n");
  ToolRun r = run_tbxutil({"import", dir_, "COMPANY", path("old.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("2 records added, 1 row refused"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.err.find("line 4: NOTES"), std::string::npos) << r.err;
  r = run_tbxutil({"export", dir_, "COMPANY"});
  EXPECT_NE(
      r.out.find("Acme,1 Main St,Boston,MA,02134-0000,(617)555-0100,-12.5,\"" + shown + "\"\r\n"),
      std::string::npos)
      << r.out;
  // A shorter note wraps at its words.
  EXPECT_NE(
      r.out.find("Brill,,,,,,0,\"Wants a quote for bolts and brackets by\nFriday; call "
                 "Ann. Wants a quote for\nbolts and brackets by Friday; call Ann.\nWant\"\r\n"),
      std::string::npos)
      << r.out;
}

// Damage that the key walk meets stops the export: exit 1, the key file and
// the finding named, the output called incomplete.
TEST_F(BackupTest, ExportStopsAtKeyDamageAndSaysTheOutputIsIncomplete) {
  make_fixture();
  const std::string pristine = dir_ + "_pristine";
  std::filesystem::copy(dir_, pristine);
  const uint32_t root = u32_of("SALES.K01", 0);
  const uint32_t leaf = u32_of("SALES.K01", 512LL * root + 13);
  const long long entry = 512LL * leaf + 13;  // the first entry of the first leaf
  struct Case {
    const char* what;
    long long offset;
    std::vector<uint8_t> bytes;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {"record number beyond the slots", entry, u32(0xFFFFFFFF),
       "entry names record 4294967295, beyond the 30 slots"},
      {"a deleted record", entry, u32(4), "entry names record 4, which is not live"},
      {"a depth of 1 over two levels", 33, {1, 0}, "SALES.K01: "},
      {"entry count", 4, u32(20), "holds more entries than its header counts (20)"},
      {"order", entry + 4, {0xFF}, "SALES.K01: entry of record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_);
    std::filesystem::copy(pristine, dir_);
    corrupt_bytes("SALES.K01", c.offset, c.bytes);
    ToolRun r = run_tbxutil({"export", dir_, "SALES"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the output is incomplete"), std::string::npos) << r.err;
  }
  std::filesystem::remove_all(pristine);
}

TEST_F(BackupTest, ImportIntoADamagedFileWritesNothing) {
  make_fixture();
  // COMPANY has a deleted slot the first row would take.
  corrupt_bytes("COMPANY.K01", 4, u32(5));
  const auto before = snapshot();
  write_text("c.csv", "NAME\nDace\n");
  ToolRun r = run_tbxutil({"import", dir_, "COMPANY", path("c.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("COMPANY.K01: header entry count"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("COMPANY.DAT is damaged: nothing imported"), std::string::npos) << r.err;
  auto after = snapshot();
  after.erase("ZELVANTOR.LCK");
  auto want = before;
  want.erase("ZELVANTOR.LCK");
  for (auto& [name, bytes] : want) EXPECT_TRUE(after[name] == bytes) << name;
}

// An import stopped by a signal keeps a prefix of the rows and says how
// many it added.
TEST_F(BackupTest, InterruptedImportKeepsAPrefixAndCountsIt) {
  std::string csv = "ACTIVITY\n";
  const int rows = 40000;
  for (int i = 0; i < rows; ++i) csv += "A" + std::to_string(100000 + i) + "\n";
  write_text("t.csv", csv);
  char out_name[] = "/tmp/zv_import_out_XXXXXX";
  int out_fd = ::mkstemp(out_name);
  ASSERT_GE(out_fd, 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_fd, 1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execl(ZV_TBXUTIL_PATH, ZV_TBXUTIL_PATH, "import", dir_.c_str(), "TYPEACT",
            path("t.csv").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Interrupted once it has written a few hundred rows.
  for (int i = 0; i < 2000 && (!std::filesystem::exists(path("TYPEACT.DAT")) ||
                               std::filesystem::file_size(path("TYPEACT.DAT")) < 137 + 25 * 300);
       ++i)
    std::this_thread::sleep_for(5ms);
  ::kill(pid, SIGINT);
  int st = 0;
  ::waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  std::ifstream in(out_name, std::ios::binary);
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::close(out_fd);
  ::unlink(out_name);
  if (WEXITSTATUS(st) == 0) GTEST_SKIP() << "the import ended before the signal";
  EXPECT_EQ(WEXITSTATUS(st), 1);
  unsigned added = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "TYPEACT.DAT: interrupted: %u records added", &added), 1)
      << out;
  EXPECT_LT(added, unsigned(rows));
  std::string want = "ACTIVITY\r\n";
  for (unsigned i = 0; i < added; ++i) want += "A" + std::to_string(100000 + i) + "\r\n";
  EXPECT_EQ(run_tbxutil({"export", dir_, "TYPEACT"}).out, want);
  EXPECT_EQ(run_tbxutil({"verify", dir_, "TYPEACT"}).status, 0);
}

// Two clerks running on the folder, each waiting at a key on a terminal of
// its own: the readers work beside them, the writers refuse and say who
// holds the folder.
TEST_F(BackupTest, ExportAndVerifyWorkBesideTheRunningProgramImportAndRebuildRefuse) {
  make_fixture();
  const std::string sales = run_tbxutil({"export", dir_, "SALES"}).out;
  auto clerk = [&] {
    return std::make_unique<test::PtyTerminal>(
        test::PtyTerminal::in_folder({ZV_ZELVANTOR_PATH}, dir_, {"TERM=xterm", "LANG=C.UTF-8"}));
  };
  auto first = clerk();
  auto second = clerk();
  ASSERT_TRUE(first->started() && second->started());
  // The clerks hold the folder once its lock file has a line for each.
  auto open_lines = [&] {
    const std::string text = read_text(kFolderLockName);
    return std::count(text.begin(), text.end(), '\n');
  };
  first->wait_for([&] { return open_lines() == 2; }, 30000);
  ASSERT_EQ(open_lines(), 2) << read_text(kFolderLockName);
  first->settle();
  second->settle();

  ToolRun r = run_tbxutil({"export", dir_, "SALES"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, sales);
  r = run_tbxutil({"verify", dir_});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("6 files sound"), std::string::npos) << r.out;

  write_text("c.csv", "NAME\nDace\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"import", dir_, "COMPANY", path("c.csv")},
        std::vector<std::string>{"rebuild", dir_, "COMPANY"}}) {
    SCOPED_TRACE(args[0]);
    r = run_tbxutil(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir_ + " is in use by "), std::string::npos) << r.err;
    for (pid_t pid : {first->pid(), second->pid()})
      EXPECT_NE(r.err.find(process_label(pid) + " (pid " + std::to_string(pid) + ")"),
                std::string::npos)
          << r.err;
    EXPECT_NE(r.err.find("COMPANY.DAT can be changed only while no program has the folder open"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("ACCESS DENIED"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace zv::tools_test
