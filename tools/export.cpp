// tbxutil export DIR FILE [--csv|--json] [--key NAME]: writes the live
// records of a file to standard output in the order of one of its keys
// (default: the first), every field decoded.
#include <cstdio>

#include "engine/core/error_table.h"
#include "engine/core/run_error.h"
#include "engine/data/record_statements.h"
#include "tools/command.h"
#include "tools/csv_codec.h"
#include "tools/csv_fields.h"
#include "tools/csv_program_files.h"

namespace zv::tools {

namespace {

constexpr const char* kUsage = "export DIR FILE [--csv|--json] [--key NAME]";

constexpr const char* kHelp =
    "Writes the live records of FILE (SALES, COMPANY, CONTACTS, LOG, SALEITEM\n"
    "or TYPEACT) in DIR to standard output in key order (default: the first\n"
    "key), as CSV with a header row (the default) or as a JSON array.  Dates\n"
    "are ISO dates, times hh:mm:ss, strings right-trimmed, the memo as text.\n"
    "Exit status: 0 written, 1 the file could not be read, 2 bad usage.\n";

int export_command(const std::vector<std::string>& args) {
  std::vector<std::string> plain;
  bool json = false;
  std::string key;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--csv") {
      json = false;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--key") {
      if (i + 1 >= args.size()) return usage_error("export", "--key needs a key name");
      key = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("export", "unknown option " + a);
    } else {
      plain.push_back(a);
    }
  }
  if (plain.size() != 2) return usage_error("export", "takes a folder and a file");
  const ProgramFile* pf = find_program_file(plain[1]);
  if (!pf) {
    std::fprintf(stderr, "tbxutil export: %s is not a file of the sales program\n",
                 plain[1].c_str());
    return kExitUsage;
  }
  auto f = file_block_in(plain[0], *pf);
  int key_index = 0;
  if (!key.empty()) {
    key_index = find_key(f->layout, key);
    if (key_index < 0) {
      std::fprintf(stderr, "tbxutil export: %s has no key %s\n", pf->definition.dos_name.c_str(),
                   key.c_str());
      return kExitUsage;
    }
  }
  std::vector<ToolField> fields = tool_fields(f->layout, pf->date_fields, pf->time_fields);
  const size_t memo_column = f->layout.has_memo() ? fields.size() - 1 : fields.size();
  std::string out;
  try {
    if (int err = open_file(*f)) {
      std::fprintf(stderr, "tbxutil export: %s: %s%s\n", pf->definition.dos_name.c_str(),
                   run_error_text(err, "").c_str(), err == 46 ? " (run tbxutil rebuild)" : "");
      return kExitFindings;
    }
    if (json) {
      out += "[";
    } else {
      std::vector<std::string> head;
      for (auto& c : fields) head.push_back(c.column);
      out += csv_record(head);
    }
    set_key(*f, key_index);
    bool first = true;
    while (next_record(*f) == 0) {
      std::vector<std::string> row;
      for (size_t i = 0; i < fields.size(); ++i)
        row.push_back(decode_field(fields[i], i == memo_column ? f->memo : f->record));
      if (!json) {
        out += csv_record(row);
        continue;
      }
      out += first ? "\n  {" : ",\n  {";
      first = false;
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ", ";
        out += json_string(fields[i].column) + ": ";
        const FieldForm form = fields[i].form;
        if (is_numeric_form(form))
          // A REAL that is not a finite number has no JSON form.
          out += row[i].find_first_of("ni") == std::string::npos ? row[i] : "null";
        else if ((form == FieldForm::Date || form == FieldForm::Time) && row[i].empty())
          out += "null";
        else
          out += json_string(row[i]);
      }
      out += "}";
    }
    if (json) out += first ? "]\n" : "\n]\n";
    close_file(*f);
  } catch (const RunError& e) {
    std::fprintf(stderr, "tbxutil export: %s: %s\n", pf->definition.dos_name.c_str(),
                 run_error_text(e.code, e.text).c_str());
    return kExitFindings;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFindings;
}

const ToolCommand kExport("export", kUsage, "write a file's records as CSV or JSON", kHelp,
                          export_command);

}  // namespace

}  // namespace zv::tools
