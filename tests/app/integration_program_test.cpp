// End to end with the real zelvantor, headless: an empty folder gets the six
// data files with their key and memo files at their exact sizes; a second
// start finds them and leaves them as they were; a copy started while
// another program holds the files open creates nothing over them.
//
// This source declares no screens, so it can see the application's file
// declarations (app/files.h); it also gives the other end-to-end sources
// their data file check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/files.h"
#include "engine/core/engine.h"
#include "engine/core/error_state.h"
#include "engine/core/exit_routines.h"
#include "engine/core/picture.h"
#include "engine/core/procedure_table.h"
#include "engine/core/run_error.h"
#include "engine/core/value.h"
#include "engine/data/data_check.h"
#include "engine/data/file_definition.h"
#include "engine/data/record_operands.h"
#include "engine/data/record_statements.h"
#include "engine/screen/halt.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/menu_field.h"
#include "engine/screen/message_window.h"
#include "engine/screen/report.h"
#include "engine/screen/screen.h"
#include "engine/screen/window.h"
#include "tests/app/program_runner.h"

namespace zv::test {

std::vector<std::string> check_program_file(size_t index) {
  const FileSpec& definition = app::file_specs()[index];
  auto decl = file_declaration_bytes(definition);
  CheckReport r = check_data_file(definition.dos_name, decl);
  return r.problems;
}

void reset_program_state() {
  reset_file_blocks();
  reset_engine();
  reset_keyboard();
  reset_error_state();
  reset_halt_state();
  reset_exit_routines();
  reset_message_window();
  reset_report_state();
  colour_state() = ColourState{};
  set_cursor_area(1, 1, 1, 0);
  install_menu_handlers();
  install_screen_hooks();
}

void close_program_state() {
  close_all_screens();
  reset_file_blocks();
  reset_exit_routines();
  reset_message_window();
  reset_halt_state();
  reset_error_state();
  reset_report_state();
  reset_keyboard();
  reset_engine();
}

Operand picture(DeclBuilder& b, std::string_view text) {
  auto bytes = compile_picture(text);
  return b.picture(bytes);
}

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> folder_contents(const fs::path& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(dir))
    all[e.path().filename().string()] = slurp(e.path());
  return all;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zv_e2e_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    reset_file_blocks();
    reset_engine();
    if (!old_.empty()) fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_, old_;
};

// Sizes worked out from the file formats: a data file is its 85-byte header,
// 27 bytes per field descriptor and 19 per key descriptor plus 6 per key
// component, with no record yet; a key file its 512-byte header and an
// empty root node; a memo file its 6-byte header.
TEST_F(ProgramTest, EmptyFolderGetsTheSixFilesAtTheirExactSizes) {
  ASSERT_EQ(run_in(dir_), 255);
  const std::map<std::string, uintmax_t> expected = {
      {"SALES.DAT", 85 + 7 * 27 + 3 * 19 + 7 * 6},
      {"SALES.K01", 1024},
      {"SALES.K02", 1024},
      {"SALES.K03", 1024},
      {"COMPANY.DAT", 85 + 7 * 27 + 19 + 6},
      {"COMPANY.K01", 1024},
      {"COMPANY.MEM", 6},
      {"CONTACTS.DAT", 85 + 4 * 27 + 19 + 6},
      {"CONTACTS.K01", 1024},
      {"CONTACTS.MEM", 6},
      {"LOG.DAT", 85 + 5 * 27 + 19 + 2 * 6},
      {"LOG.K01", 1024},
      {"LOG.MEM", 6},
      {"SALEITEM.DAT", 85 + 7 * 27 + 19 + 6},
      {"SALEITEM.K01", 1024},
      {"TYPEACT.DAT", 85 + 27 + 19 + 6},
      {"TYPEACT.K01", 1024},
      {"ZELVANTOR.LCK", 0},
  };
  std::map<std::string, uintmax_t> found;
  for (const auto& e : fs::directory_iterator(dir_))
    found[e.path().filename().string()] = fs::file_size(e.path());
  EXPECT_EQ(found, expected);
  for (const std::string name : {"COMPANY.MEM", "CONTACTS.MEM", "LOG.MEM"})
    EXPECT_EQ(slurp(dir_ / name).substr(0, 2), "M3") << name;

  old_ = fs::current_path();
  fs::current_path(dir_);
  for (size_t i = 0; i < 6; ++i)
    for (const auto& p : check_program_file(i)) ADD_FAILURE() << app::file_specs()[i].dos_name << p;

  // A second start opens the files and changes none of them.
  auto before = folder_contents(dir_);
  ASSERT_EQ(run_in(dir_), 255);
  EXPECT_TRUE(folder_contents(dir_) == before);
}

