// The command line: the program's own options, and from the other
// arguments to the nine start-up parameter slots X V B E L S M C F.
//
// Options come first in the reading: an argument that begins with "--", or
// with "-" and a letter, is an option ("--help", "-V"); "--" alone ends the
// options, and every argument after it is an item.  The options are known by
// their names only; any other option is a usage error.  No item of the
// parameters begins that way (their switches begin with "/"), so the items
// are read as ever.
//
// The arguments are joined with single blanks into one command tail.  The
// shell has already split the line into arguments, and each of them stays
// one item: an argument that holds a blank, a control character or a comma,
// and an empty argument, is put between double quotes, unless it holds a
// double quote itself (then it is taken as written).  The tail is then
// read:
//
//   1. every character below 0x20 becomes a blank;
//   2. it is split into items: blanks separate items; a comma where an item
//      would begin makes an empty item, a comma right after an item only
//      ends it; an item that begins with a double quote runs to the next
//      double quote (or the end of the line) and keeps its blanks and
//      commas, without the quotes.  At most 18 items: a 19th is an error;
//   3. switch items ("/" and letters, "/BE") set the named slots to a blank;
//   4. keyword items (a slot letter first and a "=" somewhere, "V=5",
//      "VIDEO=5") copy the text after the first "=" into the slot, a blank
//      when that text is empty; letters are taken in the order of the slots
//      and a later item for a letter overwrites an earlier one;
//   5. every other item, empty ones included, fills the next slot not yet
//      given, in slot order; items beyond the last free slot are ignored.
//
// Letters of switches and keywords are compared without regard to case
// (0x61-0x7F compare as the character 0x20 lower).  Slot texts are cut to
// 78 characters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

inline constexpr std::string_view kSlotLetters = "XVBELSMCF";
inline constexpr size_t kSlotCount = 9;
inline constexpr size_t kMaxCommandItems = 18;
inline constexpr size_t kMaxSlotLength = 78;

inline constexpr std::string_view kTooManyArgumentsMessage =
    "\r\nToo many arguments on the command line!\r\n";

// What the options ask for.  Help and version end the program before it
// touches a file or the terminal; an unknown option as well, as a usage
// error.
enum class ProgramRequest : uint8_t { kRun, kHelp, kVersion, kUnknownOption };

struct ProgramOptions {
  ProgramRequest request = ProgramRequest::kRun;
  std::string option;              // kUnknownOption: the option as given
  std::vector<std::string> items;  // the arguments that are parameter items
};

// -h and --help ask for the usage, -V and --version for the version; the
// first option decides.
ProgramOptions read_program_options(std::span<const std::string> arguments);
ProgramOptions read_program_options(int argc, const char* const* argv);  // skips argv[0]

struct StartupParameters {
  // In the order of kSlotLetters: empty, a single blank, or a text.
  std::array<std::string, kSlotCount> slots;
  int parameter_count = 0;  // number (1-9) of the last non-empty slot, 0 if none

  const std::string& slot(char letter) const;
};

// Joins the arguments (without the program name) into a command tail.
std::string build_command_tail(std::span<const std::string> arguments);
std::string build_command_tail(int argc, const char* const* argv);  // skips argv[0]

// Splits a command tail into its items (step 1 and 2 above).  Gives none
// when the tail holds more than kMaxCommandItems items.
std::optional<std::vector<std::string>> split_command_tail(std::string_view tail);

// Reads a command tail into the parameter slots.  Gives none when the tail
// holds too many items.
std::optional<StartupParameters> read_command_line(std::string_view tail);

}  // namespace zv
