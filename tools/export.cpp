// tbxutil export DIR FILE [--csv|--json] [--key NAME]: writes every live
// record of a file to standard output, every field decoded: those that
// one of its keys (default: the first) holds in that key's order, then
// those without an entry in it (a blank name, a zero date) in record order.
// The file is opened read-only, so an export runs beside the program and
// changes no byte.  The rows are made under the file's shared lock into a
// private spool (an unlinked temporary file, so memory stays small at any
// number of records), and the lock is let go before the spool is copied to
// standard output: a reader that stalls (a pager, a full pipe) never keeps
// the clerks from their changes.  The key is checked as it is walked; damage stops the
// export with exit status 1 and says that the output is incomplete.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/run_error.h"
#include "engine/data/key_value.h"
#include "engine/data/memo_file.h"
#include "engine/data/record_statements.h"
#include "tools/command.h"
#include "tools/csv_codec.h"
#include "tools/csv_fields.h"
#include "tools/csv_program_files.h"

namespace zv::tools {

namespace {

constexpr const char* kUsage = "export DIR FILE [--csv|--json] [--key NAME]";

constexpr const char* kHelp =
    "Writes every live record of FILE (SALES, COMPANY, CONTACTS, LOG, SALEITEM\n"
    "or TYPEACT) in DIR to standard output in key order (default: the first\n"
    "key; records the key holds no entry for, such as a blank name, follow in\n"
    "record order), as CSV with a header row (the default) or as a JSON array.\n"
    "Dates are ISO dates, times hh:mm:ss, ZIP codes and telephone numbers as\n"
    "the program shows them, strings right-trimmed, the notes as lines.  The\n"
    "files are only read, also while the program runs.\n"
    "Exit status: 0 every record written, 1 the file could not be read or is\n"
    "damaged (the output is then incomplete), 2 bad usage.\n";

// The rows of one export, written as they are made.
class RowWriter {
 public:
  RowWriter(FileControlBlock& f, std::vector<ToolField> fields, bool json, std::FILE* out)
      : f_(f), fields_(std::move(fields)), json_(json), out_(out) {
    memo_column_ = f.layout.has_memo() ? fields_.size() - 1 : fields_.size();
    if (json_) {
      put("[");
      return;
    }
    std::vector<std::string> head;
    for (auto& c : fields_) head.push_back(c.column);
    put(csv_record(head));
  }

  // The record in the buffer.
  void row() {
    std::vector<std::string> row;
    for (size_t i = 0; i < fields_.size(); ++i)
      row.push_back(decode_field(fields_[i], i == memo_column_ ? f_.memo : f_.record));
    if (!json_) return put(csv_record(row));
    std::string out = rows_ ? ",\n  {" : "\n  {";
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (i) out += ", ";
      out += json_string(fields_[i].column) + ": ";
      const FieldForm form = fields_[i].form;
      if (is_numeric_form(form))
        // A REAL that is not a finite number has no JSON form.
        out += row[i].find_first_of("ni") == std::string::npos ? row[i] : "null";
      else if ((form == FieldForm::Date || form == FieldForm::Time) && row[i].empty())
        out += "null";
      else
        out += json_string(row[i]);
    }
    put(out + "}");
    ++rows_;
  }

  // True when everything reached the output.
  bool finish() {
    if (json_) put(rows_ ? "\n]\n" : "]\n");
    return std::fflush(out_) == 0 && !std::ferror(out_);
  }

 private:
  void put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), out_); }

  FileControlBlock& f_;
  std::vector<ToolField> fields_;
  size_t memo_column_;
  bool json_;
  std::FILE* out_;
  size_t rows_ = 0;
};

// The private spool of the rows: an unlinked file in TMPDIR (or /tmp), made
// exclusively; standard output itself when none can be made.
std::FILE* private_spool() {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/tbxutil-export-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return stdout;
  ::unlink(name.c_str());
  std::FILE* f = ::fdopen(fd, "w+");
  if (!f) {
    ::close(fd);
    return stdout;
  }
  return f;
}

// Copies the spool to standard output; true when all of it got there.
bool copy_spool(std::FILE* spool) {
  if (spool == stdout) return std::fflush(stdout) == 0 && !std::ferror(stdout);
  bool ok = std::fflush(spool) == 0 && !std::ferror(spool);
  std::rewind(spool);
  char buf[65536];
  for (size_t n; ok && (n = std::fread(buf, 1, sizeof buf, spool)) > 0;)
    ok = std::fwrite(buf, 1, n, stdout) == n;
  ok = ok && !std::ferror(spool) && std::fflush(stdout) == 0 && !std::ferror(stdout);
  std::fclose(spool);
  return ok;
}

