// The browse lists of the sales program, run through the headless screen
// and keyboard.  The update forms are replaced by small scripted forms that
// note what the list handed them (ACTION and the record in the buffer) and
// add, change or delete a record when the test asks them to.  F2 takes a
// picture of the list while it waits for a key.

#include <functional>
#include <map>

#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/clear.h"
#include "engine/core/date.h"
#include "engine/core/time_value.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

// What the list showed when F2 was pressed.
struct Shot {
  std::vector<std::string> rows;  // the table rows, trailing blanks cut
  int bar = 0;                    // the highlighted row (0: none)
  std::string locator;            // row 4 from column 3, trailing blanks cut
};

// A call of an update form.
struct FormCall {
  std::string form;
  int action = -1;
  std::string record;  // the key field's text at the call
};

std::string cut(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class BrowseListTest : public IntegrationTest {
 protected:
  void SetUp() override {
    IntegrationTest::SetUp();
    app::declare_globals(g);
    std::vector<ProcedureDef> procs(app::procedure_defs().begin(), app::procedure_defs().end());
    for (ProcedureDef& p : procs) {
      if (!p.name.starts_with("UPD_")) continue;
      p.code = [this, name = std::string(p.name)] {
        form(name);
        RETURN();
      };
      p.declare = nullptr;
    }
    install(procs);
    for (const char* f : {"SAL", "COM", "CON", "LOG", "ITM", "TYP"}) open_or_create(op(f));
    set_function_key_hook([this](uint16_t code) {
      if (code != kKeyF2) return int(code);
      shots.push_back(shot());
      return 0;
    });
  }

  static constexpr uint16_t kKeyF2 = 2050;

  Operand action() const { return app::global_var("ACTION"); }

  // The scripted form: notes the call; `on_form` (when set) acts for it.
  void form(const std::string& name) {
    const auto key_field = key_fields.find(name);
    calls.push_back({name, long_of(action()),
                     key_field == key_fields.end() ? "" : trimmed(op(key_field->second))});
    if (on_form) on_form(long_of(action()));
  }
  // A form that does what ACTION asks on `file`: adds the next of `adds`
  // (filling `field`), renames to the next of `renames`, deletes.
  void forms_do(std::string file, std::string field, std::vector<std::string> adds,
                std::vector<std::string> renames = {}) {
    on_form = [this, file, field, adds, renames, a = size_t(0), r = size_t(0)](int act) mutable {
      if (act == app::kActionAdd && a < adds.size()) {
        set_text(op(field), adds[a++]);
        ADD(op(file));
      } else if (act == app::kActionChange && r < renames.size()) {
        set_text(op(field), renames[r++]);
        PUT(op(file));
      } else if (act == app::kActionDelete) {
        DELETE(op(file));
      } else {
        return;  // left with Esc
      }
      ASSERT_EQ(error_code(), 0) << error_text();
      set_long(action(), app::kActionDone);
    };
  }

  void add_companies(const std::vector<std::string>& names) {
    for (const auto& name : names) {
      clear_record(op("COM:RECORD"));
      set_text(op("COM:NAME"), name);
      set_text(op("COM:CITY"), "City of " + name);
      ADD(op("COM"));
      ASSERT_EQ(error_code(), 0) << name << ": " << error_text();
    }
  }

  Shot shot() const {
    Shot s;
    const ScreenContext* sc = top_screen();
    if (!sc) return s;
    const int first = sc->top + table_row - 1;
    for (int r = 0; r < table_rows; ++r) {
      s.rows.push_back(cut(hp->text(first + r, sc->left + 2, sc->width - 5)));
      if (hp->attr(first + r, sc->left + 2) == 0x70) s.bar = r + 1;
    }
    s.locator = cut(hp->text(sc->top + 3, sc->left + 2, 30));
    return s;
  }
  // The first column of every row of a shot.
  static std::vector<std::string> names(const Shot& s, size_t width = 30) {
    std::vector<std::string> v;
    for (const auto& r : s.rows) v.push_back(cut(r.substr(0, std::min(width, r.size()))));
    return v;
  }

  std::map<std::string, std::string> key_fields = {
      {"UPD_COMPANY", "COM:NAME"}, {"UPD_CONTACT", "CON:NAME"},   {"UPD_ITEMS", "ITM:DESCRIPTION"},
      {"UPD_LOG", "LOG:TYPE"},     {"UPD_TYPES", "TYP:ACTIVITY"}, {"UPD_SALES", "SAL:COMPANY"},
  };
  int table_row = 5, table_rows = 9;
  std::function<void(int)> on_form;
  std::vector<FormCall> calls;
  std::vector<Shot> shots;
};

const std::vector<std::string> kTwelve = {
    "Kappa Mills", "alpha foods", "Lambda Tools", "Beta Works",  "Iota Paper", "gamma & Co",
    "Delta Farms", "Theta Glass", "epsilon Inc",  "Zeta Motors", "Eta Supply", "Mu Textiles",
};
// kTwelve in key order.
const std::vector<std::string> kSorted = {
    "alpha foods", "Beta Works",  "Delta Farms",  "epsilon Inc", "Eta Supply",  "gamma & Co",
    "Iota Paper",  "Kappa Mills", "Lambda Tools", "Mu Textiles", "Theta Glass", "Zeta Motors",
};
std::vector<std::string> sorted(size_t from, size_t count) {
  std::vector<std::string> v;
  for (size_t i = from; i < from + count; ++i) v.push_back(i < kSorted.size() ? kSorted[i] : "");
  return v;
}

// Every list: its window, title and headings, the help line, one record
// shown through the column pictures, and the shadow with its two corner
// cells left showing what lies beneath.
TEST_F(BrowseListTest, EachListShowsItsWindowHeadingsAndColumns) {
  const int32_t day = date_to_day(3, 9, 2026);
  clear_record(op("COM:RECORD"));
  set_text(op("COM:NAME"), "Acme");
  set_text(op("COM:CITY"), "Boston");
  set_text(op("COM:STATE"), "MA");
  ADD(op("COM"));
  clear_record(op("CON:RECORD"));
  set_text(op("CON:NAME"), "Ann Lee");
  set_text(op("CON:COMPANY"), "Acme");
  set_real(op("CON:OTHER_PHONE"), 2125551234.0);
  ADD(op("CON"));
  clear_record(op("ITM:RECORD"));
  set_text(op("ITM:DESCRIPTION"), "Widget");
  ADD(op("ITM"));
  clear_record(op("LOG:RECORD"));
  set_long(op("LOG:DATE"), day);
  set_long(op("LOG:TIME"), time_to_value(14, 5, 0, 0));
  set_text(op("LOG:TYPE"), "Call");
  set_text(op("LOG:CONTACT"), "Ann Lee");
  ADD(op("LOG"));
  clear_record(op("TYP:RECORD"));
  set_text(op("TYP:ACTIVITY"), "Call");
  ADD(op("TYP"));
  clear_record(op("SAL:RECORD"));
  set_text(op("SAL:COMPANY"), "Acme");
  set_long(op("SAL:DATE"), day);
  set_text(op("SAL:ITEM"), "Widget");
  set_real(op("SAL:AMOUNT"), 1234.5);
  ADD(op("SAL"));
  ASSERT_EQ(error_code(), 0) << error_text();

  struct Text {
    int row, col;
    std::string text;
  };
  struct Case {
    const char* list;
    int height, width, rows, table_row;
    std::vector<Text> texts;  // headings and the record's cells
  } cases[] = {
      {"SHOWCOMPANY",
       15,
       54,
       9,
       5,
       {{1, 18, "["},
        {1, 20, "Company List ]"},
        {2, 3, "Company"},
        {2, 34, "City"},
        {2, 50, "St"},
        {5, 3, "Acme"},
        {5, 34, "Boston"},
        {5, 50, "MA"}}},
      {"SHOWCONTACTS",
       14,
       80,
       8,
       5,
       {{1, 33, "["},
        {1, 35, "Contact List"},
        {1, 48, "]"},
        {2, 3, "Name"},
        {2, 34, "Company"},
        {2, 65, "Phone"},
        {5, 3, "Ann Lee"},
        {5, 34, "Acme"},
        {5, 65, "(212)555-1234"}}},
      {"SHOWITEMS", 15, 29, 10, 4, {{2, 9, "Product List"}, {4, 5, "Widget"}}},
      {"SHOWLOG",
       17,
       71,
       11,
       5,
       {{1, 25, "["},
        {1, 27, "Sales Activity Log ]"},
        {2, 3, "Date"},
        {2, 12, "Time"},
        {2, 18, "Activity"},
        {2, 39, "Contact"},
        {5, 3, " 3/09/26"},
        {5, 12, "14:05"},
        {5, 18, "Call"},
        {5, 39, "Ann Lee"}}},
      {"SHOW_TYPES", 15, 29, 10, 4, {{2, 4, "Types of Sales Activity"}, {4, 5, "Call"}}},
      {"COMPANYSALES",
       19,
       77,
       13,
       5,
       {{1, 29, "["},
        {1, 31, "Sales by Company"},
        {1, 48, "]"},
        {2, 3, "Sold"},
        {2, 8, "to"},
        {2, 33, " Date"},
        {2, 42, " Item"},
        {2, 63, " Amount"},
        {5, 3, "Acme"},
        {5, 34, " 3/09/26"},
        {5, 43, "Widget"},
        {5, 64, "    1234.50"}}},
      {"SALESDATE",
       21,
       77,
       15,
       5,
       {{1, 31, "["},
        {1, 33, "Sales by Date"},
        {1, 47, "]"},
        {2, 3, "Date"},
        {2, 11, " Item"},
        {2, 32, " Sold"},
        {2, 38, "to"},
        {2, 63, " Amount"},
        {5, 3, " 3/09/26"},
        {5, 12, "Widget"},
        {5, 33, "Acme"},
        {5, 64, "    1234.50"}}},
      {"SALESITEM",
       18,
       77,
       12,
       5,
       {{1, 31, "[ Sales by Item ]"},
        {2, 3, "Item"},
        {2, 23, " Date"},
        {2, 32, " Sold to"},
        {2, 63, " Amount"},
        {5, 3, "Widget"},
        {5, 24, " 3/09/26"},
        {5, 33, "Acme"},
        {5, 64, "    1234.50"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // Read while the list waits for a key.
    std::vector<std::string> got;
    std::string help_line, second_row;
    int height = 0, width = 0;
    uint8_t shadow = 0, bar = 0;
    std::vector<platform::Cell> corners;
    set_function_key_hook([&](uint16_t) {
      const ScreenContext* s = top_screen();
      const int top = s->top, left = s->left;
      height = s->height;
      width = s->width;
      for (const Text& t : c.texts)
        got.push_back(cells(top + t.row - 1, left + t.col - 1, int(t.text.size())));
      help_line = hp->row_text(top + c.height - 2);
      second_row = cut(cells(top + c.table_row, left + 2, c.width - 5));
      shadow = hp->attr(top + 4, left + width - 1);
      bar = hp->attr(top + c.table_row - 1, left + 2);
      const int right = left + width - 1, bottom = top + height - 1;
      for (auto [r, col] :
           {std::pair{top, right}, {top + 1, right}, {bottom, left}, {bottom, left + 1}})
        corners.push_back(hp->cell(r, col));
      return 0;
    });
    // What lies beneath the window: the corners of its shadow show it.
    hp->video().fill({'x', 0x2A});
    keys({"F2", "Esc"});
    call(c.list);
    ASSERT_EQ(hp->keys_left(), 0u);
    ASSERT_EQ(got.size(), c.texts.size());
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(shadow, 0x60);
    EXPECT_EQ(corners, std::vector<platform::Cell>(4, {'x', 0x2A}));
    EXPECT_EQ(bar, 0x70);
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], c.texts[i].text) << "at " << c.texts[i].row << "," << c.texts[i].col;
    EXPECT_NE(help_line.find("[ F1 - Help ]"), std::string::npos) << help_line;
    // One record: the rest of the table is blank.
    EXPECT_EQ(second_row, "");
  }
  EXPECT_TRUE(calls.empty());
}

// An empty file opens the form to add the first record at once; leaving the
// form without adding ends the list, adding shows the new record.
TEST_F(BrowseListTest, EmptyFileAsksForTheFirstRecord) {
  call("SHOWCOMPANY");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].form, "UPD_COMPANY");
  EXPECT_EQ(calls[0].action, app::kActionAdd);
  EXPECT_EQ(calls[0].record, "");
  EXPECT_EQ(top_screen(), nullptr);  // the list has closed

  calls.clear();
  forms_do("COM", "COM:NAME", {"First Co"});
  keys({"F2", "Esc"});
  call("SHOWCOMPANY");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(names(shots[0]),
            (std::vector<std::string>{"First Co", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(shots[0].bar, 1);
  EXPECT_EQ(hp->keys_left(), 0u);
}

// A look-up on an empty file offers the add; once a record is added the
// list is still a look-up: Enter picks the new record.
TEST_F(BrowseListTest, LookUpOnAnEmptyFileStaysALookUp) {
  table_row = 4;
  table_rows = 10;
  forms_do("TYP", "TYP:ACTIVITY", {"Call"});
  clear_record(op("TYP:RECORD"));
  set_text(op("TYP:ACTIVITY"), "Visit");
  set_long(action(), app::kActionLookup);
  keys({"F2", "Enter"});
  call("SHOW_TYPES");
  EXPECT_EQ(hp->keys_left(), 0u);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].action, app::kActionAdd);
  EXPECT_EQ(long_of(action()), app::kActionDone);
  EXPECT_EQ(trimmed(op("TYP:ACTIVITY")), "Call");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(names(shots[0], 24)[0].substr(2), "Call");
  EXPECT_EQ(shots[0].bar, 1);
}

// The scrolling keys over twelve companies in a table of nine rows.
TEST_F(BrowseListTest, ScrollingKeysMoveThroughTheFile) {
  add_companies(kTwelve);
  struct Step {
    std::vector<std::string_view> keys;
    size_t first;  // index in kSorted of the first row shown
    size_t count;  // rows occupied
    int bar;
  } steps[] = {
      {{}, 0, 9, 1},
      {{"Down", "Down"}, 0, 9, 3},
      {{"End"}, 0, 9, 9},
      {{"Down"}, 1, 9, 9},                  // one line scrolled in at the bottom
      {{"Down", "Down", "Down"}, 3, 9, 9},  // the last company is shown
      {{"Down"}, 3, 9, 9},                  // end of the file: nothing moves
      {{"Home", "Up"}, 2, 9, 1},            // scrolled back by one line
      {{"PgDn"}, 3, 9, 1},                  // the last full page
      {{"PgDn"}, 3, 9, 9},                  // at the end: the bar to the last row
      {{"Ctrl-PgUp"}, 0, 9, 1},
      {{"Up"}, 0, 9, 1},    // at the top nothing moves
      {{"PgUp"}, 0, 9, 1},  // on the first page: row 1
      {{"Ctrl-PgDn"}, 3, 9, 9},
      {{"PgUp"}, 0, 9, 9},  // page back; the bar keeps its row
  };
  for (const Step& s : steps) {
    for (auto k : s.keys) hp->push_keys({k});
    keys({"F2"});
  }
  keys({"Esc"});
  call("SHOWCOMPANY");
  ASSERT_EQ(shots.size(), std::size(steps));
  for (size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_EQ(names(shots[i]), sorted(steps[i].first, steps[i].count));
    EXPECT_EQ(shots[i].bar, steps[i].bar);
  }
  EXPECT_TRUE(calls.empty());
}

// Enter and Del hand the highlighted record to the form; a form left
// without saving leaves the list where it was, so the next row chosen is
// still the one under the bar.
TEST_F(BrowseListTest, FormsGetTheHighlightedRecord) {
  add_companies(kTwelve);
  keys({"Down", "Down", "Enter"});  // Delta Farms; the form gives up
  keys({"Down", "Del"});            // epsilon Inc; given up
  keys({"PgDn", "End", "Enter"});   // Zeta Motors on the last page
  keys({"Home", "Ctrl-Enter"});     // Eta Supply (first row of the last page)
  keys({"Ins", "Esc"});
  call("SHOWCOMPANY");
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].record, "Delta Farms");
  EXPECT_EQ(calls[0].action, app::kActionChange);
  EXPECT_EQ(calls[1].record, "epsilon Inc");
  EXPECT_EQ(calls[1].action, app::kActionDelete);
  EXPECT_EQ(calls[2].record, "Zeta Motors");
  EXPECT_EQ(calls[3].record, kSorted[3]);  // the first row of the last page
  EXPECT_EQ(calls[3].action, app::kActionChange);
  EXPECT_EQ(calls[4].action, app::kActionAdd);
  EXPECT_EQ(calls[4].record, "");  // the buffer was cleared for the add
  EXPECT_EQ(record_count(op("COM:NAME_KEY")), 12);
}

