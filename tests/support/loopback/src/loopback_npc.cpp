#include "support/loopback/loopback_npc.h"

#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_npc/game_npc.h"

namespace {
// The creation header: class, object id and type id.
void WriteHeader(ev_base::EvMemPacket& packet, const LoopbackNpc& from) {
  uint16_t classId = NPC_CLASS_ID;
  uint32_t objectId = from.objectId;
  int32_t a = from.npcId, b = 0;
  packet.SerializeValue(classId);
  packet.SerializeValue(objectId);
  CGameWorld::SerializeVarInt(packet, &a);
  CGameWorld::SerializeVarInt(packet, &b);
}
void WriteForm(ev_base::EvMemPacket& packet, const LoopbackNpc& from, uint32_t flags, bool sync);
}  // namespace

void LoopbackWriteNpc(ev_base::EvMemPacket& packet, const LoopbackNpc& from, uint32_t flags, bool sync) {
  WriteHeader(packet, from);
  WriteForm(packet, from, flags, sync);
}

void LoopbackWriteNpcGridRecord(ev_base::EvMemPacket& packet, const LoopbackNpc& from) {
  WriteHeader(packet, from);
  // The position block: without it the client would place the NPC at (0, 0).
  uint8_t flags = 1;
  packet.SerializeValue(flags);
  WriteForm(packet, from, flags, true);
}

namespace {
void WriteForm(ev_base::EvMemPacket& packet, const LoopbackNpc& from, uint32_t flags, bool sync) {
  // A plain NPC object, never entered into a world: its fields are the ones
  // the routines write.
  CGameNpc npc;
  npc.m_position.x = from.x;
  npc.m_position.y = from.y;
  npc.m_data.m_name = from.name;
  npc.m_bDead = from.dead ? 1 : 0;
  npc.m_nAttackFlag = from.attackFlag;
  npc.m_bInteractLocked = from.interactLocked;
  npc.m_nDuelTarget = from.duelTarget;
  if (from.dead && from.loot) {
    npc.m_pLoot = new SLootBody();
    npc.m_pLoot->m_bodyDuration = from.bodyDuration;
    npc.m_pLoot->m_deathTime = from.deathTime;
    npc.m_pLoot->m_itemCount = from.lootItems;
    for (const LoopbackNpcOwner& o : from.owners) npc.m_pLoot->m_owners.push_back({o.roleId, o.objectId});
  }
  // Stands for the pet's owner while the form is written: only its name is read.
  CGameUser owner;
  owner.m_data.m_name = from.ownerName;
  if (from.pet) {
    npc.m_bIsUserPet = true;
    npc.m_pOwner = &owner;
    npc.m_nOwnerId = from.ownerId;
    npc.m_nPetSlot = from.petSlot;
    npc.m_byEnjoyRate = static_cast<uint8_t>(from.enjoyRate);
    npc.m_nFreePoints = from.freePoints;
  }
  if (sync)
    npc.SerializeSync(packet, flags);
  else
    npc.Serialize(packet, flags);
  npc.m_pOwner = nullptr;
  // Never entered into a world, so nothing else empties their bags.
  for (CGameCreature* creature : {static_cast<CGameCreature*>(&npc), static_cast<CGameCreature*>(&owner)})
    if (CItemContainer* bag = creature->GetBag()) bag->Destroy();
}
}  // namespace
