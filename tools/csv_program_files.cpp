#include "tools/csv_program_files.h"

#include <cctype>
#include <filesystem>

#include "engine/core/error_table.h"

namespace zv::tools {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = char(std::toupper(uint8_t(c)));
  return out;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<ProgramFile> make_program_files() {
  const uint8_t dup = kKeyAttrDuplicates | kKeyAttrUpperCase;
  const uint8_t unique = kKeyAttrUpperCase;
  const uint16_t with_memo = kFileAttrCreate | kFileAttrReuse | kFileAttrMemo;
  std::vector<ProgramFile> files;

  ProgramFile sales;
  sales.spec.dos_name = "SALES.DAT";
  sales.spec.prefix = "SAL";
  sales.spec.data_length = 72;
  sales.spec.fields = {{"SAL:COMPANY", kFieldString, 0, 30}, {"SAL:DATE", kFieldLong, 30, 4},
                       {"SAL:ITEM", kFieldString, 34, 20},   {"SAL:QUANTITY", kFieldReal, 54, 8},
                       {"SAL:AMOUNT", kFieldReal, 62, 8},    {"SAL:ARP", kFieldString, 70, 1},
                       {"SAL:INVP", kFieldString, 71, 1}};
  sales.spec.keys = {{"SAL:COMSALESKEY", dup, {1, 2}},
                     {"SAL:DATEKEY", dup, {2, 1}},
                     {"SAL:ITEMKEY", dup, {3, 2, 1}}};
  sales.date_fields = {"SAL:DATE"};
  files.push_back(sales);

  ProgramFile company;
  company.spec.dos_name = "COMPANY.DAT";
  company.spec.prefix = "COM";
  company.spec.attributes = with_memo;
  company.spec.data_length = 96;
  company.spec.memo_name = "NOTES";
  company.spec.memo_length = 400;
  company.spec.fields = {
      {"COM:NAME", kFieldString, 0, 30},       {"COM:ADDRESS", kFieldString, 30, 30},
      {"COM:CITY", kFieldString, 60, 15},      {"COM:STATE", kFieldString, 75, 2},
      {"COM:ZIP", kFieldDecimal, 77, 5, 9, 0}, {"COM:PHONE", kFieldDecimal, 82, 6, 11, 0},
      {"COM:SALES", kFieldReal, 88, 8}};
  company.spec.keys = {{"COM:NAME_KEY", unique, {1}}};
  files.push_back(company);

  ProgramFile contacts;
  contacts.spec.dos_name = "CONTACTS.DAT";
  contacts.spec.prefix = "CON";
  contacts.spec.attributes = with_memo;
  contacts.spec.data_length = 72;
  contacts.spec.memo_name = "NOTES";
  contacts.spec.memo_length = 400;
  contacts.spec.fields = {{"CON:NAME", kFieldString, 0, 30},
                          {"CON:COMPANY", kFieldString, 30, 30},
                          {"CON:WORK_PHONE", kFieldDecimal, 60, 6, 11, 0},
                          {"CON:OTHER_PHONE", kFieldDecimal, 66, 6, 11, 0}};
  contacts.spec.keys = {{"CON:NAMEKEY", dup, {1}}};
  files.push_back(contacts);

  ProgramFile log;
  log.spec.dos_name = "LOG.DAT";
  log.spec.prefix = "LOG";
  log.spec.attributes = with_memo;
  log.spec.data_length = 88;
  log.spec.memo_name = "NOTES";
  log.spec.memo_length = 400;
  log.spec.fields = {{"LOG:DATE", kFieldLong, 0, 4},
                     {"LOG:TIME", kFieldLong, 4, 4},
                     {"LOG:TYPE", kFieldString, 8, 20},
                     {"LOG:CONTACT", kFieldString, 28, 30},
                     {"LOG:COMPANY", kFieldString, 58, 30}};
  log.spec.keys = {{"LOG:LOGKEY", dup, {1, 2}}};
  log.date_fields = {"LOG:DATE"};
  log.time_fields = {"LOG:TIME"};
  files.push_back(log);

  ProgramFile items;
  items.spec.dos_name = "SALEITEM.DAT";
  items.spec.prefix = "ITM";
  items.spec.data_length = 62;
  items.spec.memo_name = "NOTES";
  items.spec.fields = {{"ITM:DESCRIPTION", kFieldString, 0, 20}, {"ITM:UNIT", kFieldString, 20, 2},
                       {"ITM:PRICE", kFieldReal, 22, 8},         {"ITM:QTRPRD", kFieldReal, 30, 8},
                       {"ITM:AMTPRD", kFieldReal, 38, 8},        {"ITM:QTYTD", kFieldReal, 46, 8},
                       {"ITM:AMTYTD", kFieldReal, 54, 8}};
  items.spec.keys = {{"ITM:ITEMKEY", unique, {1}}};
  files.push_back(items);

  ProgramFile types;
  types.spec.dos_name = "TYPEACT.DAT";
  types.spec.prefix = "TYP";
  types.spec.data_length = 20;
  types.spec.memo_name = "NOTES";
  types.spec.fields = {{"TYP:ACTIVITY", kFieldString, 0, 20}};
  types.spec.keys = {{"TYP:TYPEKEY", unique, {1}}};
  files.push_back(types);
  return files;
}

}  // namespace

const std::vector<ProgramFile>& program_files() {
  static const std::vector<ProgramFile> files = make_program_files();
  return files;
}

const ProgramFile* find_program_file(std::string_view name) {
  std::string n = upper(name);
  for (const ProgramFile& f : program_files()) {
    std::string dos = f.spec.dos_name;
    std::string stem = dos.substr(0, dos.find('.'));
    if (n == dos || n == stem || n == f.spec.prefix) return &f;
  }
  return nullptr;
}

std::string data_path_in(const std::string& dir, const ProgramFile& file) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(dir, ec);
  std::string base = (ec ? std::filesystem::path(dir) : p).lexically_normal().string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/" + file.spec.dos_name;
}

std::unique_ptr<FileControlBlock> file_block_in(const std::string& dir, const ProgramFile& file) {
  std::vector<uint8_t> decl = file_declaration_bytes(file.spec);
  return make_file_control_block(data_path_in(dir, file), decl);
}

int find_key(const FileLayout& layout, std::string_view name) {
  std::string n = upper(name);
  for (size_t i = 0; i < layout.keys.size(); ++i) {
    std::string k = upper(key_name(layout.keys[i]));
    std::string own = k.substr(k.find(':') + 1);
    if (n == k || n == own) return int(i);
  }
  return -1;
}

std::string key_name(const KeyDescriptor& key) {
  return trimmed(key.name);
}

std::string run_error_text(int code, const std::string& text) {
  std::string_view what = error_table_text(code);
  std::string out = "error " + std::to_string(code);
  if (!what.empty()) out += " (" + std::string(what) + ")";
  if (!text.empty()) out += ": " + text;
  return out;
}

}  // namespace zv::tools
