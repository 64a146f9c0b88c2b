// The position flags of a file's run-time state (16 bits).
#pragma once

#include <cstdint>

namespace zv {

inline constexpr uint16_t kPosBof = 0x0001;           // first record of the sequence reached
inline constexpr uint16_t kPosEof = 0x0002;           // last record of the sequence reached
inline constexpr uint16_t kPosCurrent = 0x0004;       // the current record is valid
inline constexpr uint16_t kPosStart = 0x0008;         // no position: NEXT reads the first record
inline constexpr uint16_t kPosTakeNext = 0x0020;      // NEXT reads the record at the position
inline constexpr uint16_t kPosTakePrevious = 0x0040;  // PREVIOUS reads the record at the position
inline constexpr uint16_t kPosWriteThrough = 0x0080;  // every change committed at once
inline constexpr uint16_t kPosHoldRequest = 0x0100;
inline constexpr uint16_t kPosLocked = 0x0200;
inline constexpr uint16_t kPosSetByValue = 0x0400;  // a key-order SET has just placed the position
inline constexpr uint16_t kPosRefind = 0x0800;      // the key position must be found again
inline constexpr uint16_t kPosHeld = 0x1000;

}  // namespace zv
