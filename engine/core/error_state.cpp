/*
 * Keeps one process-wide record of errors in two independent parts: the code and message that a
 * statement returns, and the DOS-style numbers with the errno and path behind them. Setting or
 * clearing one part leaves the other alone; only reset_error_state() clears both. An errno is
 * translated to a DOS number when it is recorded, and the getters just read the stored result.
 */
#include "engine/core/error_state.h"

#include <cerrno>

#include "engine/core/error_table.h"

namespace zv {
namespace {

constexpr size_t kOwnMessageSize = 80;

struct ErrorState {
  int code = 0;
  std::string own_message;
  int dos_error = 0;
  int extended_error = 0;
  int system_error = 0;
  std::string failed_path;
};

ErrorState& state() {
  static ErrorState s;
  return s;
}

}  // namespace

// An own message stays stored when another code is set, but code 999 without a text replaces it
// with an empty one.
void set_error(int code, std::string text) {
  state().code = code;
  if (code == kOwnMessage) set_own_message(std::move(text));
}

void clear_error() {
  state().code = 0;
}

int error_code() {
  return state().code;
}

std::string error_text_for(int code) {
  if (code == 0) return {};
  if (code == kOwnMessage) return state().own_message;
  if (code >= 1 && code <= 64) return std::string(error_table_text(code));
  return "UNKNOWN ERROR";
}

std::string error_text() {
  return error_text_for(state().code);
}

void set_own_message(std::string text) {
  if (text.size() > kOwnMessageSize) text.resize(kOwnMessageSize);
  state().own_message = std::move(text);
}

const std::string& own_message() {
  return state().own_message;
}

// Leaves system_error and failed_path as they were; set_dos_error_from_errno() updates those
// itself.
void set_dos_error(int dos_error, int extended_error) {
  state().dos_error = dos_error;
  state().extended_error = extended_error;
}

int last_dos_error() {
  return state().dos_error;
}
int last_extended_error() {
  return state().extended_error;
}

int dos_error_from_errno(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EAGAIN:
    case ENOSPC:  // a full disk: DOS's short write
    case EDQUOT:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
      return kInsufficientMemory;
    case EINVAL:
      return kInvalidFunctionNumber;
    case ENXIO:
    case ENODEV:
      return kInvalidDrive;
    case EXDEV:
      return kNotSameDevice;
    default:
      return 31;  // DOS "general failure": beyond the table, shown as UNKNOWN DOS ERROR
  }
}

void set_dos_error_from_errno(int err, bool sharing) {
  // A sharing refusal ignores err: it is stored as 5 with extended error 32, and the system errno
  // becomes 0.
  if (sharing) {
    set_dos_error(kAccessDenied, kExtendedSharing);
    state().system_error = 0;
    state().failed_path.clear();
    return;
  }
  const bool full = err == ENOSPC || err == EDQUOT;
  // ENOSPC gives 5 with extended error 39, while EACCES gives 5 with 0; only the extended error
  // keeps a full disk apart from a plain refusal.
  set_dos_error(dos_error_from_errno(err), full ? kExtendedDiskFull : 0);
  state().system_error = err;
  // The path of an earlier failure is dropped here, so a caller has to name its file after this
  // call, not before.
  state().failed_path.clear();
}

bool last_error_is_disk_full() {
  return state().dos_error == kAccessDenied && state().extended_error == kExtendedDiskFull;
}

int last_system_error() {
  return state().system_error;
}
void set_failed_path(std::string path) {
  state().failed_path = std::move(path);
}
const std::string& last_failed_path() {
  return state().failed_path;
}

void reset_error_state() {
  state() = ErrorState{};
}

}  // namespace zv
