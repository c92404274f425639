// The dungeon-team rank list of "sev_dungeon_team_rank_data": the input is
// the packet's byte part (a 16-bit count and that many rows). What reads is
// written again and read back; the two writings must agree. Nothing may
// crash, read past the packet or keep more rows than the bytes hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_dungeon/dungeon_team.h"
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
  std::vector<SDungeonTeamRankEntry> list;
  const bool read = SerializeDungeonTeamRankList(in, list);
  // Each row takes at least nine bytes.
  if (list.size() * 9 > bytes) abort();
  if (!read) return 0;
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!SerializeDungeonTeamRankList(out, list)) return 0;
  const std::string first = Written(out);
  EvMemPacket again(EvMemPacket::MAX_BYTES, 0);
  again.LoadRaw(first.data(), static_cast<int>(first.size()), nullptr, 0);
  std::vector<SDungeonTeamRankEntry> back;
  if (!SerializeDungeonTeamRankList(again, back) || back.size() != list.size()) abort();
  EvMemPacket second(EvMemPacket::MAX_BYTES, 0);
  second.BeginWrite();
  SerializeDungeonTeamRankList(second, back);
  if (Written(second) != first) abort();
  return 0;
}
