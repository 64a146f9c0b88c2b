/*
 * Joins the application's file declarations with the text forms of their fields, and turns names
 * typed on a command line into files, keys and control blocks. The table is built on the first
 * call of program_files, and find_program_file hands out pointers into it. An open goes through
 * data_path_in and file_block_in to one of the two open calls. A failing code then goes to
 * open_failure, which also reads the last-error state, so the message is made right after the
 * failure.
 */
#include "tools/csv_program_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/files.h"
#include "engine/core/error_state.h"
#include "engine/core/error_table.h"
#include "engine/data/folder_lock.h"
#include "engine/data/record_statements.h"
#include "tools/command.h"

namespace zv::tools {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (auto& c : out) c = char(std::toupper(uint8_t(c)));
  return out;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The declarations are the application's; the tools add what the data
// dictionary and the forms give but the field type codes do not: which LONG
// fields hold dates and times, the pictures of the ZIP code and telephone
// numbers, and the notes area's line of 40 characters.
constexpr const char* kZipPattern = "#####-####";
constexpr const char* kPhonePattern = "(###)###-####";
constexpr uint16_t kNotesWidth = 40;

std::vector<ProgramFile> make_program_files() {
  std::vector<ProgramFile> files;
  for (const FileDescription& definition : app::file_descriptions()) {
    ProgramFile f;
    f.definition = definition;
    FieldForms& forms = f.forms;
    forms.notes_width = kNotesWidth;
    for (const RecordFieldDescription& field : definition.fields) {
      const std::string& n = field.name;
      // Names are matched whole, so a field renamed in the application's declarations must be
      // renamed here too, or it gets no form.
      if (n == "SAL:DATE" || n == "LOG:DATE") forms.date_fields.push_back(n);
      if (n == "LOG:TIME") forms.time_fields.push_back(n);
      if (n == "COM:ZIP") forms.patterns.emplace_back(n, kZipPattern);
      if (n == "COM:PHONE" || n == "CON:WORK_PHONE" || n == "CON:OTHER_PHONE")
        forms.patterns.emplace_back(n, kPhonePattern);
    }
    files.push_back(std::move(f));
  }
  return files;
}

}  // namespace

const std::vector<ProgramFile>& program_files() {
  // Built once and const, so the vector never moves its elements and pointers to them stay valid
  // while the program runs.
  static const std::vector<ProgramFile> files = make_program_files();
  return files;
}

const ProgramFile* find_program_file(std::string_view name) {
  std::string n = upper(name);
  for (const ProgramFile& f : program_files()) {
    std::string dos = f.definition.dos_name;
    // "sales" becomes "SALES" and equals the stem of "SALES.DAT"; a name without a dot is its own
    // stem. Only the typed name is put in capitals, so the table's names must already be.
    std::string stem = dos.substr(0, dos.find('.'));
    if (n == dos || n == stem || n == f.definition.prefix) return &f;
  }
  return nullptr;
}

std::string data_path_in(const std::string& dir, const ProgramFile& file) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(dir, ec);
  // When absolute fails, the folder is used as given. Normalizing turns "/data/./sales/" into
  // "/data/sales/", and the loop below takes off the last slash.
  std::string base = (ec ? std::filesystem::path(dir) : p).lexically_normal().string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/" + file.definition.dos_name;
}

std::unique_ptr<FileControlBlock> file_block_in(const std::string& dir, const ProgramFile& file) {
  std::vector<uint8_t> decl = file_declaration_bytes(file.definition);
  return make_file_control_block(data_path_in(dir, file), decl);
}

int find_key(const FileLayout& layout, std::string_view name) {
  std::string n = upper(name);
  for (size_t i = 0; i < layout.keys.size(); ++i) {
    std::string k = upper(key_name(layout.keys[i]));
    // For "SAL:COMSALESKEY" this is "COMSALESKEY". Without a colon, npos + 1 wraps to 0 and the
    // whole name is kept.
    std::string own = k.substr(k.find(':') + 1);
    if (n == k || n == own) return int(i);
  }
  return -1;
}

std::string key_name(const KeyDescriptor& key) {
  return trimmed(key.name);
}

int open_for_reading(FileControlBlock& f) {
  f.read_only = true;
  return open_file(f);
}

int open_for_writing(FileControlBlock& f) {
  f.read_only = false;
  return open_file(f);
}

namespace {

// The folder held by another program: a sharing violation.
bool held_by_another(int code) {
  return code == kDosAccessDenied && last_extended_error() == kExtendedSharing;
}

}  // namespace

std::string open_error_text(int code) {
  if (held_by_another(code)) return "in use by the program";
  std::string text = run_error_text(code, "");
  if (code == kKeyFileMustBeRebuilt) text += " (run tbxutil rebuild)";
  return text;
}

// Without dir, as export calls it, a sharing violation skips both special messages and ends as
// "NAME: in use by the program".
std::string open_failure(const std::string& name, int code, const std::string& dir) {
  const bool sharing = held_by_another(code);
  if (sharing && !dir.empty()) {
    const std::string holders = folder_holders(dir);
    if (!holders.empty())
      return dir + " is in use by " + holders + ": " + name +
             " can be changed only while no program has the folder open";
  }
  // A missing file keeps its DOS text ("error 2 (FILE NOT FOUND)").
  if (!sharing && code >= kDosTooManyFiles && code <= 18 && last_system_error() != 0 &&
      !last_failed_path().empty()) {
    const std::string reason =
        last_error_is_disk_full()
            ? "disk full"
            : "cannot be opened: " + std::string(std::strerror(last_system_error()));
    return last_failed_path() + ": " + reason;
  }
  return name + ": " + open_error_text(code);
}

std::string run_error_text(int code, const std::string& text) {
  // A full disk: the text names the file and says so.
  if (code == kDosAccessDenied && last_error_is_disk_full() && !text.empty()) return text;
  std::string_view what = error_table_text(code);
  std::string out = "error " + std::to_string(code);
  if (!what.empty()) out += " (" + std::string(what) + ")";
  if (!text.empty()) out += ": " + text;
  return out;
}

// The FILE names are checked before the folder, so a wrong name gives the usage status even when
// the folder is missing too. A file named twice is listed twice. args must hold at least DIR,
// since at(0) throws on an empty list.
int folder_and_files(const char* command, const std::vector<std::string>& args,
                     std::vector<const ProgramFile*>& files) {
  files.clear();
  for (size_t i = 1; i < args.size(); ++i) {
    const ProgramFile* f = find_program_file(args[i]);
    if (!f) {
      std::fprintf(stderr, "tbxutil %s: %s is not a file of the sales program\n", command,
                   args[i].c_str());
      return kExitUsage;
    }
    files.push_back(f);
  }
  if (files.empty())
    for (const ProgramFile& f : program_files()) files.push_back(&f);
  return check_folder(command, args.at(0));
}

}  // namespace zv::tools
