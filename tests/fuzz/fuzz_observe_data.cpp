// The GM observer's snapshot as "s2c_observe_data" carries it: the first
// byte picks the sections (its bits 0x01, 0x02, 0x04 and 0x10), the rest is
// the packet's byte part. What reads is written again and read back into a
// second record with the same sections, which must hold as many entries;
// nothing may crash, leak an instance or read past the packet.
#include <cstdint>
#include <cstdlib>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_misc/observe_data.h"
#include "support/fuzz_creature.h"

namespace {

uint32_t FixedNow() { return 100000; }

bool ReadSnapshot(const uint8_t* data, size_t size) {
  evfuzz::CreatureWorld();
  SObserveData::SetClock(&FixedNow);
  if (size < 1) return false;
  const uint32_t mask = data[0] & 0x17u;
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 0);
  const size_t bytes = size - 1 > static_cast<size_t>(ev_base::EvMemPacket::MAX_BYTES)
                           ? static_cast<size_t>(ev_base::EvMemPacket::MAX_BYTES)
                           : size - 1;
  p.LoadRaw(data + 1, static_cast<int>(bytes), nullptr, 0);
  SObserveData record;
  if (!record.Serialize(p, mask)) return size > 1;
  ev_base::EvMemPacket again(ev_base::EvMemPacket::MAX_BYTES, 0);
  again.BeginWrite();
  if (!record.Serialize(again, mask)) abort();
  ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(again.GetByteBuffer(), again.GetBytePosition(), nullptr, 0);
  SObserveData back;
  if (!back.Serialize(in, mask)) abort();
  if (back.enemyList.size() != record.enemyList.size() || back.skills.size() != record.skills.size() ||
      back.buffs.size() != record.buffs.size() || back.skillCooldowns != record.skillCooldowns ||
      back.itemCooldowns != record.itemCooldowns || back.hateList != record.hateList ||
      back.underlings != record.underlings || back.name != record.name)
    abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("observe_data", data, size, &ReadSnapshot);
  return 0;
}
