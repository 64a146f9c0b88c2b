/*
 * Turns the operands of the record statements into file control blocks and key indexes, then
 * passes the work to the record functions. A statement resolves its operand to a declaration
 * entry, chooses its form by the entry's code and takes the block from a map kept by entry
 * address. Unsuitable operands mostly raise an error, while ordinary results come back as codes
 * that go into the error state. The map is the state the statements share: a block, with the
 * position it holds, lasts from one statement to the next until reset_file_blocks.
 */
#include "engine/data/record_operands.h"

#include <map>
#include <memory>

#include "engine/core/decl_table.h"
#include "engine/core/error_state.h"
#include "engine/core/run_error.h"
#include "engine/core/value.h"
#include "engine/data/record_statements.h"

namespace zv {

namespace {

// A reference to a block stays good while others are added, because the map grows without moving
// what it holds. SET and GET compare block addresses to tell whether a key belongs to a file, so
// an entry must never get a second block.
std::map<FarAddress, std::unique_ptr<FileControlBlock>>& blocks() {
  static std::map<FarAddress, std::unique_ptr<FileControlBlock>> map;
  return map;
}

ValueKind kind_of_field(uint8_t code) {
  switch (code) {
    case kByteField:
      return ValueKind::Byte;
    case kShortField:
      return ValueKind::Short;
    case kLongField:
      return ValueKind::Long;
    case kRealField:
      return ValueKind::Real;
    case kDecimalField:
      return ValueKind::Decimal;
    case kStringField:
    case kPictureField:
      return ValueKind::String;
    default:
      return ValueKind::Other;
  }
}

std::span<uint8_t> storage_of(const EntryRef& e, size_t length) {
  FarAddress a = storage_address(e);
  return std::span<uint8_t>(far_bytes(a, length), length);
}

// The file entry holds the record operand at byte 1, the memo operand at byte 3, the name operand
// at byte 5 and the number of keys at byte 7. The operands are resolved against the entry's own
// module.
FileControlBlock& block_of_entry(const EntryRef& e) {
  auto& map = blocks();
  auto it = map.find(e.entry);
  if (it != map.end()) return *it->second;
  const uint8_t* p = e.bytes.data();
  // The declaration: its head gives the size of the descriptor area.
  FarAddress decl = storage_address(e);
  // The first 160 bytes are viewed alone to learn the size of the area behind them, then the view
  // is taken again at full length: an area of 40 gives 200 bytes.
  uint32_t area = load_u32(far_bytes(decl, 160) + 2);
  std::span<const uint8_t> declaration(far_bytes(decl, 160 + size_t(area)), 160 + size_t(area));
  EntryRef name = resolve_operand_in(load_u16(p + 5), e.module);
  std::string dos_name;
  if (name.code == kStringConstant) {
    auto n = name.bytes.u8(1).value_or(0);
    if (name.bytes.has(2, n))
      dos_name.assign(reinterpret_cast<const char*>(name.bytes.data() + 2), n);
  }
  EntryRef record = resolve_operand_in(load_u16(p + 1), e.module);
  bool is_record = record.code == kRecord;
  std::span<uint8_t> rec;
  if (is_record) rec = storage_of(record, record.bytes.u16(7).value_or(0));
  std::span<uint8_t> memo;
  Operand memo_op = load_u16(p + 3);
  if (memo_op != kOmitted) {
    EntryRef m = resolve_operand_in(memo_op, e.module);
    if (m.code == kMemo) memo = storage_of(m, m.bytes.u16(4).value_or(0));
  }
  // Component kinds from the field entries of the file's keys.
  Operand self = Operand(e.offset() | (e.module == engine().global ? kGlobalBit : 0));
  // There is one list for each key, and a key whose entry is not met in the table keeps an empty
  // one.
  std::vector<std::vector<ValueKind>> kinds(p[7]);
  ByteView table = far_view(e.module.decl_table);
  walk_table(table, [&](size_t off, uint8_t code, size_t size) {
    if ((code == kKey || code == kIndex) && size >= 10) {
      const uint8_t* k = table.data() + off;
      // Key numbers count from 1. Numbers outside the file's range are passed over, which keeps
      // the index k[6] - 1 inside the list.
      if ((load_u16(k + 4) & 0x7FFF) == (self & 0x7FFF) && k[6] >= 1 && k[6] <= kinds.size()) {
        std::vector<ValueKind> v;
        // Component operands start at byte 10 and take two bytes each. The size test stops a count
        // that overruns the entry: 14 bytes with a count of 3 yield two components.
        for (unsigned c = 0; c < k[9] && 10 + 2 * c + 2 <= size; ++c)
          v.push_back(kind_of_field(resolve_operand_in(load_u16(k + 10 + 2 * c), e.module).code));
        kinds[k[6] - 1u] = v;
      }
    }
    return true;
  });
  std::string why;
  auto f = make_file_control_block(dos_name, declaration, rec, memo, kinds, &why);
  // This comes before the map is touched, so a bad declaration leaves no block behind and the next
  // use tries to build it again.
  if (!f) raise_error(kInvalidRecordDeclaration, dos_name);
  // True only for a real record entry whose bytes, together with the prefix, make up exactly the
  // record length of the layout.
  f->record_declared = is_record && rec.size() + kRecordPrefixSize == f->layout.record_length;
  auto& slot = map[e.entry];
  slot = std::move(f);
  return *slot;
}

// The entry an operand names, or an invalid one for the special operands.
EntryRef entry_of(Operand op) {
  if (is_special_operand(op)) return EntryRef{};
  return resolve_operand(op);
}

bool is_key_code(uint8_t code) {
  return code == kKey || code == kIndex;
}

FileControlBlock& file_or_raise(Operand op, int code, const char* text) {
  EntryRef e = entry_of(op);
  if (!e.valid() || e.code != kFile) raise_error(code, text);
  return block_of_entry(e);
}

// The key entry names its file at byte 4 and its own number at byte 6, counted from 1: number 1
// gives index 0, while number 0 gives -1 and raises. The index is written only on success.
FileControlBlock& key_block(const EntryRef& e, int* index) {
  Operand file = load_u16(e.bytes.data() + 4);
  EntryRef fe = resolve_operand_in(file, e.module);
  if (fe.code != kFile) raise_error(kInvalidRecordDeclaration, "ERROR IN SET");
  FileControlBlock& f = block_of_entry(fe);
  int k = int(e.bytes.data()[6]) - 1;
  if (k < 0 || size_t(k) >= f.keys.size()) raise_error(kInvalidRecordDeclaration, f.declared_name);
  *index = k;
  return f;
}

int32_t long_of(Operand op) {
  ValueDescriptor d;
  fetch_operand(op, d, Access::kRead);
  return value_as_long(d);
}

// Zero leaves the error state as the statement's clear_error made it.
void returned(int code) {
  if (code) set_error(code);
}

// A statement that gave up waiting for another program's lock (file_locks.h)
// returns 32, having changed nothing.
template <class Body>
void waiting_statement(Body&& body) {
  try {
    body();
  } catch (const RunError& e) {
    // Only a lock wait that ran out becomes an error code; other run errors go on to the caller.
    if (e.code != kFileAlreadyLocked) throw;
    set_error(kFileAlreadyLocked);
  }
}

}  // namespace

FileControlBlock& file_control_block(Operand file) {
  return file_or_raise(file, kInvalidRecordDeclaration, "ERROR IN OPEN");
}

FileControlBlock& key_file_block(Operand key, int* index) {
  EntryRef e = entry_of(key);
  if (!e.valid() || !is_key_code(e.code)) raise_error(kInvalidRecordDeclaration, "ERROR IN SET");
  return key_block(e, index);
}

// References obtained earlier from file_control_block or key_file_block must not be used after
// this.
void reset_file_blocks() {
  blocks().clear();
}

// OPEN, CREATE and CLOSE do not go through waiting_statement, so a RunError thrown inside them,
// even one about a lock, reaches the caller.
void OPEN(Operand file) {
  clear_error();
  returned(open_file(file_or_raise(file, kInternalNotAFile, "ERROR IN OPEN")));
}

void CREATE(Operand file) {
  clear_error();
  returned(create_file(file_or_raise(file, kInvalidRecordDeclaration, "ERROR IN CREATE")));
}

void CLOSE(Operand file) {
  clear_error();
  returned(close_file(file_or_raise(file, kInvalidRecordDeclaration, "ERROR IN CLOSE")));
}

void SET(Operand first, Operand second) {
  clear_error();
  waiting_statement([&] {
    EntryRef a = entry_of(first);
    if (!a.valid()) raise_error(kInvalidRecordDeclaration, "ERROR IN SET");
    if (a.code == kFile) {
      FileControlBlock& f = block_of_entry(a);
      // The omitted operand is tested first, because the last form fetches whatever is left as a
      // number.
      if (second == kOmitted) return set_file(f);
      EntryRef b = entry_of(second);
      if (b.valid() && is_key_code(b.code)) {
        int k;
        FileControlBlock& kf = key_block(b, &k);
        // The index k counts the keys of kf, so in another file's block it would pick an unrelated
        // key.
        if (&kf != &f) raise_error(kInvalidRecordDeclaration, "ERROR IN SET");
        return set_file_key(f, k);
      }
      return set_file_number(f, uint32_t(long_of(second)));
    }
    if (!is_key_code(a.code)) raise_error(kInvalidRecordDeclaration, "ERROR IN SET");
    int k;
    FileControlBlock& f = key_block(a, &k);
    if (second == kOmitted) return set_key(f, k);
    EntryRef b = entry_of(second);
    if (b.valid() && is_key_code(b.code)) {
      int k2;
      FileControlBlock& f2 = key_block(b, &k2);
      // The second key may belong to another file. set_key_value opens only f, so f2 must be open
      // before its key value is taken.
      open_on_demand(f2, kInternalOpenFailed, "ERROR IN SET");
      return set_key_value(f, k, key_value_of(f2, k2));
    }
    set_key_position(f, k, long_of(second));
  });
}

void NEXT(Operand file) {
  clear_error();
  waiting_statement([&] {
    returned(next_record(file_or_raise(file, kInvalidRecordDeclaration, "ERROR IN NEXT")));
  });
}

void PREVIOUS(Operand file) {
  clear_error();
  waiting_statement([&] {
    returned(previous_record(file_or_raise(file, kInvalidRecordDeclaration, "ERROR IN PREVIOUS")));
  });
}

void SKIP(Operand file, Operand count) {
  clear_error();
  waiting_statement([&] {
    FileControlBlock& f = file_or_raise(file, kInvalidRecordDeclaration, "ERROR IN SKIP");
    skip_records(f, long_of(count));
  });
}

void GET(Operand first, Operand second) {
  clear_error();
  waiting_statement([&] {
    EntryRef a = entry_of(first);
    if (a.valid() && a.code == kFile) {
      FileControlBlock& f = block_of_entry(a);
      EntryRef b = entry_of(second);
      if (b.valid() && is_key_code(b.code)) {
        int k;
        if (&key_block(b, &k) != &f) raise_error(kInvalidRecordDeclaration, "ERROR FROM GET");
        return returned(get_by_key(f, k));
      }
      // A negative number turns into 0 here instead of wrapping round: -1 would otherwise ask for
      // record 4294967295.
      int32_t n = long_of(second);
      return returned(get_record(f, n < 0 ? 0 : uint32_t(n)));
    }
    if (!a.valid() || !is_key_code(a.code))
      raise_error(kInvalidRecordDeclaration, "ERROR FROM GET");
    int k;
    FileControlBlock& f = key_block(a, &k);
    returned(get_by_position(f, k, long_of(second)));
  });
}

void ADD(Operand file) {
  clear_error();
  waiting_statement([&] {
    returned(add_record(file_or_raise(file, kInvalidRecordDeclaration, "ERROR IN ADD")));
  });
}

void PUT(Operand file) {
  clear_error();
  waiting_statement([&] {
    EntryRef e = entry_of(file);
    // A closed file never reaches put_record, but PUT is still noted as its last statement.
    if (e.valid() && e.code == kFile && !block_of_entry(e).is_open()) {
      block_of_entry(e).last_statement = LastStatement::Put;
      return returned(kRecordNotAvailable);
    }
    returned(put_record(file_or_raise(file, kInvalidRecordDeclaration, "ERROR IN PUT")));
  });
}

void DELETE(Operand file) {
  clear_error();
  waiting_statement([&] {
    returned(delete_record(file_or_raise(file, kInvalidRecordDeclaration, "ERROR IN DELETE")));
  });
}

// An operand that is neither file nor key gives 0 without an error. For a key the lookup may wait
// for a lock; if the wait runs out, n keeps its 0 and the error code is set.
int32_t POINTER(Operand file_or_key) {
  EntryRef e = entry_of(file_or_key);
  if (!e.valid()) return 0;
  if (e.code == kFile) return int32_t(pointer_of_file(block_of_entry(e)));
  if (!is_key_code(e.code)) return 0;
  int k;
  FileControlBlock& f = key_block(e, &k);
  int32_t n = 0;
  waiting_statement([&] { n = int32_t(pointer_of_key(f, k)); });
  return n;
}

// Counts through a key only: a file entry gives 0, as any other unsuitable operand does.
int32_t record_count(Operand key) {
  clear_error();
  EntryRef e = entry_of(key);
  if (!e.valid() || !is_key_code(e.code)) return 0;
  int k;
  FileControlBlock& f = key_block(e, &k);
  int32_t n = 0;
  waiting_statement([&] { n = int32_t(record_count_of(f, k)); });
  return n;
}

int32_t file_eof(Operand file) {
  return eof_of(file_or_raise(file, kInvalidRecordDeclaration, "ERROR IN EOF"));
}

int32_t file_bof(Operand file) {
  return bof_of(file_or_raise(file, kInvalidRecordDeclaration, "ERROR IN BOF"));
}

}  // namespace zv
