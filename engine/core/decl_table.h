// Declaration tables: entry codes, the entry-size rule, the data-address
// rule and walking a table.
//
// A declaration table is a sequence of entries; each begins with a one-byte
// entry code and its size follows from the code (for a few codes also from a
// byte or a flag inside the entry).  Variables keep their storage in the data
// area that belongs to the table; an entry holds a 24-bit offset into that
// area, stored as one byte with bits 16-23 followed by a little-endian word
// with bits 0-15 (load_off24 / store_off24).  All multi-byte numbers are
// little-endian.
//
// Layouts of the entries the core reads (offset: width meaning).  Entries of
// the other layers (files, keys, reports, screens, pictures) are documented
// with the code that reads them.
//
//   4, 5  procedure / function header (7 + 2p), first entry of a procedure's
//         table:  1: 2 zero;  3: 1 number p of parameters;
//         4: 3 data offset of the p-byte array of passed flags;
//         7: 2p the parameter operands, first parameter first.
//   7     procedure entry (8):  1: 2 zero;  3: 3 offset of the procedure's
//         ProcedureEntry in the global data area;  6: 2 zero.
//   13    BYTE constant (2):    1: 1 value.
//   14    SHORT constant (3):   1: 2 value.
//   15    LONG constant (5):    1: 4 value.
//   16    REAL constant (9):    1: 8 value.
//   17    DECIMAL constant (9): 1: 8 value, stored as a REAL.
//   18    string constant (2 + n): 1: 1 length n;  2: n text.
//   19    picture (25 + 2w): 1: 1 width w;  2: 1 kind byte (bits 0-2 kind,
//         5 = string picture); the rest is the picture layer's.
//   20    reference parameter (5): 1: 1 required declaration code (0: any);
//         2: 3 data offset of its 16-byte slot:
//             0: 4 entry, 4: 4 storage, 8: 4 declaration table,
//             12: 4 data area (far addresses; all 0xFFFFFFFF: not passed).
//         A slot whose storage lies in the long, real or string stack refers
//         to a temporary pushed for a constant argument.
//   21    GROUP (8):   1: 3 data offset;  4: 2 length;  6: 2 member count.
//   22-25 BYTE, SHORT, LONG, REAL variable (4):  1: 3 data offset.
//   26    DECIMAL variable (6):  1: 3 data offset;  4: 1 digits d;
//         5: 1 decimals p.
//   27    STRING variable (5):   1: 3 data offset;  4: 1 length.
//   28    picture string variable (6): 1: 3 data offset;  4: 2 picture operand.
//   29    record (11):  1: 3 data offset;  4: 3 array descriptor (0xFFFFFF);
//         7: 2 length;  9: 2 member count.
//   30-33 BYTE, SHORT, LONG, REAL field (7):  1: 3 data offset;
//         4: 3 data offset of the array descriptor (0xFFFFFF: not an array).
//   34    DECIMAL field (9):  as 30;  7: 1 digits d;  8: 1 decimals p.
//   35    STRING field (8):   as 30;  7: 1 length.
//   36    picture string field (9):  as 30;  7: 2 picture operand.
//   41, 43 memo and file text entry: 1: 3 data offset;  4: 2 length.
//   45    report line (12):  1: 3 data offset;  4: 2 report operand;  8: 2 member count;
//         10: 2 length.
//   47    report string field (7):  1: 3 data offset;  6: 1 length.
//   48    report picture field (8): 1: 3 data offset;  6: 2 picture operand.
//
// Member counts (21, 29, 45) count every entry that follows and belongs to
// the group, the members of nested groups included.
//
// Array descriptor (in the data area): 0: 1 number of dimensions k; then k
// times: 2 element count, 2 stride in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/core/bytes.h"

