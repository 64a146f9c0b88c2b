#include "engine/data/data_recovery.h"

#include <algorithm>
#include <vector>

#include "engine/core/run_error.h"

namespace zv {

namespace {

uint64_t slot_offset(const FileControlBlock& f, uint32_t n) {
  return uint64_t(n - 1) * f.header.record_length + f.header.first_record_offset;
}

// What the slots' prefixes say, read in runs of slots.
struct SlotScan {
  std::vector<uint32_t> deleted;    // ascending
  std::vector<uint32_t> links;      // the link of each deleted slot
  std::vector<uint32_t> unwritten;  // status 0: the slot's first sector never came
  uint32_t first = 0, last = 0;
};

SlotScan scan_slots(FileControlBlock& f) {
  SlotScan s;
  for_each_slot(f, [&](uint32_t n, const uint8_t* p) {
    if (p[0] == 0) s.unwritten.push_back(n);
    if (p[0] == 0 || (p[0] & kStatusDeleted)) {
      s.deleted.push_back(n);
      s.links.push_back(load_u32(p + 1));
    } else {
      if (!s.first) s.first = n;
      s.last = n;
    }
  });
  return s;
}

// Whether the header's deleted chain, deleted count and first and last live
// record numbers are those the statuses give.
bool bookkeeping_agrees(const FileControlBlock& f, const SlotScan& s) {
  const DataFileHeader& h = f.header;
  if (!s.unwritten.empty() || h.deleted_count != s.deleted.size() || h.first_live != s.first ||
      h.last_live != s.last)
    return false;
  uint32_t n = h.first_deleted;
  for (size_t steps = 0; steps < s.deleted.size(); ++steps) {
    auto it = std::lower_bound(s.deleted.begin(), s.deleted.end(), n);
    if (n == 0 || it == s.deleted.end() || *it != n) return false;
    n = s.links[size_t(it - s.deleted.begin())];
  }
  // As many steps as deleted slots, all of them deleted and the chain ended:
  // with the count equal, no slot came twice.
  return n == 0;
}

// Makes the deleted chain, the deleted count and the first and last live
// record numbers anew from the status bytes of the slots.  The chain runs
// in ascending slot order, so new records fill the lowest free slots first.
void rebuild_bookkeeping(FileControlBlock& f, const SlotScan& s) {
  DataFileHeader& h = f.header;
  auto write = [&](uint64_t at, const uint8_t* bytes, size_t len) {
    if (!f.data.write_at(at, bytes, len)) file_error(f.data.last_error(), f.path);
  };
  for (size_t i = 0; i < s.deleted.size(); ++i) {
    uint8_t link[4];
    store_u32(link, i + 1 < s.deleted.size() ? s.deleted[i + 1] : 0);
    write(slot_offset(f, s.deleted[i]) + 1, link, sizeof link);
  }
  for (uint32_t n : s.unwritten) write(slot_offset(f, n), &kStatusDeleted, 1);
  h.first_deleted = s.deleted.empty() ? 0 : s.deleted[0];
  h.deleted_count = uint32_t(s.deleted.size());
  h.first_live = s.first;
  h.last_live = s.last;
}

}  // namespace

void for_each_slot(FileControlBlock& f,
                   const std::function<void(uint32_t n, const uint8_t* slot)>& fn) {
  const DataFileHeader& h = f.header;
  const uint32_t per_read = 256;
  std::vector<uint8_t> buf(size_t(per_read) * h.record_length);
  for (uint32_t n = 1; n <= h.slot_count; n += per_read) {
    const uint32_t count = std::min(per_read, h.slot_count - n + 1);
    const size_t want = size_t(count) * h.record_length;
    long got = f.data.read_at(slot_offset(f, n), buf.data(), want);
    if (got < 0) file_error(f.data.last_error(), f.path);
    if (size_t(got) < want) raise_error(kInvalidDataFile, f.path);
    for (uint32_t i = 0; i < count; ++i) fn(n + i, &buf[size_t(i) * h.record_length]);
  }
}

bool recover_interrupted_change(FileControlBlock& f, bool thorough) {
  DataFileHeader& h = f.header;
  long long size = f.data.size();
  if (size < 0) file_error(f.data.last_error(), f.path);
  const uint64_t end = slot_offset(f, h.slot_count + 1);
  bool cut = false, counted = false;
  if (uint64_t(size) > end) {
    cut = true;
  } else if (thorough && uint64_t(size) < end && uint64_t(size) >= h.first_record_offset) {
    // The header counts slots that never reached the disk whole.
    h.slot_count = uint32_t((uint64_t(size) - h.first_record_offset) / h.record_length);
    cut = counted = true;
  }
  if (cut && !f.data.truncate(slot_offset(f, h.slot_count + 1)))
    file_error(f.data.last_error(), f.path);
  bool rebuilt = false;
  if (thorough) {
    SlotScan s = scan_slots(f);
    rebuilt = counted || !bookkeeping_agrees(f, s);
    if (rebuilt) rebuild_bookkeeping(f, s);
  } else if (h.first_deleted != 0 && uint64_t(size) >= end &&
             !(read_status(f, h.first_deleted) & kStatusDeleted)) {
    rebuild_bookkeeping(f, scan_slots(f));
    rebuilt = true;
  }
  if (rebuilt) {
    stamp_header(f);
    write_header(f);
  }
  // The cut and the new header reach the disk before anything else is done.
  if ((cut || rebuilt) && !f.data.commit()) file_error(f.data.last_error(), f.path);
  if (cut || rebuilt) drop_caches(f);
  return cut || rebuilt;
}

}  // namespace zv
