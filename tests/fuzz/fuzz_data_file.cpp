// The data file: its header, descriptors and slots from the fuzzer, beside
// the key and memo files of a sound COMPANY.DAT.  Run once as it is and
// once after a run that left the folder open (the start-up repair then
// works on it too).
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::fuzz::fuzz_one_file(1, 12, "COMPANY.DAT", data, size, true);
  return 0;
}
