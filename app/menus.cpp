// The main menu and its four sub-menus.
//
// Every menu is one window of the same shape, written from the table
// kMenus below: a frame, the title on row 2, a painted area under the
// items, then two fields on the title row: field 1, an invisible first
// field that ends the menu on Esc, and field 2, the menu field with its
// items.  Choosing an item calls its procedure, or ends the menu for an
// item without one (" Quit ", " Exit ").
//
// Help topics: the menu's is its procedure's name, an item's the name of
// the procedure it calls, or its word (QUIT, EXIT) for one that ends the
// menu.
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/procedures.h"
#include "app/screen_procedure.h"
#include "engine/fields/accept.h"
#include "engine/fields/menu_field.h"
#include "engine/screen/key_codes.h"
#include "engine/screen/keyboard.h"
#include "engine/screen/screen.h"
#include "engine/screen/screen_builder.h"
#include "engine/screen/screen_element.h"
#include "engine/screen/screen_statements.h"

namespace zv::app {

namespace {

struct MenuItemDef {
  uint8_t row, col;
  std::string_view text;
  std::string_view calls;  // empty: the item ends the menu
};

// A text; without a colour it takes the colour of the cell under it.
struct TextDef {
  uint8_t row, col;
  std::string_view text;
  std::optional<uint8_t> colour;
};

struct AreaDef {
  uint8_t row, col, rows, cols, colour;
};

struct MenuDef {
  std::string_view name;  // the procedure, its help topic
  uint8_t height, width, colour;
  FrameLine line;
  uint8_t frame_colour;
  bool shadow;  // in 0x60, the frame one cell narrower and shorter
  TextDef title;
  std::optional<AreaDef> title_area;
  AreaDef items_area;
  uint8_t field_row, field_col;    // fields 1 and 2
  std::span<const TextDef> notes;  // further texts of the window
  std::span<const MenuItemDef> items;
};

constexpr uint8_t kItemColour = 0x70;
constexpr uint8_t kShadowColour = 0x60;

constexpr MenuItemDef kMainItems[] = {
    {6, 13, " Record Sales ", "SALESMENU"},
    {7, 8, " Maintain Contact List ", "SHOWCONTACTS"},
    {8, 13, " Company File ", "SHOWCOMPANY"},
    {9, 12, " Products File ", "SHOWITEMS"},
    {10, 12, " Log Activities ", "SHOWLOG"},
    {11, 12, " Sales Reports ", "SALRPTMENU"},
    {12, 12, " File Listings ", "FILELIST"},
    {13, 13, " Reset Sales ", "RESTSALS"},
    {14, 17, " Quit ", ""},
};
// The two arrows are the up and down arrow characters.
constexpr TextDef kMainNotes[] = {
    {17, 7, "Use", 0x17},
    {17, 11, "\x18\x19", 0x1E},
    {17, 14, "to point to desired", 0x17},
    {18, 8, "function and press", 0x17},
    {18, 27, "Enter", 0x1E},
};

constexpr MenuItemDef kSalesItems[] = {
    {6, 7, " Sales by Company ", "COMPANYSALES"},
    {8, 9, " Sales by Date ", "SALESDATE"},
    {10, 6, " Sales by Item Sold ", "SALESITEM"},
};

constexpr MenuItemDef kReportItems[] = {
    {5, 8, " Day Sales by Products ", "DYPROD"},
    {6, 8, " Day Sales by Accounts ", "DYACCTS"},
    {9, 7, " Period Sales by Accounts ", "PDSALACCT"},
    {10, 7, " Period Sales by Dates ", "PDSALDATS"},
    {12, 9, " Total Product Sales ", "SUMMSALS"},
    {15, 17, " Exit ", ""},
};

constexpr MenuItemDef kListingItems[] = {
    {5, 12, " Companies ", "COMPLIST"},
    {6, 12, " Contacts ", "CONTLIST"},
    {7, 13, " Labels ", "LABLPRMT"},
    {8, 11, " Price List ", "PRICES"},
    {9, 12, " Products ", "PRODLIST"},
    {10, 14, " Log ", "LISTLOG"},
    {13, 14, " Exit ", ""},
};

constexpr MenuItemDef kResetItems[] = {
    {5, 13, " Period Sales ", "PDRESET"},
    {6, 13, " Year To Date ", "YTDRESET"},
    {7, 13, " Company Sales ", "COMPREST"},
    {9, 17, " Exit ", ""},
};

// The painted area under the items reaches one row above the first item
// and one below the last, and three columns beyond the widest.
const MenuDef kMainMenu = {
    .name = "MAIN_MENU",
    .height = 20,
    .width = 38,
    .colour = 0x17,
    .line = FrameLine::kSingle,
    .frame_colour = 0x12,
    .shadow = true,
    .title = {2, 15, "Zelvantor", 0x1E},
    .title_area = AreaDef{2, 19, 1, 7, 0x1E},
    .items_area = {5, 5, 11, 29, kItemColour},
    .field_row = 18,
    .field_col = 32,
    .notes = kMainNotes,
    .items = kMainItems,
};
const MenuDef kSalesMenu = {
    .name = "SALESMENU",
    .height = 14,
    .width = 31,
    .colour = 0x47,
    .line = FrameLine::kSingle,
    .frame_colour = 0x42,
    .shadow = true,
    .title = {2, 10, "Update Sales", 0x4E},
    .title_area = std::nullopt,
    .items_area = {5, 3, 7, 26, kItemColour},
    .field_row = 2,
    .field_col = 22,
    .notes = {},
    .items = kSalesItems,
};
const MenuDef kReportMenu = {
    .name = "SALRPTMENU",
    .height = 17,
    .width = 38,
    .colour = 0x2F,
    .line = FrameLine::kDouble,
    .frame_colour = 0x2E,
    .shadow = false,
    .title = {2, 14, "SALES REPORTS", std::nullopt},
    .title_area = AreaDef{2, 11, 1, 20, 0x2C},
    .items_area = {4, 4, 13, 32, kItemColour},
    .field_row = 2,
    .field_col = 27,
    .notes = {},
    .items = kReportItems,
};
const MenuDef kListingMenu = {
    .name = "FILELIST",
    .height = 15,
    .width = 32,
    .colour = 0x3E,
    .line = FrameLine::kDouble,
    .frame_colour = 0x3F,
    .shadow = false,
    .title = {2, 11, "FILE LISTINGS", std::nullopt},
    .title_area = AreaDef{2, 9, 1, 18, 0x39},
    .items_area = {4, 8, 11, 18, kItemColour},
    .field_row = 2,
    .field_col = 24,
    .notes = {},
    .items = kListingItems,
};
const MenuDef kResetMenu = {
    .name = "RESTSALS",
    .height = 11,
    .width = 37,
    .colour = 0x4E,
    .line = FrameLine::kDouble,
    .frame_colour = 0x4F,
    .shadow = false,
    .title = {2, 15, "RESET SALES", std::nullopt},
    .title_area = std::nullopt,
    .items_area = {4, 10, 7, 21, kItemColour},
    .field_row = 2,
    .field_col = 26,
    .notes = {},
    .items = kResetItems,
};

// The operands a menu procedure uses, declared in its own table.
struct MenuOperands {
  Operand screen = kOmitted;
  Operand menu_field = kOmitted;  // the field number 2, for select_field
};

enum MenuIndex { kMain, kSales, kReports, kListings, kResets, kMenuCount };

std::array<MenuOperands, kMenuCount>& menu_operands() {
  static std::array<MenuOperands, kMenuCount> operands;
  return operands;
}

void add_text(ScreenBuilder& s, const TextDef& t) {
  if (t.colour)
    s.text(t.row, t.col, t.text, *t.colour);
  else
    s.text(t.row, t.col, t.text, 0, kElColourUnder);
}

// An item's help topic.
std::string_view item_topic(const MenuItemDef& item) {
  if (!item.calls.empty()) return item.calls;
  const size_t first = item.text.find_first_not_of(' ');
  return item.text.substr(first, item.text.find_last_not_of(' ') - first + 1);
}

void declare_menu(DeclBuilder& local, const MenuDef& m, MenuOperands& out) {
  out.menu_field = local.short_const(2, "MENU_FIELD");
  // The help topics come before the screen's entries.
  const Operand help = local.string_const(m.name);
  std::vector<Operand> item_help;
  for (const MenuItemDef& item : m.items) item_help.push_back(local.string_const(item_topic(item)));
  ScreenBuilder s(local, {.height = m.height,
                          .width = m.width,
                          .colour = m.colour,
                          .flags = uint16_t(m.shadow ? kScrSnapshot : 0),
                          .help = help});
  const uint8_t frame_width = uint8_t(m.width - (m.shadow ? 1 : 0));
  const uint8_t frame_height = uint8_t(m.height - (m.shadow ? 1 : 0));
  if (m.shadow) add_shadow(s, m.height, m.width, kShadowColour);
  if (m.title_area) {
    const AreaDef& a = *m.title_area;
    s.paint(a.row, a.col, a.rows, a.cols, a.colour);
  }
  s.paint(m.items_area.row, m.items_area.col, m.items_area.rows, m.items_area.cols,
          m.items_area.colour);
  add_frame(
      s, {.line = m.line, .colour = m.frame_colour, .width = frame_width, .height = frame_height});
  add_text(s, m.title);
  for (const TextDef& t : m.notes) add_text(s, t);
  s.entry_field({.row = m.field_row, .col = m.field_col, .colour = m.colour});
  s.menu_field({.row = m.field_row, .col = m.field_col, .colour = m.colour});
  for (size_t i = 0; i < m.items.size(); ++i)
    s.menu_item(m.items[i].row, m.items[i].col, m.items[i].text, kItemColour, 0,
                kElReverseHighlight, kOmitted, item_help[i]);
  out.screen = s.finish();
}

// Calls a procedure from the menu.  The next ACCEPT starts on the menu
// field, not on field 1: that field completes without reading a key, so it
// would take the key that ended the called procedure's screen (Esc,
// Ctrl-Esc) for its own and end this menu as well.
void call_from_menu(std::string_view procedure, const MenuOperands& ops) {
  call(procedure);
  select_field(ops.menu_field);
}

// The accept loop of a menu.  Field 1 ends the menu on Esc; field 2 calls
// the chosen item's procedure, or ends the menu for an item without one.
void run_menu(const MenuDef& m, const MenuOperands& ops, bool title_first) {
  open_procedure_screen(ops.screen);
  if (title_first) call_from_menu("TITLE", ops);
  // Esc on the main menu ends the program.
  ScreenLoop loop{.kind = ScreenKind::kMenu,
                  .keys = &m == &kMainMenu ? ScreenKeys::kMainMenu : ScreenKeys::kMenu,
                  .home_field = 2,
                  .action = [&](int field) {
                    if (field == 1)
                      return last_key() == kKeyEsc ? FieldAction::kReturn : FieldAction::kGoOn;
                    if (field != 2) return FieldAction::kGoOn;
                    const int choice = menu_choice();
                    if (choice < 1 || choice > int(m.items.size())) return FieldAction::kGoOn;
                    const MenuItemDef& item = m.items[size_t(choice - 1)];
                    if (item.calls.empty()) return FieldAction::kReturn;
                    call_from_menu(item.calls, ops);
                    return FieldAction::kGoOn;
                  }};
  run_screen_loop(loop);
  RETURN();
}

}  // namespace

void declare_MAIN_MENU(DeclBuilder& local) {
  declare_menu(local, kMainMenu, menu_operands()[kMain]);
}
// The title screen is shown over the main menu each time it is entered.
void MAIN_MENU() {
  run_menu(kMainMenu, menu_operands()[kMain], true);
}

void declare_SALESMENU(DeclBuilder& local) {
  declare_menu(local, kSalesMenu, menu_operands()[kSales]);
}
void SALESMENU() {
  run_menu(kSalesMenu, menu_operands()[kSales], false);
}

void declare_SALRPTMENU(DeclBuilder& local) {
  declare_menu(local, kReportMenu, menu_operands()[kReports]);
}
void SALRPTMENU() {
  run_menu(kReportMenu, menu_operands()[kReports], false);
}

void declare_FILELIST(DeclBuilder& local) {
  declare_menu(local, kListingMenu, menu_operands()[kListings]);
}
void FILELIST() {
  run_menu(kListingMenu, menu_operands()[kListings], false);
}

void declare_RESTSALS(DeclBuilder& local) {
  declare_menu(local, kResetMenu, menu_operands()[kResets]);
}
void RESTSALS() {
  run_menu(kResetMenu, menu_operands()[kResets], false);
}

}  // namespace zv::app
