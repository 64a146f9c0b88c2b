// Help windows: F1 and Shift-F1 show the help screen of the current help
// topic (the field's or menu item's topic, else the screen's) from the help
// file, in a window next to the cursor area.  The user moves between the
// links of the screen like between the items of a menu, follows them with
// Enter (or PgDn) and goes back with PgUp through the last 100 topics; F1
// goes back to the topic first asked for; Esc ends help.
//
// A missing or damaged help file, or a topic the file does not hold, shows
// one of three messages in a small box in the error colour:
//   "No help is available"                 the file cannot be read or is
//                                          not a help file
//   "Help file cannot be found"            the file was read before but is
//                                          gone now
//   "No help for this topic can be found"  the topic is not in the index
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

inline constexpr int kHelpHistorySize = 100;

// The help file's name; the extension "HLP" is added when the name has
// none.  A name without a folder is looked for in the current directory
// (the data folder), then beside the program: in the program's own folder
// and in <program folder>/../share/zelvantor/ (where it is installed), then
// in each directory of PATH.  Setting the name forgets the loaded index.
void set_help_file_name(std::string name);
const std::string& help_file_name();
// The path the name is found at now, or nullopt.
std::optional<std::string> find_help_file();

// The current help topic: an override (the message window sets the error's
// code string while it waits), else the topic of the innermost open
// screen's current field or item, else the screen's own topic; blank when
// none is named.
std::string current_help_topic();
void set_help_topic_override(std::optional<std::string> topic);

// Shows help for `topic` and returns when the user ends it.  The topic
// "RETURN  " and a blank topic show nothing.
void show_help(std::string_view topic);

// Installs show_help as the key wait's F1 and Shift-F1 hook: the key is
// consumed when the current topic is not blank.
void install_help_key_hook();

// Whether a help window is on the screen now.
bool help_active();

// The topics PgUp goes back through (oldest first), for tests.
const std::vector<std::string>& help_history();

// Forgets the loaded index and the remembered links; for tests.
void reset_help();

}  // namespace zv
