// The record statements as the procedures call them: operands name file and
// key entries of a declaration table (see file_decl_builder.h).  Each
// statement finds the file's control block (made at its first use from the
// file entry), clears error_code on entry and sets it when it returns an
// error; POINTER, EOF and BOF leave error_code alone (record_count clears
// it like the statements).
#pragma once

#include <cstdint>

#include "engine/core/operand.h"
#include "engine/data/file_control_block.h"

namespace zv {

void OPEN(Operand file);
void CREATE(Operand file);
void CLOSE(Operand file);
// SET(file), SET(file, key), SET(file, number), SET(key), SET(key, key),
// SET(key, position): the forms follow from the operands' entries.
void SET(Operand first, Operand second = kOmitted);
void NEXT(Operand file);
void PREVIOUS(Operand file);
void SKIP(Operand file, Operand count);
// GET(file, number), GET(file, key), GET(key, position).
void GET(Operand first, Operand second);
void ADD(Operand file);
void PUT(Operand file);
void DELETE(Operand file);
int32_t POINTER(Operand file_or_key);
int32_t record_count(Operand key);
int32_t file_eof(Operand file);
int32_t file_bof(Operand file);

// The control block behind a file entry (made at first use), and the file
// and key index of a key entry.  Tools and tests reach the blocks this way.
FileControlBlock& file_control_block(Operand file);
FileControlBlock& key_file_block(Operand key, int* index);

// Forgets every control block (closing the files); for tests and for a
// newly installed program.
void reset_file_blocks();

}  // namespace zv
