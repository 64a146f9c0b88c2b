// Recovery of a data file whose last change was cut off: the program
// killed, or the machine stopped with writes that had not reached the disk.
//
// After a kill every write made before it is in the file; the writes of a
// statement are ordered to leave a mark that OPEN finds with one size check
// and one status read:
//   - ADD appending a slot writes the slot first: an ADD cut off before its
//     header leaves the file longer than its slots.  The extra bytes are cut
//     off (that ADD did not happen).
//   - ADD reusing a deleted slot writes the slot first, DELETE writes the
//     header first: either, cut off, leaves a deleted chain whose first
//     record is live.  The slots' status bytes then decide: the deleted
//     chain, the deleted count and the first and last live record numbers
//     are made anew from them.
//
// After a power cut the writes not yet synced may each be on the disk or
// not, and a write may be torn at a 512-byte sector boundary.  The header
// (85 bytes in the first sector) is then the old one or the new one; the
// slots may be more or fewer than it counts, and a slot may have lost its
// first sector.  The thorough repair, run when the folder's last run ended
// without closing its files, therefore trusts the slots' status bytes
// alone:
//   - a partial last slot is cut off, and the slot count follows the slots
//     that are whole in the file;
//   - a slot whose status byte is 0 (its first sector never reached the
//     disk: ADD writes 0x01) is made a deleted slot;
//   - the deleted chain, the deleted count and the first and last live
//     record numbers are made anew when they disagree with the statuses.
// The key and memo files are not touched here (folder_repair.h).
//
// For the status byte to decide, a slot that changes between deleted and
// live is written so that a torn write cannot give it the new status with
// old bytes: ADD into a deleted slot writes the link and data first and the
// status byte after them; DELETE writes the status byte first and the link
// after it.  When the slot's bytes span two sectors, a sync stands between
// the two writes (write_slot_in_order, file_control_block.h).
#pragma once

#include <functional>
#include <span>

#include "engine/data/file_control_block.h"

namespace zv {

// A disk writes a sector whole or not at all; a longer write may be torn at
// the sector boundaries by a power cut.
inline constexpr uint64_t kDiskSector = 512;

// Calls fn(n, slot) with the bytes of every slot n from 1 to the slot
// count (prefix, then data), read in runs of slots.  A slot that cannot be
// read whole raises 36.
void for_each_slot(FileControlBlock& f,
                   const std::function<void(uint32_t n, const uint8_t* slot)>& fn);

// Looks for the marks on an open data file whose header has been read and
// repairs them (written and committed); `thorough` adds the checks for what
// a power cut can leave, which read every slot's status.  Returns true when
// it repaired something.  A failed read or write raises as every data file
// access does.
bool recover_interrupted_change(FileControlBlock& f, bool thorough = false);

}  // namespace zv
