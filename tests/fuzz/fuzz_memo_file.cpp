// The memo file from the fuzzer beside a sound COMPANY.DAT whose records
// name its blocks: reading every memo, changing and freeing them, and the
// start-up repair's reclaim of lost blocks after a run left the folder
// open.
#include "tests/fuzz/fuzz_files.h"

namespace {

std::map<std::string, std::vector<uint8_t>> g_sound;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_sound = zv::fuzz::sound_files(1, 16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zv::fuzz;
  for (bool left_open : {false, true}) {
    for (const auto& [name, bytes] : g_sound) write_file(name, bytes);
    write_file("COMPANY.MEM", data, size);
    if (left_open) mark_left_open();
    open_and_exercise(1);
  }
  return 0;
}
