// The critical-error prompt: how the user answers a failing printer or disk.
//
// When printed output or a report file cannot be written (the printer
// command cannot be started or fails, the printer file cannot be opened, the
// disk is full or failing), the output layer asks the user here.  The prompt
// is drawn straight into the screen cells, over whatever is shown, and put
// away again afterwards:
//
//   rows 9-15, columns 21-61   box, double-line frame, error colour
//   row 10, column 23          "File allocation table" (allocation table only)
//   row 11, column 23          "Error on disk C: during write",
//                              "Error on Printer ", "Error on " + device,
//                              or "Memory image corrupt"
//   row 12, column 23          the error type line
//   row 13, column 23          "Action:"; "Retry" at 41, "Abort" at 47 and,
//                              for character devices, "Ignore" at 53, each
//                              first letter in high intensity
//   row 13, column 30          the cursor; the chosen word is written here
//   rows 14-16, column 23      what the device said, when it said anything
//                              (the box then ends one row below it)
//
// Keys are read straight from the platform (no alerts, no key
// redefinition) and taken as upper case: R retries, A aborts, I ignores
// where Ignore is offered; F1 shows the error's help topic when it has one;
// any other key beeps.  A pending Ctrl-Break waits
// until the prompt is gone.  Afterwards the cells are restored and the
// cursor is left hidden (it is back at its place).  Abort ends the program with exit status 2
// through the normal exit path (the exit routines run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv {

// Error types, as a failing device reports them.
inline constexpr int kCritWriteProtected = 0;
inline constexpr int kCritNotReady = 2;
inline constexpr int kCritCrcError = 4;
inline constexpr int kCritSectorNotFound = 8;
inline constexpr int kCritOutOfPaper = 9;
inline constexpr int kCritGeneralFailure = 12;

enum class CriticalDevice {
  kDisk,             // a block device: a file on a drive
  kCharacter,        // a character device: the printer, a serial port...
  kAllocationTable,  // the file allocation table of a block device
};

struct CriticalError {
  CriticalDevice device = CriticalDevice::kDisk;
  int error_type = kCritGeneralFailure;
  char drive = 'C';               // disk: the drive letter
  bool writing = true;            // disk: during a write (else a read)
  std::string name = "PRN     ";  // character device: its 8-character name
  // What the device said (a print command's first lines of error output),
  // shown under the choices, the box growing by a row for each line.
  std::vector<std::string> detail;
  // The help topic F1 shows while the prompt waits; empty: no help.
  std::string help_topic;
};

enum class CriticalAnswer { kRetry, kIgnore };

// The printer as it appears in the prompt.
CriticalError printer_error(int error_type = kCritNotReady);
// A failing write to a file on this system's only drive.
CriticalError disk_write_error(int error_type = kCritGeneralFailure);

// The two text lines the prompt shows for an error (the first one on row 11;
// for an allocation-table error, row 11 holds "Memory image corrupt" and
// row 10 "File allocation table").
std::string critical_error_device_line(const CriticalError& e);
std::string critical_error_type_line(const CriticalError& e);

// Draws the prompt's box and texts into the screen cells (the first half
// of critical_error_prompt, which saves the cells under it first).
void draw_critical_error_prompt(const CriticalError& e);

// Shows the prompt and returns Retry or Ignore; Abort does not return (it
// throws ProgramExit{2}).
CriticalAnswer critical_error_prompt(const CriticalError& e);

}  // namespace zv
