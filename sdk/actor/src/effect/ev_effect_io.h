// Field transfer shared by the effect definitions' files.
#pragma once

#include "../ev_actor_io.h"
#include "base/math/evm_matrix.h"

namespace ev_effect_io {

using ev_actor_io::Stream;

// A boolean as one byte; any non-zero byte reads as true.
inline void Flag(Stream& io, bool& flag) {
  uint8_t b = flag ? 1 : 0;
  io.Value(b);
  if (io.Loading() && io.Ok()) flag = b != 0;
}

inline void Vec(Stream& io, EvVector3& v) {
  io.Value(v.x);
  io.Value(v.y);
  io.Value(v.z);
}

// A continuation byte: written as the given value; on reading, true when
// the next block follows (the byte is 0).
inline bool Continue(Stream& io, uint8_t written) {
  uint8_t b = written;
  io.Value(b);
  return io.Ok() && b == 0;
}

// A keyframe track through the stream's archive, failing the stream with it.
template <class Track>
void TrackIo(Stream& io, Track& track) {
  if (!io.Ok()) return;
  if (!track.Serialize(io.Archive())) io.Fail();
}

}  // namespace ev_effect_io
