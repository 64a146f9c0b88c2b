/*
 * Converts between the byte entries of a declaration table and the header and element structs, and
 * packs and unpacks constant texts. For elements both directions rest on element_size, which turns
 * a code and its flag word into the entry's length. The decoder views three bytes, asks for that
 * length and then views the whole entry; the encoder fills a zeroed buffer of the same length at
 * the same offsets. A layout change therefore has to be made in the size table, the decoder and
 * the encoder together.
 */
#include "engine/screen/screen_element.h"

namespace zv {

// The flag word matters only for texts and menu items: a constant text needs a two-byte length and
// a two-byte offset where a string variable needs one length byte, so 10 becomes 13 and 20 becomes
// 23.
size_t element_size(uint8_t code, uint16_t flags) {
  switch (ElementCode(code)) {
    case ElementCode::ScreenHeader:
      return kScreenHeaderSize;
    case ElementCode::RepeatGroup:
    case ElementCode::EntryField:
    case ElementCode::PauseField:
    case ElementCode::PictureItem:
      return 19;
    case ElementCode::MenuItem:
      return (flags & kElConstText) ? 23 : 20;
    case ElementCode::Text:
      return (flags & kElConstText) ? 13 : 10;
    case ElementCode::PictureDisplay:
    case ElementCode::Paint:
      return 11;
    case ElementCode::MenuField:
    case ElementCode::PointField:
    case ElementCode::TextArea:
      return 21;
  }
  // Reached by any byte outside the enumeration, since the cast does not check it; decode_element
  // and encode_element both take 0 as "no such element".
  return 0;
}

bool is_field_code(uint8_t code) {
  switch (ElementCode(code)) {
    case ElementCode::EntryField:
    case ElementCode::MenuField:
    case ElementCode::PauseField:
    case ElementCode::PointField:
    case ElementCode::TextArea:
      return true;
    default:
      return false;
  }
}

// Must agree with the codes that keep a highlight in bytes 9 and 10. In a paint entry byte 10 is
// the column count, so a run-time highlight written there would change the painted width.
bool element_has_highlight(uint8_t code) {
  return code == uint8_t(ElementCode::MenuItem) || is_field_code(code) ||
         code == uint8_t(ElementCode::PictureItem);
}

std::optional<ScreenHeader> decode_screen_header(ByteView table, size_t offset) {
  auto v = table.sub(offset, kScreenHeaderSize);
  if (!v || v->data()[0] != uint8_t(ElementCode::ScreenHeader)) return std::nullopt;
  const uint8_t* p = v->data();
  ScreenHeader h;
  h.flags = load_u16(p + 1);
  h.colour = p[3];
  h.height = p[5];
  h.width = p[6];
  h.row_operand = load_u16(p + 7);
  h.col_operand = load_u16(p + 9);
  h.help_operand = load_u16(p + 11);
  h.border = p[13];
  h.element_count = load_u16(p + 14);
  return h;
}

std::optional<ScreenElement> decode_element(ByteView table, size_t offset) {
  // The full size is unknown until the code and flags are read. An entry near the end of the table
  // can pass this view and still fail the full-size one below.
  auto head = table.sub(offset, 3);
  if (!head) return std::nullopt;
  uint8_t code = head->data()[0];
  uint16_t flags = load_u16(head->data() + 1);
  size_t size = element_size(code, flags);
  // The header code has a valid size of its own, so it has to be refused by name.
  if (size == 0 || code == uint8_t(ElementCode::ScreenHeader)) return std::nullopt;
  auto v = table.sub(offset, size);
  if (!v) return std::nullopt;
  const uint8_t* p = v->data();
  ScreenElement e;
  e.code = code;
  e.flags = flags;
  e.colour = p[3];
  e.runtime_colour = p[4];
  e.row = p[5];
  e.col = p[6];
  switch (ElementCode(code)) {
    // The group uses bytes 7-8 for its copy counts, so repeat_group keeps its default of none.
    case ElementCode::RepeatGroup:
      e.down = p[7];
      e.across = p[8];
      e.row_step = p[9];
      e.col_step = p[10];
      e.index_operand = load_u16(p + 11);
      e.first_field = load_u16(p + 13);
      e.last_field = load_u16(p + 15);
      e.member_count = load_u16(p + 17);
      return e;
    case ElementCode::MenuItem:
      e.repeat_group = load_u16(p + 7);
      e.highlight = p[9];
      e.runtime_highlight = p[10];
      e.help_operand = load_u16(p + 11);
      e.key_operand = load_u16(p + 17);
      // The same flag made element_size choose 23 bytes; without it the view ends at byte 19 and
      // the offset word does not exist.
      if (flags & kElConstText) {
        e.text_length = load_u16(p + 19);
        e.text_offset = load_u16(p + 21);
      } else {
        e.text_length = p[19];
      }
      return e;
    case ElementCode::Text:
      e.repeat_group = load_u16(p + 7);
      if (flags & kElConstText) {
        e.text_length = load_u16(p + 9);
        e.text_offset = load_u16(p + 11);
      } else {
        e.text_length = p[9];
      }
      return e;
    case ElementCode::PictureDisplay:
      e.repeat_group = load_u16(p + 7);
      e.picture_operand = load_u16(p + 9);
      return e;
    case ElementCode::Paint:
      e.repeat_group = load_u16(p + 7);
      e.rows = p[9];
      e.cols = p[10];
      return e;
    case ElementCode::EntryField:
    case ElementCode::MenuField:
    case ElementCode::PauseField:
    case ElementCode::PointField:
    case ElementCode::TextArea:
    case ElementCode::PictureItem:
      e.repeat_group = load_u16(p + 7);
      e.highlight = p[9];
      e.runtime_highlight = p[10];
      e.help_operand = load_u16(p + 11);
      e.picture_operand = load_u16(p + 13);
      e.back_operand = load_u16(p + 15);
      e.var_operand = load_u16(p + 17);
      // Bytes 19-20 hold a count for a menu and a rectangle for a point field or text area. For
      // the 19-byte fields they lie outside the view, so these reads must stay behind the code
      // tests.
      if (code == uint8_t(ElementCode::MenuField)) e.item_count = load_u16(p + 19);
      if (code == uint8_t(ElementCode::PointField) || code == uint8_t(ElementCode::TextArea)) {
        e.rows = p[19];
        e.cols = p[20];
      }
      return e;
    case ElementCode::ScreenHeader:
      break;
  }
  return std::nullopt;
}

std::vector<uint8_t> encode_screen_header(const ScreenHeader& h) {
  std::vector<uint8_t> b(kScreenHeaderSize, 0);
  b[0] = uint8_t(ElementCode::ScreenHeader);
  store_u16(&b[1], h.flags);
  b[3] = h.colour;
  b[5] = h.height;
  b[6] = h.width;
  store_u16(&b[7], h.row_operand);
  store_u16(&b[9], h.col_operand);
  store_u16(&b[11], h.help_operand);
  b[13] = h.border;
  store_u16(&b[14], h.element_count);
  return b;
}

std::vector<uint8_t> encode_element(const ScreenElement& e) {
  size_t size = element_size(e.code, e.flags);
  std::vector<uint8_t> b(size, 0);
  // An unknown code gives an empty vector; returning here keeps the writes below from indexing
  // into it.
  if (size == 0) return b;
  b[0] = e.code;
  store_u16(&b[1], e.flags);
  b[3] = e.colour;
  b[4] = e.runtime_colour;
  b[5] = e.row;
  b[6] = e.col;
  switch (ElementCode(e.code)) {
    case ElementCode::RepeatGroup:
      b[7] = e.down;
      b[8] = e.across;
      b[9] = e.row_step;
      b[10] = e.col_step;
      store_u16(&b[11], e.index_operand);
      store_u16(&b[13], e.first_field);
      store_u16(&b[15], e.last_field);
      store_u16(&b[17], e.member_count);
      break;
    case ElementCode::MenuItem:
      store_u16(&b[7], e.repeat_group);
      b[9] = e.highlight;
      b[10] = e.runtime_highlight;
      store_u16(&b[11], e.help_operand);
      // The buffer starts as zeros, so the reserved words have to be set to 0xFFFF explicitly.
      store_u16(&b[13], 0xFFFF);
      store_u16(&b[15], 0xFFFF);
      store_u16(&b[17], e.key_operand);
      if (e.flags & kElConstText) {
        store_u16(&b[19], e.text_length);
        store_u16(&b[21], e.text_offset);
      } else {
        // One byte is stored, so the length of a string variable must lie within 0-255.
        b[19] = uint8_t(e.text_length);
      }
      break;
    case ElementCode::Text:
      store_u16(&b[7], e.repeat_group);
      if (e.flags & kElConstText) {
        store_u16(&b[9], e.text_length);
        store_u16(&b[11], e.text_offset);
      } else {
        b[9] = uint8_t(e.text_length);
      }
      break;
    case ElementCode::PictureDisplay:
      store_u16(&b[7], e.repeat_group);
      store_u16(&b[9], e.picture_operand);
      break;
    case ElementCode::Paint:
      store_u16(&b[7], e.repeat_group);
      b[9] = e.rows;
      b[10] = e.cols;
      break;
    case ElementCode::EntryField:
    case ElementCode::MenuField:
    case ElementCode::PauseField:
    case ElementCode::PointField:
    case ElementCode::TextArea:
    case ElementCode::PictureItem:
      store_u16(&b[7], e.repeat_group);
      b[9] = e.highlight;
      b[10] = e.runtime_highlight;
      store_u16(&b[11], e.help_operand);
      store_u16(&b[13], e.picture_operand);
      store_u16(&b[15], e.back_operand);
      store_u16(&b[17], e.var_operand);
      if (e.code == uint8_t(ElementCode::MenuField)) store_u16(&b[19], e.item_count);
      if (e.code == uint8_t(ElementCode::PointField) || e.code == uint8_t(ElementCode::TextArea)) {
        b[19] = e.rows;
        b[20] = e.cols;
      }
      break;
    case ElementCode::ScreenHeader:
      break;
  }
  return b;
}

// Bytes other than 0xFF stand for themselves: 'a' 0xFF '-' 5 gives "a-----". A count of 0 adds
// nothing.
std::string unpack_text(std::string_view stored) {
  std::string out;
  for (size_t i = 0; i < stored.size(); ++i) {
    uint8_t c = uint8_t(stored[i]);
    if (c != 0xFF) {
      out.push_back(char(c));
      continue;
    }
    if (i + 2 >= stored.size()) break;  // a run cut short by the end
    out.append(uint8_t(stored[i + 2]), stored[i + 1]);
    // Skips the character and the count; the loop's own step then passes the marker.
    i += 2;
  }
  return out;
}

// Works run by run: "ab-----" becomes 'a' 'b' 0xFF '-' 5, five bytes for seven. The result can
// also be longer than the input, as a lone 0xFF grows to three bytes.
std::string pack_text(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // A run stops at 255 because its count is one byte; 300 equal characters become runs of 255
    // and 45. The first character always matches itself, so each pass moves on by at least one.
    size_t j = i;
    while (j < text.size() && text[j] == text[i] && j - i < 255) ++j;
    size_t run = j - i;
    // A packed run costs three bytes, so four is the first length that saves any. A 0xFF is packed
    // even when single, because unpack_text would read a bare one as a marker.
    if (run >= 4 || uint8_t(text[i]) == 0xFF) {
      out.push_back(char(0xFF));
      out.push_back(text[i]);
      out.push_back(char(uint8_t(run)));
    } else {
      out.append(run, text[i]);
    }
    i = j;
  }
  return out;
}

}  // namespace zv
