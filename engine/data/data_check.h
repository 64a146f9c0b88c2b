// The invariants of a data file with its key and memo files, and
// check_data_file(), which walks the files and reports every breach.
//
//  1. The header has the signature (and checksum) and agrees with the
//     declaration: attributes (0x10 never set), record length, key, field,
//     picture and array counts, memo length, offset of record 1, and the
//     descriptors that follow it; no transaction mark is set; the slot count
//     matches the file size (offset of record 1 + slots x record length).
//  2. The deleted chain runs from the header's first deleted record through
//     deleted slots only, without a loop, and holds every deleted slot: its
//     length is the header's deleted count.
//  3. The first and last live record numbers are the lowest and highest
//     slots without the deleted bit (0 when there are none).
//  4. Key tree shape: the root has no parent and no neighbours; every node
//     in use is reached once from the root; all leaves lie at the depth;
//     entry counts stay within the node capacity and only the root may be
//     empty; each child names its parent; each upper entry holds its
//     child's highest value; the nodes of each level are chained left to
//     right by next and previous; the last leaf is the rightmost leaf; no
//     node number exceeds the number of nodes, and unused nodes are zero.
//  5. Order: along the leaves, entries ascend by value, then record number;
//     a key without attribute 0x10 (duplicates) holds no value twice.
//  6. Keys = live records: every entry names a live record and holds the
//     value built from it; every live record whose value is not null (or
//     whose key stores nulls) has exactly one entry; the header's entry
//     count and first and last record numbers match the leaves.
//  7. Memo chains stay inside the memo file, do not loop, hold no more
//     blocks than the memo length needs and share no block with another
//     chain or with the free chain, and the last block of each memo is
//     zero-filled after its text; the free chain stays inside and does not
//     loop.
//
// The marks that an ADD or DELETE cut off between slot and header leaves
// (data_recovery.h) are breaches of 1 and 2 that OPEN mends; the report
// tells them apart.
//
// The check streams: it reads each file in pieces and holds, besides one
// status byte per slot, the entries of one key at a time.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/data/file_declaration.h"

namespace zv {

struct CheckReport {
  std::vector<std::string> problems;
  // Among the problems are the marks of a change cut off between slot and
  // header, which OPEN (and tbxutil rebuild) mend.
  bool cut_off_change = false;
  bool ok() const { return problems.empty(); }
};

// Checks the data file at data_path (and its key files NAME.Knn and memo
// file NAME.MEM) against its FileDeclaration bytes.  Opens them read-only
// and changes no byte; never raises: damage of any kind is a reported
// problem, each naming its file.
CheckReport check_data_file(const std::string& data_path, std::span<const uint8_t> declaration,
                            const std::vector<std::vector<ValueKind>>& kinds = {},
                            const std::string& password = {});

}  // namespace zv