// A form's look-up: the list opens on the record in the buffer; Enter picks
// the highlighted row, Esc gives up, Ctrl-Enter changes instead of picking,
// and after the help window Enter still picks.  A form given up leaves
// ACTION as the list had it.
TEST_F(BrowseListTest, LookUpPicksTheHighlightedRecord) {
  add_companies(kTwelve);
  struct Case {
    const char* buffer;  // the caller's value
    std::vector<std::string_view> keys;
    int bar;             // the row highlighted at the first F2
    int action;          // ACTION after the list
    std::string record;  // COM:NAME after the list
    int form_calls;
  } cases[] = {
      // Eta Supply stands on row 2 of the last page, Lambda Tools on row 6.
      {"eta", {"F2", "Down", "Enter"}, 2, app::kActionDone, "gamma & Co", 0},
      {"Lambda Tools", {"F2", "Enter"}, 6, app::kActionDone, "Lambda Tools", 0},
      {"Zeta Motors", {"F2", "Up", "Enter"}, 9, app::kActionDone, "Theta Glass", 0},
      {"eta", {"F2", "Esc"}, 2, app::kActionLookup, "", 0},
      // A change given up leaves ACTION as it was: still a look-up, also
      // after the help window.
      {"eta", {"F2", "Ctrl-Enter", "Esc"}, 2, app::kActionLookup, "", 1},
      {"eta", {"F2", "F1", "Enter", "Ctrl-Enter", "Esc"}, 2, app::kActionLookup, "", 1},
      {"eta", {"F2", "F1", "Enter", "Enter"}, 2, app::kActionDone, "Eta Supply", 0},
      // A value past the last company opens on the last page.
      {"zzz", {"F2", "Enter"}, 9, app::kActionDone, "Zeta Motors", 0},
      {"", {"F2", "Enter"}, 1, app::kActionDone, "alpha foods", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.buffer) + " " + std::to_string(c.keys.size()));
    shots.clear();
    calls.clear();
    clear_record(op("COM:RECORD"));
    set_text(op("COM:NAME"), c.buffer);
    set_long(action(), app::kActionLookup);
    for (auto k : c.keys) hp->push_keys({k});
    call("SHOWCOMPANY");
    EXPECT_EQ(hp->keys_left(), 0u);
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots[0].bar, c.bar);
    EXPECT_EQ(long_of(action()), c.action);
    if (!c.record.empty()) {
      EXPECT_EQ(trimmed(op("COM:NAME")), c.record);
    }
    EXPECT_EQ(int(calls.size()), c.form_calls);
    for (const auto& fc : calls) EXPECT_EQ(fc.record, "Eta Supply");
  }
}