namespace zv {

// How an entry's size follows from its code.
enum class SizeRule : uint8_t {
  kFixed,          // size = base
  kPlusTwiceByte,  // size = base + 2 x byte at `at`
  kPlusByte,       // size = base + byte at `at`
  kTextFlag,       // size = alt when bit 0x20 of the word at 1 is set, else base
};

// X(code, name, rule, base, at/alt): one row per entry code 0..56, in order.
#define ZV_ENTRY_CODES(X)                      \
  X(0, kEntry0, kFixed, 5, 0)                  \
  X(1, kEntry1, kFixed, 8, 0)                  \
  X(2, kEntry2, kFixed, 3, 0)                  \
  X(3, kEntry3, kFixed, 6, 0)                  \
  X(4, kProcedureHeader, kPlusTwiceByte, 7, 3) \
  X(5, kFunctionHeader, kPlusTwiceByte, 7, 3)  \
  X(6, kEntry6, kFixed, 8, 0)                  \
  X(7, kProcedure, kFixed, 8, 0)               \
  X(8, kEntry8, kFixed, 11, 0)                 \
  X(9, kRepeatGroup, kFixed, 19, 0)            \
  X(10, kMenuItem, kTextFlag, 20, 23)          \
  X(11, kScreenText, kTextFlag, 10, 13)        \
  X(12, kPictureDisplay, kFixed, 11, 0)        \
  X(13, kByteConstant, kFixed, 2, 0)           \
  X(14, kShortConstant, kFixed, 3, 0)          \
  X(15, kLongConstant, kFixed, 5, 0)           \
  X(16, kRealConstant, kFixed, 9, 0)           \
  X(17, kDecimalConstant, kFixed, 9, 0)        \
  X(18, kStringConstant, kPlusByte, 2, 1)      \
  X(19, kPicture, kPlusTwiceByte, 25, 1)       \
  X(20, kReferenceParameter, kFixed, 5, 0)     \
  X(21, kGroup, kFixed, 8, 0)                  \
  X(22, kByteVariable, kFixed, 4, 0)           \
  X(23, kShortVariable, kFixed, 4, 0)          \
  X(24, kLongVariable, kFixed, 4, 0)           \
  X(25, kRealVariable, kFixed, 4, 0)           \
  X(26, kDecimalVariable, kFixed, 6, 0)        \
  X(27, kStringVariable, kFixed, 5, 0)         \
  X(28, kPictureVariable, kFixed, 6, 0)        \
  X(29, kRecord, kFixed, 11, 0)                \
  X(30, kByteField, kFixed, 7, 0)              \
  X(31, kShortField, kFixed, 7, 0)             \
  X(32, kLongField, kFixed, 7, 0)              \
  X(33, kRealField, kFixed, 7, 0)              \
  X(34, kDecimalField, kFixed, 9, 0)           \
  X(35, kStringField, kFixed, 8, 0)            \
  X(36, kPictureField, kFixed, 9, 0)           \
  X(37, kFile, kFixed, 12, 0)                  \
  X(38, kEntry38, kFixed, 0, 0)                \
  X(39, kKey, kPlusTwiceByte, 10, 9)           \
  X(40, kIndex, kPlusTwiceByte, 10, 9)         \
  X(41, kMemo, kFixed, 18, 0)                  \
  X(42, kEntry42, kFixed, 8, 0)                \
  X(43, kFileText, kFixed, 11, 0)              \
  X(44, kReport, kFixed, 15, 0)                \
  X(45, kReportLine, kFixed, 12, 0)            \
  X(46, kEntry46, kFixed, 0, 0)                \
  X(47, kReportStringField, kFixed, 7, 0)      \
  X(48, kReportPictureField, kFixed, 8, 0)     \
  X(49, kScreenHeader, kFixed, 16, 0)          \
  X(50, kEntryField, kFixed, 19, 0)            \
  X(51, kMenuField, kFixed, 21, 0)             \
  X(52, kPauseField, kFixed, 19, 0)            \
  X(53, kPointField, kFixed, 21, 0)            \
  X(54, kPaint, kFixed, 11, 0)                 \
  X(55, kTextAreaField, kFixed, 21, 0)         \
  X(56, kPictureItem, kFixed, 19, 0)

enum EntryCode : uint8_t {
#define ZV_ENTRY_ENUM(code, name, rule, base, at) name = code,
  ZV_ENTRY_CODES(ZV_ENTRY_ENUM)
#undef ZV_ENTRY_ENUM
};

inline constexpr int kEntryCodeCount = 57;  // codes 57 and above have size 0

struct EntrySizeRow {
  SizeRule rule;
  uint8_t base;
  uint8_t at;  // byte position (kPlusTwiceByte, kPlusByte) or the flagged size
};

// The entry-size rule, one row per code 0..56.
extern const EntrySizeRow kEntrySizeRule[kEntryCodeCount];

// Size of the entry at `offset` of `table`; 0 for codes whose size is 0
// (38, 46, 57 and up), nullopt when the bytes the rule needs or the entry
// itself do not fit inside the table.
std::optional<size_t> entry_size(ByteView table, size_t offset);

// Where an entry's storage lies (the data-address rule).
enum class StorageKind : uint8_t {
  kNone,        // no storage (files are in the data area too: see kDataOffset)
  kDataOffset,  // 24-bit offset into the data area at `at`
  kInline,      // value inline in the entry from `at`
  kFarText,     // a far text address at `at` (codes 10 and 11 with flag 0x20)
  kSlot,        // reference parameter: 24-bit offset of its slot at `at`
};
struct StorageRule {
  StorageKind kind = StorageKind::kNone;
  uint8_t at = 0;
};
// The rule for the entry whose bytes start `entry` (needs the flag word of
// codes 10 and 11).
StorageRule storage_rule(ByteView entry);
// The 24-bit data offset of a kDataOffset or kSlot entry; nullopt otherwise
// or when the entry is too short.
std::optional<uint32_t> entry_data_offset(ByteView entry);

// Calls fn(offset, code, size) for every entry from the start of the table
// until the table ends, an entry of size 0 is met, or fn returns false.
// Returns false when the walk met an entry that does not fit (damage).
template <class Fn>
bool walk_table(ByteView table, Fn&& fn) {
  size_t off = 0;
  while (off < table.size()) {
    auto size = entry_size(table, off);
    if (!size) return false;
    if (*size == 0) return true;
    if (!fn(off, *table.u8(off), *size)) return true;
    off += *size;
  }
  return true;
}

// Offset of the entry that follows the one at `offset`; nullopt at the end
// of the table, at a size-0 entry, or on damage.
std::optional<size_t> next_entry(ByteView table, size_t offset);

// Member count of a GROUP (21), record (29) or report line (45); 0 for other
// entries.
uint16_t member_count(ByteView entry);

}  // namespace zv
