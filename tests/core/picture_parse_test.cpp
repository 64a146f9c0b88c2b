// Picture texts, the entry bytes they compile to, and damaged entries.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/picture.h"

namespace zv {
namespace {

using Bytes = std::vector<uint8_t>;

// Header bytes 0-24 with the given values at the given offsets, then the
// token pairs.
Bytes entry(std::vector<std::pair<size_t, uint8_t>> header, std::vector<uint8_t> tokens) {
  // Header offsets left out of the list stay zero, so an expected entry names only the bytes that
  // matter. Each offset must be below kPictureHeaderSize, as the write is not checked.
  Bytes b(kPictureHeaderSize, 0);
  for (auto [off, v] : header) b[off] = v;
  b.insert(b.end(), tokens.begin(), tokens.end());
  return b;
}

TEST(PictureEncoder, QuantityPictureBytes) {
  // For a width of 10 with 3 decimals, the point takes one place and leaves 10 - 3 - 1 = 6 integer
  // digits. They sit at positions 0 to 5, the point at 6 and the decimals at 7 to 9, which makes
  // nine digits in all. Each token pair is a character followed by its code, and the character is
  // 0 where a digit goes.
  Bytes expected = entry(
      {{0, 19},
       {1, 10},
       {2, 0x10},
       {3, 5},
       {4, 0},
       {5, 9},
       {6, 9},
       {7, 6},
       {8, 3},
       {9, 6},
       {10, '.'},
       {15, ' '},
       {23, 0x88}},
      {0, 0x27, 0, 0x27, 0, 0x27, 0, 0x27, 0, 0x27, 0, 0x17, '.', 0x06, 0, 0x07, 0, 0x07, 0, 0x07});
  EXPECT_EQ(compile_picture("@N10.3"), expected);
  // The picture letter may be in either case and gives the same bytes.
  EXPECT_EQ(compile_picture("@n10.3"), expected);
}

TEST(PictureEncoder, DateTimePatternAndStringBytes) {
  // Six of the eight positions are digits and the slashes at 2 and 5 are literals. The separator
  // is also kept in the header, unlike the colon of the time picture below, which appears only in
  // its token.
  EXPECT_EQ(compile_picture("@D1"),
            entry({{0, 19}, {1, 8}, {2, 0x12}, {3, 7}, {4, 0}, {5, 7}, {6, 6}, {7, 1}, {8, '/'}},
                  {0, 0x27, 0, 0x07, '/', 0x02, 0, 0x07, 0, 0x07, '/', 0x02, 0, 0x07, 0, 0x17}));
  EXPECT_EQ(compile_picture("@T1"),
            entry({{0, 19}, {1, 5}, {2, 0x13}, {3, 4}, {4, 0}, {5, 4}, {6, 4}, {7, 1}},
                  {0, 0x27, 0, 0x07, ':', 0x02, 0, 0x07, 0, 0x17}));
  // The dash takes a position but is not counted as a digit: width 10, nine digits. The last digit
  // carries the code that ends the group.
  EXPECT_EQ(compile_picture("@P#####-####P"),
            entry({{0, 19}, {1, 10}, {2, 0x14}, {3, 9}, {4, 0}, {5, 9}, {6, 9}},
                  {0, 7, 0, 7, 0, 7, 0, 7, 0, 7, '-', 2, 0, 7, 0, 7, 0, 7, 0, 0x17}));

  Bytes phone = compile_picture("@P(###)###-####P");
  ASSERT_EQ(phone.size(), picture_entry_size(13));
  // Position 0 is the literal parenthesis, so the first digit is at 1. The last of the ten digits
  // is at 12, which is where entry starts.
  EXPECT_EQ(phone[kPicKind], 0x14);
  EXPECT_EQ(phone[kPicFirstDigit], 1);
  EXPECT_EQ(phone[kPicDigitCount], 10);
  EXPECT_EQ(phone[kPicEntryPos], 12);
  EXPECT_EQ(phone[kPicTokens], '(');
  EXPECT_EQ(phone[kPicTokens + 1], 0x02);

  Bytes name = compile_picture("@S30");
  // A string picture has no digit positions: its 30 token pairs are 60 zero bytes, and its last
  // position is 29.
  Bytes expected_name = entry({{0, 19}, {1, 30}, {2, 0x15}, {3, 29}, {5, 29}}, Bytes(60, 0));
  EXPECT_EQ(name, expected_name);
  EXPECT_TRUE(is_string_picture(ByteView(name.data(), name.size())));
  EXPECT_FALSE(is_string_picture(ByteView(phone.data(), phone.size())));
}

TEST(PictureEncoder, HeaderValuesOfTheApplicationsNumericPictures) {
  // The integer count follows from the other two as width - decimals - 1, for example 14 - 2 - 1 =
  // 11.
  struct Case {
    const char* text;
    uint8_t width, integer, decimals;
  };
  const Case cases[] = {{"@N10.3", 10, 6, 3}, {"@N11.2", 11, 8, 2}, {"@N11.3", 11, 7, 3},
                        {"@N12.3", 12, 8, 3}, {"@N12.2", 12, 9, 2}, {"@N13.2", 13, 10, 2},
                        {"@N14.2", 14, 11, 2}};
  for (const auto& c : cases) {
    Bytes b = compile_picture(c.text);
    // The size is checked with ASSERT because the reads below index into the entry.
    ASSERT_EQ(b.size(), picture_entry_size(c.width)) << c.text;
    EXPECT_EQ(b[kPicWidth], c.width) << c.text;
    EXPECT_EQ(b[kPicIntegerOrFormat], c.integer) << c.text;
    EXPECT_EQ(b[kPicDecimalsOrSeparator], c.decimals) << c.text;
    EXPECT_EQ(b[kPicFlags], 0x88) << c.text;
    EXPECT_EQ(b[kPicFillChar], ' ') << c.text;
    EXPECT_EQ(b[kPicEntryPos], c.integer - 1) << c.text;
    EXPECT_EQ(b[kPicPointPos], c.integer) << c.text;
    // Every integer digit left of the units digit shows a blank for a
    // leading zero; the units digit ends the group.
    for (size_t i = 0; i + 1 < c.integer; ++i)
      EXPECT_EQ(b[kPicTokens + 2 * i + 1], 0x27) << c.text << " position " << i;
    EXPECT_EQ(b[kPicTokens + 2 * (c.integer - 1) + 1], 0x17) << c.text;
  }
}

TEST(PictureEncoder, SignCurrencyAndBlankWhenZeroFlags) {
  // The twelve positions are one leading sign, three currency letters, four integer digits, the
  // point, two decimals and one trailing sign. The final B changes the kind byte from 0x10 to
  // 0x18, while the other options go into the flags byte.
  Bytes b = compile_picture("@N|-~EUR~12.2-B");
  EXPECT_EQ(b[kPicKind], 0x18);
  // The low bits of the flags byte hold the length of the currency text, 3 for "EUR".
  EXPECT_EQ(b[kPicFlags], kNumFill | kNumLeadSign | kNumTrailSign | kNumCurrency | 3);
  EXPECT_EQ(b[kPicLeadSignChar], '-');
  EXPECT_EQ(b[kPicLeadSignPos], 0);
  EXPECT_EQ(b[kPicTrailSignChar], '-');
  EXPECT_EQ(b[kPicTrailSignPos], 11);
  EXPECT_EQ(std::string(b.begin() + kPicCurrency, b.begin() + kPicCurrency + 3), "EUR");
  EXPECT_EQ(b[kPicTokens + 1], uint8_t(PictureToken::kSign));
  EXPECT_EQ(b[kPicTokens + 2], 'E');
  EXPECT_EQ(b[kPicTokens + 2 * 11 + 1], uint8_t(PictureToken::kTrailSign));

  // A single opening parenthesis in the text sets both sign characters, so the closing one needs
  // no mention.
  Bytes paren = compile_picture("@N(10.2");
  EXPECT_EQ(paren[kPicLeadSignChar], '(');
  EXPECT_EQ(paren[kPicTrailSignChar], ')');
  EXPECT_EQ(paren[kPicFlags] & kNumFloating, kNumFloating);
  EXPECT_EQ(compile_picture("@N>$10.2")[kPicRightEnd], 1);
}

// Encoding the decoded picture must give the same bytes, so a field that either direction drops
// shows up here.
TEST(PictureEncoder, EntriesDecodeToWhatWasEncoded) {
  for (const char* text :
       {"@N10.3", "@N-$,14.2-", "@E-11.2", "@D4", "@T3", "@P(###)###-####P", "@S12"}) {
    Bytes b = compile_picture(text);
    auto p = decode_picture(ByteView(b.data(), b.size()));
    ASSERT_TRUE(p.has_value()) << text;
    EXPECT_EQ(encode_picture(*p), b) << text;
  }
}

// The texts cover missing parts, trailing characters, conflicting signs and numbers out of range.
// "@N3.2" fails because 3 - 2 - 1 leaves no integer digit, and widths of 0 and 256 are refused for
// strings.
TEST(PictureText, TextsThatAreNotPicturesAreRefused) {
  for (const char* text :
       {"",       "@",        "N10",   "@X5",    "@N",    "@N10.",          "@N.2",    "@N10.2x",
        "@N-(10", "@N(10.2-", "@N3.2", "@N256",  "@N~~5", "@N~abcdefgh~10", "@N~ab10", "@S0",
        "@S256",  "@S",       "@S5x",  "@D",     "@D0",   "@D13",           "@D1/x",   "@T0",
        "@T5",    "@T1x",     "@PP",   "@P---P", "@P###", "@E5.2",          "@E10",    "@E10.2x"}) {
    EXPECT_FALSE(parse_picture_text(text).has_value()) << "text \"" << text << "\"";
  }
}

TEST(PictureEntry, DamagedEntriesAreNotDecoded) {
  Bytes good = compile_picture("@N10.3");
  auto view = [](const Bytes& b) { return ByteView(b.data(), b.size()); };

  // The first byte must be the picture code, 19, whatever the rest of the entry holds.
  Bytes wrong_code = good;
  wrong_code[0] = 18;
  EXPECT_FALSE(decode_picture(view(wrong_code)));

  Bytes short_entry(good.begin(), good.end() - 1);
  EXPECT_FALSE(decode_picture(view(short_entry)));
  EXPECT_FALSE(decode_picture(ByteView(good.data(), 10)));
  EXPECT_FALSE(decode_picture(ByteView()));

  // The low three bits select the kind and only 0 to 5 are in use. 0x16 gives 6.
  Bytes bad_kind = good;
  bad_kind[kPicKind] = 0x16;
  EXPECT_FALSE(decode_picture(view(bad_kind)));

  // The width byte claims more tokens than the table holds.
  Bytes too_wide = good;
  // A width of 200 needs 25 + 2 * 200 = 425 bytes, but the entry has 45. Both the decoder and the
  // view must compare the width byte with the bytes available.
  too_wide[kPicWidth] = 200;
  EXPECT_FALSE(decode_picture(view(too_wide)));
  EXPECT_FALSE(picture_entry_view(too_wide.data(), too_wide.size()));
  auto exact = picture_entry_view(good.data(), good.size() + 5);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), good.size());

