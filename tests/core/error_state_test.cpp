#include "engine/core/error_state.h"

#include <gtest/gtest.h>

#include <cerrno>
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
  EXPECT_EQ(error_text(), "FILE NOT FOUND");
  EXPECT_EQ(error_text_for(kOwnMessage), "PRINTER OUT OF PAPER");

  set_error(kOwnMessage, std::string(100, 'X'));
  EXPECT_EQ(error_text(), std::string(80, 'X'));
}

TEST(ErrorTable, EveryRowHasItsCode) {
  EXPECT_EQ(error_table_text(1), "INVALID FUNCTION NUMBER");
  EXPECT_EQ(error_table_text(29), "RETURN LOCATION WOULD BE OVERLAID");
  EXPECT_EQ(error_table_text(63), "EXCLUSIVE ACCESS REQUIRED");
  EXPECT_EQ(error_table_text(66), "");
  EXPECT_EQ(error_table_text(-3), "");
}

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
    EXPECT_EQ(last_extended_error(), 0);
  }
  set_dos_error_from_errno(EAGAIN, /*sharing=*/true);
  EXPECT_EQ(last_dos_error(), 5);
  EXPECT_EQ(last_extended_error(), 32);
}

}  // namespace
}  // namespace zv
