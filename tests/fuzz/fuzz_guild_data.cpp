// The guild data of "sev_guild_data" as the guild client reads it: the input
// is the byte part of the packet (guild id, name, leader, level, bulletin,
// delete time, the members and the households). What reads is written again
// and read into a second guild, which must hold the same members and
// households; a count the bytes cannot hold must be refused before any
// record is made. Nothing may crash, leak or read past the packet.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_guild/gs_guild.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  const int n = static_cast<int>(std::min<size_t>(size, EvMemPacket::MAX_BYTES));
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(data, n, nullptr, 0);
  CGuild guild;
  if (!guild.Serialize(in)) {
    if (!in.IsError()) abort();  // a refusal always raises the flag
    return 0;
  }
  if (guild.GetMemberCount() > n / 20 + 1) abort();  // each member took bytes
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!guild.Serialize(out)) return 0;  // more than one packet holds
  EvMemPacket back(EvMemPacket::MAX_BYTES, 0);
  back.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), nullptr, 0);
  CGuild again;
  if (!again.Serialize(back)) abort();
  if (again.m_guildId != guild.m_guildId || again.m_name != guild.m_name ||
      again.GetMemberCount() != guild.GetMemberCount() || again.GetHouseholdCount() != guild.GetHouseholdCount())
    abort();
  for (const auto& entry : guild.Members()) {
    const CGuildMember* other = again.FindMember(entry.first);
    if (!other || other->m_name != entry.second->m_name || other->m_pGuild != &again) abort();
  }
  for (int i = 0; i < guild.GetHouseholdCount(); ++i)
    if (again.GetHousehold(i)->m_members != guild.GetHousehold(i)->m_members) abort();
  return 0;
}
