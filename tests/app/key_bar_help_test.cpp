// End to end with the real zelvantor, headless: the key bar of every kind
// of screen (the 26th line of the screen file), a form saved from its notes
// by the keys the bar names, and F1 on menu items, form fields and prompts
// showing their topics from the help file beside the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/program_runner.h"
#include "tests/support/temp_folder.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// The main menu's items, counted from the first (Record Sales).
std::string main_item(int downs) {
  std::string keys = "Enter";  // past the title screen
  for (int i = 0; i < downs; ++i) keys += " Down";
  return keys + " Enter";
}
const std::string kCompanyFile = main_item(2);
const std::string kProductsFile = main_item(3);
const std::string kSalesReports = main_item(5);
const std::string kFileListings = main_item(6);
const std::string kResetSales = main_item(7);
// Into the empty company list, which opens the form for a first company,
// and that company saved.
const std::string kOneCompany = kCompanyFile + " A c m e Ctrl-Enter";

class KeyBarHelpTest : public ::testing::Test {
 protected:
  // Runs the program in a fresh data folder with the keys; gives the screen
  // it showed last, 26 lines.
  std::vector<std::string> screen_after(const std::string& keys,
                                        const std::string& program = ZV_ZELVANTOR_PATH) {
    const fs::path data = dir_ / ("data" + std::to_string(++runs_));
    fs::create_directories(data);
    const fs::path out = dir_ / "screen.txt";
    fs::remove(out);
    EXPECT_EQ(
        run_in(data, RunOptions{.keys = keys, .screen_out = out.string(), .program = program}), 255)
        << keys;
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines.size(), 26u) << keys;
    last_data_ = data;
    return lines;
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
  }
  const TempFolder folder_{"zv_bar"};
  const fs::path dir_ = folder_.path();
  fs::path last_data_;
  int runs_ = 0;
};

TEST_F(KeyBarHelpTest, EveryKindOfScreenNamesItsKeys) {
  struct Case {
    const char* screen;
    std::string keys;
    const char* bar;
  };
  const Case cases[] = {
      {"title screen", "", "Enter Continue  F1 Help"},
      {"main menu", "Enter", "↑↓ Move  Enter Choose  Esc Quit  F1 Help"},
      {"sub-menu", main_item(0), "↑↓ Move  Enter Choose  Esc Back  F1 Help"},
      {"form, text field", kCompanyFile,
       "Enter Next field  Ctrl-Enter/Ctrl-J Save  Esc Back  Ctrl-] Cancel  F1 Help"},
      {"form, notes", kCompanyFile + " A c m e Enter Enter Enter Enter Enter Enter Enter",
       "Enter Next line  Ctrl-Enter/Ctrl-J Save  Esc Back  Ctrl-] Cancel  F1 Help"},
      // The lighter items give way to the number keys.
      {"form, number field", kProductsFile + " W i d g e t Enter E A Enter",
       "Ins Calculator entry  . Decimals  Ctrl-Enter/Ctrl-J Save  Ctrl-] Cancel  F1 Help"},
      {"form, number field after Ins", kProductsFile + " W i d g e t Enter E A Enter Ins",
       "Ins Digit by digit  . Decimals  Ctrl-Enter/Ctrl-J Save  Ctrl-] Cancel  F1 Help"},
      {"delete confirmation", kOneCompany + " Del", "Enter Delete  Esc Cancel  F1 Help"},
      {"list that finds", kOneCompany,
       "↑↓ Move  Ins Add  Enter Change  Del Delete  Typing Finds  Esc Back  F1 Help"},
      {"list without finding", kProductsFile + " W i d g e t Ctrl-Enter",
       "↑↓ Move  Ins Add  Enter Change  Del Delete  Esc Back  F1 Help"},
      // Back on the main menu, Record Sales, Sales by Company: the empty
      // list opens the sales form, whose company field looks up a company
      // it does not know.
      {"look-up list", kOneCompany + " Esc Enter Enter B Enter",
       "↑↓ Move  Enter Pick  Ins Add  Del Delete  Typing Finds  Esc Back  F1 Help"},
      {"list's help window", kOneCompany + " F1", "Enter Back to the list  F1 More help"},
      {"report prompt", kSalesReports + " Enter", "Enter Print  Esc Back  F1 Help"},
      {"report prompt after printing", kSalesReports + " Enter Enter",
       "Enter Print  Esc Back  F1 Help  1 page printed to PRINTER.TXT"},
      {"labels prompt", kFileListings + " Down Down Enter",
       "Enter Print labels  Esc Back  F1 Help"},
      {"reset prompt", kResetSales + " Enter", "←→ Move  Enter Confirm  Esc Back  F1 Help"},
      {"help window", "Enter F1",
       "Tab Next link  Enter Follow link  PgUp Back  F1 First topic  Esc Close help"},
      {"Program Stop prompt", "Enter Ctrl-Break", "Esc End the program  Enter Go on"},
      {"back from the Program Stop prompt", "Enter Ctrl-Break Enter",
       "↑↓ Move  Enter Choose  Esc Quit  F1 Help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    std::vector<std::string> lines = screen_after(c.keys);
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[25], c.bar);
  }
}

