// Short makers of event arguments and a raw field writer, for the shares that
// build message bodies by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "support/loopback/loopback_events.h"

namespace loopback_args {

inline LoopbackArg I(int64_t v) { return LoopbackArg::Int('i', v); }
inline LoopbackArg D(int64_t v) { return LoopbackArg::Int('d', v); }
inline LoopbackArg C(int64_t v) { return LoopbackArg::Int('c', v); }
inline LoopbackArg S(const std::string& v) { return LoopbackArg::Text('s', v); }

// A field as its bytes in memory, the way the client's readers take it.
template <class T>
void Put(ev_base::EvMemPacket& p, T value) {
  p.WriteBytes(&value, static_cast<int>(sizeof value));
}

// A packet in its saved form (EvMemPacket::SaveToBuffer), "" when it will
// not save.
inline std::string Saved(ev_base::EvMemPacket& p) {
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  if (!p.SaveToBuffer(&saved[0], &size)) return std::string();
  saved.resize(static_cast<size_t>(size));
  return saved;
}

// The bytes written so far.
inline std::string Bytes(const ev_base::EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}

}  // namespace loopback_args
