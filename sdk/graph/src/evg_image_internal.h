// Shared by the image object and its codecs: the "Graph" log line of a failure,
// pixel blocks from the heap, and stream helpers that never move outside what
// the stream holds.
#pragma once

#include <cstdint>

namespace ev_base {
class EvArchive;
}

namespace evimage {

// One error line on the "Graph" log (nothing when the base has no root log).
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Heap blocks for pixels: null when the size is not positive or cannot be had.
uint8_t* AllocPixels(int64_t bytes);
void FreePixels(uint8_t* block);

// Reads exactly count bytes; false on a short read.
bool ReadExact(ev_base::EvArchive* stream, void* buffer, int64_t count);
// Moves to an absolute offset; false when the stream knows its length and
// the offset lies beyond it.
bool SeekTo(ev_base::EvArchive* stream, int64_t offset);
// Passes over count bytes (reading them when the stream cannot tell where it is).
bool Skip(ev_base::EvArchive* stream, int64_t count);
// Bytes from the current position to the end, or -1 when the stream cannot tell.
int64_t Remaining(ev_base::EvArchive* stream);

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace evimage
