// A running dungeon as the server's "sev_dungeon_data" carries it: the input
// is the packet's byte part. What reads is written again and read back into
// a fresh dungeon; the two writings must agree. Nothing may crash, read past
// the packet or make more actor entries than the bytes hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_dungeon/dungeon.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

namespace {
std::string Written(const EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  const size_t bytes = std::min<size_t>(size, EvMemPacket::MAX_BYTES);
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(data, static_cast<int>(bytes), nullptr, 0);
  CDungeon dungeon;
  const bool read = dungeon.Serialize(in);
  // Each entry takes at least seven bytes of the packet.
  if (static_cast<size_t>(dungeon.m_side1.CountActors() + dungeon.m_side2.CountActors()) * 7 > bytes) abort();
  if (!read) return 0;
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!dungeon.Serialize(out)) return 0;
  const std::string first = Written(out);
  EvMemPacket again(EvMemPacket::MAX_BYTES, 0);
  again.LoadRaw(first.data(), static_cast<int>(first.size()), nullptr, 0);
  CDungeon back;
  if (!back.Serialize(again)) abort();
  EvMemPacket second(EvMemPacket::MAX_BYTES, 0);
  second.BeginWrite();
  back.Serialize(second);
  if (Written(second) != first) abort();
  return 0;
}
