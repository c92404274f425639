// The loot and pet share: right after the scene, a dead monster whose bag
// travels in its own NPC record (the client keeps a bag only there) and the
// player's combat pet enter the view, then the pet's record fills slot 0.
// The records come from the NPC and pet routines themselves.
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "shared/gs_npc/pet_info.h"
#include "support/loopback/loopback_messages.h"
#include "support/loopback/loopback_npc.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_user.h"
#include "support/loopback/loopback_world.h"

bool LoopbackServer::SendLootPetShare(EV_NetClientTcp* s, const std::string& account, const LoopbackRole& role) {
  const int scene = m_clientData.FindSystemId("scene");
  if (scene <= 0 || scene > 255 || m_clientData.FindSystemId("npc") <= 0 || m_clientData.GetSceneId() <= 0) {
    LOOPBACK_ERROR("loopback: game session %s: the loot and pet share needs the scene and the NPCs\n", s->GetName());
    return false;
  }
  const uint32_t player = LoopbackUserObjectId(role);
  LoopbackNpc monster;
  monster.objectId = LOOPBACK_LOOT_MONSTER_OBJECT_ID;
  monster.npcId = LOOPBACK_SAMPLE_NPC_ID;
  monster.name = m_clientData.NpcName(monster.npcId);
  monster.x = kLoopbackSceneX + 40.0f;
  monster.y = kLoopbackSceneY;
  monster.dead = true;
  monster.loot = true;
  monster.lootItems = LOOPBACK_LOOT_ITEMS;
  monster.owners.push_back({static_cast<uint64_t>(role.dbid), static_cast<int32_t>(player)});
  // The pet called "小灰" is a grey wolf's cub, tamed: its frame and its
  // overhead display show the cub's face and model.
  LoopbackNpc pet;
  pet.objectId = LOOPBACK_PET_OBJECT_ID;
  pet.npcId = LOOPBACK_PET_NPC_ID;
  pet.name = "小灰";
  pet.x = kLoopbackSceneX - 20.0f;
  pet.y = kLoopbackSceneY;
  pet.pet = true;
  pet.petSlot = LOOPBACK_PET_SLOT;
  pet.ownerId = static_cast<int32_t>(player);
  pet.ownerName = role.name;
  // In the world the monster is a wolf lying among the world's own corpses,
  // which the world's loot rules open and pay out, and the pet a creature of
  // the world that its AI leads after the player and into his fights; alone,
  // their records come here.
  std::vector<const LoopbackNpc*> records;
  if (m_world && m_world->IsStarted()) {
    if (!m_world->AddCorpse(player, monster.objectId, LOOPBACK_WOLF_NPC_ID, LOOPBACK_LOOT_MONEY,
                            LOOPBACK_LOOT_SWORD_ITEM))
      return false;
    if (!m_world->AddPet(player, pet.objectId, pet.npcId, pet.name, pet.petSlot)) return false;
  } else {
    records = {&monster, &pet};
  }
  for (const LoopbackNpc* npc : records) {
    m_out->BeginWrite();
    m_out->WriteU16(S2C_GAME_SYSTEM);
    m_out->WriteByte(scene);
    m_out->WriteU16(102);
    LoopbackWriteNpcGridRecord(*m_out, *npc);
    uint32_t noMarks = 0;
    m_out->SerializeBits(&noMarks, 1);
    uint8_t noAction = 0;
    m_out->SerializeValue(noAction);
    if (!Send(s)) return false;
  }
  // The pet's record in slot 0, carried: the pet system's command 201.
  if (m_clientData.FindSystemId("pet") > 0) {
    ev_base::EvMemPacket body(4096, 256);
    body.BeginWrite();
    int32_t slot = LOOPBACK_PET_SLOT;
    body.SerializeValue(slot);
    SPetInfo record;
    record.npcId = pet.npcId;
    record.state = 1;
    record.data.m_name = pet.name;
    record.data.m_level = 10;
    if (!record.Serialize(body, PET_SEC_ALL)) return false;
    const std::string bytes(reinterpret_cast<const char*>(body.GetByteBuffer()),
                            static_cast<size_t>(body.GetBytePosition()));
    if (!SendSystemCommand(account, "pet", 201, bytes)) return false;
  }
  LOOPBACK_INFO("loopback: game session %s: a dead monster with its bag and the player's pet\n", s->GetName());
  return SendLootPetOffers(s);
}
