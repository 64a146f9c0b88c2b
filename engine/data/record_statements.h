// The record statements on a file's control block: OPEN, CREATE, CLOSE,
// SET, NEXT, PREVIOUS, SKIP, GET, ADD, PUT, DELETE and the functions
// POINTER, record_count, EOF and BOF.
//
// Statements that return an error give its code (0: success); the caller
// stores it as error_code; the codes are named in engine/core/error_table.h.  Raised errors leave
// through raise_error(). Keys are named by their index in the file's keys (declaration order).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/error_table.h"
#include "engine/data/file_control_block.h"

namespace zv {

int open_file(FileControlBlock& f);
int create_file(FileControlBlock& f);
int close_file(FileControlBlock& f);
// Closes every file that is open (the program's end).
void close_all_files();

// SET: record order (file) or key order (key).
void set_file(FileControlBlock& f);
void set_file_number(FileControlBlock& f, uint32_t n);
void set_file_key(FileControlBlock& f, int key);
void set_key(FileControlBlock& f, int key);
// SET(key, key2): value is key2's value built from the record buffer.
void set_key_value(FileControlBlock& f, int key, const std::vector<uint8_t>& value);
void set_key_position(FileControlBlock& f, int key, int32_t n);

int next_record(FileControlBlock& f);
int previous_record(FileControlBlock& f);
void skip_records(FileControlBlock& f, int32_t count);

int get_record(FileControlBlock& f, uint32_t n);
int get_by_key(FileControlBlock& f, int key);
int get_by_position(FileControlBlock& f, int key, int32_t n);
int add_record(FileControlBlock& f);
int put_record(FileControlBlock& f);
int delete_record(FileControlBlock& f);
// Removes every record of the file at once, as one action: the data file
// keeps its header (no slots) and field descriptions, each key file its
// header and an empty root, the memo file its header with an empty free
// chain: the files as CREATE makes them.  The sequence starts anew.
// Returns 0 or 33 when the file is not open.
int remove_all_records(FileControlBlock& f);

uint32_t pointer_of_file(const FileControlBlock& f);
uint32_t pointer_of_key(FileControlBlock& f, int key);
uint32_t record_count_of(FileControlBlock& f, int key);
bool eof_of(const FileControlBlock& f);
bool bof_of(const FileControlBlock& f);

// The statement text of a file that is opened on the way ("ERROR IN SET"...)
// used when that open fails.
void open_on_demand(FileControlBlock& f, int code_on_failure, const char* text);

}  // namespace zv
