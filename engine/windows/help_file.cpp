/*
 * Converts between the bytes of a help file and topics in memory. A reader gets the format number,
 * then the names and record offsets from the index, and passes one offset with the format to
 * read_help_topic, which unpacks the blocks and checks them against the window size.
 * write_help_file goes the other way, through pack functions that mirror the unpack functions. The
 * functions share no state, and damaged input gives nullopt.
 */
#include "engine/windows/help_file.h"

#include <cctype>

namespace zv {
namespace {

using platform::Cell;

std::string read_name(ByteView v, size_t off) {
  std::string s;
  for (size_t i = 0; i < 8; ++i) s.push_back(char(v.u8(off + i).value_or(' ')));
  return s;
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put_name(std::vector<uint8_t>& out, std::string_view name) {
  std::string n = help_topic_name(name);
  out.insert(out.end(), n.begin(), n.end());
}

}  // namespace

std::string help_topic_name(std::string_view name) {
  std::string n(name.substr(0, 8));
  // The cast keeps toupper defined for characters above 127, which may be negative as char. "main"
  // becomes "MAIN" and four blanks.
  for (char& c : n) c = char(std::toupper(uint8_t(c)));
  n.resize(8, ' ');
  return n;
}

std::optional<int> help_file_format(ByteView file) {
  auto magic = file.u16(0);
  if (!magic || !file.has(0, kHelpHeaderSize)) return std::nullopt;
  if (*magic == kHelpMagicFormat1) return 1;
  if (*magic == kHelpMagicFormat2) return 2;
  return std::nullopt;
}

std::optional<std::vector<HelpIndexEntry>> read_help_index(ByteView file) {
  if (!help_file_format(file)) return std::nullopt;
  uint32_t off = *file.u32(2);
  std::vector<HelpIndexEntry> index;
  // An offset inside the header is a valid file with an empty index, while one past the end is
  // damage.
  if (off <= kHelpHeaderSize) return index;
  if (off > file.size()) return std::nullopt;
  // A tail shorter than 12 bytes is ignored. Record offsets are not checked here; read_help_topic
  // does that.
  for (size_t p = off; p + kHelpIndexEntrySize <= file.size(); p += kHelpIndexEntrySize)
    index.push_back({read_name(file, p), *file.u32(p + 8)});
  return index;
}

std::optional<std::vector<uint8_t>> unpack_help_block2(ByteView block) {
  std::vector<uint8_t> out;
  if (block.size() == 0) return out;
  bool packed = *block.u8(0) != 0;
  for (size_t i = 1; i < block.size();) {
    uint8_t b = *block.u8(i);
    if (packed && b == 0x00) {
      // A run takes three bytes: 0x00 0x41 0x05 gives five bytes of 0x41. A count of 0 adds
      // nothing.
      auto c = block.u8(i + 1), n = block.u8(i + 2);
      if (!c || !n) return std::nullopt;
      out.insert(out.end(), *n, *c);
      i += 3;
    } else {
      out.push_back(b);
      ++i;
    }
  }
  return out;
}

std::optional<std::vector<Cell>> unpack_help_block1(ByteView block) {
  std::vector<Cell> out;
  for (size_t i = 0; i < block.size();) {
    auto b = block.u8(i), b2 = block.u8(i + 1);
    if (!b2) return std::nullopt;
    if (*b == 0xFF) {
      auto c = block.u8(i + 1), a = block.u8(i + 2), n = block.u8(i + 3);
      if (!c || !a || !n) return std::nullopt;
      out.insert(out.end(), *n, Cell{*c, *a});
      i += 4;
    } else {
      out.push_back(Cell{*b, *b2});
      i += 2;
    }
  }
  return out;
}

std::vector<uint8_t> pack_help_block2(std::span<const uint8_t> bytes, bool packed) {
  std::vector<uint8_t> out;
  out.push_back(packed ? 1 : 0);
  if (!packed) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  }
  for (size_t i = 0; i < bytes.size();) {
    size_t n = 1;
    while (i + n < bytes.size() && bytes[i + n] == bytes[i] && n < 255) ++n;
    // A run costs three bytes, so it pays from four equal bytes on. A zero is written as a run
    // even when alone, because the unpacker takes 0x00 for the start of one. The count is one
    // byte: 300 equal bytes become runs of 255 and 45.
    if (n >= 4 || bytes[i] == 0x00) {
      out.insert(out.end(), {uint8_t(0x00), bytes[i], uint8_t(n)});
    } else {
      out.insert(out.end(), bytes.begin() + ptrdiff_t(i), bytes.begin() + ptrdiff_t(i + n));
    }
    i += n;
  }
  return out;
}

std::vector<uint8_t> pack_help_block1(std::span<const Cell> cells) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < cells.size();) {
    size_t n = 1;
    while (i + n < cells.size() && cells[i + n] == cells[i] && n < 255) ++n;
    // A run costs four bytes and a plain cell two, so packing pays from three equal cells on. A
    // cell with character 0xFF is written as a run at any count, since the unpacker would take it
    // for one.
    if (n >= 3 || cells[i].ch == 0xFF) {
      out.insert(out.end(), {uint8_t(0xFF), cells[i].ch, cells[i].attr, uint8_t(n)});
    } else {
      for (size_t k = 0; k < n; ++k) out.insert(out.end(), {cells[i].ch, cells[i].attr});
    }
    i += n;
  }
  return out;
}

