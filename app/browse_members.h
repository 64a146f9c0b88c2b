// The members of the browse pattern: what differs from one browse list to
// the next (file, key, update form, window, headings, table rows, columns,
// locator), one row per list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv::app::browse {

// How a column shows its field.
enum class Show : uint8_t {
  kText,   // a string cell as wide as the column
  kDate,   // mm/dd/yy, the month's leading zero blank (8)
  kTime,   // hh:mm (5)
  kPhone,  // (###)###-#### (13)
  kMoney,  // 11 wide, 2 decimals, a minus sign in front of a negative amount
};

struct Column {
  const char* field;
  uint8_t col;
  Show show;
  uint8_t width = 0;  // kText only
};

struct Heading {
  uint8_t row, col;
  const char* text;
  uint8_t colour = 0;  // 0: the window's colour
};

struct BrowseMember {
  const char* name;
  const char* file;  // prefix of the file entry ("COM")
  const char* key;
  const char* form;
  uint8_t height, width, colour;
  uint8_t frame_colour;
  uint8_t area_colour;  // the column areas and their cells
  std::vector<Heading> headings;
  uint8_t rows;  // table rows
  std::vector<Column> columns;
  const char* locator_field = nullptr;  // the key's first field; null: no locator
  uint8_t locator_limit = 0;
  bool locator_date = false;  // typed as a date, stored as its day number
};

enum MemberIndex : size_t {
  kShowCompany,
  kShowContacts,
  kShowItems,
  kShowLog,
  kShowTypes,
  kCompanySales,
  kSalesDate,
  kSalesItem,
};

// The eight lists, in MemberIndex order.
const std::array<BrowseMember, 8>& members();

// Picture text of a column shown through a picture (nullptr for text), and
// the column's width on the screen.
const char* picture_text(Show show);
int format_width(Show show);

}  // namespace zv::app::browse