// The locator: the letters typed so far find the first company not below
// them, whatever their case; Backspace shortens the text, other keys clear
// it, and it takes no more than 30 characters.
TEST_F(BrowseListTest, LocatorFindsTheFirstCompanyNotBelowTheTypedText) {
  add_companies(kTwelve);
  struct Case {
    std::string typed;
    std::vector<std::string_view> then;
    std::string locator;  // shown on row 4
    std::string found;    // the highlighted company
  } cases[] = {
      {"ACM", {}, "ACM", "alpha foods"},
      {"am", {}, "am", "Beta Works"},
      {"eta", {}, "eta", "Eta Supply"},
      {"io", {}, "io", "Iota Paper"},
      {"mz", {}, "mz", "Theta Glass"},
      {"zz", {}, "zz", "Zeta Motors"},  // past the last: the last
      {"eta", {"Backspace"}, "et", "Eta Supply"},
      {"ga", {"Backspace", "Backspace", "k"}, "k", "Kappa Mills"},
      {"lam", {"Ctrl-PgUp"}, "", "alpha foods"},  // cleared by a key that is no character
      {std::string(35, 'z'), {}, std::string(30, 'z'), "Zeta Motors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    shots.clear();
    type(c.typed);
    for (auto k : c.then) hp->push_keys({k});
    keys({"F2", "Esc"});
    call("SHOWCOMPANY");
    EXPECT_EQ(hp->keys_left(), 0u);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].locator, c.locator);
    ASSERT_GT(shots[0].bar, 0);
    if (!c.found.empty()) {
      EXPECT_EQ(names(shots[0])[size_t(shots[0].bar - 1)], c.found);
    }
  }
}