// A user who reads only the bar saves a company from its notes, the last
// field of the form: the list then shows it.
TEST_F(KeyBarHelpTest, FormIsSavedFromItsNotesWithTheKeyTheBarNames) {
  std::vector<std::string> lines = screen_after(
      kCompanyFile + " A c m e Enter Enter Enter Enter Enter Enter Enter N o t e Ctrl-Enter");
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_NE(lines[25].find("Ins Add"), std::string::npos) << lines[25];
  EXPECT_NE(joined(lines).find("Acme"), std::string::npos) << joined(lines);
  EXPECT_NE(slurp(last_data_ / "COMPANY.MEM").find("Note"), std::string::npos);
}

TEST_F(KeyBarHelpTest, F1ShowsTheTopicOfTheItemFieldOrPrompt) {
  struct Case {
    const char* where;
    std::string keys;
    const char* shows;  // a line of the topic
  };
  const Case cases[] = {
      {"title screen", "F1", "Welcome to Zelvantor"},
      {"main menu item", "Enter Down Down F1", "The list of your companies, by name"},
      {"sub-menu item", kSalesReports + " Down Down F1",
       "Prints every sale of the period, company"},
      {"form field", kCompanyFile + " A c m e Enter F1", "The street address, up to 30"},
      {"number field", kProductsFile + " W i d g e t Enter E A Enter F1", "The price of one unit"},
      {"report prompt", kSalesReports + " Enter F1", "Prints the sales of one day, product by"},
      {"labels prompt", kFileListings + " Down Down Enter F1", "Prints an address label for"},
      {"reset prompt", kResetSales + " Enter F1", "Deletes every sale and sets the period"},
      {"delete confirmation", kOneCompany + " Del F1", "One company: its name, address"},
      // A list keeps its own help window; F1 there gives the topic on lists.
      {"list", kOneCompany + " F1", "On-line help"},
      {"list's help window", kOneCompany + " F1 F1", "A list shows a file a page at a time"},
      // On the main menu's first item (Record Sales), the first link.
      {"a link followed", "Enter F1 Enter", "The sales by company name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::string shown = joined(screen_after(c.keys));
    EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
  }
}

// Installed, the help file lies in <prefix>/share/zelvantor beside
// <prefix>/bin/zelvantor; one in the data folder comes first.
TEST_F(KeyBarHelpTest, HelpFileIsFoundInstalledAndInTheDataFolderFirst) {
  const fs::path bin = dir_ / "prefix" / "bin", share = dir_ / "prefix" / "share" / "zelvantor";
  fs::create_directories(bin);
  fs::create_directories(share);
  const fs::path program = bin / "zelvantor";
  std::error_code ec;
  fs::create_hard_link(ZV_ZELVANTOR_PATH, program, ec);
  if (ec) fs::copy_file(ZV_ZELVANTOR_PATH, program);

  EXPECT_NE(joined(screen_after("Enter F1", program.string())).find("No help is available"),
            std::string::npos);
  fs::copy_file(ZV_HELP_FILE_PATH, share / "TAMBRIX.HLP");
  EXPECT_NE(joined(screen_after("Enter F1", program.string())).find("The sales in three orders"),
            std::string::npos);

  // A help file of the data folder's own.
  const fs::path data = dir_ / ("data" + std::to_string(runs_ + 1));
  fs::create_directories(data);
  const fs::path source = dir_ / "own.txt";
  std::ofstream(source) << "topic SALESMENU\n|Our own help.\n";
  const std::string pack = std::string(ZV_TBXUTIL_PATH) + " help-pack " + source.string() + " " +
                           (data / "TAMBRIX.HLP").string() + " >/dev/null";
  ASSERT_EQ(std::system(pack.c_str()), 0);
  EXPECT_NE(joined(screen_after("Enter F1", program.string())).find("Our own help."),
            std::string::npos);
}

}  // namespace
}  // namespace zv::test