  // Formatting through an undecodable entry shows the value text itself;
  // reading back reads it as a plain text.
  EXPECT_EQ(format_picture("12.5", view(short_entry)), "12.5");
  // The trailing zero shows that the plain reading was used, as reading through "@N10.3" would
  // give "12.5".
  EXPECT_EQ(deformat_picture(" $12.50", view(short_entry)), "12.50");
}

TEST(PictureEntry, PositionsOutsideTheWidthAreIgnored) {
  // Header positions that point past the tokens must not be written.
  for (const char* text : {"@N-10.2-", "@N|-$10.2", "@E-11.2", "@T3", "@D7", "@D4"}) {
    Bytes b = compile_picture(text);
    b[kPicLeadSignPos] = 250;
    b[kPicTrailSignPos] = 251;
    b[kPicPointPos] = 252;
    // Kinds below 2 are numeric and use this byte as the integer digit count, so it is damaged
    // too. For dates and times it is the format number and is kept, so that the real format code
    // still runs against the bad positions.
    b[kPicIntegerOrFormat] = uint8_t(b[kPicKind] & 0x07) >= 2 ? b[kPicIntegerOrFormat] : 200;
    auto p = decode_picture(ByteView(b.data(), b.size()));
    ASSERT_TRUE(p) << text;
    for (const char* v : {"-12.5", "0", "68835", "3270001", "1e300"}) {
      EXPECT_EQ(format_picture(v, *p).size(), p->width) << text << " " << v;
      // The result does not matter here, only that reading back with the bad positions returns.
      deformat_picture(format_picture(v, *p), *p);
    }
  }
  // A numeric entry whose tokens hold no digit positions at all.
  Bytes none = entry({{0, 19}, {1, 3}, {2, 0x10}, {7, 3}, {8, 0}}, {'a', 2, 'b', 2, 'c', 2});
  // The header claims three integer digits but the tokens are all literals, so the value has
  // nowhere to go and shows as overflow.
  EXPECT_EQ(format_picture("7", ByteView(none.data(), none.size())), "***");
  EXPECT_EQ(deformat_picture("abc", ByteView(none.data(), none.size())), "0");
  // Unknown date and time formats leave the literals.
  Bytes date = compile_picture("@D1");
  date[kPicIntegerOrFormat] = 40;
  EXPECT_EQ(format_picture("68835", ByteView(date.data(), date.size())), "  /  /  ");
  // Even a well-formed date reads as 0 when the format number is unknown.
  EXPECT_EQ(deformat_picture(" 6/15/89", ByteView(date.data(), date.size())), "0");
}

