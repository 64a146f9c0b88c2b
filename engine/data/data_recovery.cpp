#include "engine/data/data_recovery.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "engine/core/run_error.h"

namespace zv {

namespace {

uint64_t slot_offset(const FileControlBlock& f, uint32_t n) {
  return uint64_t(n - 1) * f.header.record_length + f.header.first_record_offset;
}

// Makes the deleted chain, the deleted count and the first and last live
// record numbers anew from the status bytes of the slots.  The chain runs
// in ascending slot order, so new records fill the lowest free slots first.
void rebuild_bookkeeping(FileControlBlock& f) {
  DataFileHeader& h = f.header;
  std::vector<uint32_t> deleted;
  uint32_t first = 0, last = 0;
  const uint32_t per_read = 256;
  std::vector<uint8_t> buf(size_t(per_read) * h.record_length);
  for (uint32_t n = 1; n <= h.slot_count; n += per_read) {
    uint32_t count = std::min(per_read, h.slot_count - n + 1);
    size_t want = size_t(count) * h.record_length;
    long got = f.data.read_at(slot_offset(f, n), buf.data(), want);
    if (got < 0) file_error(f.data.last_error(), f.path);
    if (size_t(got) < want) raise_error(36, f.path);
    for (uint32_t i = 0; i < count; ++i) {
      if (buf[size_t(i) * h.record_length] & kStatusDeleted) {
        deleted.push_back(n + i);
      } else {
        if (!first) first = n + i;
        last = n + i;
      }
    }
  }
  for (size_t i = 0; i < deleted.size(); ++i) {
    uint8_t link[4];
    store_u32(link, i + 1 < deleted.size() ? deleted[i + 1] : 0);
    if (!f.data.write_at(slot_offset(f, deleted[i]) + 1, link, sizeof link))
      file_error(f.data.last_error(), f.path);
  }
  h.first_deleted = deleted.empty() ? 0 : deleted[0];
  h.deleted_count = uint32_t(deleted.size());
  h.first_live = first;
  h.last_live = last;
  stamp_header(f);
  write_header(f);
}

}  // namespace

bool recover_interrupted_change(FileControlBlock& f) {
  bool repaired = false;
  const DataFileHeader& h = f.header;
  long long size = f.data.size();
  if (size < 0) file_error(f.data.last_error(), f.path);
  const uint64_t end = slot_offset(f, h.slot_count + 1);
  if (uint64_t(size) > end) {
    if (::ftruncate(f.data.fd(), off_t(end)) != 0) file_error(kDosAccessDenied, f.path);
    repaired = true;
  }
  if (h.first_deleted != 0 && uint64_t(size) >= end &&
      !(read_status(f, h.first_deleted) & kStatusDeleted)) {
    rebuild_bookkeeping(f);
    repaired = true;
  }
  // The cut and the new header reach the disk before anything else is done.
  if (repaired && ::fdatasync(f.data.fd()) != 0) file_error(kDosAccessDenied, f.path);
  if (repaired) drop_caches(f);
  return repaired;
}

}  // namespace zv
