// The dump file "TAMBRIX.DMP": every text of the Program Halt window and,
// after a run-time error, the machine description and the list of open
// files, appended in that order.  The file only grows; nothing in the
// system empties it.
//
// Open-files lines ("%3d: %02X %4.4s %c %-.78s" with the colon replaced by
// "|" and trailing blanks removed), for example:
//     1| 05 FILE O /HOME/SALES/SALES.DAT
//     2| 06  KEY   /HOME/SALES/SALES.K01
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

inline constexpr std::string_view kDumpFileName = "TAMBRIX.DMP";
inline constexpr std::string_view kDumpSeparator = "-------------------\r\n";

// The dump file's path; "TAMBRIX.DMP" in the current directory unless set.
void set_dump_file_name(std::string path);
const std::string& dump_file_name();

// Appends `text` unchanged to the dump file, creating it when it does not
// exist.  A file that can be neither opened nor created is skipped without a
// message (returns false).
bool append_to_dump(std::string_view text);
// The errno of the first append of this run that failed (0: none did), so
// that the program can say at its end that the report is not in the file.
int dump_write_error();

// What owns an entry of the engine's list of open files.
enum class DumpFileKind {
  kDataFile,
  kKeyFile,
  kIndexFile,
  kMemoFile,
  kProgramFile,
  kReport,
  kOther
};

// The kind as the dump writes it: "FILE", "KEY", "INDX", "MEMO", "DOS",
// "RPT", "OTHR".
std::string_view dump_file_kind_name(DumpFileKind kind);

// The state of a data file: 'C' not open, 'O' open, 'S' open shared.
struct DumpFileEntry {
  int handle = 0;  // the file descriptor
  DumpFileKind kind = DumpFileKind::kOther;
  char mode = ' ';   // data files only; a blank for every other kind
  std::string path;  // full path
};

// Layers that keep open files (the data files, the reports) add a source
// that lists them; the dump lists the sources' entries in the order the
// sources were added, each in its own list order.
using DumpFilesSource = std::function<std::vector<DumpFileEntry>()>;
void add_dump_files_source(DumpFilesSource source);
void clear_dump_files_sources();  // for tests
std::vector<DumpFileEntry> dump_open_files();

// "Open Files:\r\n" and one line per entry; empty when no file is open.
std::string format_dump_open_files(const std::vector<DumpFileEntry>& files);

}  // namespace zv
