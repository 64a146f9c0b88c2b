// The six files of the sales program as the data tools see them: their
// declarations, which LONG fields hold dates and times, and the opening of a
// file that lives in a given folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/file_control_block.h"
#include "engine/data/file_definition.h"

namespace zv::tools {

struct ProgramFile {
  FileSpec definition;
  std::vector<std::string> date_fields;  // with prefix: "SAL:DATE"
  std::vector<std::string> time_fields;
};

// The six files in the order the program opens them.
const std::vector<ProgramFile>& program_files();

// The file named by its DOS name, its name without extension or its prefix,
// in any letter case ("SALES.DAT", "sales", "SAL"); nullptr when none.
const ProgramFile* find_program_file(std::string_view name);

// The arguments DIR [FILE...] of a command: checks that DIR is a folder and
// that each FILE names a file of the program (no FILE: all six).  On a bad
// argument prints "tbxutil COMMAND: ..." on standard error and returns
// false.
bool folder_and_files(const char* command, const std::vector<std::string>& args,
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

// A message for a run-time error raised by the data layer: "error 36
// (INVALID DATA FILE): /dir/SALES.DAT".
std::string run_error_text(int code, const std::string& text);

}  // namespace zv::tools
