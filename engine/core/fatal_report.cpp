#include "engine/core/fatal_report.h"

#include "engine/core/error_state.h"
#include "engine/core/error_table.h"

namespace zv {
namespace {

// Codes that stand for DOS failures; their help topic is the common "999".
bool is_dos_type_code(int code) {
  return code == 1 || code == 6 || code == 7 || (code >= 9 && code <= 14) ||
         (code >= 16 && code <= 18);
}

}  // namespace

std::string fatal_message(int code, std::string_view own_message) {
  if (code >= 0 && code <= 64) return std::string(error_table_text(code));
  if (code == kOwnMessage) return std::string(own_message);
  return "** INTERNAL ERROR **";
}

std::string error_code_string(int code) {
  std::string s;
  if (code >= 0 && code <= 64)
    s = is_dos_type_code(code) ? "999" : std::to_string(code);
  else if (code == kOwnMessage)
    s = "999";
  else
    s = "1000";
  // Pads to the fixed width: "47" gets six blanks.
  s.resize(8, ' ');
  return s;
}

FatalReport build_fatal_report(std::string_view where, int code, DosErrorState dos,
                               std::string_view own_message, std::string_view date_text,
                               std::string_view time_text) {
  FatalReport r;
  r.message = fatal_message(code, own_message);
  r.code_string = error_code_string(code);

  int d = dos.error;
  if (d == kAccessDenied && dos.extended == kExtendedSharing) {
    d = 32;
    r.dos_message = "SHARING VIOLATION";
  } else if (d == kAccessDenied && dos.extended == kExtendedDiskFull) {
    d = kExtendedDiskFull;
    r.dos_message = "DISK FULL";
  } else if (d == code) {
    d = 0;
  } else if (d >= 0 && d <= 18) {
    r.dos_message = std::string(error_table_text(d));
  } else {
    r.dos_message = "UNKNOWN DOS ERROR";
  }
  r.dos_error = d;

  r.text.reserve(160 + where.size());
  r.text.append(kProductLine).append(" ").append(kVersionLine).append(" ");
  r.text.append(date_text).append(" ").append(time_text).append("\r\n");
  r.text.append(where).append("\r\n");
  r.text.append("ERROR CODE:").append(std::to_string(code)).append(" ");
  r.text.append(r.message).append("\r\n");
  r.text.append("DOS ERROR :").append(std::to_string(d)).append(" ");
  r.text.append(r.dos_message).append("\r\n");
  return r;
}

}  // namespace zv
