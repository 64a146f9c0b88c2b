// The terminal's input: bytes as a terminal sends them, arriving in pieces
// (the low three bits of each piece's first byte give its length) some
// milliseconds apart, with the timeouts of unfinished sequences running out
// in between.
#include "platform/terminal_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::platform::TerminalDecoder decoder;
  uint64_t now = 0;
  for (size_t at = 0; at < size;) {
    size_t piece = std::min<size_t>(size - at, 1 + data[at] % 8);
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at), piece), now);
    at += piece;
    now += data[at - 1] % 64;
    int wait = decoder.ms_until_expiry(now);
    if (wait >= 0 && data[at - 1] & 0x40) now += uint64_t(wait);
    decoder.expire(now);
    while (decoder.has_event()) decoder.pop();
  }
  decoder.expire(now + zv::platform::TerminalDecoder::kEscTimeoutMs);
  while (decoder.has_event()) decoder.pop();
  return 0;
}
