// The help file: its header, topic index and topic records with their
// links and packed blocks.
#include "engine/windows/help_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::ByteView file(data, size);
  auto format = zv::help_file_format(file);
  if (!format) return 0;
  if (auto index = zv::read_help_index(file)) {
    size_t read = 0;
    for (const zv::HelpIndexEntry& e : *index) {
      if (++read > 64) break;
      zv::read_help_topic(file, e.offset, *format);
    }
  }
  zv::read_help_topic(file, uint32_t(zv::kHelpHeaderSize), *format);
  return 0;
}