std::optional<HelpTopic> read_help_topic(ByteView file, uint32_t offset, int format) {
  auto head = file.sub(offset, kHelpTopicHeaderSize);
  if (!head) return std::nullopt;
  HelpTopic t;
  uint16_t size1 = *head->u16(0), size2 = *head->u16(2);
  t.height = *head->u8(6);
  t.width = *head->u8(7);
  uint8_t top = *head->u8(8);
  t.fixed = (top & kHelpFixedPosition) != 0;
  t.top = top & 0x7F;
  t.left = *head->u8(9);
  int link_count = *head->u8(10);
  if (t.height < 1 || t.height > platform::kRows || t.width < 1 || t.width > platform::kCols)
    return std::nullopt;
  // A fixed window must lie wholly on the screen: with 25 rows, top 20 and height 6 end on row 25
  // and pass, height 7 does not.
  if (t.fixed && (t.top < 1 || t.left < 1 || t.top + t.height - 1 > platform::kRows ||
                  t.left + t.width - 1 > platform::kCols))
    return std::nullopt;

  size_t p = size_t(offset) + kHelpTopicHeaderSize;
  for (int i = 0; i < link_count; ++i, p += kHelpLinkSize) {
    auto l = file.sub(p, kHelpLinkSize);
    if (!l) return std::nullopt;
    HelpLink link;
    link.row = *l->u8(0);
    link.col = *l->u8(1);
    link.width = *l->u8(2);
    link.colour = *l->u8(3);
    link.highlight = *l->u8(4);
    link.key = *l->u8(5);
    link.target = read_name(*l, 6);
    // A link must lie inside its window.
    if (link.row < 1 || link.row > t.height || link.col < 1 || link.width < 1 ||
        link.col + link.width - 1 > t.width)
      return std::nullopt;
    t.links.push_back(std::move(link));
  }

  auto block1 = file.sub(p, size1);
  if (!block1) return std::nullopt;
  auto block2 = file.sub(p + size1, size2);
  if (!block2) return std::nullopt;
  const size_t cells = size_t(t.height) * size_t(t.width);
  if (format == 1) {
    auto c = unpack_help_block1(*block1);
    if (!c || c->size() != cells) return std::nullopt;
    t.cells = std::move(*c);
    if (size2 > 0) {
      // Format 1 keeps the flags unpacked, so the block has one byte per cell. With size 0,
      // t.flags stays empty.
      if (size2 != cells) return std::nullopt;
      t.flags.assign(block2->data(), block2->data() + size2);
    }
  } else {
    auto b = unpack_help_block2(*block1);
    if (!b || b->size() != 2 * cells) return std::nullopt;
    t.cells.resize(cells);
    // Characters come first, then attributes: in a window of 50 cells, cell 7 takes bytes 7 and
    // 57.
    for (size_t i = 0; i < cells; ++i) t.cells[i] = Cell{(*b)[i], (*b)[cells + i]};
    if (size2 > 0) {
      auto f = unpack_help_block2(*block2);
      if (!f || f->size() != cells) return std::nullopt;
      t.flags = std::move(*f);
    }
  }
  return t;
}

// Topics are written as given: cells must hold height x width entries, and flags as many or none,
// or read_help_topic refuses the record.
std::vector<uint8_t> write_help_file(std::span<const HelpTopic> topics, int format, bool packed) {
  std::vector<uint8_t> out;
  put_u16(out, format == 1 ? kHelpMagicFormat1 : kHelpMagicFormat2);
  put_u32(out, 0);  // index offset, filled in below
  std::vector<uint32_t> offsets;
  for (const HelpTopic& t : topics) {
    offsets.push_back(uint32_t(out.size()));
    std::vector<uint8_t> b1, b2;
    if (format == 1) {
      b1 = pack_help_block1(t.cells);
      b2 = t.flags;
    } else {
      std::vector<uint8_t> raw;
      for (const Cell& c : t.cells) raw.push_back(c.ch);
      for (const Cell& c : t.cells) raw.push_back(c.attr);
      b1 = pack_help_block2(raw, packed);
      if (!t.flags.empty()) b2 = pack_help_block2(t.flags, packed);
    }
    put_u16(out, uint16_t(b1.size()));
    put_u16(out, uint16_t(b2.size()));
    put_u16(out, 0);
    out.push_back(uint8_t(t.height));
    out.push_back(uint8_t(t.width));
    out.push_back(uint8_t(t.fixed ? (kHelpFixedPosition | t.top) : 0));
    out.push_back(uint8_t(t.fixed ? t.left : 0));
    out.push_back(uint8_t(t.links.size()));
    for (const HelpLink& l : t.links) {
      out.insert(out.end(),
                 {uint8_t(l.row), uint8_t(l.col), uint8_t(l.width), l.colour, l.highlight, l.key});
      put_name(out, l.target);
    }
    out.insert(out.end(), b1.begin(), b1.end());
    out.insert(out.end(), b2.begin(), b2.end());
  }
  uint32_t index = uint32_t(out.size());
  // The index offset is known only after the last record, so it replaces the placeholder at byte
  // 2. Without topics it is 0, which reads as no index.
  store_u32(out.data() + 2, topics.empty() ? 0 : index);
  for (size_t i = 0; i < topics.size(); ++i) {
    put_name(out, topics[i].name);
    put_u32(out, offsets[i]);
  }
  return out;
}

}  // namespace zv
