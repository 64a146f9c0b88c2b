// tbxutil import DIR FILE CSV: adds the rows of a CSV file to a file of the
// sales program through ADD, so that unique keys are enforced.  The header
// row names the columns (field names without prefix, the memo as NOTES);
// columns left out are blank or zero.  Refused rows are reported with their
// line number and reason; the other rows still go in.  A missing file is
// created.  Only the named file is written: totals kept in other files (the
// products' and companies' sales totals) are not recomputed.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/core/error_table.h"
#include "engine/core/run_error.h"
#include "engine/data/key_file.h"
#include "engine/data/record_statements.h"
#include "tools/command.h"
#include "tools/csv_codec.h"
#include "tools/csv_fields.h"
#include "tools/csv_program_files.h"

namespace zv::tools {

namespace {

constexpr const char* kUsage = "import DIR FILE CSV";

constexpr const char* kHelp =
    "Adds the rows of the CSV file to FILE in DIR (creating it when missing).\n"
    "The header row names the fields without prefix; values take the forms\n"
    "export writes.  Each row is added as the program adds a record, so a\n"
    "row that would duplicate a unique key is refused; refused rows are\n"
    "listed with their line numbers and the rest still go in.  Totals in\n"
    "other files are not recomputed.\n"
    "Exit status: 0 every row added, 1 rows refused or the file unusable,\n"
    "2 bad usage.\n";

std::string upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

int import_command(const std::vector<std::string>& args) {
  if (args.size() != 3) return usage_error("import", "takes a folder, a file and a CSV file");
  const ProgramFile* pf = find_program_file(args[1]);
  if (!pf) {
    std::fprintf(stderr, "tbxutil import: %s is not a file of the sales program\n",
                 args[1].c_str());
    return kExitUsage;
  }
  std::ifstream in(args[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tbxutil import: cannot read %s\n", args[2].c_str());
    return kExitUsage;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);

  auto f = file_block_in(args[0], *pf);
  const std::string& name = pf->definition.dos_name;
  std::vector<ToolField> fields = tool_fields(f->layout, pf->date_fields, pf->time_fields);
  const size_t memo_column = f->layout.has_memo() ? fields.size() - 1 : fields.size();

  // The header row: each column names one field.
  CsvReader reader(text);
  auto head = reader.next();
  if (!head || !reader.error().empty()) {
    std::fprintf(stderr, "tbxutil import: %s: line 1: %s\n", args[2].c_str(),
                 head ? reader.error().c_str() : "no header row");
    return kExitFindings;
  }
  std::vector<size_t> column_field;
  std::vector<bool> named(fields.size(), false);
  for (const std::string& col : *head) {
    std::string c = upper(col);
    if (c.find(':') != std::string::npos && c.rfind(pf->definition.prefix + ":", 0) == 0)
      c = c.substr(pf->definition.prefix.size() + 1);
    size_t i = 0;
    while (i < fields.size() && fields[i].column != c) ++i;
    if (i == fields.size() || named[i]) {
      std::fprintf(stderr, "tbxutil import: %s: line 1: %s column %s\n", args[2].c_str(),
                   i == fields.size() ? "unknown" : "repeated", col.c_str());
      return kExitFindings;
    }
    named[i] = true;
    column_field.push_back(i);
  }

  size_t added = 0, refused = 0;
  try {
    int err = open_file(*f);
    if (err == kDosFileNotFound) err = create_file(*f);
    if (err) {
      std::fprintf(stderr, "tbxutil import: %s: %s%s\n", name.c_str(),
                   run_error_text(err, "").c_str(), err == 46 ? " (run tbxutil rebuild)" : "");
      return kExitFindings;
    }
    auto refuse = [&](int line, const std::string& why) {
      std::fprintf(stderr, "%s: line %d: %s\n", args[2].c_str(), line, why.c_str());
      ++refused;
    };
    while (auto row = reader.next()) {
      const int line = reader.line();
      if (!reader.error().empty()) {
        refuse(line, reader.error());
        continue;
      }
      if (row->size() == 1 && (*row)[0].empty()) continue;  // blank line
      if (row->size() != column_field.size()) {
        refuse(line, "has " + std::to_string(row->size()) + " fields, the header " +
                         std::to_string(column_field.size()));
        continue;
      }
      // A cleared record: strings blank, numbers, dates and times zero.
      std::string why;
      for (size_t i = 0; i < fields.size() && why.empty(); ++i)
        encode_field(fields[i], "", i == memo_column ? f->memo : f->record);
      for (size_t c = 0; c < row->size() && why.empty(); ++c) {
        size_t i = column_field[c];
        std::string w = encode_field(fields[i], (*row)[c], i == memo_column ? f->memo : f->record);
        if (!w.empty()) why = fields[i].column + " \"" + (*row)[c] + "\" " + w;
      }
      if (!why.empty()) {
        refuse(line, why);
        continue;
      }
      int code = add_record(*f);
      if (code == kErrDuplicateKey) {
        std::string key;
        for (size_t k = 0; k < f->keys.size(); ++k) {
          KeyControlBlock& kcb = f->keys[k];
          if (kcb.decl.is_key() && !(kcb.decl.attributes & kKeyAttrDuplicates) &&
              key_value_exists(kcb, key_value_of(*f, int(k))))
            key = key_name(kcb.decl);
        }
        refuse(line, std::string(error_table_text(code)) + (key.empty() ? "" : " (" + key + ")"));
        continue;
      }
      if (code != 0) {
        refuse(line, run_error_text(code, ""));
        continue;
      }
      ++added;
    }
    close_file(*f);
  } catch (const RunError& e) {
    std::fprintf(stderr, "tbxutil import: %s: %s\n", name.c_str(),
                 run_error_text(e.code, e.text).c_str());
    std::printf("%s: %zu record%s added before the error\n", name.c_str(), added,
                added == 1 ? "" : "s");
    return kExitFindings;
  }
  std::printf("%s: %zu record%s added, %zu row%s refused\n", name.c_str(), added,
              added == 1 ? "" : "s", refused, refused == 1 ? "" : "s");
  return refused ? kExitFindings : kExitOk;
}

const ToolCommand kImport("import", kUsage, "add the rows of a CSV file through ADD", kHelp,
                          import_command);

}  // namespace

}  // namespace zv::tools
