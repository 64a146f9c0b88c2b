// Recovery of a data file whose last ADD or DELETE was cut off (the program
// killed, the machine stopped) between writing the record slot and writing
// the header.
//
// The two writes cannot be made one, so they are ordered to leave a mark
// that OPEN finds with one size check and one status read:
//   - ADD appending a slot writes the slot first: an ADD cut off before its
//     header leaves the file longer than its slots.  The extra bytes are cut
//     off (that ADD did not happen).
//   - ADD reusing a deleted slot writes the slot first, DELETE writes the
//     header first: either, cut off, leaves a deleted chain whose first
//     record is live.  The slots' status bytes then decide: the deleted
//     chain, the deleted count and the first and last live record numbers
//     are made anew from them.
// The key files are not touched; when the cut-off statement had changed
// them in part, they are remade by `tbxutil rebuild`.
#pragma once

#include "engine/data/file_control_block.h"

namespace zv {

// Looks for the marks on an open data file whose header has been read and
// repairs them (written and committed).  Returns true when it repaired
// something.  A failed read or write raises as every data file access does.
bool recover_interrupted_change(FileControlBlock& f);

}  // namespace zv
