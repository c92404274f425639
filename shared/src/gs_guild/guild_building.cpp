// A guild territory's buildings: their class, network form and NPCs.
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "guild_territory_internal.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_guild/gs_guild.h"

using ev_base::EvMemPacket;

// ---- buildings ----

void CGuildBuilding::Reset() {
  m_classId = 0;
  m_workStamp = 0;
  m_workEnd = 0;
  m_npcId = 0;
  m_moreNpcs.clear();
  m_level = 1;
  m_extra1 = 0;
  m_extra2 = 0;
  m_extra3 = 0;
  m_pClass = nullptr;
}

CGuildBuildingClass* CGuildBuilding::GetClass() {
  if (m_pClass && m_pClass->m_id == m_classId) return m_pClass;
  m_pClass = nullptr;
  CGuildBuildingClass* found = GetGsGuild()->GetBuildingClass(m_classId);
  if (found) m_pClass = found;
  return found;
}

bool CGuildBuilding::Serialize(EvMemPacket& p) {
  p.SerializeValue(m_classId);
  p.SerializeValue(m_workStamp);
  p.SerializeValue(m_workEnd);
  p.SerializeValue(m_level);
  if (p.IsError()) return false;
  const CGuildBuildingClass* c = GetClass();
  if (c && c->m_kind == 1) {
    p.SerializeValue(m_extra1);
    p.SerializeValue(m_extra2);
    p.SerializeValue(m_extra3);
  }
  return !p.IsError();
}

CGameCreature* CGuildBuilding::GetNpc() const {
  return FindWorldCreature(m_npcId);
}

void CGuildBuilding::DestroyNpcs() {
  CGameWorld* world = World();
  if (world) {
    CGameCreature* npc = GetNpc();
    if (npc && npc->GetNpcRes()) world->DestroyObject(npc, true);
    for (uint32_t id : m_moreNpcs)
      if (CGameCreature* more = world->FindCreature(id)) world->DestroyObject(more, true);
  }
  std::vector<uint32_t>().swap(m_moreNpcs);
}
