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

// A record buffer that no statement has filled yet reads as a cleared one:
// a look-up that finds nothing copies zeros, not figures made of blanks.
TEST_F(ClearFileTest, RecordBuffersStartCleared) {
  install({{"MAIN", [] {}}});
  EXPECT_EQ(trimmed(op("COM:NAME")), "");
  EXPECT_DOUBLE_EQ(real_of(op("COM:PHONE")), 0.0);
  EXPECT_DOUBLE_EQ(real_of(op("COM:ZIP")), 0.0);
  EXPECT_DOUBLE_EQ(real_of(op("COM:SALES")), 0.0);
  EXPECT_DOUBLE_EQ(real_of(op("SAL:DATE")), 0.0);
  EXPECT_DOUBLE_EQ(real_of(op("CON:WORK_PHONE")), 0.0);
  EXPECT_EQ(trimmed(op("COM:NOTES")), "");
}

}  // namespace
}  // namespace zv::test
