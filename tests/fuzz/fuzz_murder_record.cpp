// Contract records as "sev_murder_begin" carries them: the input is the
// packet's byte part. A record that reads is written again and must read
// back the same; a cut one must fail without reading past the packet.
#include <cstdint>
#include <cstdlib>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_murder/gs_murder.h"
#include "support/fuzz_creature.h"

namespace {

bool ReadContract(const uint8_t* data, size_t size) {
  evfuzz::CreatureWorld();
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 0);
  const size_t bytes =
      size > static_cast<size_t>(ev_base::EvMemPacket::MAX_BYTES) ? static_cast<size_t>(ev_base::EvMemPacket::MAX_BYTES) : size;
  p.LoadRaw(data, static_cast<int>(bytes), nullptr, 0);
  SMurderInfo record;
  if (!record.Serialize(p)) return size > 0;
  ev_base::EvMemPacket again(ev_base::EvMemPacket::MAX_BYTES, 0);
  again.BeginWrite();
  if (!record.Serialize(again)) abort();
  ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(again.GetByteBuffer(), again.GetBytePosition(), nullptr, 0);
  SMurderInfo back;
  if (!back.Serialize(in) || back.id != record.id || back.applyName != record.applyName ||
      back.targetName != record.targetName || back.rewardMoney != record.rewardMoney ||
      back.rewardPoint != record.rewardPoint || back.state != record.state)
    abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("murder_record", data, size, &ReadContract);
  return 0;
}