// Lists keyed by a date read the typed text as a date.
TEST_F(BrowseListTest, DateLocatorFindsTheFirstEntryOnOrAfterTheDate) {
  table_row = 5;
  table_rows = 11;
  for (int d = 1; d <= 20; ++d) {
    clear_record(op("LOG:RECORD"));
    set_long(op("LOG:DATE"), date_to_day(3, d, 2026));
    set_long(op("LOG:TIME"), time_to_value(9, 0, 0, 0));
    set_text(op("LOG:TYPE"), "Call " + std::to_string(d));
    ADD(op("LOG"));
  }
  type("3/15/26");
  keys({"F2", "Esc"});
  call("SHOWLOG");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].locator, "3/15/26");
  ASSERT_GT(shots[0].bar, 0);
  EXPECT_EQ(shots[0].rows[size_t(shots[0].bar - 1)].substr(0, 8), " 3/15/26");
  EXPECT_EQ(shots[0].rows[size_t(shots[0].bar - 1)].substr(15, 7), "Call 15");
}

// Records added and deleted through the forms change the size of the page;
// the record handed to the next form is still the one under the bar.
TEST_F(BrowseListTest, AddsAndDeletesKeepTheHighlightOnTheRightRecord) {
  add_companies({"Beta Works", "Kappa Mills"});
  forms_do("COM", "COM:NAME", {"Delta Farms", "Eta Supply", "gamma & Co", "alpha foods"});
  keys({"Ins", "F2", "Ins", "Ins", "Ins", "F2"});
  keys({"Home", "Down", "Down", "Down", "Down", "Enter", "Esc"});  // row 5: gamma & Co
  call("SHOWCOMPANY");
  ASSERT_EQ(shots.size(), 2u);
  // The new record is highlighted.
  EXPECT_EQ(names(shots[0])[size_t(shots[0].bar - 1)], "Delta Farms");
  EXPECT_EQ(names(shots[1])[size_t(shots[1].bar - 1)], "alpha foods");
  EXPECT_EQ(names(shots[1]),
            (std::vector<std::string>{"alpha foods", "Beta Works", "Delta Farms", "Eta Supply",
                                      "gamma & Co", "Kappa Mills", "", "", ""}));
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[4].action, app::kActionChange);
  EXPECT_EQ(calls[4].record, "gamma & Co");

  // Nine companies; deleting one shortens the page.
  calls.clear();
  shots.clear();
  add_companies({"Iota Paper", "Lambda Tools", "Mu Textiles"});
  keys({"Down", "Down", "Del", "F2"});  // Delta Farms
  keys({"End", "Enter", "Esc"});        // the last row: Mu Textiles
  call("SHOWCOMPANY");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].action, app::kActionDelete);
  EXPECT_EQ(calls[0].record, "Delta Farms");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(names(shots[0]), (std::vector<std::string>{"alpha foods", "Beta Works", "Eta Supply",
                                                       "gamma & Co", "Iota Paper", "Kappa Mills",
                                                       "Lambda Tools", "Mu Textiles", ""}));
  EXPECT_EQ(calls[1].record, "Mu Textiles");
  EXPECT_EQ(record_count(op("COM:NAME_KEY")), 8);
}

