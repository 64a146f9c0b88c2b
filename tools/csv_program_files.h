// The six files of the sales program as the data tools see them: their
// declarations, the forms their fields take in text (dates, times, ZIP codes
// and telephone numbers, the notes area), and the opening of a file that
// lives in a given folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/file_control_block.h"
#include "engine/data/file_definition.h"
#include "tools/csv_fields.h"

namespace zv::tools {

struct ProgramFile {
  FileDescription definition;
  FieldForms forms;
};

// The six files in the order the program opens them.
const std::vector<ProgramFile>& program_files();

// The file named by its DOS name, its name without extension or its prefix,
// in any letter case ("SALES.DAT", "sales", "SAL"); nullptr when none.
const ProgramFile* find_program_file(std::string_view name);

// The arguments DIR [FILE...] of a command: checks that each FILE names a
// file of the program (no FILE: all six) and that DIR is a folder.  On a bad
// argument prints "tbxutil COMMAND: ..." on standard error and returns the
// exit status (kExitUsage for a FILE, kExitFindings for the folder, as
// check_folder); kExitOk otherwise.
int folder_and_files(const char* command, const std::vector<std::string>& args,
                     std::vector<const ProgramFile*>& files);

// DIR/NAME.DAT, DIR made absolute.
std::string data_path_in(const std::string& dir, const ProgramFile& file);

// A control block for the file in dir (not opened yet).
std::unique_ptr<FileControlBlock> file_block_in(const std::string& dir, const ProgramFile& file);

// The key of a file named with or without its prefix, in any letter case;
// -1 when the file has no such key.
int find_key(const FileLayout& layout, std::string_view name);

// The key's name without trailing blanks ("SAL:COMSALESKEY").
std::string key_name(const KeyDescriptor& key);

// OPEN for a tool that only reads the file (export): read-only, beside a
// running program, changing no byte.
int open_for_reading(FileControlBlock& f);
// OPEN for a tool that changes the file (import, rebuild); the program
// running on the folder makes it fail.
int open_for_writing(FileControlBlock& f);
// The message of an error that OPEN returned: "in use by the program" when
// the program holds the folder, the error and its text otherwise (with the
// remedy for a key file that must be rebuilt).
std::string open_error_text(int code);
// The whole message of an OPEN (or a folder lock) of the file `name` that
// failed with `code`: when another program holds the folder, who holds it
// ("DIR is in use by anna (pid 4242), bob (pid 4250): NAME can be changed
// only while no program has the folder open", given the folder `dir`), or
// "NAME: in use by the program" when that cannot be told; a failure of the system names the file it
// concerned, which may be a key, memo or lock file, with the system's
// reason ("/dir/COMPANY.K01: cannot be opened: Permission denied",
// "/dir/ZELVANTOR.LCK: disk full"); otherwise "NAME: " and open_error_text.
std::string open_failure(const std::string& name, int code, const std::string& dir = {});

// A message for a run-time error raised by the data layer: "error 36
// (INVALID DATA FILE): /dir/SALES.DAT".
std::string run_error_text(int code, const std::string& text);

}  // namespace zv::tools
