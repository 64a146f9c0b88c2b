// Shared fixture of the data file tests: a fresh folder per test, the
// declarations of the sales, company, contact and log files, a control
// block maker and corrupt_bytes() for damaged-file tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/run_error.h"
#include "engine/data/data_check.h"
#include "engine/data/file_control_block.h"
#include "engine/data/file_definition.h"
#include "engine/data/file_system_calls.h"
#include "engine/data/record_statements.h"
#include "tests/support/temp_folder.h"

namespace zv::test {

// The sales file has no memo. Its fields tile the record without gaps, 30 + 4 + 20 + 8 + 8 + 1 + 1
// = 72 bytes, so a field whose length changes moves every later offset and data_length too.
inline FileDescription sales_layout() {
  FileDescription s;
  s.dos_name = "SALES.DAT";
  s.prefix = "SAL";
  s.data_length = 72;
  s.memo_name = "";
  s.fields = {{"SAL:COMPANY", kFieldString, 0, 30}, {"SAL:DATE", kFieldLong, 30, 4},
              {"SAL:ITEM", kFieldString, 34, 20},   {"SAL:QUANTITY", kFieldReal, 54, 8},
              {"SAL:AMOUNT", kFieldReal, 62, 8},    {"SAL:ARP", kFieldString, 70, 1},
              {"SAL:INVP", kFieldString, 71, 1}};
  // With the duplicates bit set, several sales may share one key value.
  uint8_t dup = kKeyAttrDuplicates | kKeyAttrUpperCase;
  // The numbers in braces are 1-based positions in s.fields: {1, 2} is company then date, which
  // makes a key of 30 + 4 = 34 bytes.
  s.keys = {{"SAL:COMSALESKEY", dup, {1, 2}},
            {"SAL:DATEKEY", dup, {2, 1}},
            {"SAL:ITEMKEY", dup, {3, 2, 1}}};
  return s;
}

inline FileDescription company_layout() {
  FileDescription s;
  s.dos_name = "COMPANY.DAT";
  s.prefix = "COM";
  s.attributes = kFileAttrCreate | kFileAttrReuse | kFileAttrMemo;
  s.data_length = 96;
  s.memo_name = "NOTES";
  // A full memo needs two blocks, as a block holds 252 bytes of text, so tests can reach memo
  // chains with this length.
  s.memo_length = 400;
  // The decimal fields add their digits and decimals: COM:ZIP starts at 77, takes 5 bytes and
  // holds 9 digits with none after the point.
  s.fields = {{"COM:NAME", kFieldString, 0, 30},       {"COM:ADDRESS", kFieldString, 30, 30},
              {"COM:CITY", kFieldString, 60, 15},      {"COM:STATE", kFieldString, 75, 2},
              {"COM:ZIP", kFieldDecimal, 77, 5, 9, 0}, {"COM:PHONE", kFieldDecimal, 82, 6, 11, 0},
              {"COM:SALES", kFieldReal, 88, 8}};
  // Without the duplicates bit, each company added to a file needs its own name.
  s.keys = {{"COM:NAME_KEY", kKeyAttrUpperCase, {1}}};
  return s;
}

inline FileDescription contacts_layout() {
  FileDescription s;
  s.dos_name = "CONTACTS.DAT";
  s.prefix = "CON";
  s.attributes = kFileAttrCreate | kFileAttrReuse | kFileAttrMemo;
  s.data_length = 72;
  s.memo_name = "NOTES";
  s.memo_length = 400;
  s.fields = {{"CON:NAME", kFieldString, 0, 30},
              {"CON:COMPANY", kFieldString, 30, 30},
              {"CON:WORK_PHONE", kFieldDecimal, 60, 6, 11, 0},
              {"CON:OTHER_PHONE", kFieldDecimal, 66, 6, 11, 0}};
  s.keys = {{"CON:NAMEKEY", kKeyAttrDuplicates | kKeyAttrUpperCase, {1}}};
  return s;
}

inline FileDescription log_layout() {
  FileDescription s;
  s.dos_name = "LOG.DAT";
  s.prefix = "LOG";
  s.attributes = kFileAttrCreate | kFileAttrReuse | kFileAttrMemo;
  s.data_length = 88;
  s.memo_name = "NOTES";
  s.memo_length = 400;
  s.fields = {{"LOG:DATE", kFieldLong, 0, 4},
              {"LOG:TIME", kFieldLong, 4, 4},
              {"LOG:TYPE", kFieldString, 8, 20},
              {"LOG:CONTACT", kFieldString, 28, 30},
              {"LOG:COMPANY", kFieldString, 58, 30}};
  // Date leads and time follows, so records of one day sort by time.
  s.keys = {{"LOG:LOGKEY", kKeyAttrDuplicates | kKeyAttrUpperCase, {1, 2}}};
  return s;
}

// Every write and cut after the first `syncs` syncs is dropped, as if the
// process had died right after its last sync.
class DiesAfterSyncs : public FileSystemCalls {
 public:
  // Pass 1 or more. A count of 0 drops to -1 at the first sync, misses the test for zero, and
  // writes go on.
  explicit DiesAfterSyncs(int syncs) : syncs_left_(syncs) {}
  ssize_t pwrite(int fd, const void* buf, size_t len, off_t offset) override {
    // Reporting the full length makes the caller believe the write succeeded and carry on, while
    // the disk keeps its earlier state.
    return dead_ ? ssize_t(len) : FileSystemCalls::pwrite(fd, buf, len, offset);
  }
  int ftruncate(int fd, off_t length) override {
    return dead_ ? 0 : FileSystemCalls::ftruncate(fd, length);
  }
  int fdatasync(int fd) override {
    if (dead_) return 0;
    int r = FileSystemCalls::fdatasync(fd);
    // The flag is set after the real sync, so that sync still takes effect. With syncs = 2 the
    // first call leaves 1 and the second leaves 0, and later writes are dropped.
    dead_ = --syncs_left_ == 0;
    return r;
  }

