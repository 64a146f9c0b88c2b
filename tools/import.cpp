// tbxutil import DIR FILE CSV: adds the rows of a CSV file to a file of the
// sales program through ADD, so that unique keys are enforced.  The header
// row names the columns (field names without prefix, the memo as NOTES);
// columns left out are blank or zero.  Refused rows are reported with their
// line number and reason; the other rows still go in.  A missing file is
// created; an existing one is checked first and, when damaged, refused
// before anything is written.  The rows are written and synced in batches
// and all of them when the import ends; a signal ends it after the row
// being added.  Keys that allow duplicates are laid after the rows, from
// all the records at once, when the import is large beside the file.
// The count printed is the number of records written, on every path.  Only
// the named file is written: totals kept in other files (the products' and
// companies' sales totals) are not recomputed.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/core/error_table.h"
#include "engine/core/run_error.h"
#include "engine/data/data_check.h"
#include "engine/data/data_file_header.h"
#include "engine/data/folder_lock.h"
#include "engine/data/key_file.h"
#include "engine/data/key_rebuild.h"
#include "engine/data/record_statements.h"
#include "tools/command.h"
#include "tools/csv_codec.h"
#include "tools/csv_fields.h"
#include "tools/csv_program_files.h"
#include "tools/folder_check.h"

namespace zv::tools {

namespace {

constexpr const char* kUsage = "import DIR FILE CSV";

constexpr const char* kHelp =
    "Adds the rows of the CSV file to FILE in DIR (creating it when missing).\n"
    "The header row names the fields without prefix; values take the forms\n"
    "export writes.  Each row is added as the program adds a record, so a\n"
    "row that would duplicate a unique key is refused; refused rows are\n"
    "listed with their line numbers and the rest still go in.  A damaged\n"
    "file is refused before anything is written.  Ctrl-C stops the import\n"
    "after the row being added; the rows added so far are kept and counted.\n"
    "Totals in other files are not recomputed.\n"
    "Exit status: 0 every row added, 1 rows refused or the file unusable,\n"
    "2 bad usage.\n";

// Rows added between two syncs of the files: the import is durable at its
// end, and a machine stopped in between keeps at most one batch less.
constexpr size_t kRowsPerBatch = 4096;

// Laying a key's entries from all the records at once (sorted, bottom-up)
// costs about an eighth of inserting them one by one into the tree.  So a
// key that allows duplicates (no row can be refused for it) is laid after
// the rows when the CSV has at least an eighth as many lines as the file
// has records; the unique keys are still searched and inserted row by row.
constexpr size_t kRebuildCostShare = 8;

// The lines of the CSV text, told from those of its first 256 KB: counting
// them all would read the whole file once before the import reads it.
size_t lines_in(std::string_view text) {
  constexpr size_t kSample = size_t(256) << 10;
  const std::string_view head = text.substr(0, kSample);
  const size_t counted = size_t(std::count(head.begin(), head.end(), '\n'));
  if (head.size() == text.size() || head.empty()) return counted;
  return size_t(double(counted) * double(text.size()) / double(head.size()));
}

// Ctrl-C, a hang-up or a termination request ends the import after the row
// being added, so that the rows added so far are kept and counted.
volatile std::sig_atomic_t g_stop_requested = 0;

extern "C" void request_stop(int) {
  g_stop_requested = 1;
}

class StopOnSignals {
 public:
  StopOnSignals() {
    struct sigaction sa {};
    sa.sa_handler = request_stop;
    sa.sa_flags = SA_RESTART;  // the statement under way goes on undisturbed
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &sa, &old_[i]);
  }
  ~StopOnSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
  }
  bool requested() const { return g_stop_requested != 0; }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction old_[std::size(kSignals)];
};

// The CSV file mapped into memory and read through once: the pages read
// are given back as the import goes on, so that its memory does not grow
// with the file.
class MappedText {
 public:
  explicit MappedText(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return;
    ok_ = true;
    size_ = size_t(st.st_size);
    if (size_ == 0) return;
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) {
      ok_ = false;
      return;
    }
    data_ = static_cast<const char*>(p);
    ::madvise(p, size_, MADV_SEQUENTIAL);
  }
  ~MappedText() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
  }
  MappedText(const MappedText&) = delete;
  MappedText& operator=(const MappedText&) = delete;

  bool ok() const { return ok_; }
  std::string_view text() const { return {data_ ? data_ : "", size_}; }
  // The pages wholly before `offset` are not read again.
  void done_before(size_t offset) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t end = offset / page * page;
    if (!data_ || end <= released_) return;
    ::madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  const char* data_ = nullptr;
  size_t size_ = 0;
  size_t released_ = 0;
};

// A batch's writes to the data and memo files gather in their overlays and
// go out together when it ends (each run of adjoining bytes in one write,
// the memo file's before the data file's that point into it, each file's
// header last), and then every file is synced.
void begin_batch(FileControlBlock& f) {
  f.data.begin_overlay();
  if (f.memo_file.is_open()) f.memo_file.begin_overlay();
}

