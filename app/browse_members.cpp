/*
 * Holds the fixed data from which the browse code makes eight different lists, and the two lookups
 * that give a non-text column its picture and its screen width. Declaring a list reads its row to
 * lay out the window and cells; running it reads the same row again, by the same index, for the
 * file, key, form and locator. Both depend on the order of the rows and on names that match those
 * declared for the data files.
 */
#include "app/browse_members.h"

namespace zv::app::browse {

// Built on the first call and kept until the program ends, so a running list can hold a reference
// to its row.
const std::array<BrowseMember, 8>& members() {
  // The values are positional, and the table rows must fit the window. The table starts on row 5
  // with a locator and on row 4 without, and the bottom frame line is on row height - 1.
  // SHOWCOMPANY has 15 - 6 = 9 rows, on 5 to 13 with the frame on 14; SHOWITEMS has 15 - 5 = 10,
  // on 4 to 13. An entry that ends after its columns has no locator.
  static const std::array<BrowseMember, 8> all = {{
      {"SHOWCOMPANY",
       "COM",
       "COM:NAME_KEY",
       "UPD_COMPANY",
       15,
       54,
       0x17,
       0x12,
       0x30,
       {{1, 18, "["}, {1, 20, "Company List ]"}, {2, 3, "Company"}, {2, 34, "City"}, {2, 50, "St"}},
       9,
       {{"COM:NAME", 3, Show::kText, 30},
        {"COM:CITY", 34, Show::kText, 15},
        {"COM:STATE", 50, Show::kText, 2}},
       "COM:NAME",
       30},
      {"SHOWCONTACTS",
       "CON",
       "CON:NAMEKEY",
       "UPD_CONTACT",
       14,
       80,
       0x17,
       0x12,
       0x30,
       {{1, 33, "["},
        {1, 35, "Contact List"},
        {1, 48, "]"},
        {2, 3, "Name"},
        {2, 34, "Company"},
        {2, 65, "Phone"}},
       8,
       {{"CON:NAME", 3, Show::kText, 30},
        {"CON:COMPANY", 34, Show::kText, 30},
        {"CON:OTHER_PHONE", 65, Show::kPhone}},
       "CON:NAME",
       30},
      {"SHOWITEMS",
       "ITM",
       "ITM:ITEMKEY",
       "UPD_ITEMS",
       15,
       29,
       0x24,
       0x24,
       0x2F,
       {{2, 9, "Product List", 0x2E}},
       10,
       {{"ITM:DESCRIPTION", 5, Show::kText, 20}}},
      {"SHOWLOG",
       "LOG",
       "LOG:LOGKEY",
       "UPD_LOG",
       17,
       71,
       0x17,
       0x12,
       0x30,
       {{1, 25, "["},
        {1, 27, "Sales Activity Log ]"},
        {2, 3, "Date"},
        {2, 12, "Time"},
        {2, 18, "Activity"},
        {2, 39, "Contact"}},
       11,
       {{"LOG:DATE", 3, Show::kDate},
        {"LOG:TIME", 12, Show::kTime},
        {"LOG:TYPE", 18, Show::kText, 20},
        {"LOG:CONTACT", 39, Show::kText, 30}},
       "LOG:DATE",
       8,
       true},
      {"SHOW_TYPES",
       "TYP",
       "TYP:TYPEKEY",
       "UPD_TYPES",
       15,
       29,
       0x17,
       0x12,
       0x30,
       {{2, 4, "Types of Sales Activity"}},
       10,
       {{"TYP:ACTIVITY", 5, Show::kText, 20}}},
      {"COMPANYSALES",
       "SAL",
       "SAL:COMSALESKEY",
       "UPD_SALES",
       19,
       77,
       0x17,
       0x12,
       0x30,
       {{1, 29, "["},
        {1, 31, "Sales by Company"},
        {1, 48, "]"},
        {2, 3, "Sold"},
        {2, 8, "to"},
        {2, 33, " Date"},
        {2, 42, " Item"},
        {2, 63, " Amount"}},
       13,
       {{"SAL:COMPANY", 3, Show::kText, 30},
        {"SAL:DATE", 34, Show::kDate},
        {"SAL:ITEM", 43, Show::kText, 20},
        {"SAL:AMOUNT", 64, Show::kMoney}},
       "SAL:COMPANY",
       30},
      {"SALESDATE",
       "SAL",
       "SAL:DATEKEY",
       "UPD_SALES",
       21,
       77,
       0x17,
       0x12,
       0x30,
       {{1, 31, "["},
        {1, 33, "Sales by Date"},
        {1, 47, "]"},
        {2, 3, "Date"},
        {2, 11, " Item"},
        {2, 32, " Sold"},
        {2, 38, "to"},
        {2, 63, " Amount"}},
       15,
       {{"SAL:DATE", 3, Show::kDate},
        {"SAL:ITEM", 12, Show::kText, 20},
        {"SAL:COMPANY", 33, Show::kText, 30},
        {"SAL:AMOUNT", 64, Show::kMoney}},
       "SAL:DATE",
       8,
       true},
      {"SALESITEM",
       "SAL",
       "SAL:ITEMKEY",
       "UPD_SALES",
       18,
       77,
       0x17,
       0x12,
       0x30,
       {{1, 31, "[ Sales by Item ]"},
        {2, 3, "Item"},
        {2, 23, " Date"},
        {2, 32, " Sold to"},
        {2, 63, " Amount"}},
       12,
       {{"SAL:ITEM", 3, Show::kText, 20},
        {"SAL:DATE", 24, Show::kDate},
        {"SAL:COMPANY", 33, Show::kText, 30},
        {"SAL:AMOUNT", 64, Show::kMoney}},
       "SAL:ITEM",
       20},
  }};
  return all;
}

const char* picture_text(Show show) {
  switch (show) {
    case Show::kDate:
      return "@D1";
    case Show::kTime:
      return "@T1";
    case Show::kPhone:
      return "@P(###)###-####P";
    case Show::kMoney:
      return "@N-11.2";
    case Show::kText:
      break;
  }
  // A null result makes declare_browse create a string cell instead of compiling a picture.
  return nullptr;
}

// Width of a column shown through its picture.
int format_width(Show show) {
  switch (show) {
    case Show::kDate:
      return 8;
    case Show::kTime:
      return 5;
    case Show::kPhone:
      // Must agree with the picture: 1 + 3 + 1 + 3 + 1 + 4 cells for (###)###-####.
      return 13;
    case Show::kMoney:
      // SAL:AMOUNT at column 64 thus covers 64 to 74, where the 72-wide bar starting at column 3
      // ends too.
      return 11;
    case Show::kText:
      break;
  }
  return 0;
}

}  // namespace zv::app::browse