// Deleting the last record leaves an empty table: the list asks for a new
// first record and ends when none is added.
TEST_F(BrowseListTest, DeletingTheLastRecordAsksForANewOne) {
  add_companies({"Only Co"});
  forms_do("COM", "COM:NAME", {});
  keys({"Del"});
  call("SHOWCOMPANY");
  EXPECT_EQ(hp->keys_left(), 0u);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].action, app::kActionDelete);
  EXPECT_EQ(calls[0].record, "Only Co");
  EXPECT_EQ(calls[1].action, app::kActionAdd);
  EXPECT_EQ(record_count(op("COM:NAME_KEY")), 0);
  EXPECT_EQ(top_screen(), nullptr);
}

// The help window: its texts; keys other than Enter beep; Enter leaves it
// with ACTION 0, Esc leaves ACTION as it was.
TEST_F(BrowseListTest, HelpWindowWaitsForEnter) {
  struct Text {
    int row, col;
    std::string text;
  } texts[] = {
      {1, 14, "["},
      {1, 16, "On-line help"},
      {1, 29, "]"},
      {4, 4, "Use"},
      {4, 11, "to point to desired record"},
      {6, 4, "Press Ins to add a record"},
      {8, 4, "Press Del to delete a record"},
      {10, 4, "Press Enter to change a record"},
      {12, 6, "! Press Enter to return from Help "},
  };
  std::vector<std::string> seen;
  uint8_t arrows = 0;
  set_function_key_hook([&](uint16_t) {
    const ScreenContext* s = top_screen();
    seen.clear();
    for (const Text& t : texts)
      seen.push_back(cells(s->top + t.row - 1, s->left + t.col - 1, int(t.text.size())));
    arrows = hp->attr(s->top + 3, s->left + 7);
    return 0;
  });
  set_long(action(), 7);
  keys({"F2", "x", "Esc"});
  call("SHOWHELP");
  EXPECT_EQ(long_of(action()), 7);
  EXPECT_EQ(beeps(), 1);
  ASSERT_EQ(seen.size(), std::size(texts));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], texts[i].text);
  EXPECT_EQ(arrows, 0x0E);

  keys({"Enter"});
  call("SHOWHELP");
  EXPECT_EQ(long_of(action()), app::kActionDone);
  EXPECT_EQ(hp->keys_left(), 0u);
}

}  // namespace
}  // namespace zv::test
