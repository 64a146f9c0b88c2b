// A key file from the fuzzer (the first of SALES.DAT's three) beside a sound
// SALES.DAT with its other key files: every way of reading in key order,
// look-ups, changes and the check run over it.
#include "tests/fuzz/fuzz_files.h"

namespace {

std::map<std::string, std::vector<uint8_t>> g_sound;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_sound = zv::fuzz::sound_files(0, 60);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zv::fuzz;
  for (const auto& [name, bytes] : g_sound) write_file(name, bytes);
  write_file("SALES.K01", data, size);
  open_and_exercise(0);
  return 0;
}
