// The invariants of a data file with its key and memo files, and check(),
// which walks the files and reports every breach.
//
//  1. The header has the signature (and checksum), the declaration's record
//     length and key count, and a slot count that matches the file size
//     (offset of record 1 + slots x record length).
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
//  5. Order: along the leaves, entries ascend by value, then record number.
//  6. Keys = live records: every entry names a live record and holds the
//     value built from it; every live record whose value is not null (or
//     whose key stores nulls) has exactly one entry; the header's entry
//     count and first and last record numbers match the leaves.
//  7. Memo chains stay inside the memo file, do not loop, hold no more
//     blocks than the memo length needs and share no block with another
//     chain or with the free chain; the free chain stays inside and does
//     not loop.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/data/file_declaration.h"

namespace zv {

struct CheckReport {
  std::vector<std::string> problems;
  bool ok() const { return problems.empty(); }
};

// Checks the data file at data_path (and its key files NAME.Knn and memo
// file NAME.MEM) against its FileDeclaration bytes.  Reads only; never
// raises: damage of any kind is a reported problem.
CheckReport check_data_file(const std::string& data_path, std::span<const uint8_t> declaration,
                            const std::vector<std::vector<ValueKind>>& kinds = {},
                            const std::string& password = {});

}  // namespace zv
