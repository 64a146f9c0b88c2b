// tbxutil verify, rebuild, export and import on small folders of the sales
// program's files.
#include <cstring>
#include <sstream>

#include "tests/tools/tools_fixture.h"

namespace zv::tools_test {
namespace {

// The exit statuses used throughout these tests: 0 for sound files or asked-for help, 1 for a
// finding or a folder that is not there, 2 for a wrong use such as a missing argument or a file
// name the program does not have.
TEST_F(ToolCommandsTest, VerifyPassesOnSoundFilesAndTellsUsage) {
  make_fixture();
  // The second name is in lower case on purpose: names match whatever their case, so it still
  // counts towards the two sound files.
  ToolRun r = run_tbxutil({"verify", dir_, "SALES", "company"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("2 files sound"), std::string::npos) << r.out;
  EXPECT_EQ(run_tbxutil({"verify"}).status, 2);
  EXPECT_EQ(run_tbxutil({"verify", dir_ + "/nowhere"}).status, 1);
  EXPECT_EQ(run_tbxutil({"verify", dir_, "INVOICES"}).status, 2);
  EXPECT_EQ(run_tbxutil({"verify", "--help"}).status, 0);
  // The four files that were never made are named as missing.
  r = run_tbxutil({"verify", dir_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("TYPEACT.DAT: missing"), std::string::npos) << r.out;
}

// One fixture per kind of damage: the bytes written and what verify must
// say about which file.  Neither verify nor export changes a byte of it.
TEST_F(ToolCommandsTest, VerifyNamesEveryKindOfDamageWithItsFile) {
  make_fixture();
  // The untouched copy has to lie beside dir_, not in it: each case removes dir_ whole before
  // filling it again from here.
  const std::string pristine = dir_ + "_pristine";
  std::filesystem::copy(dir_, pristine);
  // Offsets in the fixture.
  const size_t rec1 = u32_of("SALES.DAT", 21), len = 77;  // record 1, record length
  // The offsets in the cases below are worked out for this layout, so a changed header length
  // stops the test here instead of damaging the wrong bytes.
  ASSERT_EQ(rec1, 373u);
  // Slots count from 1: slot(5) is 373 + 4 * 77 = 681. A sales slot is a status byte, four bytes
  // that link the deleted slots, then the 72 bytes of fields, hence the + 1 and + 5 in the cases.
  auto slot = [&](uint32_t n) { return (long long)(rec1 + (n - 1) * len); };
  const uint32_t root = u32_of("SALES.K01", 0);
  // Nodes are 512 bytes and count from 1, as the key file's header fills the first 512 bytes. Node
  // n therefore starts at 512 * n.
  const long long root_at = 512LL * root;
  // A node begins with 13 bytes: its entry count in the first, links to other nodes after it, the
  // parent's number at + 9. Entries follow; in an upper node each starts with the number of a
  // child node where a leaf has a record number.
  const uint32_t child = u32_of("SALES.K01", root_at + 13);  // first child of the root
  const long long child_at = 512LL * child;
  const uint8_t child_count = uint8_t(read_text("SALES.K01")[size_t(child_at)]);
  // Thirteen entries fit in a node: 13 + 13 * 38 = 507 of the 512 bytes. The 34 bytes are the
  // company name (30) and the date (4).
  const long long elen = 38;  // COMSALESKEY entry: record number + 34 bytes
  const uint32_t company_rec1 = u32_of("COMPANY.DAT", 21);
  const uint32_t memo_first = u32_of("COMPANY.DAT", company_rec1 + 1);  // Acme's first block
  // Memo blocks count from 1 and lie 256 bytes apart after a 6-byte header, the first four bytes
  // of a block naming the next one. Acme's 300 bytes take blocks 1 and 2, so Brill's short memo is
  // in block 3, at 6 + 256 * 2.
  ASSERT_EQ(memo_first, 1u);
  // A company slot is 101 bytes: the same 5 in front, then 96 of record.
  const uint32_t company_rec2 = company_rec1 + 101;
  // Negative, so that neither can be taken for a real offset in a file.
  constexpr long long kRemove = -1, kAppend = -2;
  struct Write {
    const char* file = nullptr;
    long long offset = 0;
    std::vector<uint8_t> bytes;
  };
  // One kind of damage: what is written where, and a piece of text that verify's output must
  // contain.
  struct Case {
    const char* what;
    const char* file;
    long long offset;  // kRemove: the file is removed; kAppend: bytes are appended
    std::vector<uint8_t> bytes;
    const char* expect;
    // A second write, for damage that must agree in two files. In the unique key case "Acme "
    // covers the five letters of "Brill" in record 2, and "ACME " covers them in that record's key
    // entry, which holds upper case. With the record alone changed, the entry would no longer
    // match it, which is another finding.
    Write also = {};
  };
  auto text = [](const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); };
  // Each value is wrong only against this fixture of 30 slots with 4 and 9 deleted: 31 slots do
  // not fit the file size, record 5 is live and so cannot be in the deleted chain, slot 9 linked
  // to 9 loops, and 99 is past the end. Lowering a leaf's count by one hides its last entry, so
  // that record has 0 entries. A change to the fixture means checking these again.
  const std::vector<Case> cases = {
      {"signature", "SALES.DAT", 0, {'X'}, "SALES.DAT: wrong signature"},
      {"slot count", "SALES.DAT", 5, u32(31), "SALES.DAT: file size does not match"},
      {"deleted count", "SALES.DAT", 9, u32(1), "SALES.DAT: deleted count"},
      {"last live", "SALES.DAT", 25, u32(29), "SALES.DAT: first or last live"},
      {"first live", "SALES.DAT", 29, u32(4), "SALES.DAT: first or last live"},
      {"chain through a live record", "SALES.DAT", 33, u32(5), "runs through live record 5"},
      {"chain loop", "SALES.DAT", slot(9) + 1, u32(9), "SALES.DAT: deleted chain loops"},
      {"chain leaves the file", "SALES.DAT", slot(9) + 1, u32(99), "deleted chain leaves"},
      {"record deleted under its keys",
       "SALES.DAT",
       slot(5),
       {0x10},
       "SALES.K01: entry names record 5"},
      {"record changed under its keys",
       "SALES.DAT",
       slot(5) + 5,
       {'Z'},
       "SALES.K01: entry of record 5 differs"},
      {"key header entry count", "SALES.K02", 4, u32(3), "SALES.K02: header entry count"},
      {"key header first record", "SALES.K03", 20, u32(2),
       "SALES.K03: first or last record number"},
      {"key header root", "SALES.K01", 0, u32(77), "SALES.K01: root out of range"},
      {"key header attributes", "SALES.K02", 28, {0x20}, "SALES.K02: key attributes differ"},
      {"key header components", "SALES.K03", 30, {2}, "SALES.K03: component count differs"},
      {"node count beyond the file", "SALES.K01", 8, u32(40), "SALES.K01: node count beyond"},
      {"root with a parent", "SALES.K01", root_at + 9, u32(2), "SALES.K01: root has a parent"},
      {"leaf link", "SALES.K01", child_at + 1, u32(0), "is not linked to its neighbours"},
      {"child names the wrong parent", "SALES.K01", child_at + 9, u32(child),
       "names the wrong parent"},
      {"upper entry not the highest",
       "SALES.K01",
       root_at + 13 + 4,
       {0x01},
       "does not hold its highest value"},
      {"entries out of order",
       "SALES.K01",
       child_at + 13 + elen + 4,
       {0xFF},
       "SALES.K01: entries out of order"},
      {"entry for a record missing",
       "SALES.K01",
       child_at,
       {uint8_t(child_count - 1)},
       "has 0 entries"},
      {"key file missing", "SALES.K02", kRemove, {}, "SALES.K02: missing"},
      {"an ADD cut off after its slot", "SALES.DAT", kAppend, std::vector<uint8_t>(77, 'x'),
       "77 bytes after the last slot, left by an ADD that was cut off (the program's next start "
       "or tbxutil rebuild mends it)"},
      {"attribute 0x10", "SALES.DAT", 2, {0xB0}, "SALES.DAT: attribute 0x10 is set"},
      {"field count", "SALES.DAT", 13, {8, 0}, "SALES.DAT: field count differs"},
      {"picture count", "SALES.DAT", 15, {1, 0}, "SALES.DAT: picture count differs"},
      {"array count", "SALES.DAT", 17, {1, 0}, "SALES.DAT: array count differs"},
      {"transaction mark", "SALES.DAT", 71, u32(1), "SALES.DAT: a transaction mark is set"},
      {"descriptor", "SALES.DAT", 86, {'X'}, "SALES.DAT: descriptors differ"},
      {"memo length", "COMPANY.DAT", 67, {0xFF, 0xFF}, "COMPANY.DAT: memo length differs"},
      {"a value twice in a unique key",
       "COMPANY.DAT",
       company_rec2 + 5,
       text("Acme "),
       "COMPANY.K01: unique key holds a value twice (records 1 and 2)",
       {"COMPANY.K01", 512 + 13 + 34 + 4, text("ACME ")}},
      {"memo not zero-filled after its text",
       "COMPANY.MEM",
       6 + 256 * 2 + 4 + 100,
       {'Z'},
       "COMPANY.MEM: memo of record 2 is not zero-filled after its text"},
      {"memo signature", "COMPANY.MEM", 0, {'X'}, "COMPANY.MEM: wrong signature"},
      {"memo chain loop", "COMPANY.MEM", 6 + 256LL * (memo_first), u32(memo_first + 1), "loops"},
      {"memo beyond the file", "COMPANY.MEM", 6 + 256LL * (memo_first - 1), u32(50),
       "beyond the file"},
      {"memo block in two chains", "COMPANY.MEM", 2, u32(memo_first), "is in two chains"},
      {"company key entry count", "COMPANY.K01", 4, u32(5), "COMPANY.K01: header entry count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from the sound copy keeps damage from adding up, so a finding can come only from
    // the case at hand.
    std::filesystem::remove_all(dir_);
    std::filesystem::copy(pristine, dir_);
    if (c.offset == kRemove)
      std::filesystem::remove(path(c.file));
    else if (c.offset == kAppend)
      std::ofstream(path(c.file), std::ios::app | std::ios::binary)
          .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    else
      corrupt_bytes(c.file, c.offset, c.bytes);
    if (c.also.file) corrupt_bytes(c.also.file, c.also.offset, c.also.bytes);
    // Taken after the damage, since it is the damaged bytes that must stay as they are.
    const auto before = snapshot();
    // The two files are named because a verify of the whole folder would end with 1 in any case,
    // for the files never made.
    ToolRun r = run_tbxutil({"verify", dir_, "SALES", "COMPANY"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
    // The result of export is left unchecked, as it may differ with the damage; only its effect on
    // the folder counts here.
    for (const char* file : {"SALES", "COMPANY"}) run_tbxutil({"export", dir_, file});
    // The maps are compared by name and bytes, so a file added or removed by a reader fails this
    // too. EXPECT_TRUE keeps a failure from printing whole binary files.
    EXPECT_TRUE(snapshot() == before) << "a reader changed the files";
  }
  std::filesystem::remove_all(pristine);
}

TEST_F(ToolCommandsTest, RebuildRestoresMissingAndDamagedKeyFiles) {
  make_fixture();
  // The expected rows, taken while the keys are still sound.
  const std::string before = run_tbxutil({"export", dir_, "SALES", "--key", "ITEMKEY"}).out;
  std::filesystem::remove(path("SALES.K02"));
  // Byte 529 is the first value byte of the first entry in node 1: 512 of header, 13 of node head,
  // 4 of number.
  corrupt_bytes("SALES.K01", 512 + 13 + 4, {0xFF, 0xFF});
  // Two live companies have entries, so a count of 9 is false.
  corrupt_bytes("COMPANY.K01", 4, u32(9));
  ToolRun r = run_tbxutil({"export", dir_, "SALES"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("KEY FILE MUST BE REBUILT"), std::string::npos) << r.err;
  EXPECT_EQ(run_tbxutil({"verify", dir_, "SALES", "COMPANY"}).status, 1);

  r = run_tbxutil({"rebuild", dir_, "SALES", "COMPANY"});
  EXPECT_EQ(r.status, 0) << r.err;
  // 84 is 3 keys times the 28 live sales; the two deleted ones get no entries.
  EXPECT_NE(r.out.find("SALES.DAT: 3 key files rebuilt, 84 entries"), std::string::npos) << r.out;
  r = run_tbxutil({"verify", dir_, "SALES", "COMPANY"});
  EXPECT_EQ(r.status, 0) << r.out;
  // Same records, same order, memos kept.
  EXPECT_EQ(run_tbxutil({"export", dir_, "SALES", "--key", "ITEMKEY"}).out, before);
  r = run_tbxutil({"export", dir_, "COMPANY"});
  std::string notes;
  // Acme's memo of 300 letters is exported in lines of 40: seven full ones and one of 20. It spans
  // two blocks, so finding all of it shows that the chain between them was kept.
  for (int line = 0; line < 8; ++line)
    notes += (line ? "\n" : "") + std::string(line < 7 ? 40 : 20, 'a');
  EXPECT_NE(r.out.find("Acme,,,,,,0,\"" + notes + "\""), std::string::npos) << r.out;
  // Nothing to rebuild from: a finding, not a crash.
  r = run_tbxutil({"rebuild", dir_, "LOG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("LOG.DAT: cannot be opened"), std::string::npos) << r.err;
  // A file the program knows but the folder lacks gives 1, as LOG did; a name it does not know is
  // a wrong use and gives 2.
  EXPECT_EQ(run_tbxutil({"rebuild", dir_, "NOSUCH"}).status, 2);
}

// The marks of an ADD or DELETE cut off between its slot and its header,
// mended by the program's OPEN and by rebuild alike.
TEST_F(ToolCommandsTest, OpenAndRebuildRepairAChangeCutOffBetweenSlotAndHeader) {
  for (const char* remedy : {"open", "rebuild"}) {
    SCOPED_TRACE(remedy);
    // Each remedy must meet the same damage, so nothing mended by the one before may remain.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    make_fixture();
    // A DELETE of record 5 cut off after its header: the chain starts at 5,
    // which is still live.
    corrupt_bytes("SALES.DAT", 33, u32(5));
    // The count is one ahead of the two slots really deleted, as the cut-off DELETE had already
    // added its own.
    corrupt_bytes("SALES.DAT", 9, u32(3));
    // An ADD cut off after appending its slot.
    std::ofstream(path("SALES.DAT"), std::ios::app | std::ios::binary) << std::string(77, 'x');
    // Shows that the damage is there before the remedy; otherwise the checks after it would prove
    // nothing.
    EXPECT_EQ(run_tbxutil({"verify", dir_, "SALES"}).status, 1);
    if (std::string(remedy) == "open") {
      auto decl = file_declaration_bytes(sales_layout(dir_));
      auto f = make_file_control_block(sales_layout(dir_).dos_name, decl);
      ASSERT_EQ(open_file(*f), 0);
      // Record 5 counts as live again: the unfinished DELETE is undone, not completed, which
      // leaves 30 - 2.
      EXPECT_EQ(f->live_count(), 28u);
      close_all_files();
    } else {
      ToolRun r = run_tbxutil({"rebuild", dir_, "SALES"});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("repaired"), std::string::npos) << r.out;
    }
    ToolRun r = run_tbxutil({"verify", dir_, "SALES"});
    EXPECT_EQ(r.status, 0) << r.out;
    // The 77 bytes of the unfinished ADD are cut off again, back to 30 slots.
    EXPECT_EQ(std::filesystem::file_size(path("SALES.DAT")), 373u + 30u * 77u);
    // The deleted slots are taken again, the lowest first.
    auto decl = file_declaration_bytes(sales_layout(dir_));
    auto f = make_file_control_block(sales_layout(dir_).dos_name, decl);
    ASSERT_EQ(open_file(*f), 0);
    // Record 1 only supplies valid contents for the new one. Adding its copy succeeds because the
    // sales keys accept equal values.
    ASSERT_EQ(get_record(*f, 1), 0);
    ASSERT_EQ(add_record(*f), 0);
    EXPECT_EQ(f->current, 4u);
    close_all_files();
  }
}

TEST_F(ToolCommandsTest, ExportWritesDecodedFieldsInKeyOrder) {
  // The rows are out of date order, so the export below can match only if it follows the key.
  write_text("log.csv",
             "DATE,TIME,TYPE,CONTACT,COMPANY,NOTES\n"
             "2024-03-01,09:30:00,Call,Ann Lee,Acme,\"Asked for prices, again\"\n"
             "1999-12-31,23:59:59.50,Visit,Bo,\"Brill \"\"Ltd\"\"\",\n"
             ",,Mail,Cy,Corvo,\n");
  // The folder holds no LOG.DAT yet; import makes it.
  ToolRun r = run_tbxutil({"import", dir_, "LOG", path("log.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("LOG.DAT: 3 records added, 0 rows refused"), std::string::npos) << r.out;
  r = run_tbxutil({"export", dir_, "LOG"});
  EXPECT_EQ(r.status, 0) << r.err;
  // LOG:LOGKEY is date then time; the record without a date has a null key
  // value and so no entry: it follows the others.
  EXPECT_EQ(r.out,
            "DATE,TIME,TYPE,CONTACT,COMPANY,NOTES\r\n"
            "1999-12-31,23:59:59.50,Visit,Bo,\"Brill \"\"Ltd\"\"\",\r\n"
            "2024-03-01,09:30:00,Call,Ann Lee,Acme,\"Asked for prices, again\"\r\n"
            ",,Mail,Cy,Corvo,\r\n");
  // In JSON a missing date or time is null, whereas an empty text stays an empty string. CSV shows
  // both as nothing.
  r = run_tbxutil({"export", dir_, "LOG", "--json"});
  EXPECT_EQ(r.out,
            "[\n"
            "  {\"DATE\": \"1999-12-31\", \"TIME\": \"23:59:59.50\", \"TYPE\": \"Visit\", "
            "\"CONTACT\": \"Bo\", \"COMPANY\": \"Brill \\\"Ltd\\\"\", \"NOTES\": \"\"},\n"
            "  {\"DATE\": \"2024-03-01\", \"TIME\": \"09:30:00\", \"TYPE\": \"Call\", "
            "\"CONTACT\": \"Ann Lee\", \"COMPANY\": \"Acme\", \"NOTES\": \"Asked for prices, "
            "again\"},\n"
            "  {\"DATE\": null, \"TIME\": null, \"TYPE\": \"Mail\", \"CONTACT\": \"Cy\", "
            "\"COMPANY\": \"Corvo\", \"NOTES\": \"\"}\n"
            "]\n");
  EXPECT_EQ(run_tbxutil({"export", dir_, "LOG", "--key", "NOKEY"}).status, 2);
  EXPECT_EQ(run_tbxutil({"export", dir_}).status, 2);
  EXPECT_EQ(run_tbxutil({"export", dir_, "LOG", "--xml"}).status, 2);
  r = run_tbxutil({"export", dir_, "TYPEACT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("FILE NOT FOUND"), std::string::npos) << r.err;
}

TEST_F(ToolCommandsTest, ExportImportRoundTripKeepsEveryField) {
  make_fixture();
  std::string sales = run_tbxutil({"export", dir_, "SALES", "--key", "DATEKEY"}).out;
  std::string company = run_tbxutil({"export", dir_, "COMPANY"}).out;
  // Sale 1 of the fixture, decoded: 1 % 7 and 1 % 3 give the names, the date is day 80001, and the
  // amount is 1 * 2.5. It also rules out two empty exports passing as equal further down.
  ASSERT_NE(sales.find("Company 1,2020-01-10,Item 1,1,2.5,N,N"), std::string::npos) << sales;
  write_text("sales.csv", sales);
  write_text("company.csv", company);
  const std::string copy = dir_ + "/copy";
  // Import makes the data files but refuses a folder that is not there.
  std::filesystem::create_directory(copy);
  EXPECT_EQ(run_tbxutil({"import", copy, "SALES", path("sales.csv")}).status, 0);
  EXPECT_EQ(run_tbxutil({"import", copy, "COMPANY", path("company.csv")}).status, 0);
  // Record numbers may differ in the copy, as its rows were added in date order and without the
  // deleted slots. The exports show no numbers, so they must still be equal.
  EXPECT_EQ(run_tbxutil({"export", copy, "SALES", "--key", "DATEKEY"}).out, sales);
  EXPECT_EQ(run_tbxutil({"export", copy, "COMPANY"}).out, company);
  EXPECT_EQ(run_tbxutil({"verify", copy, "SALES", "COMPANY"}).status, 0);
}

// Imported into the file they came from (28 sales and two deleted slots),
// the rows fill the deleted slots first and then follow; the keys that are
// laid after the rows hold the old records and the new ones, each once.
TEST_F(ToolCommandsTest, ImportIntoAFileWithRecordsLaysItsKeysOverAllOfThem) {
  make_fixture();
  const std::string sales = run_tbxutil({"export", dir_, "SALES", "--key", "DATEKEY"}).out;
  write_text("sales.csv", sales);
  // Every row repeats a sale already in the file and none is refused. Two rows take slots 4 and 9,
  // the other 26 are appended.
  ToolRun r = run_tbxutil({"import", dir_, "SALES", path("sales.csv")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(run_tbxutil({"verify", dir_, "SALES"}).status, 0);
  std::istringstream in(sales);
  std::string twice, line;
  // The header stays single and each row is doubled. No two sales of the fixture share a date, so
  // in date order each row stands right beside its copy. The CR of each line stays in it, as
  // getline takes off only the LF.
  std::getline(in, line);
  twice = line + "\n";
  while (std::getline(in, line)) twice += line + "\n" + line + "\n";
  for (const char* key : {"DATEKEY", "COMSALESKEY", "ITEMKEY"}) {
    SCOPED_TRACE(key);
    std::string got = run_tbxutil({"export", dir_, "SALES", "--key", key}).out;
    std::vector<std::string> lines;
    std::istringstream g(got);
    while (std::getline(g, line)) lines.push_back(line);
    EXPECT_EQ(lines.size(), size_t(1 + 2 * 28));
    // Only this key gives the order of `twice`. COMSALESKEY sorts by company before date, and
    // ITEMKEY has many sales under each of three items, so for those the number of lines is
    // checked.
    if (std::string(key) == "DATEKEY") {
      EXPECT_EQ(got, twice);
    }
  }
}

TEST_F(ToolCommandsTest, ImportRefusesBadRowsByLineAndAddsTheRest) {
  // Column names match whatever their case, and columns left out are stored as zero.
  write_text("items.csv",
             "description,UNIT,PRICE\n"
             "Widget,EA,2.5\n"
             "WIDGET,BX,3\n"         // same key value: the key is case-insensitive
             "Gadget,EA,cheap\n"     // not a number
             "\"Sprocket\"x,EA,1\n"  // malformed
             "Flange,EA\n"           // too few fields
             "A very long product name,EA,1\n"
             "\n"
             "Bolt,\"E\nA\",1\n"  // a line break cannot be stored
             "Nut,EA,0.1\n");
  ToolRun r = run_tbxutil({"import", dir_, "SALEITEM", path("items.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("2 records added, 6 rows refused"), std::string::npos) << r.out;
  for (const char* line :
       {"line 3: CREATES DUPLICATE KEY (ITM:ITEMKEY)", "line 4: PRICE \"cheap\" is not a number",
        "line 5: text follows a closing quote", "line 6: has 2 fields, the header 3",
        "line 7: DESCRIPTION \"A very long product name\" is longer than 20", "line 9: UNIT"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  // The rows come in key order, Nut before Widget, though Nut was added last.
  r = run_tbxutil({"export", dir_, "SALEITEM"});
  EXPECT_EQ(r.out,
            "DESCRIPTION,UNIT,PRICE,QTRPRD,AMTPRD,QTYTD,AMTYTD\r\n"
            "Nut,EA,0.1,0,0,0,0\r\n"
            "Widget,EA,2.5,0,0,0,0\r\n");
  // A header that names no field imports nothing.
  write_text("bad.csv", "DESCRIPTION,COLOUR\nBolt,red\n");
  // An unknown column refuses the whole file, unlike a bad row, which is refused alone.
  r = run_tbxutil({"import", dir_, "SALEITEM", path("bad.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("unknown column COLOUR"), std::string::npos) << r.err;
  EXPECT_EQ(run_tbxutil({"import", dir_, "SALEITEM", path("none.csv")}).status, 1);
  // The refused rows, the duplicate among them, have left nothing behind that makes records and
  // keys disagree.
  EXPECT_EQ(run_tbxutil({"verify", dir_, "SALEITEM"}).status, 0);
}

}  // namespace
}  // namespace zv::tools_test
