/*
 * Checks the current error and the lookups behind it. set_error stores a code in process-wide
 * state, and the text is found from that code: a table text, the program's own message for 999, or
 * a fixed text for unknown codes. A second piece of state holds the last DOS error and its
 * extended error, filled from errno values. The fixture resets the state on both sides of a test,
 * so no code or message leaks into another one.
 */
#include "engine/core/error_state.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <string>

#include "engine/core/error_table.h"

namespace zv {
namespace {

class ErrorStateTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_error_state(); }
  void TearDown() override { reset_error_state(); }
};

TEST_F(ErrorStateTest, TextFollowsTheCode) {
  // The returned errors end at 64. Code 28 lies inside that range and has no text, which differs
  // from the unknown codes, and the text of 52 keeps its leading blank. An unknown code is still
  // stored as given.
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, ""},
      {2, "FILE NOT FOUND"},
      {16, "CAN'T DELETE CURRENT DIRECTORY"},
      {28, ""},
      {35, "RECORD NOT FOUND"},
      {40, "CREATES DUPLICATE KEY"},
      {47, "INVALID RECORD DECLARATION"},
      {52, " HAS COMPILE ERRORS"},
      {64, "SHARING VIOLATION"},
      {65, "UNKNOWN ERROR"},  // in the table, but not a returned error
      {70, "UNKNOWN ERROR"},
      {1013, "UNKNOWN ERROR"},
      {-1, "UNKNOWN ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    set_error(c.code);
    EXPECT_EQ(error_code(), c.code);
    EXPECT_EQ(error_text(), c.text);
  }
}

TEST_F(ErrorStateTest, ClearedAfterASuccessfulStatement) {
  set_error(kRecordNotFound);
  clear_error();
  EXPECT_EQ(error_code(), 0);
  EXPECT_EQ(error_text(), "");
}

TEST_F(ErrorStateTest, OwnMessageIsTheTextOf999AndIsCutTo80) {
  set_error(kOwnMessage, "PRINTER OUT OF PAPER");
  EXPECT_EQ(error_text(), "PRINTER OUT OF PAPER");
  // Another error keeps the own message for a later 999.
  set_error(kFileNotFound, "ignored");
  // A message passed with a code other than 999 is dropped: it neither replaces the table text nor
  // overwrites the stored message.
  EXPECT_EQ(error_text(), "FILE NOT FOUND");
  // error_text_for answers for a given code and does not need it to be the current one.
  EXPECT_EQ(error_text_for(kOwnMessage), "PRINTER OUT OF PAPER");

  set_error(kOwnMessage, std::string(100, 'X'));
  EXPECT_EQ(error_text(), std::string(80, 'X'));
}

// The bare table lookup gives an empty text for a code without a row, such as 66 or -3. Turning
// that into "UNKNOWN ERROR" is left to the error state.
TEST(ErrorTable, EveryRowHasItsCode) {
  EXPECT_EQ(error_table_text(1), "INVALID FUNCTION NUMBER");
  EXPECT_EQ(error_table_text(29), "RETURN LOCATION WOULD BE OVERLAID");
  EXPECT_EQ(error_table_text(63), "EXCLUSIVE ACCESS REQUIRED");
  EXPECT_EQ(error_table_text(66), "");
  EXPECT_EQ(error_table_text(-3), "");
}