// Entries with arbitrary header bytes and tokens: every operation stays
// inside the entry and the display text keeps the picture's width.
TEST(PictureEntry, ArbitraryEntriesNeverReachOutsideTheirBytes) {
  // The fixed seed gives the same entries on every run, so the round number in a failure message
  // is enough to repeat it.
  std::mt19937 rng(1989);
  const char* values[] = {"0", "-12.5", "68835", "3270001", "1e300", "99999999999", "x", ""};
  for (int round = 0; round < 3000; ++round) {
    size_t width = 1 + rng() % 40;
    Bytes b(picture_entry_size(width));
    for (auto& byte : b) byte = uint8_t(rng());
    // Code, width and kind are made valid so that the entry gets past the decoder. Everything else
    // stays arbitrary.
    b[kPicCode] = kPictureCode;
    b[kPicWidth] = uint8_t(width);
    b[kPicKind] = uint8_t((b[kPicKind] & ~kPicKindMask) | (rng() % 6));
    // A random byte would seldom be a known format number or a plausible digit count, so half the
    // rounds use small values to reach the normal paths as well.
    if (round % 2) b[kPicIntegerOrFormat] = uint8_t(rng() % 14);
    if (round % 3) b[kPicDecimalsOrSeparator] = uint8_t(rng() % 5);
    ByteView view(b.data(), b.size());
    for (const char* v : values) {
      std::string shown = format_picture(v, view);
      ASSERT_EQ(shown.size(), width) << "round " << round << " value " << v;
      std::string back = deformat_picture(shown, view);
      ASSERT_FALSE(back.empty()) << "round " << round;
      // This text is far longer than the widest picture here, so reading must stop at the width
      // and not follow the text.
      deformat_picture(std::string(300, '9'), view);
    }
  }
}

}  // namespace
}  // namespace zv
