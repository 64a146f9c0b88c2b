// The returned-error state of the engine: the error code of the last
// statement that can return an error, its text, the program's own message
// (error 999) and the last DOS-style error of the file and device layer.
//
// A statement that can return an error calls clear_error() on entry and
// set_error(code) when it fails; the procedure then tests error_code() or
// error_text().  Raised (fatal) errors go through raise_error() instead.
#pragma once

#include <string>

namespace zv {

// Sets the returned error.  For code 999 (kOwnMessage) `text` becomes the
// own message (cut to 80 characters); for other codes `text` is ignored.
void set_error(int code, std::string text = {});
void clear_error();

// The last returned error; 0 = none.
int error_code();

// Empty for 0, the own message for 999, the table text for 1 to 64,
// "UNKNOWN ERROR" for any other code.
std::string error_text();

// The text error_text() gives for a code, without touching the state.
std::string error_text_for(int code);

// The program's own message (the text of error 999).
void set_own_message(std::string text);
const std::string& own_message();

// Last DOS-style error of the file and device layer: the DOS error number
// of the last failed call (0 after one that succeeded) and, for an access
// refusal (5), the extended error (32 = sharing violation).
void set_dos_error(int dos_error, int extended_error = 0);
int last_dos_error();
int last_extended_error();

// Records the DOS error that corresponds to a POSIX errno value (0 clears
// it).  `sharing` marks a refusal caused by another program's hold on the
// file (a lock or open conflict): it is reported as access denied with the
// sharing-violation extended error.
void set_dos_error_from_errno(int err, bool sharing = false);
int dos_error_from_errno(int err);

// The extended errors of an access refusal (5): another program's hold, and
// a full disk (a write that found no room, as DOS reports a short write).
inline constexpr int kExtendedSharing = 32;
inline constexpr int kExtendedDiskFull = 39;
bool last_error_is_disk_full();

// The system's own reason (errno) of the last failure recorded through
// set_dos_error_from_errno, 0 when none was, and the file it concerned
// where the caller named one (set_failed_path).  Tools give these to the
// user rather than the DOS number alone.
int last_system_error();
void set_failed_path(std::string path);
const std::string& last_failed_path();

// Start-of-run state: no error, empty own message, no DOS error.
void reset_error_state();

}  // namespace zv
