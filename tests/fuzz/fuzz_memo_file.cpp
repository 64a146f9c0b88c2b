// The memo file from the fuzzer beside a sound COMPANY.DAT whose records
// name its blocks: reading every memo, changing and freeing them, and the
// start-up repair's reclaim of lost blocks after a run left the folder
// open.
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::fuzz::fuzz_one_file(1, 16, "COMPANY.MEM", data, size, true);
  return 0;
}