// The texts of returned errors 1 to 64, to the character, in code order
// (28 has none).
TEST(ErrorTable, EveryTextToTheCharacter) {
  // The position in the list stands for the code, so the entry for 28 has to stay or the later
  // texts would move down by one.
  const char* const texts[] = {
      "INVALID FUNCTION NUMBER",
      "FILE NOT FOUND",
      "PATH NOT FOUND",
      "TOO MANY OPEN FILES",
      "ACCESS DENIED",
      "INVALID HANDLE",
      "MEMORY CORRUPTED",
      "INSUFFICIENT MEMORY",
      "INVALID MEMORY BLOCK ADDRESS",
      "INVALID ENVIRONMENT",
      "INVALID FORMAT",
      "INVALID ACCESS CODE",
      "INVALID DATA",
      "UNKNOWN DOS ERROR",
      "INVALID DRIVE",
      "CAN'T DELETE CURRENT DIRECTORY",
      "NOT SAME DEVICE",
      "NO MORE FILES",
      "MODULE NOT FOUND",
      "PROCEDURE OR FUNCTION NOT FOUND",
      "SUBSCRIPT OUT OF RANGE",
      "INCORRECT NUMBER OF PARAMETERS",
      "DEFINED AS FUNCTION IN BINARY MODULE",
      "DEFINED AS PROCEDURE IN BINARY MODULE",
      "EXTERNAL PARAMETER NOT PASSED",
      "FLOATING POINT EXCEPTION ERROR",
      "DATA FILE DOES NOT MATCH PROGRAM",
      "",
      "RETURN LOCATION WOULD BE OVERLAID",
      "ENTRY NOT FOUND",
      "ENTRY NOT AVAILABLE",
      "FILE IS ALREADY LOCKED",
      "RECORD NOT AVAILABLE",
      "END OF FILE",
      "RECORD NOT FOUND",
      "INVALID DATA FILE",
      "FILE NOT OPEN",
      "INVALID KEY FILE",
      "TOO MANY KEYS",
      "CREATES DUPLICATE KEY",
      "MODULE NOT COMPILED WITH CURRENT GLOBAL DATA",
      "INVALID KEY DECLARATION",
      "RECORD IS ALREADY HELD",
      "INVALID TAMBRIX PROGRAM",
      "INVALID FILENAME",
      "KEY FILE MUST BE REBUILT",
      "INVALID RECORD DECLARATION",
      ".SYM FILE NOT FOUND",
      "UNABLE TO LOG TRANSACTION",
      "MISSING RETURN",
      "FILE ALREADY OPEN",
      " HAS COMPILE ERRORS",
      "INVALID TAMBRIX FILE",
      "NO CREATE ATTRIBUTE",
      "FILE MUST BE SHARED",
      "KEY AND FILE MISMATCH",
      "EXTERNAL PARAMETER TYPE MISMATCH",
      "NO OPEN SCREEN",
      "LOGOUT ALREADY ACTIVE",
      "INVALID MEMO FILE",
      "EXTERNAL PARAMETER EXPECTED",
      "ASK/ACCEPT IN IDLE PROCEDURE",
      "EXCLUSIVE ACCESS REQUIRED",
      "SHARING VIOLATION",
  };
  // A forgotten comma would join two neighbouring literals into one without a compile error. The
  // count catches this before the loop reads beyond the array.
  static_assert(std::size(texts) == 64);
  for (int code = 1; code <= 64; ++code) {
    SCOPED_TRACE(code);
    // Codes start at 1 and the array at 0, so code 35 is compared with texts[34], "RECORD NOT
    // FOUND".
    EXPECT_EQ(error_text_for(code), texts[code - 1]);
  }
}

// The errno names are mapped one by one, as their numbers need not match the DOS ones: EACCES
// becomes 5 and EIO becomes 31. An errno of 0 gives DOS error 0.
TEST_F(ErrorStateTest, ErrnoMapsToDosErrors) {
  struct Case {
    int err;
    int dos;
  } cases[] = {{0, 0},     {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5},
               {EBADF, 6}, {ENOMEM, 8}, {EXDEV, 17},  {EIO, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    set_dos_error_from_errno(c.err);
    EXPECT_EQ(last_dos_error(), c.dos);
    // Without the sharing argument the extended error is 0.
    EXPECT_EQ(last_extended_error(), 0);
  }
  // A sharing refusal is reported in two parts: access denied (5) as the error and 32 as the
  // extended error, which tells it from a plain EACCES.
  set_dos_error_from_errno(EAGAIN, /*sharing=*/true);
  EXPECT_EQ(last_dos_error(), 5);
  EXPECT_EQ(last_extended_error(), 32);
}

}  // namespace
}  // namespace zv
