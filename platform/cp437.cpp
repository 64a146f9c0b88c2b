#include "platform/cp437.h"

#include <array>
#include <unordered_map>

namespace zv::platform {

namespace {

// Glyphs of 0x00-0x1F, then 0x7F, then 0x80-0xFF.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};
constexpr char32_t kDel = 0x2302;
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Closest ASCII of 0x00-0x1F, then of 0x80-0xFF (0x7F, the house, is '^').
constexpr char kAsciiLow[] =
    " oo******oomfdd*"   // 00  smileys, card suits, bullets, male, female, notes
    "><|!PS-|^v><L-^v";  // 10  pointers, arrows, pilcrow, section
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAA"   // 80  accented letters
    "EaAooouuyOUcLYPf"   // 90  accented letters, currency
    "aiounNao?--//!<>"   // A0  accented letters, fractions, guillemets
    "###|++++++|+++++"   // B0  shades, lines
    "++++-++++++++=++"   // C0  lines
    "+++++++++++#_[]\""  // D0  lines, blocks
    "aBGpSsutFOOd8oen"   // E0  Greek letters, infinity
    "=+><||/~o..vn2# ";  // F0  maths, degree, dots, square, blank
static_assert(sizeof kAsciiLow == 32 + 1 && sizeof kAsciiHigh == 128 + 1);

// The DEC special graphics character of each code page 437 character that
// has one.
struct DecGlyph {
  const char* cp437;
  char dec;
};
constexpr DecGlyph kDecGlyphs[] = {
    {.cp437 = "\xC4\xCD", .dec = 'q'},          // horizontal lines
    {.cp437 = "\xB3\xBA", .dec = 'x'},          // vertical lines
    {.cp437 = "\xDA\xC9\xD5\xD6", .dec = 'l'},  // top left corners
    {.cp437 = "\xBF\xBB\xB8\xB7", .dec = 'k'},  // top right corners
    {.cp437 = "\xC0\xC8\xD4\xD3", .dec = 'm'},  // bottom left corners
    {.cp437 = "\xD9\xBC\xBE\xBD", .dec = 'j'},  // bottom right corners
    {.cp437 = "\xC3\xCC\xC6\xC7", .dec = 't'},  // tees pointing right
    {.cp437 = "\xB4\xB9\xB5\xB6", .dec = 'u'},  // tees pointing left
    {.cp437 = "\xC2\xCB\xD1\xD2", .dec = 'w'},  // tees pointing down
    {.cp437 = "\xC1\xCA\xCF\xD0", .dec = 'v'},  // tees pointing up
    {.cp437 = "\xC5\xCE\xD8\xD7", .dec = 'n'},  // crosses
    {.cp437 = "\xB0\xB1\xB2", .dec = 'a'},      // shades: the checkerboard
    {.cp437 = "\xDF", .dec = 'o'},              // upper half: scan line 1
    {.cp437 = "\xDC", .dec = 's'},              // lower half: scan line 9
    {.cp437 = "\x04", .dec = '`'},              // diamond
    {.cp437 = "\xF8", .dec = 'f'},              // degree
    {.cp437 = "\xF1", .dec = 'g'},              // plus-minus
    {.cp437 = "\xF3", .dec = 'y'},              // less or equal
    {.cp437 = "\xF2", .dec = 'z'},              // greater or equal
    {.cp437 = "\xE3", .dec = '{'},              // pi
    {.cp437 = "\x9C", .dec = '}'},              // pound
    {.cp437 = "\xFA\xF9", .dec = '~'},          // centred dots
};

struct Tables {
  std::array<std::string, 256> utf8;
  std::unordered_map<char32_t, uint8_t> reverse;
  std::array<char, 256> dec{};
  Tables() {
    for (const DecGlyph& g : kDecGlyphs)
      for (const char* c = g.cp437; *c; ++c) dec[uint8_t(*c)] = g.dec;
    for (int c = 0; c < 256; ++c) {
      char32_t cp = cp437_to_unicode(uint8_t(c));
      append_utf8(utf8[c], cp);
      // 0x00 shows as a blank but typing a blank gives 0x20.
      if (c != 0) reverse.emplace(cp, uint8_t(c));
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

char32_t cp437_to_unicode(uint8_t ch) {
  if (ch < 0x20) return kLow[ch];
  if (ch == 0x7F) return kDel;
  if (ch < 0x80) return ch;
  return kHigh[ch - 0x80];
}

std::string_view cp437_to_utf8(uint8_t ch) {
  return tables().utf8[ch];
}

std::optional<uint8_t> unicode_to_cp437(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return std::nullopt;
  if (cp < 0x7F) return uint8_t(cp);
  const auto& r = tables().reverse;
  auto it = r.find(cp);
  if (it == r.end()) return std::nullopt;
  return it->second;
}

char cp437_to_dec(uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return char(ch);
  return tables().dec[ch];
}

char cp437_to_ascii(uint8_t ch) {
  if (ch < 0x20) return kAsciiLow[ch];
  if (ch == 0x7F) return '^';
  if (ch < 0x80) return char(ch);
  return kAsciiHigh[ch - 0x80];
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

Utf8Step decode_utf8(std::string_view bytes) {
  if (bytes.empty()) return {0, 0};
  const uint8_t b0 = uint8_t(bytes[0]);
  if (b0 < 0x80) return {b0, 1};
  size_t need;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    need = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 4;
    cp = b0 & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  for (size_t i = 1; i < need; ++i) {
    if (i >= bytes.size()) return {0, 0};
    const uint8_t b = uint8_t(bytes[i]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, need};
  return {cp, need};
}

std::string cp437_string_to_utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += cp437_to_utf8(uint8_t(c));
  return out;
}

std::string utf8_to_cp437_string(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    Utf8Step s = decode_utf8(utf8);
    if (s.length == 0) s = {0xFFFD, utf8.size()};
    auto c = unicode_to_cp437(s.cp);
    out.push_back(c ? char(*c) : '?');
    utf8.remove_prefix(s.length);
  }
  return out;
}

}  // namespace zv::platform