// Writes every live record: those the key holds in key order, checking the
// key as it walks its leaves, then those without an entry in record order.
// Returns the damage that stopped it (the key file's finding), empty when
// the export is complete.
std::string export_records(FileControlBlock& f, int key, RowWriter& out) {
  KeyControlBlock& k = f.keys[size_t(key)];
  const std::string name = k.path.substr(k.path.find_last_of('/') + 1) + ": ";
  const uint32_t slots = f.header.slot_count;
  const bool nulls = k.decl.attributes & kKeyAttrNulls;
  std::vector<bool> written(size_t(slots) + 1, false);
  MemoChainCheck memos(f);
  KeyPosition pos;
  key_first(k, pos, 1);
  KeyNode node = pos.node;
  uint32_t n = pos.node_no, walked = 0, prev_record = 0;
  std::vector<uint8_t> prev_value;
  for (uint32_t leaves = 1;; ++leaves) {
    if (leaves > k.header.nodes) return name + "the leaves are chained in a loop";
    for (unsigned i = 0; i < node.count(); ++i) {
      const uint32_t rec = k.number(node, i);
      const std::string which = "entry of record " + std::to_string(rec);
      std::vector<uint8_t> value(k.value(node, i), k.value(node, i) + k.key_length());
      if (walked && (value < prev_value || (value == prev_value && rec <= prev_record)))
        return name + which + " is out of order";
      if (++walked > k.header.entries)
        return name + "holds more entries than its header counts (" +
               std::to_string(k.header.entries) + ")";
      if (rec == 0 || rec > slots)
        return name + "entry names record " + std::to_string(rec) + ", beyond the " +
               std::to_string(slots) + " slots";
      if (written[rec]) return name + "entry names record " + std::to_string(rec) + " twice";
      if (std::string memo = memos.check(rec); !memo.empty()) return memo;
      if (get_record(f, rec) != 0)
        return name + "entry names record " + std::to_string(rec) + ", which is not live";
      if (key_value_of(f, key) != value) return name + which + " differs from the record";
      written[rec] = true;
      prev_value = std::move(value);
      prev_record = rec;
      out.row();
    }
    if (node.next() == 0) break;
    n = node.next();
    get_node(k, n, node);
  }
  if (n != k.header.last_leaf) return name + "the last leaf is not the one its header names";
  if (walked != k.header.entries)
    return name + "holds " + std::to_string(walked) + " entries, its header counts " +
           std::to_string(k.header.entries);
  for (uint32_t rec = 1; rec <= slots; ++rec) {
    if (written[rec]) continue;
    if (std::string memo = memos.check(rec); !memo.empty()) return memo;
    if (get_record(f, rec) != 0) continue;
    std::vector<uint8_t> value = key_value_of(f, key);
    if (nulls || !is_null_key_value(k.decl, k.kinds, value))
      return name + "record " + std::to_string(rec) + " has no entry";
    out.row();
  }
  return {};
}

int export_command(const std::vector<std::string>& args) {
  std::vector<std::string> plain;
  bool json = false;
  std::string key;
  bool options = true;  // until a "--"
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--csv") {
      json = false;
    } else if (options && a == "--json") {
      json = true;
    } else if (options && a == "--key") {
      if (i + 1 >= args.size()) return usage_error("export", "--key needs a key name");
      key = args[++i];
    } else {
      plain.push_back(a);
    }
  }
  if (plain.size() != 2) return usage_error("export", "takes a folder and a file");
  const ProgramFile* pf = find_program_file(plain[1]);
  if (!pf) {
    std::fprintf(stderr, "tbxutil export: %s is not a file of the sales program\n",
                 shown(plain[1]).c_str());
    return kExitUsage;
  }
  if (int status = check_folder("export", plain[0])) return status;
  auto f = file_block_in(plain[0], *pf);
  int key_index = 0;
  if (!key.empty()) {
    key_index = find_key(f->layout, key);
    if (key_index < 0) {
      std::fprintf(stderr, "tbxutil export: %s has no key %s\n", pf->definition.dos_name.c_str(),
                   shown(key).c_str());
      return kExitUsage;
    }
  }
  const std::string& name = pf->definition.dos_name;
  std::string damage;
  std::FILE* spool = private_spool();
  try {
    if (int err = open_for_reading(*f)) {
      std::fprintf(stderr, "tbxutil export: %s\n", open_failure(name, err).c_str());
      if (spool != stdout) std::fclose(spool);
      return kExitFindings;
    }
    RowWriter out(*f, tool_fields(f->layout, pf->forms), json, spool);
    damage = export_records(*f, key_index, out);
    const bool spooled = damage.empty() && out.finish();
    // The view is taken: the lock goes before a byte reaches the reader.
    close_file(*f);
    if (damage.empty()) return copy_spool(spool) && spooled ? kExitOk : kExitFindings;
  } catch (const RunError& e) {
    damage = name + ": " + run_error_text(e.code, e.text);
  }
  close_file(*f);
  copy_spool(spool);
  std::fprintf(stderr, "tbxutil export: %s; the output is incomplete\n", shown(damage).c_str());
  return kExitFindings;
}

const ToolCommand kExport(
    "export", kUsage, "write a file's records as CSV or JSON", kHelp, export_command,
    {{.name = "--csv"}, {.name = "--json"}, {.name = "--key", .takes_value = true}});

}  // namespace

}  // namespace zv::tools
