// The data file: its header, descriptors and slots from the fuzzer, beside
// the key and memo files of a sound COMPANY.DAT.  Run once as it is and
// once after a run that left the folder open (the start-up repair then
// works on it too).
#include "tests/fuzz/fuzz_files.h"

namespace {

std::map<std::string, std::vector<uint8_t>> g_sound;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_sound = zv::fuzz::sound_files(1, 12);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zv::fuzz;
  for (bool left_open : {false, true}) {
    for (const auto& [name, bytes] : g_sound) write_file(name, bytes);
    write_file("COMPANY.DAT", data, size);
    if (left_open) mark_left_open();
    open_and_exercise(1);
  }
  return 0;
}