 private:
  int syncs_left_;
  bool dead_ = false;
};

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    // Declared names such as SALES.DAT are resolved against the current folder, so this places the
    // test's files in its own folder.
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Closes what the test left open while the folder member still exists, since members are
    // destroyed after TearDown.
    close_all_files();
    std::filesystem::current_path(old_);
  }

  std::unique_ptr<FileControlBlock> block(const FileDescription& definition) {
    // The bytes stay in decls_ for the whole test, so they outlive this call. When decls_ grows,
    // the inner vectors are moved and their buffers stay where they are.
    decls_.push_back(file_declaration_bytes(definition));
    std::string why;
    auto f = make_file_control_block(definition.dos_name, decls_.back(), {}, {}, {}, &why);
    EXPECT_TRUE(f) << why;
    return f;
  }
  std::unique_ptr<FileControlBlock> created(const FileDescription& definition) {
    auto f = block(definition);
    EXPECT_EQ(create_file(*f), 0);
    return f;
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  long long size_of(const std::string& name) const {
    // A missing file throws here, which fails the test.
    return (long long)std::filesystem::file_size(path(name));
  }
  std::vector<uint8_t> bytes_of(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
  }
  // Overwrites bytes of a file in place.
  void corrupt_bytes(const std::string& name, long long offset, const std::vector<uint8_t>& bytes) {
    // Opening for both input and output keeps the existing content; output alone would empty the
    // file first.
    std::fstream io(path(name), std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(offset);
    io.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void truncate(const std::string& name, long long size) {
    std::filesystem::resize_file(path(name), size);
  }
  // Runs check() over a file; every problem fails the test.
  void expect_sound(const FileDescription& definition) {
    // The check takes the declaration as well as the path, so pass the same layout the file was
    // created with.
    auto decl = file_declaration_bytes(definition);
    CheckReport r = check_data_file(path(definition.dos_name), decl);
    for (auto& p : r.problems) ADD_FAILURE() << p;
  }

  // Memory-backed when there is one: every statement syncs its files.
  const TempFolder folder_{"zv_data", memory_backed_base()};
  // Must be declared after folder_, because members are initialised in declaration order.
  const std::string dir_ = folder_.path();
  std::filesystem::path old_;
  std::vector<std::vector<uint8_t>> decls_;
};

// The code of the run-time error fn raises; -1 when it raises none.
template <class Fn>
int raised_code(Fn&& fn) {
  // Exceptions of other types pass through to the test.
  try {
    fn();
  } catch (const RunError& e) {
    return e.code;
  }
  return -1;
}

// Record buffer helpers.
inline void put_string(FileControlBlock& f, size_t off, size_t len, const std::string& s) {
  // Pads with blanks or cuts to len: "ACME" in a 30-byte field becomes 4 letters and 26 blanks.
  for (size_t i = 0; i < len; ++i) f.record[off + i] = i < s.size() ? uint8_t(s[i]) : ' ';
}
inline std::string get_string(const FileControlBlock& f, size_t off, size_t len) {
  std::string s(reinterpret_cast<const char*>(f.record.data() + off), len);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Trailing blanks are gone, so an all-blank field comes back as an empty string.
  return s;
}
inline void put_long(FileControlBlock& f, size_t off, int32_t v) {
  store_i32(f.record.data() + off, v);
}
inline int32_t get_long(const FileControlBlock& f, size_t off) {
  return load_i32(f.record.data() + off);
}
inline void put_real(FileControlBlock& f, size_t off, double v) {
  store_f64(f.record.data() + off, v);
}
inline void clear_record(FileControlBlock& f) {
  // Numeric fields get blanks too, not zeros: a long left unset reads as 0x20202020, or 538976288.
  std::memset(f.record.data(), ' ', f.record.size());
}
// A record of the log file (log_layout()) with that date and time and blank
// notes, added.
inline void add_log(FileControlBlock& f, int32_t date, int32_t time) {
  clear_record(f);
  put_long(f, 0, date);
  put_long(f, 4, time);
  // The memo buffer is separate from the record, so clear_record() leaves the previous notes in
  // it.
  std::memset(f.memo.data(), ' ', f.memo.size());
  ASSERT_EQ(add_record(f), 0);
}

}  // namespace zv::test
