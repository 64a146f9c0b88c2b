// SET, NEXT, PREVIOUS and SKIP: choosing an order and moving through it.
#include "engine/core/run_error.h"
#include "engine/data/file_locks.h"
#include "engine/data/memo_file.h"
#include "engine/data/record_statements.h"

namespace zv {

namespace {

// kPosCurrent is not among these, so a SET moves the position without disowning the record last
// read. NEXT and PREVIOUS drop that flag.
constexpr uint16_t kSetClears =
    kPosBof | kPosEof | kPosTakeNext | kPosTakePrevious | kPosStart | kPosRefind;

// At most one key carries a watch, the one that gives the order, and -1 leaves none. The watch
// points into f itself, so f must stay at its address while the watch is in place.
void watch_key(FileControlBlock& f, int key) {
  for (size_t i = 0; i < f.keys.size(); ++i) f.keys[i].watch = KeyWatch{};
  f.sequence_key = key;
  if (key >= 0) f.keys[size_t(key)].watch = KeyWatch{&f.key_position, &f.flags, &f.position};
}

void begin_set(FileControlBlock& f) {
  f.last_statement = LastStatement::Set;
  open_on_demand(f, kInternalOpenFailed, "ERROR IN SET");
  f.flags &= uint16_t(~kSetClears);
}

void begin_record_order(FileControlBlock& f) {
  begin_set(f);
  f.sequence_mode = kSequenceRecord;
  watch_key(f, -1);
}

KeyControlBlock& begin_key_order(FileControlBlock& f, int key) {
  begin_set(f);
  f.sequence_mode = kSequenceKey;
  watch_key(f, key);
  KeyControlBlock& k = f.keys[size_t(key)];
  if (!k.open) raise_error(kFileNotOpen, "ERROR IN SET");
  return k;
}

// A node without a right neighbour ends the chain, and its last index is the last entry: index 2
// in a node of 3. An empty node counts as neither last nor first.
bool at_key_last(const KeyPosition& p) {
  return p.node.count() > 0 && p.node.next() == 0 && p.index + 1 == int(p.node.count());
}
bool at_key_first(const KeyPosition& p) {
  return p.node.count() > 0 && p.node.prev() == 0 && p.index == 0;
}

// The position entry takes the entry at the key position.
void remember_position_entry(FileControlBlock& f, KeyControlBlock& k) {
  KeyPosition& p = f.key_position;
  // With no entry under the position, the entry saved earlier is kept.
  if (p.node.count() == 0 || p.index < 0 || p.index >= int(p.node.count())) return;
  const uint8_t* e = k.entry(p.node, unsigned(p.index));
  k.position_entry.assign(e, e + k.entry_length());
}

void take_result(FileControlBlock& f, const SearchResult& r) {
  f.key_position.node = r.node;
  f.key_position.node_no = r.node_no;
  f.key_position.index = r.index;
}

// Finds the key position again from the saved position entry.  Returns
// whether the saved entry itself was found.
bool refind(FileControlBlock& f, KeyControlBlock& k) {
  // A position entry is the record number in 4 bytes, followed by the key value.
  uint32_t rec = load_u32(k.position_entry.data());
  std::vector<uint8_t> value(k.position_entry.begin() + 4, k.position_entry.end());
  SearchResult r = key_search_entry(k, rec, value);
  // The search for value and record number together ran past the last entry. After a SET by value
  // the record number is not essential, so the value is tried alone.
  if (r.outcome == kFoundEnd && (f.flags & kPosSetByValue)) r = key_search(k, value);
  take_result(f, r);
  // One more than the slot count is out of range: with 50 slots the position becomes 51, which
  // NEXT takes and reports as the end.
  f.position = r.outcome == kFoundEnd ? f.header.slot_count + 1 : r.record;
  f.flags &= uint16_t(~kPosRefind);
  return r.outcome == kFoundEqual;
}

// Reading the record at the position; false for a deleted slot.
bool read_at_position(FileControlBlock& f) {
  uint8_t status = read_record(f, f.position);
  return !(status & kStatusDeleted);
}

void finish_read(FileControlBlock& f) {
  if (f.sequence_mode == kSequenceKey) {
    KeyControlBlock& k = f.keys[size_t(f.sequence_key)];
    // The entry of the record just read is saved, so that refind can return to this place once
    // kPosRefind is set.
    const std::vector<uint8_t>& value = saved_key_value(f, size_t(f.sequence_key));
    store_u32(k.position_entry.data(), f.position);
    std::copy(value.begin(), value.end(), k.position_entry.begin() + 4);
  }
  f.flags |= kPosCurrent;
  f.current = f.position;
  read_memo(f);
}

}  // namespace

void set_file(FileControlBlock& f) {
  open_on_demand(f, 1024, "ERROR IN SET");
  StatementLock lock(f, DosFile::Lock::kShared);
  begin_record_order(f);
  if (f.live_count() == 0) {
    f.position = 0;
    f.flags |= kPosBof | kPosEof;
    return;
  }
  // Position 1 only holds the place: kPosStart sends NEXT to the first slot and PREVIOUS to the
  // last live one.
  f.flags |= kPosStart | kPosTakeNext | kPosTakePrevious;
  f.position = 1;
}

void set_file_number(FileControlBlock& f, uint32_t n) {
  open_on_demand(f, 1024, "ERROR IN SET");
  StatementLock lock(f, DosFile::Lock::kShared);
  begin_record_order(f);
  if (f.live_count() == 0) {
    f.position = 0;
    f.flags |= kPosBof | kPosEof;
    return;
  }
  // Numbers off either end are pulled in and the end is flagged. With 10 slots, 15 becomes 10 with
  // kPosEof, and 0 becomes 1 with kPosBof. The slot may be a deleted one, which NEXT and PREVIOUS
  // then pass over.
  if (n > f.header.slot_count) {
    f.flags |= kPosEof;
    n = f.header.slot_count;
  }
  if (n == 0) {
    f.flags |= kPosBof;
    n = 1;
  }
  f.flags |= kPosTakeNext | kPosTakePrevious;
  f.position = n;
}

// The key serves only to find the starting record. The mode stays record order, so the moves that
// follow go by slot number.
void set_file_key(FileControlBlock& f, int key) {
  open_on_demand(f, 1024, "ERROR IN SET");
  StatementLock lock(f, DosFile::Lock::kShared);
  begin_record_order(f);
  if (f.live_count() == 0) {
    f.position = 0;
    f.flags |= kPosBof | kPosEof;
    return;
  }
  KeyControlBlock& k = f.keys[size_t(key)];
  if (!k.open) raise_error(kFileNotOpen, "ERROR IN SET");
  if (k.header.entries == 0) {
    f.position = 0;
    f.flags |= kPosBof | kPosEof;
    return;
  }
  SearchResult r = key_search(k, key_value_of(f, key));
  // The value lies beyond the last entry. The position goes to the key's last record, which
  // PREVIOUS reads as it is and NEXT steps away from.
  if (r.outcome == kFoundEnd) {
    f.flags |= kPosEof | kPosTakePrevious;
    f.position = k.header.last_record;
    return;
  }
  bool exact = r.outcome == kFoundEqual;
  f.position = r.record;
  if (r.record == f.header.first_live && !exact) f.flags |= kPosBof;
  f.flags |= kPosTakeNext;
  // On an exact match either direction reads the record found. Otherwise PREVIOUS must step back
  // first, since this record comes after the value sought.
  if (exact) f.flags |= kPosTakePrevious;
}

void set_key(FileControlBlock& f, int key) {
  open_on_demand(f, 1024, "ERROR IN SET");
  StatementLock lock(f, DosFile::Lock::kShared);
  KeyControlBlock& k = begin_key_order(f, key);
  if (k.header.entries == 0) {
    f.position = 0;
    f.key_position = KeyPosition{};
    f.flags |= kPosBof | kPosEof | kPosTakeNext | kPosTakePrevious | kPosSetByValue;
    return;
  }
  // No entry is looked up yet: kPosStart makes the first NEXT, PREVIOUS or SKIP fetch the first or
  // last one.
  f.flags |= kPosStart | kPosTakeNext | kPosTakePrevious | kPosSetByValue;
}

void set_key_value(FileControlBlock& f, int key, const std::vector<uint8_t>& value) {
  open_on_demand(f, 1024, "ERROR IN SET");
  StatementLock lock(f, DosFile::Lock::kShared);
  KeyControlBlock& k = begin_key_order(f, key);
  if (k.header.entries == 0) {
    f.position = 0;
    f.key_position = KeyPosition{};
    f.flags |= kPosBof | kPosEof | kPosTakeNext | kPosTakePrevious | kPosSetByValue;
    return;
  }
  std::vector<uint8_t> v = value;
  // A short value is filled with blanks and a long one cut, so that it fits the position entry
  // below: AB under a 5-byte key gets three blanks.
  v.resize(k.key_length(), ' ');
  SearchResult r = key_search(k, v);
  // The value asked for is saved, not the one found, so a later refind searches for it again.
  std::copy(v.begin(), v.end(), k.position_entry.begin() + 4);
  if (r.outcome == kFoundEnd) {
    f.position = key_last(k, f.key_position);
    f.flags |= kPosEof | kPosTakePrevious;
  } else {
    bool exact = r.outcome == kFoundEqual;
    take_result(f, r);
    f.position = r.record;
    if (r.record == k.header.first_record && !exact) f.flags |= kPosBof;
    f.flags |= kPosTakeNext;
    // Say the key holds 10 and 30 and the value is 20: the search lands on 30, NEXT reads it and
    // PREVIOUS steps back to 10. Had the value been 30, both would read 30.
    if (exact)
      f.flags |= kPosTakePrevious;
    else
      f.flags &= uint16_t(~kPosTakePrevious);
  }
  store_u32(k.position_entry.data(), f.position);
  f.flags |= kPosSetByValue;
}

void set_key_position(FileControlBlock& f, int key, int32_t n) {
  open_on_demand(f, 1024, "ERROR IN SET");
  StatementLock lock(f, DosFile::Lock::kShared);
  KeyControlBlock& k = begin_key_order(f, key);
  if (k.header.entries == 0) {
    f.position = 0;
    f.key_position = KeyPosition{};
    f.flags |= kPosBof | kPosEof | kPosTakeNext | kPosTakePrevious | kPosSetByValue;
    return;
  }
  // The wider type lets a negative n compare properly with the entry count. With 8 entries, 20
  // becomes 8 with kPosEof, and -3 becomes 1 with kPosBof.
  int64_t m = n;
  if (m > int64_t(k.header.entries)) {
    f.flags |= kPosEof;
    m = k.header.entries;
  }
  if (m < 1) {
    f.flags |= kPosBof;
    m = 1;
  }
  SearchResult r = key_locate_position(k, uint32_t(m));
  take_result(f, r);
  f.position = r.record;
  remember_position_entry(f, k);
  f.flags |= kPosTakeNext | kPosTakePrevious | kPosSetByValue;
}

// Each pass works out a position from the flags, and the loop ends at the first slot that is not
// deleted. A start or take flag is used up by the pass that acts on it, so after a deleted slot
// the following pass steps on. When no record is left, the old position is put back.
int next_record(FileControlBlock& f) {
  f.last_statement = LastStatement::Next;
  if (!f.is_open()) {
    f.flags |= kPosEof;
    return kRecordNotAvailable;
  }
  StatementLock lock(f, DosFile::Lock::kShared);
  if (f.header.slot_count == 0) {
    f.flags |= kPosEof;
    return kRecordNotAvailable;
  }
  f.flags &= uint16_t(~(kPosBof | kPosEof | kPosCurrent | kPosTakePrevious));
  const uint32_t old = f.position;
  for (uint32_t guard = 0;; ++guard) {
    // A sound sequence visits no slot twice, so more passes than slots mean a key chain that runs
    // in a circle. With 10 slots the error comes at guard 12.
    if (guard > f.header.slot_count + 1) raise_error(kInvalidDataFile, f.path);
    if (f.sequence_mode == kSequenceRecord) {
      if (f.flags & kPosStart) {
        f.flags &= uint16_t(~(kPosStart | kPosTakeNext));
        f.position = 1;
      } else if (f.flags & kPosTakeNext) {
        f.flags &= uint16_t(~kPosTakeNext);
      } else {
        ++f.position;
      }
    } else if (f.sequence_mode == kSequenceKey) {
      KeyControlBlock& k = f.keys[size_t(f.sequence_key)];
      if (!k.open) raise_error(kFileNotOpen, "ERROR IN NEXT");
      if (f.flags & kPosStart) {
        f.flags &= uint16_t(~(kPosStart | kPosTakeNext | kPosSetByValue | kPosRefind));
        f.position = key_first(k, f.key_position, 1);
      } else {
        if (f.flags & kPosRefind) {
          bool by_value = f.flags & kPosSetByValue;
          bool found = refind(f, k);
          // After a SET by value the entry has not been read yet, and if the saved entry is gone,
          // refind stands on the one after it. Either way NEXT must read that entry; stepping
          // would miss it. Only an entry already read and found again is stepped over.
          if (by_value || !found)
            f.flags |= kPosTakeNext;
          else
            f.flags &= uint16_t(~kPosTakeNext);
        }
        // The SET by value counts for the first move only; after that the position is that of a
        // record read.
        f.flags &= uint16_t(~kPosSetByValue);
        if (f.flags & kPosTakeNext)
          f.flags &= uint16_t(~kPosTakeNext);
        else
          f.position = key_next(k, f.key_position, f.header.slot_count);
      }
    } else {
      f.flags |= kPosEof;
      return kRecordNotAvailable;
    }
    if (f.position == 0) {
      f.position = old;
      f.flags |= kPosEof;
      return kRecordNotAvailable;
    }
    // Taking the old position again keeps PREVIOUS right: with 10 slots, NEXT after slot 10 fails,
    // and PREVIOUS then reads slot 10, not slot 9.
    if (f.position > f.header.slot_count) {
      f.position = old;
      f.flags |= kPosTakePrevious | kPosEof;
      return kRecordNotAvailable;
    }
    if (read_at_position(f)) break;
  }
  if (f.sequence_mode == kSequenceRecord) {
    // The end is flagged together with the last record, not by the failing read after it, so a
    // loop may test for the end before each NEXT.
    if (f.position == f.header.last_live) f.flags |= kPosEof;
  } else if (at_key_last(f.key_position)) {
    f.flags |= kPosEof;
  }
  finish_read(f);
  f.flags &= uint16_t(~kPosTakeNext);
  return 0;
}

// The mirror of next_record, with the two ends and the two take flags exchanged. The rule after a
// refind differs, because searches land on or after the value and never before it.
int previous_record(FileControlBlock& f) {
  f.last_statement = LastStatement::Previous;
  if (!f.is_open()) {
    f.flags |= kPosBof;
    return kRecordNotAvailable;
  }
  StatementLock lock(f, DosFile::Lock::kShared);
  if (f.header.slot_count == 0) {
    f.flags |= kPosBof;
    return kRecordNotAvailable;
  }
  f.flags &= uint16_t(~(kPosBof | kPosEof | kPosCurrent | kPosTakeNext));
  const uint32_t old = f.position;
  for (uint32_t guard = 0;; ++guard) {
    if (guard > f.header.slot_count + 1) raise_error(kInvalidDataFile, f.path);
    if (f.sequence_mode == kSequenceRecord) {
      if (f.flags & kPosStart) {
        f.flags &= uint16_t(~(kPosStart | kPosTakePrevious));
        f.position = f.header.last_live;
      } else if (f.flags & kPosTakePrevious) {
        f.flags &= uint16_t(~kPosTakePrevious);
      } else {
        --f.position;
      }
    } else if (f.sequence_mode == kSequenceKey) {
      KeyControlBlock& k = f.keys[size_t(f.sequence_key)];
      if (!k.open) raise_error(kFileNotOpen, "ERROR IN PREVIOUS");
      if (f.flags & kPosStart) {
        f.flags &= uint16_t(~(kPosStart | kPosTakePrevious | kPosSetByValue | kPosRefind));
        f.position = key_last(k, f.key_position);
      } else {
        if (f.flags & kPosRefind) {
          bool by_value = f.flags & kPosSetByValue;
          bool found = refind(f, k);
          // The entry is read in place only if SET chose it and it is still there. If it is gone,
          // refind stands on the following entry, and one step back gives the right one: with 20
          // deleted between 10 and 30, it lands on 30 and steps to 10.
          if (by_value && found)
            f.flags |= kPosTakePrevious;
          else
            f.flags &= uint16_t(~kPosTakePrevious);
        }
        f.flags &= uint16_t(~kPosSetByValue);
        if (f.flags & kPosTakePrevious)
          f.flags &= uint16_t(~kPosTakePrevious);
        else
          f.position = key_previous(k, f.key_position);
      }
    } else {
      f.flags |= kPosBof;
      return kRecordNotAvailable;
    }
    // Here the old position was the first one, so NEXT is told to read it again rather than step
    // past it.
    if (f.position == 0) {
      f.position = old;
      f.flags |= kPosTakeNext | kPosBof;
      return kRecordNotAvailable;
    }
    // Position 0, as SET leaves it when there are no live records, wraps to 4294967295 when
    // stepped back and ends here.
    if (f.position > f.header.slot_count) {
      f.position = old;
      f.flags |= kPosBof;
      return kRecordNotAvailable;
    }
    if (read_at_position(f)) break;
  }
  if (f.sequence_mode == kSequenceRecord) {
    if (f.position == f.header.first_live) f.flags |= kPosBof;
  } else if (at_key_first(f.key_position)) {
    f.flags |= kPosBof;
  }
  finish_read(f);
  f.flags &= uint16_t(~kPosTakePrevious);
  return 0;
}

// Moves the position over live records without reading the one it stops at; kPosCurrent is left
// alone. A positive count goes forward, a negative one back, and 0 changes only last_statement.
void skip_records(FileControlBlock& f, int32_t count) {
  f.last_statement = LastStatement::Skip;
  if (!f.is_open() || count == 0) return;
  StatementLock lock(f, DosFile::Lock::kShared);
  if (f.live_count() == 0) {
    f.flags |= kPosBof | kPosEof;
    return;
  }
  f.flags &= uint16_t(~(kPosBof | kPosEof | kPosTakeNext | kPosTakePrevious));
  // Widened before the sign is changed, since -2147483648 has no positive counterpart in 32 bits.
  int64_t steps = count > 0 ? int64_t(count) : -int64_t(count);
  if (f.sequence_mode == kSequenceRecord) {
    const uint32_t first = f.header.first_live, last = f.header.last_live;
    bool passed = false;
    if (count > 0) {
      if (f.flags & kPosStart) {
        // The first live record is the first step.
        f.flags &= uint16_t(~(kPosStart | kPosSetByValue));
        f.position = first;
        --steps;
      }
      while (steps > 0) {
        // Stopping at the last live record keeps the scan out of the deleted slots that may follow
        // it.
        if (f.position >= last) {
          passed = true;
          break;
        }
        ++f.position;
        // Deleted slots use up no step: from slot 2, with slot 3 deleted, a count of 2 ends on
        // slot 5 if 4 and 5 are live.
        if (!(read_status(f, f.position) & kStatusDeleted)) --steps;
      }
      // Too large a count is no error: the position rests on the last live record, with the start
      // state and kPosEof set.
      if (passed) {
        f.position = last;
        f.flags |= kPosStart;
      }
      if (f.position == last) f.flags |= kPosEof;
    } else {
      // Backwards, standing on the last live record uses up no step: with slots 1 to 10 live, a
      // count of -1 from the start state ends on slot 9.
      if (f.flags & kPosStart) {
        f.flags &= uint16_t(~(kPosStart | kPosSetByValue));
        f.position = last;
      }
      while (steps > 0) {
        if (f.position <= first) {
          passed = true;
          break;
        }
        --f.position;
        if (!(read_status(f, f.position) & kStatusDeleted)) --steps;
      }
      if (passed) {
        f.position = first;
        f.flags |= kPosStart;
      }
      if (f.position == first) f.flags |= kPosBof;
    }
    return;
  }
  if (f.sequence_mode != kSequenceKey) return;
  KeyControlBlock& k = f.keys[size_t(f.sequence_key)];
  if (!k.open) return;
  if (f.flags & kPosStart) {
    f.flags &= uint16_t(~(kPosStart | kPosSetByValue));
    // As in record order, reaching the first entry is a step of its own, while reaching the last
    // one is not.
    if (count > 0) {
      f.position = key_first(k, f.key_position, 1);
      --steps;
    } else {
      f.position = key_last(k, f.key_position);
    }
  } else if (f.flags & kPosRefind) {
    refind(f, k);
  }
  while (steps > 0) {
    uint32_t r = count > 0 ? key_next(k, f.key_position, f.header.slot_count)
                           : key_previous(k, f.key_position);
    if (r == 0 || r > f.header.slot_count) {
      // Past an end: stand on the last (first) entry in the start state.
      f.position = count > 0 ? key_last(k, f.key_position) : key_first(k, f.key_position, 1);
      f.flags |= kPosStart;
      break;
    }
    f.position = r;
    --steps;
  }
  // The flag also goes up when the count ends exactly on the last entry, not just when it runs
  // past.
  if (count > 0 && at_key_last(f.key_position)) f.flags |= kPosEof;
  if (count < 0 && at_key_first(f.key_position)) f.flags |= kPosBof;
  // Saves the entry reached, so that a later refind starts from here and not from the record read
  // before the SKIP.
  remember_position_entry(f, k);
}

}  // namespace zv
