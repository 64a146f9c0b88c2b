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

#include <algorithm>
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
#include "engine/data/folder_lock.h"
#include "engine/data/record_operands.h"
#include "engine/data/record_statements.h"
#include "engine/fields/field_handlers.h"
#include "engine/fields/menu_field.h"
#include "engine/report/report.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "engine/screen/window.h"
#include "engine/windows/halt.h"
#include "engine/windows/message_window.h"
#include "engine/windows/stop_prompt.h"
#include "tests/app/program_runner.h"
#include "tests/support/temp_folder.h"

namespace zv::test {

std::vector<std::string> check_program_file(size_t index) {
  const FileDescription& definition = app::file_descriptions()[index];
  auto decl = file_declaration_bytes(definition);
  CheckReport r = check_data_file(definition.dos_name, decl);
  return r.problems;
}

void reset_program_state() {
  reset_file_blocks();
  reset_engine();
  reset_keyboard();
  set_default_break_poll(poll_ctrl_break);  // as the start-up wiring does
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
  set_default_break_poll(nullptr);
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
  void TearDown() override {
    reset_file_blocks();
    reset_engine();
    if (!old_.empty()) fs::current_path(old_);
  }
  const TempFolder folder_{"zv_e2e"};
  const fs::path dir_ = folder_.path();
  fs::path old_;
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
      {"ZELVANTOR.SHM", 2048},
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
    for (const auto& p : check_program_file(i))
      ADD_FAILURE() << app::file_descriptions()[i].dos_name << p;

  // A second start opens the files and changes none of them.
  auto before = folder_contents(dir_);
  ASSERT_EQ(run_in(dir_), 255);
  EXPECT_TRUE(folder_contents(dir_) == before);
}

// The first holder: this test, holding the six files open through the
// record statements with the folder to itself, as import and rebuild do.
// The copy started meanwhile is refused the files: it ends before its
// menu, says which file is in use, and changes no byte.
TEST_F(ProgramTest, CopyStartedWhileAToolHoldsTheFolderLeavesTheFilesAlone) {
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
  set_folder_gate(FolderGate::kExclusive);
  for (const DeclaredFile* file : {&f.sales, &f.company, &f.contacts, &f.log, &f.items, &f.types}) {
    OPEN(file->file);
    ASSERT_EQ(error_code(), 0) << error_text();
  }
  set_folder_gate(FolderGate::kShared);
  // One company so that a file made anew would show.
  set_error(0);
  ValueDescriptor name;
  fetch_operand(app::file_operand("COM:NAME"), name, Access::kWrite);
  ValueDescriptor v = string_value("Held Company");
  convert(v, name);
  ADD(f.company.file);
  ASSERT_EQ(error_code(), 0) << error_text();

  auto before = folder_contents(dir_);
  const fs::path err = dir_.string() + ".err", screen = dir_.string() + ".screen";
  EXPECT_EQ(run_in(dir_, RunOptions{.screen_out = screen.string(), .stderr_to = err.string()}), 1);
  EXPECT_EQ(slurp(err), "zelvantor: " + (dir_ / "SALES.DAT").string() +
                            " is in use by another program: end that program first, or start "
                            "zelvantor in another folder.\n");
  EXPECT_EQ(slurp(screen).find("Record Sales"), std::string::npos) << "the menu was shown";
  EXPECT_TRUE(folder_contents(dir_) == before) << "the second copy changed the held files";
  fs::remove(err);
  fs::remove(screen);

  // The holder still works with its files.
  EXPECT_EQ(record_count(app::file_operand("COM:NAME_KEY")), 1);
  close_all_files();
  for (size_t i = 0; i < 6; ++i)
    for (const auto& p : check_program_file(i))
      ADD_FAILURE() << app::file_descriptions()[i].dos_name << p;
}

// The real program on a damaged file: it ends before the menu with a
// message that names the file and the tool to see to it, and it writes
// nothing, not even a dump.
TEST_F(ProgramTest, DamagedFileEndsTheProgramBeforeTheMenuNamingIt) {
  struct Case {
    const char* file;
    int cut;            // the file cut to this size (-1: removed), or
    std::string bytes;  // these bytes written over its start
    const char* advice;
  };
  const Case cases[] = {
      {"COMPANY.DAT", 0, "\xFF\xFF", "is damaged: see tbxutil verify"},
      {"COMPANY.K01", 10, "", "is damaged: see tbxutil verify"},
      {"COMPANY.MEM", 0, "XX", "is damaged: see tbxutil verify"},
      {"LOG.MEM", 3, "", "is damaged: see tbxutil verify"},
      {"CONTACTS.MEM", -1, "", "is missing: put it back from a backup"},
  };
  ASSERT_EQ(run_in(dir_), 255);
  const auto made = folder_contents(dir_);
  const fs::path err = dir_.string() + ".err";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& [name, bytes] : made) std::ofstream(dir_ / name, std::ios::binary) << bytes;
    if (c.cut < 0)
      fs::remove(dir_ / c.file);
    else if (c.cut > 0)
      fs::resize_file(dir_ / c.file, uintmax_t(c.cut));
    else
      std::fstream(dir_ / c.file, std::ios::binary | std::ios::in | std::ios::out) << c.bytes;
    const auto before = folder_contents(dir_);

    EXPECT_EQ(run_in(dir_, RunOptions{.stderr_to = err.string()}), 1);
    const std::string said = slurp(err);
    EXPECT_EQ(said.rfind("zelvantor: " + (dir_ / c.file).string() + " " + c.advice, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(folder_contents(dir_) == before) << "a file was changed or made";
  }
  fs::remove(err);
}

// A company file whose key file or memo file has gone missing: the program
// must not take the data file for missing and make it anew (OPEN gives 46
// or 60, not 2).  Without its memo file the program does not start; without
// a key file it does (the key file is the repair's at start).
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

    EXPECT_EQ(run_in(dir_), std::string(lost) == "COMPANY.MEM" ? 1 : 255);
    EXPECT_EQ(slurp(dir_ / "COMPANY.DAT"), before) << "the companies were replaced";
  }
}

}  // namespace
}  // namespace zv::test
