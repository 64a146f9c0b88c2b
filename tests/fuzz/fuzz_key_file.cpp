// A key file from the fuzzer (the first of SALES.DAT's three) beside a sound
// SALES.DAT with its other key files: every way of reading in key order,
// look-ups, changes and the check run over it.
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::fuzz::fuzz_one_file(0, 60, "SALES.K01", data, size, false);
  return 0;
}
