// clear_record on a file clears its memo and its record: every browse list
// does it before it calls a form to add a record, so that the new record
// starts blank and zero rather than with the previous record's values.
#include "engine/core/clear.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

class ClearFileTest : public IntegrationTest {};

TEST_F(ClearFileTest, ClearingTheFileClearsItsRecordAndMemo) {
  install({{"MAIN", [] {}}});
  set_text(op("COM:NAME"), "Old Name");
  set_real(op("COM:SALES"), 12.5);
  set_text(op("COM:NOTES"), "old memo");
  clear_record(op("COM"));
  EXPECT_EQ(trimmed(op("COM:NAME")), "");
  EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 0.0);
  EXPECT_DOUBLE_EQ(real_of(op("COM:PHONE")), 0.0);
  EXPECT_EQ(trimmed(op("COM:NOTES")), "");
}

}  // namespace
}  // namespace zv::test
