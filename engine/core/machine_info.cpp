/*
 * Asks uname for the host's architecture and kernel release, reduces them to a MachineDescription,
 * and formats that as the dump file's two lines. Formatting uses only the description, so it needs
 * no system call.
 */
#include "engine/core/machine_info.h"

#include <sys/utsname.h>

#include <cstdio>

namespace zv {

void parse_release(std::string_view release, unsigned& major, unsigned& minor) {
  major = minor = 0;
  size_t i = 0;
  auto number = [&](unsigned& out) {
    bool any = false;
    while (i < release.size() && release[i] >= '0' && release[i] <= '9') {
      // The value stops growing at six digits, at most 99999 * 10 + 9 = 999999, so it cannot
      // overflow; further digits are still consumed so that the dot is found.
      if (out < 100000) out = out * 10 + unsigned(release[i] - '0');
      ++i;
      any = true;
    }
    return any;
  };
  // Without a leading digit both numbers stay 0.
  if (!number(major)) return;
  if (i < release.size() && release[i] == '.') {
    ++i;
    number(minor);
  }
}

MachineDescription describe_machine() {
  MachineDescription m;
  struct utsname u {};
  if (::uname(&u) == 0) {
    m.machine = u.machine;
    parse_release(u.release, m.os_major, m.os_minor);
  } else {
    m.machine = "unknown";
  }
  std::string_view arch = m.machine;
  bool x86 = arch == "x86_64" || arch == "i386" || arch == "i486" || arch == "i586" ||
             arch == "i686" || arch == "amd64";
  // The format puts "80" in front, giving "80386" or "800".
  m.processor = x86 ? 386 : 0;
#if defined(__SOFTFP__) || defined(__riscv_float_abi_soft) || defined(__NO_FPRS__)
  m.coprocessor = false;
#else
  m.coprocessor = true;
#endif
  return m;
}

std::string format_machine_lines(const MachineDescription& m) {
  char buf[256];
  std::string out;
  std::snprintf(buf, sizeof buf, "Computer  :%s 80%u %s\r\n", m.machine.c_str(), m.processor,
                m.coprocessor ? "8087" : " ");
  out += buf;
  std::snprintf(buf, sizeof buf, "Oper. Sys.:%u.%u\r\n", m.os_major, m.os_minor);
  out += buf;
  return out;
}

}  // namespace zv
