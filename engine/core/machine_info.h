// The machine description of the dump file:
//
//   Computer  :<machine> 80<processor> <coprocessor>\r\n
//   Oper. Sys.:<major>.<minor>\r\n
//
// On this system the lines describe the real host:
//   machine      the processor architecture as uname reports it ("x86_64",
//                "aarch64"...);
//   processor    386 on the x86 family (every processor of the family that
//                runs this program passes the 386 tests), 0 on any other
//                architecture ("800": not an 80x86);
//   coprocessor  "8087" when floating point is done in hardware (always on
//                x86-64), else a single blank;
//   major.minor  the kernel release ("6.1" for "6.1.0-13-amd64").
#pragma once

#include <string>
#include <string_view>

namespace zv {

struct MachineDescription {
  std::string machine;
  unsigned processor = 0;  // 86, 186, 286, 386; 0 for none of the family
  bool coprocessor = false;
  unsigned os_major = 0;
  unsigned os_minor = 0;
};

// The host this program runs on.
MachineDescription describe_machine();

// Parses "major.minor..." of a kernel release; missing parts are 0.
void parse_release(std::string_view release, unsigned& major, unsigned& minor);

// The two lines of the dump file.
std::string format_machine_lines(const MachineDescription& m);

}  // namespace zv
