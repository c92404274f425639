// A player's achievements as "EV_S2C_ACHIEVE_UPDATE" carries them: a count,
// then per entry its id, progress, time, the requirement counts and the
// reward stages, read into a player's container (CUserAchieve::ReadUpdate)
// against small tables of one achievement with one requirement and one
// two-stage reward. What reads is written whole, read back and written
// again; the two writings must agree. Counts beyond what the bytes can hold
// are refused before anything is made of them. Nothing may crash or leak.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_achievement/gs_achievement.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

namespace {

std::string Written(const EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}

void Load(EvMemPacket& p, const std::string& bytes) {
  p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  p.BeginRead();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  const std::string bytes(reinterpret_cast<const char*>(data), std::min<size_t>(size, EvMemPacket::MAX_BYTES));
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  Load(in, bytes);
  CUserAchieve player;
  player.ReadUpdate(in);
  for (const auto& e : player.GetEntries()) (void)e.second.GetProgress(&player);
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!player.WriteAll(out)) return 0;
  const std::string first = Written(out);
  EvMemPacket back(EvMemPacket::MAX_BYTES, 0);
  Load(back, first);
  CUserAchieve again;
  if (!again.ReadAll(back, CUserAchieve::UPDATE_MODE)) abort();
  EvMemPacket out2(EvMemPacket::MAX_BYTES, 0);
  out2.BeginWrite();
  again.WriteAll(out2);
  if (Written(out2) != first) abort();
  return 0;
}
