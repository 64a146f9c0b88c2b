// The journal from the fuzzer, left by a run that did not close its files,
// beside a sound COMPANY.DAT with its key and memo files: the next start
// replays what it makes of it, then the files are exercised and checked.
// The harness puts the right CRC at the end of each record it finds, so
// that the fuzzer reaches the reading of the records' bodies.
#include "engine/data/journal.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto sound = zv::fuzz::sound_files(1, 12);
  std::vector<uint8_t> journal(data, data + size);
  for (size_t at = 16; at + 20 <= journal.size();) {
    const uint64_t whole = 16 + uint64_t(zv::load_u32(&journal[at + 8]));
    if (whole + 4 > journal.size() - at) break;
    zv::store_u32(&journal[at + whole], zv::crc32_ieee(&journal[at], size_t(whole)));
    at += size_t(whole) + 4;
  }
  for (const auto& [file, bytes] : sound) zv::fuzz::write_file(file, bytes);
  zv::fuzz::write_file(zv::kJournalName, journal);
  zv::fuzz::mark_left_open();
  zv::fuzz::open_and_exercise(1);
  return 0;
}