// The first copy: this test, holding the six files open through the
// record statements.  The copy started meanwhile is refused the files and
// must neither replace them nor end abnormally.
TEST_F(ProgramTest, SecondCopyWhileTheFilesAreHeldLeavesThemAlone) {
  ASSERT_EQ(run_in(dir_), 255);
  old_ = fs::current_path();
  fs::current_path(dir_);

  reset_file_blocks();
  reset_engine();
  DeclBuilder g(DeclBuilder::kGlobalTable);
  app::declare_files(g);
  std::vector<ProcedureDef> procs = {{"MAIN", [] {}}};
  install_program(g, procs);
  const app::ProgramFiles& f = app::program_files();
  for (const DeclaredFile* file : {&f.sales, &f.company, &f.contacts, &f.log, &f.items, &f.types}) {
    OPEN(file->file);
    ASSERT_EQ(error_code(), 0) << error_text();
  }
  // One company so that a file made anew would show.
  set_error(0);
  ValueDescriptor name;
  fetch_operand(app::file_operand("COM:NAME"), name, Access::kWrite);
  ValueDescriptor v = string_value("Held Company");
  convert(v, name);
  ADD(f.company.file);
  ASSERT_EQ(error_code(), 0) << error_text();

  auto before = folder_contents(dir_);
  int status = run_in(dir_);
  EXPECT_EQ(status, 255) << "the second copy did not end cleanly";
  auto after = folder_contents(dir_);
  after.erase("TAMBRIX.DMP");
  EXPECT_TRUE(after == before) << "the second copy changed the held files";

  // The holder still works with its files.
  EXPECT_EQ(record_count(app::file_operand("COM:NAME_KEY")), 1);
  close_all_files();
  for (size_t i = 0; i < 6; ++i)
    for (const auto& p : check_program_file(i)) ADD_FAILURE() << app::file_specs()[i].dos_name << p;
}

// The real program on a damaged COMPANY.DAT, the second file it opens: the
// Program Halt window is the last screen, and the dump lists the sales
// files that were open.
TEST_F(ProgramTest, DamagedCompanyFileHaltsTheProgramWithTheSalesFilesListed) {
  ASSERT_EQ(run_in(dir_), 255);
  {
    std::fstream io(dir_ / "COMPANY.DAT", std::ios::binary | std::ios::in | std::ios::out);
    io.write("\xFF\xFF", 2);
  }
  const fs::path screen = dir_ / "screen.txt";
  EXPECT_EQ(run_in(dir_, screen.string()), 255);
  std::string shown = slurp(screen);
  EXPECT_NE(shown.find("Program Halt"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ERROR CODE:36 INVALID DATA FILE"), std::string::npos) << shown;
  EXPECT_NE(shown.find("COMPANY.DAT"), std::string::npos) << shown;

  std::string dump = slurp(dir_ / "TAMBRIX.DMP");
  EXPECT_NE(dump.find("COMPANY.DAT\r\nERROR CODE:36 INVALID DATA FILE\r\n"), std::string::npos)
      << dump;
  size_t files = dump.find("Open Files:\r\n");
  ASSERT_NE(files, std::string::npos) << dump;
  std::string list = dump.substr(files);
  for (const char* f : {"SALES.DAT", "SALES.K01", "SALES.K02", "SALES.K03"})
    EXPECT_NE(list.find(std::string("/") + f + "\r\n"), std::string::npos) << f << "\n" << list;
  EXPECT_EQ(list.find("COMPANY."), std::string::npos) << list;
  EXPECT_EQ(dump.size() - dump.rfind("-------------------\r\n"), 21u);
  // The damaged file is left as it was for the user to repair.
  EXPECT_EQ(slurp(dir_ / "COMPANY.DAT").substr(0, 2), "\xFF\xFF");
}

// A company file whose key file or memo file has gone missing: the program
// must not take the data file for missing and make it anew (OPEN gives 46
// or 60, not 2).
TEST_F(ProgramTest, MissingKeyOrMemoFileDoesNotReplaceTheCompanies) {
  for (const char* lost : {"COMPANY.K01", "COMPANY.MEM"}) {
    SCOPED_TRACE(lost);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    ASSERT_EQ(run_in(dir_), 255);
    if (old_.empty()) old_ = fs::current_path();
    fs::current_path(dir_);
    reset_file_blocks();
    reset_engine();
    DeclBuilder g(DeclBuilder::kGlobalTable);
    app::declare_files(g);
    std::vector<ProcedureDef> procs = {{"MAIN", [] {}}};
    install_program(g, procs);
    OPEN(app::program_files().company.file);
    ASSERT_EQ(error_code(), 0) << error_text();
    for (const char* name : {"Acme", "Beta"}) {
      ValueDescriptor d;
      fetch_operand(app::file_operand("COM:NAME"), d, Access::kWrite);
      ValueDescriptor v = string_value(name);
      convert(v, d);
      ADD(app::program_files().company.file);
      ASSERT_EQ(error_code(), 0) << error_text();
    }
    close_all_files();
    reset_file_blocks();
    const std::string before = slurp(dir_ / "COMPANY.DAT");
    fs::remove(dir_ / lost);

    EXPECT_EQ(run_in(dir_), 255);
    EXPECT_EQ(slurp(dir_ / "COMPANY.DAT"), before) << "the companies were replaced";
  }
}

}  // namespace
}  // namespace zv::test