void end_batch(FileControlBlock& f) {
  if (!f.memo_file.apply_overlay(DosFile::Applied::kToCommit))
    file_error(f.memo_file.last_error(), f.memo_path);
  if (!f.data.apply_overlay(DosFile::Applied::kToCommit)) file_error(f.data.last_error(), f.path);
  sync_files(f);
  // The rows written are not read again: the data file's cache is given
  // back rather than left to fill with them.
  f.slot_cache.clear();
}

// The number of live records the data file's header counts.
uint32_t live_on_disk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t b[kDataHeaderSize] = {};
  in.read(reinterpret_cast<char*>(b), sizeof b);
  DataFileHeader h;
  if (decode_data_header(ByteView(b, size_t(in.gcount())), 0, h) != HeaderFault::None) return 0;
  return h.slot_count >= h.deleted_count ? h.slot_count - h.deleted_count : 0;
}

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
  if (int status = check_folder("import", args[0])) return status;
  if (!check_folder_before_writing(args[0], "import")) return kExitFindings;
  if (std::filesystem::is_directory(args[2])) return cannot_read("import", args[2]);
  MappedText mapped(args[2]);
  if (!mapped.ok()) return cannot_read("import", args[2]);
  std::string_view text = mapped.text();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);

  auto f = file_block_in(args[0], *pf);
  const std::string& name = pf->definition.dos_name;
  std::vector<ToolField> fields = tool_fields(f->layout, pf->forms);
  const size_t memo_column = f->layout.has_memo() ? fields.size() - 1 : fields.size();

  // The header row: each column names one field.
  CsvReader reader(text);
  auto head = reader.next();
  if (!head || !reader.error().empty()) {
    std::fprintf(stderr, "tbxutil import: %s: line 1: %s\n", args[2].c_str(),
                 head ? shown(reader.error()).c_str() : "no header row");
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
                   i == fields.size() ? "unknown" : "repeated", shown(col).c_str());
      return kExitFindings;
    }
    named[i] = true;
    column_field.push_back(i);
  }

  const std::string& csv = args[2];
  const std::string data_path = data_path_in(args[0], *pf);
  uint32_t live_before = 0;
  size_t added = 0, refused = 0;
  bool stopped = false, writing = false;
  try {
    int err = open_for_writing(*f);
    bool existed = err != kDosFileNotFound;
    if (!existed) err = create_file(*f);
    if (err) {
      std::fprintf(stderr, "tbxutil import: %s\n", open_failure(name, err, args[0]).c_str());
      return kExitFindings;
    }
    // Nothing is written into a damaged file.
    if (existed) {
      CheckReport check = check_data_file(data_path, f->declaration);
      if (!check.ok()) {
        for (const std::string& p : check.problems) std::fprintf(stderr, "%s\n", shown(p).c_str());
        std::fprintf(stderr,
                     "tbxutil import: %s is damaged: nothing imported (tbxutil rebuild mends "
                     "damaged key files)\n",
                     name.c_str());
        return kExitFindings;
      }
    }
    live_before = f->live_count();
    writing = true;
    f->commit_mode = CommitMode::Deferred;
    // A run cut off before the deferred keys are laid leaves the folder
    // marked (ChangeLock), and the next start or import rebuilds them.
    if (lines_in(text) * kRebuildCostShare >= live_before)
      for (KeyControlBlock& k : f->keys)
        k.entries_deferred = k.decl.is_key() && (k.decl.attributes & kKeyAttrDuplicates);
    // The import holds the folder to itself: the file's change lock is
    // taken once for all the rows, not for each.
    ChangeLock hold(*f);
    StopOnSignals stop;
    begin_batch(*f);
    auto refuse = [&](int line, const std::string& why) {
      std::fprintf(stderr, "%s: line %d: %s\n", csv.c_str(), line, shown(why).c_str());
      ++refused;
    };
    while (!(stopped = stop.requested())) {
      auto row = reader.next();
      if (!row) break;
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
      if (code == kCreatesDuplicateKey) {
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
      if (++added % kRowsPerBatch == 0) {
        end_batch(*f);
        begin_batch(*f);
        mapped.done_before(size_t(reader.offset() + size_t(text.data() - mapped.text().data())));
      }
    }
    end_batch(*f);
    rebuild_deferred_keys(*f);
    close_file(*f);
    sync_folder_of(data_path);
  } catch (const RunError& e) {
    std::fprintf(stderr, "tbxutil import: %s: %s\n", name.c_str(),
                 shown(run_error_text(e.code, e.text)).c_str());
    if (!writing) return kExitFindings;
    // What a statement cut off by the error had written counts as the file
    // now says.
    try {
      end_batch(*f);
    } catch (const RunError&) {
    }
    close_file(*f);
    uint32_t now = live_on_disk(data_path);
    added = now > live_before ? now - live_before : 0;
    std::printf("%s: %zu record%s added before the error; run tbxutil verify\n", name.c_str(),
                added, added == 1 ? "" : "s");
    return kExitFindings;
  }
  std::printf("%s: %s%zu record%s added, %zu row%s refused\n", name.c_str(),
              stopped ? "interrupted: " : "", added, added == 1 ? "" : "s", refused,
              refused == 1 ? "" : "s");
  return refused || stopped ? kExitFindings : kExitOk;
}

const ToolCommand kImport("import", kUsage, "add the rows of a CSV file through ADD", kHelp,
                          import_command);

}  // namespace

}  // namespace zv::tools
