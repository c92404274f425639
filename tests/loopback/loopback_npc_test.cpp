// The loopback server's NPC writer: a client world makes the NPC from the
// header's type id and reads back the corpse loot, the pet state and the
// flags it was given; the NPC block's bytes are as the form lays them out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "support/loopback/loopback_npc.h"

namespace {

class LoopbackNpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rows = new CTestResTable<SNpc>();
    SNpc& wolf = rows->Add(201);
    wolf.ID = 201;
    wolf.Name = "Wolf";
    SetNpcTable(rows);
    world = new CGameWorld();
    ASSERT_TRUE(world->Init(nullptr));
    world->SetClient(true);
  }
  void TearDown() override {
    world->CompletePendingDestructions();
    for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) world->DestroyObject(c, true);
    delete world;
    SetNpcTable(nullptr);
  }
  CGameNpc* Read(ev_base::EvMemPacket& p, bool sync) {
    const int written = p.GetBytePosition();
    p.BeginRead();
    bool created = false;
    CGameObject* object = world->CreateObjectFromPacket(p, &created);
    EXPECT_TRUE(created);
    if (!object || !object->IsKindOf(&CGameNpc::ms_classType)) return nullptr;
    CGameNpc* npc = static_cast<CGameNpc*>(object);
    if (sync)
      npc->SerializeSync(p, 1);
    else
      npc->Serialize(p, 1);
    EXPECT_FALSE(p.IsError());
    EXPECT_EQ(p.GetBytePosition(), written);
    return npc;
  }

  CTestResTable<SNpc>* rows = nullptr;
  CGameWorld* world = nullptr;
};

TEST_F(LoopbackNpcTest, ACorpseWithItsLootOwnersReadsBack) {
  LoopbackNpc sent;
  sent.objectId = 9001;
  sent.npcId = 201;
  sent.x = 140;
  sent.y = 260;
  sent.dead = true;
  sent.loot = true;
  sent.bodyDuration = 45;
  sent.deathTime = 777;
  sent.lootItems = 2;
  sent.owners = {{0x500000001ULL, 11}, {0x500000002ULL, 12}};
  ev_base::EvMemPacket p(4096, 256);
  p.BeginWrite();
  LoopbackWriteNpc(p, sent, 1, true);
  CGameNpc* npc = Read(p, true);
  ASSERT_NE(npc, nullptr);
  EXPECT_EQ(npc->GetObjectId(), 9001);
  EXPECT_EQ(npc->GetNpcResId(), 201);
  EXPECT_FLOAT_EQ(npc->m_position.y, 260);
  EXPECT_TRUE(npc->IsDead());
  ASSERT_NE(npc->GetLoot(), nullptr);
  EXPECT_TRUE(npc->GetLoot()->m_bReceived);
  EXPECT_EQ(npc->GetLoot()->m_bodyDuration, 45);
  EXPECT_EQ(npc->GetLoot()->m_deathTime, 777);
  EXPECT_EQ(npc->GetLoot()->m_itemCount, 2);
  ASSERT_EQ(npc->GetLoot()->m_owners.size(), 2u);
  EXPECT_EQ(npc->GetLoot()->m_owners[1].roleId, 0x500000002ULL);
  EXPECT_EQ(npc->GetLoot()->m_owners[1].objectId, 12);
}

TEST_F(LoopbackNpcTest, APetsOwnerAndFlagsReadBackInBothForms) {
  for (bool sync : {false, true}) {
    LoopbackNpc sent;
    sent.objectId = sync ? 9003 : 9002;
    sent.npcId = 201;
    sent.attackFlag = 0x1ff;
    sent.interactLocked = true;
    sent.duelTarget = 31;
    sent.pet = true;
    sent.petSlot = 2;
    sent.ownerId = 4444;
    sent.ownerName = "Ann";
    sent.enjoyRate = 70;
    sent.freePoints = 6;
    ev_base::EvMemPacket p(4096, 256);
    p.BeginWrite();
    LoopbackWriteNpc(p, sent, 1, sync);
    CGameNpc* npc = Read(p, sync);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->GetAttackFlag(), sync ? 0x1ff : 0xff) << sync;  // the full form keeps 8 bits
    EXPECT_TRUE(npc->IsInteractiveLocked());
    EXPECT_EQ(npc->GetDuelTar(), 31);
    EXPECT_TRUE(npc->IsUserPet());
    EXPECT_EQ(npc->GetOwnerId(), 4444);
    EXPECT_EQ(npc->GetOwnerName(), "Ann");
    EXPECT_EQ(npc->GetOwner(), nullptr);  // no such user in this world
    EXPECT_EQ(npc->m_nFreePoints, 6);
    EXPECT_EQ(npc->m_nPetSlot, sync ? 2 : 0);   // the slot travels in the sync form only
    EXPECT_EQ(npc->m_byEnjoyRate, sync ? 70 : 0);
  }
}

TEST_F(LoopbackNpcTest, TheNpcBlockOfALivingNpcEndsTheMessage) {
  LoopbackNpc sent;
  sent.objectId = 9004;
  sent.npcId = 201;
  sent.attackFlag = 0x01020304;
  sent.interactLocked = true;
  sent.duelTarget = 0x0a0b0c0d;
  ev_base::EvMemPacket p(4096, 256);
  p.BeginWrite();
  LoopbackWriteNpc(p, sent, 1, true);
  const uint8_t expected[] = {0, 4, 3, 2, 1, 1, 0, 0x0d, 0x0c, 0x0b, 0x0a};
  const int n = p.GetBytePosition();
  ASSERT_GT(n, static_cast<int>(sizeof expected));
  EXPECT_EQ(std::memcmp(p.GetByteBuffer() + n - sizeof expected, expected, sizeof expected), 0);
}

}  // namespace
