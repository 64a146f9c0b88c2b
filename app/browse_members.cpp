/*
 * Holds the table that turns the one shared browse routine into eight different lists, and the
 * display formats of their columns. Declaring a list reads its row to lay out the window, headings
 * and cells; running it reads the same row again to find the file, key, update form and locator. A
 * column's display kind is translated here twice, into a picture string and into a screen width,
 * and the two answers have to agree. Nothing here changes at run time, so the functions can be
 * called in any order.
 */
#include "app/browse_members.h"

namespace zv::app::browse {

// A list finds its row by position, and the same index selects its operands in decls(), so
// reordering rows here without the index constants gives a procedure another list's file and form.
// File, key, field and form names are plain strings looked up at run time; the compiler doesn't
// notice a misspelt one.
const std::array<BrowseMember, 8>& members() {
  // Sizes within a row depend on each other. The table starts on row 5 with a locator and on row 4
  // without, and must end above the bottom frame line at height - 1: SHOWCOMPANY has 9 rows on 5
  // to 13 and height 15, SHOWITEMS 10 rows on 4 to 13 and height 15. The bar starts at column 3
  // and is width - 5 wide, so in SHOWCOMPANY it covers 3 to 51, just where the two-character state
  // column ends.
  static const std::array<BrowseMember, 8> all = {{
      {.name = "SHOWCOMPANY",
       .file = "COM",
       .key = "COM:NAME_KEY",
       .form = "UPD_COMPANY",
       .height = 15,
       .width = 54,
       .colour = 0x17,
       .frame_colour = 0x12,
       .area_colour = 0x30,
       .headings = {{.row = 1, .col = 18, .text = "["},
                    {.row = 1, .col = 20, .text = "Company List ]"},
                    {.row = 2, .col = 3, .text = "Company"},
                    {.row = 2, .col = 34, .text = "City"},
                    {.row = 2, .col = 50, .text = "St"}},
       .rows = 9,
       .columns = {{.field = "COM:NAME", .col = 3, .show = Show::kText, .width = 30},
                   {.field = "COM:CITY", .col = 34, .show = Show::kText, .width = 15},
                   {.field = "COM:STATE", .col = 50, .show = Show::kText, .width = 2}},
       .locator_field = "COM:NAME",
       .locator_limit = 30},
      {.name = "SHOWCONTACTS",
       .file = "CON",
       .key = "CON:NAMEKEY",
       .form = "UPD_CONTACT",
       .height = 14,
       .width = 80,
       .colour = 0x17,
       .frame_colour = 0x12,
       .area_colour = 0x30,
       .headings = {{.row = 1, .col = 33, .text = "["},
                    {.row = 1, .col = 35, .text = "Contact List"},
                    {.row = 1, .col = 48, .text = "]"},
                    {.row = 2, .col = 3, .text = "Name"},
                    {.row = 2, .col = 34, .text = "Company"},
                    {.row = 2, .col = 65, .text = "Phone"}},
       .rows = 8,
       .columns = {{.field = "CON:NAME", .col = 3, .show = Show::kText, .width = 30},
                   {.field = "CON:COMPANY", .col = 34, .show = Show::kText, .width = 30},
                   {.field = "CON:OTHER_PHONE", .col = 65, .show = Show::kPhone}},
       .locator_field = "CON:NAME",
       .locator_limit = 30},
      {.name = "SHOWITEMS",
       .file = "ITM",
       .key = "ITM:ITEMKEY",
       .form = "UPD_ITEMS",
       .height = 15,
       .width = 29,
       .colour = 0x24,
       .frame_colour = 0x24,
       .area_colour = 0x2F,
       .headings = {{.row = 2, .col = 9, .text = "Product List", .colour = 0x2E}},
       .rows = 10,
       .columns = {{.field = "ITM:DESCRIPTION", .col = 5, .show = Show::kText, .width = 20}}},
      {.name = "SHOWLOG",
       .file = "LOG",
       .key = "LOG:LOGKEY",
       .form = "UPD_LOG",
       .height = 17,
       .width = 71,
       .colour = 0x17,
       .frame_colour = 0x12,
       .area_colour = 0x30,
       .headings = {{.row = 1, .col = 25, .text = "["},
                    {.row = 1, .col = 27, .text = "Sales Activity Log ]"},
                    {.row = 2, .col = 3, .text = "Date"},
                    {.row = 2, .col = 12, .text = "Time"},
                    {.row = 2, .col = 18, .text = "Activity"},
                    {.row = 2, .col = 39, .text = "Contact"}},
       .rows = 11,
       .columns = {{.field = "LOG:DATE", .col = 3, .show = Show::kDate},
                   {.field = "LOG:TIME", .col = 12, .show = Show::kTime},
                   {.field = "LOG:TYPE", .col = 18, .show = Show::kText, .width = 20},
                   {.field = "LOG:CONTACT", .col = 39, .show = Show::kText, .width = 30}},
       .locator_field = "LOG:DATE",
       .locator_limit = 8,
       .locator_date = true},
      {.name = "SHOW_TYPES",
       .file = "TYP",
       .key = "TYP:TYPEKEY",
       .form = "UPD_TYPES",
       .height = 15,
       .width = 29,
       .colour = 0x17,
       .frame_colour = 0x12,
       .area_colour = 0x30,
       .headings = {{.row = 2, .col = 4, .text = "Types of Sales Activity"}},
       .rows = 10,
       .columns = {{.field = "TYP:ACTIVITY", .col = 5, .show = Show::kText, .width = 20}}},
      {.name = "COMPANYSALES",
       .file = "SAL",
       .key = "SAL:COMSALESKEY",
       .form = "UPD_SALES",
       .height = 19,
       .width = 77,
       .colour = 0x17,
       .frame_colour = 0x12,
       .area_colour = 0x30,
       .headings = {{.row = 1, .col = 29, .text = "["},
                    {.row = 1, .col = 31, .text = "Sales by Company"},
                    {.row = 1, .col = 48, .text = "]"},
                    {.row = 2, .col = 3, .text = "Sold"},
                    {.row = 2, .col = 8, .text = "to"},
                    {.row = 2, .col = 33, .text = " Date"},
                    {.row = 2, .col = 42, .text = " Item"},
                    {.row = 2, .col = 63, .text = " Amount"}},
       .rows = 13,
       .columns = {{.field = "SAL:COMPANY", .col = 3, .show = Show::kText, .width = 30},
                   {.field = "SAL:DATE", .col = 34, .show = Show::kDate},
                   {.field = "SAL:ITEM", .col = 43, .show = Show::kText, .width = 20},
                   {.field = "SAL:AMOUNT", .col = 64, .show = Show::kMoney}},
       .locator_field = "SAL:COMPANY",
       .locator_limit = 30},
      {.name = "SALESDATE",
       .file = "SAL",
       .key = "SAL:DATEKEY",
       .form = "UPD_SALES",
       .height = 21,
       .width = 77,
       .colour = 0x17,
       .frame_colour = 0x12,
       .area_colour = 0x30,
       .headings = {{.row = 1, .col = 31, .text = "["},
                    {.row = 1, .col = 33, .text = "Sales by Date"},
                    {.row = 1, .col = 47, .text = "]"},
                    {.row = 2, .col = 3, .text = "Date"},
                    {.row = 2, .col = 11, .text = " Item"},
                    {.row = 2, .col = 32, .text = " Sold"},
                    {.row = 2, .col = 38, .text = "to"},
                    {.row = 2, .col = 63, .text = " Amount"}},
       .rows = 15,
       .columns = {{.field = "SAL:DATE", .col = 3, .show = Show::kDate},
                   {.field = "SAL:ITEM", .col = 12, .show = Show::kText, .width = 20},
                   {.field = "SAL:COMPANY", .col = 33, .show = Show::kText, .width = 30},
                   {.field = "SAL:AMOUNT", .col = 64, .show = Show::kMoney}},
       .locator_field = "SAL:DATE",
       .locator_limit = 8,
       .locator_date = true},
      {.name = "SALESITEM",
       .file = "SAL",
       .key = "SAL:ITEMKEY",
       .form = "UPD_SALES",
       .height = 18,
       .width = 77,
       .colour = 0x17,
       .frame_colour = 0x12,
       .area_colour = 0x30,
       .headings = {{.row = 1, .col = 31, .text = "[ Sales by Item ]"},
                    {.row = 2, .col = 3, .text = "Item"},
                    {.row = 2, .col = 23, .text = " Date"},
                    {.row = 2, .col = 32, .text = " Sold to"},
                    {.row = 2, .col = 63, .text = " Amount"}},
       .rows = 12,
       .columns = {{.field = "SAL:ITEM", .col = 3, .show = Show::kText, .width = 20},
                   {.field = "SAL:DATE", .col = 24, .show = Show::kDate},
                   {.field = "SAL:COMPANY", .col = 33, .show = Show::kText, .width = 30},
                   {.field = "SAL:AMOUNT", .col = 64, .show = Show::kMoney}},
       .locator_field = "SAL:ITEM",
       .locator_limit = 20},
  }};
  // The table is built once, on the first call, and lives until the program ends, so a running
  // list can keep a reference to its row while it calls forms or other lists.
  return all;
}

// Gives the picture a column is formatted with, or null for plain text. For null, declare_browse
// stores an omitted operand, which keeps its picture list in step with the columns, and makes a
// string cell instead.
const char* picture_text(Show show) {
  switch (show) {
    case Show::kDate:
      // The date locator parses typed text with its own "@D1" literal, so a different picture here
      // would show dates in one form and search them in another.
      return "@D1";
    case Show::kTime:
      return "@T1";
    case Show::kPhone:
      return "@P(###)###-####P";
    case Show::kMoney:
      return "@N-11.2";
    case Show::kText:
      // There is no default case, so a compiler can warn when a new display kind is left out.
      break;
  }
  return nullptr;
}

// Width of a column shown through its picture.
int format_width(Show show) {
  // Each width must equal the number of characters its picture produces, since it sets the area
  // painted behind the column.
  switch (show) {
    case Show::kDate:
      return 8;
    case Show::kTime:
      return 5;
    case Show::kPhone:
      // Counts the punctuation: (###)###-#### is ten digits, two brackets and a hyphen; the
      // enclosing P's only delimit the picture.
      return 13;
    case Show::kMoney:
      // Sign, point and two decimals are included, which leaves seven places before the point.
      return 11;
    case Show::kText:
      break;
  }
  // Text has no fixed width; declare_browse takes the column's own width and doesn't call this for
  // it.
  return 0;
}

}  // namespace zv::app::browse
