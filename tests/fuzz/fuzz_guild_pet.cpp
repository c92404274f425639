// The guild pet record's network form as the guild client reads it: the
// input is the byte part of the packet. What reads is written again and
// read into a second record, which must hold the same values; a count the
// bytes cannot hold must be refused before any entry is made. Nothing may
// crash, leak or read past the packet.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_guild/guild_pet.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  const int n = static_cast<int>(std::min<size_t>(size, EvMemPacket::MAX_BYTES));
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(data, n, nullptr, 0);
  CGuildPetInfo pet;
  if (!pet.Serialize(&in)) {
    if (!in.IsError()) abort();  // a refusal always raises the flag
    return 0;
  }
  // Every tenant name took at least three bytes, every skill four.
  if (static_cast<int>(pet.m_tenants.size()) * 3 + static_cast<int>(pet.m_skills.size()) * 4 > n) abort();
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!pet.Serialize(&out)) return 0;  // more than one packet holds
  EvMemPacket back(EvMemPacket::MAX_BYTES, 0);
  back.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), nullptr, 0);
  CGuildPetInfo again;
  if (!again.Serialize(&back)) abort();
  if (again.m_ownerGuild != pet.m_ownerGuild || again.m_leader != pet.m_leader ||
      again.m_leaderName != pet.m_leaderName || again.m_displayName != pet.m_displayName ||
      again.m_resId != pet.m_resId || again.m_level != pet.m_level || again.m_exp != pet.m_exp ||
      again.m_energy != pet.m_energy || again.m_food != pet.m_food || again.m_tenants != pet.m_tenants ||
      again.m_skills != pet.m_skills)
    abort();
  return 0;
}
