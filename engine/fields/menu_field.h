// Menu fields: the highlight bar moved between the items of a menu field
// by the cursor keys and the items' selection keys, and `menu_choice`.
//
// An item's value is its text (a constant item) or its text on the screen
// (an item that is a screen variable).  Its selection key is the value of
// its key operand when it has one (a letter taken as lower case), else the
// first non-blank character of its text, lower case; an all-blank item has
// none.  Items whose cells on the screen are all blank are passed over.
#pragma once

#include <cstdint>
#include <string>

#include "engine/fields/accept.h"

namespace zv {

// `menu_choice`: the number of the item chosen in the last menu field (1
// for the first), or the copy chosen in the last point field; 0 when the
// field was left without a choice.
int menu_choice();
void set_menu_choice(int choice);

// The item's value and selection key (0: none).
std::string menu_item_value(const ScreenContext& s, const MenuItem& item);
int menu_item_key(const ScreenContext& s, const MenuItem& item);
// Whether the item's cells on the screen are all spaces.
bool menu_item_blank(const MenuItem& item);

// The handler ACCEPT calls for a menu field.
FieldMove menu_field_handler(FieldVisit& v);

}  // namespace zv
