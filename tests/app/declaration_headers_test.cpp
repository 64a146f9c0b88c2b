// The builders of files, screens and reports are used together by every
// form and report prompt: their headers must go into one source.
#include <gtest/gtest.h>

#include "app/files.h"
#include "engine/report/report_builder.h"
#include "engine/screen/screen_builder.h"

namespace zv {
namespace {

TEST(DeclarationHeaders, FileScreenAndReportDeclarationsInOneSource) {
  DeclBuilder g(DeclBuilder::kGlobalTable);
  app::declare_files(g);
  DeclBuilder b(DeclBuilder::kProcedureTable);
  ScreenBuilder s(b, {.height = 5, .width = 20});
  s.entry_field({.row = 2, .col = 2, .variable = app::file_operand("COM:NAME")});
  s.finish();
  ReportBuilder r(b, "R", {});
  EXPECT_EQ(kNoOperand, kOmitted);
}

}  // namespace
}  // namespace zv
