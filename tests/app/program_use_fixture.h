// What a user's keys store and show, through the real program: a test
// writes the records it needs into the six files, runs zelvantor with a key
// script on the folder, and reads back what the program stored, what it
// printed or what its last screen showed.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/clear.h"
#include "tests/app/integration_fixture.h"
#include "tests/app/program_runner.h"

namespace zv::test {

inline constexpr const char* kProgramFiles[] = {"SAL", "COM", "CON", "LOG", "ITM", "TYP"};

class ProgramUseTest : public IntegrationTest {
 protected:
  void SetUp() override {
    IntegrationTest::SetUp();
    g = DeclBuilder{DeclBuilder::kGlobalTable};
    app::install_application(g);
    for (const char* f : kProgramFiles) open_or_create(op(f));
  }

  void TearDown() override {
    for (size_t i = 0; i < 6; ++i) {
      CLOSE(op(kProgramFiles[i]));
      for (const auto& p : check_program_file(i)) ADD_FAILURE() << kProgramFiles[i] << ": " << p;
    }
    IntegrationTest::TearDown();
  }

  // Runs the program on the folder with `keys`; the files are closed while
  // it runs and open again afterwards.  The keys start on the title screen
  // and end wherever the test has seen enough: the program then ends at
  // its next key wait.
  void run(const KeyScript& keys) {
    for (const char* f : kProgramFiles) CLOSE(op(f));
    EXPECT_EQ(run_in(dir_, path("screen.txt").string(), keys), 255) << keys.text();
    for (const char* f : kProgramFiles) {
      OPEN(op(f));
      ASSERT_EQ(error_code(), 0) << f << " " << error_text();
    }
  }
  std::string screen() const { return slurp("screen.txt"); }
  // The character at a 1-based row and column of the last screen (UTF-8).
  std::string screen_cell(int row, int col) const {
    std::istringstream lines(screen());
    std::string line;
    for (int r = 0; r < row; ++r) std::getline(lines, line);
    size_t at = 0;
    auto next = [&] {
      size_t n = 1;
      while (at + n < line.size() && (uint8_t(line[at + n]) & 0xC0) == 0x80) ++n;
      return n;
    };
    for (int c = 1; c < col && at < line.size(); ++c) at += next();
    return at < line.size() ? line.substr(at, next()) : "";
  }
  // The 1-based row and column of `text` on the last screen (0, 0: none).
  std::pair<int, int> screen_find(const std::string& text) const {
    std::istringstream lines(screen());
    std::string line;
    for (int r = 1; std::getline(lines, line); ++r) {
      const size_t at = line.find(text);
      if (at == std::string::npos) continue;
      int col = 1;
      for (size_t i = 0; i < at; ++i)
        if ((uint8_t(line[i]) & 0xC0) != 0x80) ++col;
      return {r, col};
    }
    return {0, 0};
  }

  // Empty files again, for the next case of a table.
  void fresh_files() {
    for (const char* f : kProgramFiles) CLOSE(op(f));
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove(e.path());
    for (const char* f : kProgramFiles) open_or_create(op(f));
  }

  // --- records written before the run -----------------------------------
  void add(const char* file, std::initializer_list<std::pair<const char*, std::string>> texts,
           std::initializer_list<std::pair<const char*, double>> numbers = {}) {
    clear_record(op(file));
    for (const auto& [field, text] : texts) set_text(op(field), text);
    for (const auto& [field, number] : numbers) set_real(op(field), number);
    ADD(op(file));
    ASSERT_EQ(error_code(), 0) << file << " " << error_text();
  }
  void add_company(const std::string& name, const std::string& notes = "", double sales = 0) {
    add("COM", {{"COM:NAME", name}, {"COM:NOTES", notes}}, {{"COM:SALES", sales}});
  }
  void add_contact(const std::string& name, const std::string& company,
                   const std::string& notes = "") {
    add("CON", {{"CON:NAME", name}, {"CON:COMPANY", company}, {"CON:NOTES", notes}});
  }
  void add_item(const std::string& name, double quantity = 0, double amount = 0) {
    add("ITM", {{"ITM:DESCRIPTION", name}, {"ITM:UNIT", "EA"}},
        {{"ITM:QTRPRD", quantity},
         {"ITM:AMTPRD", amount},
         {"ITM:QTYTD", quantity},
         {"ITM:AMTYTD", amount}});
  }
  void add_sale(const std::string& company, int32_t date, const std::string& item, double quantity,
                double amount) {
    add("SAL", {{"SAL:COMPANY", company}, {"SAL:ITEM", item}, {"SAL:ARP", "N"}, {"SAL:INVP", "N"}},
        {{"SAL:DATE", date}, {"SAL:QUANTITY", quantity}, {"SAL:AMOUNT", amount}});
  }

  // --- records read after the run -----------------------------------------
  // Reads the record of `file` whose `field` holds `value` by `key`; false
  // when there is none.
  bool find(const char* file, const char* key, const char* field, const std::string& value) {
    clear_record(op(file));
    set_text(op(field), value);
    GET(op(file), op(key));
    return error_code() == 0;
  }
  // The memo of the record found, trailing blanks dropped.
  std::string notes(const char* file, const char* key, const char* field,
                    const std::string& value) {
    EXPECT_TRUE(find(file, key, field, value)) << value << "\n" << screen();
    std::string memo = text_of(op((std::string(file) + ":NOTES").c_str()));
    while (!memo.empty() && memo.back() == ' ') memo.pop_back();
    return memo;
  }
  // Every record of `file` in the order of `key`, as the texts of `fields`.
  std::vector<std::vector<std::string>> records(const char* file, const char* key,
                                                std::initializer_list<const char*> fields) {
    std::vector<std::vector<std::string>> all;
    SET(op(key));
    while (!file_eof(op(file))) {
      NEXT(op(file));
      std::vector<std::string> r;
      for (const char* f : fields) r.push_back(trimmed(op(f)));
      all.push_back(r);
    }
    return all;
  }
};

}  // namespace zv::test
