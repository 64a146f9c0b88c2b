/*
 * Keeps the record layouts and keys of the database in one constant table and turns each row into
 * engine operands when a program is installed. declare_files fills two function-local statics, the
 * operands of each file and an index of names; program_files and file_operand only read them, so
 * it has to run first. A later call replaces the contents of both.
 */
#include "app/files.h"

#include <array>
#include <map>
#include <string>

#include "engine/core/run_error.h"
#include "engine/data/record_operands.h"

namespace zv::app {

namespace {

constexpr uint16_t kPlain = kFileAttrCreate | kFileAttrReuse;  // 0xA0
constexpr uint16_t kWithMemo = kPlain | kFileAttrMemo;         // 0xA8
// Uniqueness has no bit of its own: a key is unique because kKeyAttrDuplicates is left out.
constexpr uint8_t kUnique = kKeyAttrUpperCase;                 // case-insensitive
constexpr uint8_t kDuplicates = kKeyAttrUpperCase | kKeyAttrDuplicates;

FileDescription file(const char* dos, const char* prefix, uint16_t attributes, uint16_t length,
                     std::vector<RecordFieldDescription> fields, std::vector<KeyDescription> keys) {
  FileDescription s;
  s.dos_name = dos;
  s.prefix = prefix;
  s.attributes = attributes;
  s.data_length = length;
  // The memo name is set for every file, but only those with the memo attribute get a length;
  // SALES.DAT, for one, gets 0.
  s.memo_name = "NOTES";
  s.memo_length = (attributes & kFileAttrMemo) ? 400 : 0;
  s.fields = std::move(fields);
  s.keys = std::move(keys);
  return s;
}

// Field rows give name, type, offset and length, then digits and decimals for a decimal. Fields
// lie end to end and fill the record: COM:ZIP at 77 takes 5 bytes, so COM:PHONE starts at 82, and
// COM:SALES ends at 88 + 8 = 96, the record length. Key parts are field numbers counted from 1:
// {3, 2, 1} orders sales by item, date, company.
const std::array<FileDescription, 6>& descriptions() {
  static const std::array<FileDescription, 6> all = {
      file("SALES.DAT", "SAL", kPlain, 72,
           {{"SAL:COMPANY", kFieldString, 0, 30},
            {"SAL:DATE", kFieldLong, 30, 4},
            {"SAL:ITEM", kFieldString, 34, 20},
            {"SAL:QUANTITY", kFieldReal, 54, 8},
            {"SAL:AMOUNT", kFieldReal, 62, 8},
            {"SAL:ARP", kFieldString, 70, 1},
            {"SAL:INVP", kFieldString, 71, 1}},
           {{"SAL:COMSALESKEY", kDuplicates, {1, 2}},
            {"SAL:DATEKEY", kDuplicates, {2, 1}},
            {"SAL:ITEMKEY", kDuplicates, {3, 2, 1}}}),
      file("COMPANY.DAT", "COM", kWithMemo, 96,
           {{"COM:NAME", kFieldString, 0, 30},
            {"COM:ADDRESS", kFieldString, 30, 30},
            {"COM:CITY", kFieldString, 60, 15},
            {"COM:STATE", kFieldString, 75, 2},
            {"COM:ZIP", kFieldDecimal, 77, 5, 9, 0},
            {"COM:PHONE", kFieldDecimal, 82, 6, 11, 0},
            {"COM:SALES", kFieldReal, 88, 8}},
           {{"COM:NAME_KEY", kUnique, {1}}}),
      file("CONTACTS.DAT", "CON", kWithMemo, 72,
           {{"CON:NAME", kFieldString, 0, 30},
            {"CON:COMPANY", kFieldString, 30, 30},
            {"CON:WORK_PHONE", kFieldDecimal, 60, 6, 11, 0},
            {"CON:OTHER_PHONE", kFieldDecimal, 66, 6, 11, 0}},
           {{"CON:NAMEKEY", kDuplicates, {1}}}),
      file("LOG.DAT", "LOG", kWithMemo, 88,
           {{"LOG:DATE", kFieldLong, 0, 4},
            {"LOG:TIME", kFieldLong, 4, 4},
            {"LOG:TYPE", kFieldString, 8, 20},
            {"LOG:CONTACT", kFieldString, 28, 30},
            {"LOG:COMPANY", kFieldString, 58, 30}},
           {{"LOG:LOGKEY", kDuplicates, {1, 2}}}),
      file("SALEITEM.DAT", "ITM", kPlain, 62,
           {{"ITM:DESCRIPTION", kFieldString, 0, 20},
            {"ITM:UNIT", kFieldString, 20, 2},
            {"ITM:PRICE", kFieldReal, 22, 8},
            {"ITM:QTRPRD", kFieldReal, 30, 8},
            {"ITM:AMTPRD", kFieldReal, 38, 8},
            {"ITM:QTYTD", kFieldReal, 46, 8},
            {"ITM:AMTYTD", kFieldReal, 54, 8}},
           {{"ITM:ITEMKEY", kUnique, {1}}}),
      file("TYPEACT.DAT", "TYP", kPlain, 20, {{"TYP:ACTIVITY", kFieldString, 0, 20}},
           {{"TYP:TYPEKEY", kUnique, {1}}}),
  };
  return all;
}

ProgramFiles& declared() {
  static ProgramFiles files;
  return files;
}

std::map<std::string, Operand, std::less<>>& names() {
  static std::map<std::string, Operand, std::less<>> map;
  return map;
}

}  // namespace

std::span<const FileDescription> file_descriptions() {
  return descriptions();
}

void declare_files(DeclBuilder& global) {
  // Control blocks of a program installed before belong to its tables.
  reset_file_blocks();
  ProgramFiles& f = declared();
  // Slots pair with descriptions by index alone, so both must keep the same order and count.
  DeclaredFile* slots[] = {&f.sales, &f.company, &f.contacts, &f.log, &f.items, &f.types};
  for (size_t i = 0; i < descriptions().size(); ++i)
    *slots[i] = declare_file(global, descriptions()[i]);
  // emplace keeps an entry that already exists, so without the clear a name would still lead to
  // the earlier program's operand.
  names().clear();
  for (auto& [name, op] : global.names()) names().emplace(name, op);
}

const ProgramFiles& program_files() {
  return declared();
}

Operand file_operand(std::string_view name) {
  // The map's transparent comparison finds a string_view without building a string.
  auto it = names().find(name);
  if (it == names().end()) raise_error(kInternalInvalidOperand, std::string(name));
  return it->second;
}

}  // namespace zv::app
