// The output of reports: the printer (handle 4) or a file opened by name,
// and the writes to them.
//
// Handles are those a report's run-time block holds: 4 is the printer
// (platform/printer.h), any other value the file descriptor of an output
// file.  Files are opened at descriptor 5 or above so that no file can ever
// be taken for the printer.  The device names PRN, LPT1, LPT2 and LPT3
// (any case, with or without a trailing ":") name the printer, as they do
// on the PC.
//
// Device failures are put to the user in the critical-error prompt
// (critical_error.h): any failure of the printer, and a write to a file
// that fails because the disk is full, failing or read-only.  Retry writes
// the rest again; Ignore goes on as if the write had succeeded; Abort ends
// the program with exit status 2.  Other write failures are returned as
// DOS error numbers.
//
// Open report files are entered in the engine's list of open files as
// "RPT" entries (engine/core/dump_file.h), so that the dump lists them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace zv {

// The help topic that F1 shows in the prompt of a failing printer.
inline constexpr const char* kPrinterErrorTopic = "PRNERROR";

struct PrintOpenResult {
  uint16_t handle = 4;  // the printer when the file could not be opened
  int dos_error = 0;
};

// Opens (creating or truncating) the file a report's device string names;
// trailing blanks are removed and the name made a full path.  A file that
// cannot be opened leaves the output on the printer with the DOS error.
PrintOpenResult open_print_output(std::string_view name);

// Writes to a report output.  Returns 0, or the DOS error of a failed write
// that the prompt does not handle.
// `glyphs` (as long as `data`, or nullptr) is what a drawn page shows for
// the bytes on the printer (platform/printer.h); a file gets `data`.
int write_print_output(uint16_t handle, const uint8_t* data, const uint8_t* glyphs, size_t size);
inline int write_print_output(uint16_t handle, const std::vector<uint8_t>& bytes,
                              const std::vector<uint8_t>& glyphs) {
  return write_print_output(handle, bytes.data(),
                            glyphs.size() == bytes.size() ? glyphs.data() : nullptr, bytes.size());
}

// Whether the printer takes printed lines as rows of fields too, and a row
// for it (platform/printer.h).
bool printer_takes_rows();
void write_print_row(const std::vector<PrintCell>& row);

// Puts a print job that failed after it was handed over (a slow print
// command) to the user in the prompt: Retry runs it again, Ignore drops
// it.  The key wait calls this while it waits.
void poll_print_jobs();

// Names the printer's current (or next) job: its report and the lines of
// one of its pages.
void describe_print_job(const std::string& name, int form_lines);

// Closes a report output: a file is closed and leaves the open-files list;
// for the printer the print job ends (a failing job goes to the prompt).
void close_print_output(uint16_t handle);

// Adds this layer's source of "RPT" entries to the dump's open-files list
// (done at the first open of a report file; again after the list of
// sources was cleared).
void add_print_files_to_dump();

// Full paths of the report files that are open now, in the order opened.
std::vector<std::string> open_print_files();

}  // namespace zv
