// The NPC block of the creature's full and sync forms: alive, dead with its
// loot, as a user's pet, an unknown state byte, and hostile blocks that end
// early or claim more than they hold.
#include <cstring>
#include <string>
#include <vector>

#include "game_npc_fixture.h"

namespace {

using npctest::GameNpcTest;

class NpcFormsTest : public GameNpcTest {
 protected:
  void SetUp() override {
    GameNpcTest::SetUp();
    Row(500).Name = "Boar";
  }
  // Writes one NPC's form and reads it into the other.
  void Carry(CGameNpc* from, CGameNpc* to, bool sync, uint32_t flags = 1) {
    ev_base::EvMemPacket p(8192, 256);
    p.BeginWrite();
    if (sync)
      from->SerializeSync(p, flags);
    else
      from->Serialize(p, flags);
    const int written = p.GetBytePosition();
    p.BeginRead();
    if (sync)
      to->SerializeSync(p, flags);
    else
      to->Serialize(p, flags);
    EXPECT_FALSE(p.IsError());
    EXPECT_EQ(p.GetBytePosition(), written);
  }
  // The creature part of flags 0: no guild, empty guild name.
  static std::vector<uint8_t> Head() { return {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}; }
  static void U32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  bool Read(CGameNpc* npc, const std::vector<uint8_t>& bytes, bool sync) {
    ev_base::EvMemPacket p;
    EXPECT_TRUE(p.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0));
    if (sync)
      npc->SerializeSync(p, 0);
    else
      npc->Serialize(p, 0);
    return !p.IsError();
  }
};

TEST_F(NpcFormsTest, ALivingNpcsFlagsTravelInBothForms) {
  CGameNpc* from = Spawn(500);
  from->m_nAttackFlag = 0x1ff;
  from->SetInteractiveLocked(true);
  from->SetDuelTar(77);
  for (bool sync : {false, true}) {
    CGameNpc* to = Spawn(500);
    Carry(from, to, sync);
    EXPECT_EQ(to->GetAttackFlag(), sync ? 0x1ff : 0xff) << sync;
    EXPECT_TRUE(to->IsInteractiveLocked());
    EXPECT_EQ(to->GetDuelTar(), 77);
    EXPECT_FALSE(to->IsUserPet());
    EXPECT_EQ(to->GetLoot(), nullptr);
  }
  // A lock byte of 0 clears the lock.
  from->SetInteractiveLocked(false);
  CGameNpc* to = Spawn(500);
  to->SetInteractiveLocked(true);
  Carry(from, to, true);
  EXPECT_FALSE(to->IsInteractiveLocked());
}

TEST_F(NpcFormsTest, ACorpseCarriesItsLootRecord) {
  CGameNpc* from = Spawn(500);
  CGameUser* user = User();
  from->Die(nullptr, 0);
  from->GetLoot()->AddOwner(user);
  from->GetLoot()->m_itemCount = 3;
  for (bool sync : {false, true}) {
    CGameNpc* to = Spawn(500);
    to->m_bDead = 1;
    Carry(from, to, sync);
    ASSERT_NE(to->GetLoot(), nullptr);
    EXPECT_TRUE(to->GetLoot()->m_bReceived);
    EXPECT_EQ(to->GetLoot()->m_itemCount, 3);
    ASSERT_EQ(to->GetLoot()->m_owners.size(), 1u);
    EXPECT_EQ(to->GetLoot()->m_owners[0].objectId, user->GetObjectId());
    EXPECT_TRUE(to->GetLoot()->CanLoot(user));
    EXPECT_EQ(to->GetInteractFlags(user->GetObjectId()), NPC_INTERACT_LOOT);
    // A received copy never removes its NPC.
    EvNowTime += 1000;
    to->Tick(10);
    EXPECT_FALSE(to->GetFlags() & CGameObject::FLAG_DESTROYED);
  }
  // Without loot: one byte 0.
  CGameNpc* bare = Spawn(500);
  bare->m_bDead = 1;
  CGameNpc* to = Spawn(500);
  Carry(bare, to, true);
  EXPECT_EQ(to->GetLoot(), nullptr);
}

TEST_F(NpcFormsTest, APetsOwnerIsFoundByItsId) {
  CGameUser* owner = User();
  CGameNpc* from = Spawn(500);
  from->SetOwner(owner, false);
  from->m_nPetSlot = 2;
  from->SetPetValueC(4);
  from->m_byEnjoyRate = 66;
  from->m_nPetSyncValue = 12;
  from->GetData().m_energy = 80;
  from->m_nFreePoints = 5;
  from->m_nSmallPetMaxLevel = 30;
  from->m_addedPoints[2] = 3;
  from->m_petValues[3] = -1;
  for (bool sync : {false, true}) {
    CGameNpc* to = Spawn(500);
    Carry(from, to, sync);
    EXPECT_TRUE(to->IsUserPet());
    EXPECT_EQ(to->GetOwnerId(), owner->GetObjectId());
    EXPECT_EQ(to->GetOwner(), owner);
    EXPECT_EQ(to->GetOwnerName(), owner->GetData().m_name);
    EXPECT_EQ(to->GetPetValueC(), 4);
    EXPECT_EQ(to->GetData().m_energy, 80);
    EXPECT_EQ(to->m_nFreePoints, 5);
    EXPECT_EQ(to->m_nSmallPetMaxLevel, 30);
    EXPECT_EQ(to->m_addedPoints[2], 3);
    EXPECT_EQ(to->m_petValues[3], -1);
    EXPECT_EQ(to->m_nPetSlot, sync ? 2 : 0);
    EXPECT_EQ(to->m_byEnjoyRate, sync ? 66 : 0);
    EXPECT_EQ(to->m_nPetSyncValue, sync ? 12 : 0);
  }
  // An owner id that names no user leaves the pointer empty, the name read.
  from->m_nOwnerId = 424242;
  CGameNpc* to = Spawn(500);
  Carry(from, to, true);
  EXPECT_EQ(to->GetOwner(), nullptr);
  EXPECT_EQ(to->GetOwnerName(), owner->GetData().m_name);
}

TEST_F(NpcFormsTest, AnUnknownStateByteSkipsToThePetByte) {
  std::vector<uint8_t> b = Head();
  b.push_back(2);  // state
  b.push_back(0);  // no pet
  U32(b, 0x11223344);
  CGameNpc* npc = Spawn(500);
  npc->m_nAttackFlag = 1;
  EXPECT_TRUE(Read(npc, b, true));
  EXPECT_EQ(npc->GetDuelTar(), 0x11223344);
  EXPECT_EQ(npc->GetAttackFlag(), 1);
  EXPECT_EQ(npc->GetLoot(), nullptr);
}

TEST_F(NpcFormsTest, HostileBlocksRaiseTheErrorFlagAndKeepWhatWasRead) {
  // State byte 7 and nothing after it.
  {
    std::vector<uint8_t> b = Head();
    b.push_back(7);
    CGameNpc* npc = Spawn(500);
    EXPECT_FALSE(Read(npc, b, true));
    EXPECT_FALSE(npc->IsUserPet());
  }
  // A corpse claiming 255 owners in ten bytes.
  {
    std::vector<uint8_t> b = Head();
    b.push_back(1);
    b.push_back(1);
    U32(b, 90);
    U32(b, 1234);
    U32(b, 2);
    b.push_back(255);
    b.resize(b.size() + 10, 7);
    CGameNpc* npc = Spawn(500);
    EXPECT_FALSE(Read(npc, b, false));
    ASSERT_NE(npc->GetLoot(), nullptr);
    EXPECT_EQ(npc->GetLoot()->m_bodyDuration, 90);
    EXPECT_EQ(npc->GetLoot()->m_deathTime, 1234);
    EXPECT_TRUE(npc->GetLoot()->m_owners.empty());
  }
  // A sync pet block cut after the owner id.
  {
    std::vector<uint8_t> b = Head();
    b.push_back(0);
    U32(b, 1);  // attack flag
    b.push_back(0);
    b.push_back(1);  // pet
    U32(b, 3);       // slot
    U32(b, 55);      // owner
    b.push_back(9);
    CGameNpc* npc = Spawn(500);
    EXPECT_FALSE(Read(npc, b, true));
    EXPECT_TRUE(npc->IsUserPet());
    EXPECT_EQ(npc->m_nPetSlot, 3);
    EXPECT_EQ(npc->GetOwnerId(), 55);
    EXPECT_EQ(npc->GetDuelTar(), 0);
  }
  // A full pet block whose owner name claims 60,000 bytes.
  {
    std::vector<uint8_t> b = Head();
    b.push_back(0);
    b.push_back(1);  // attack flag, one byte
    b.push_back(0);
    b.push_back(1);  // pet
    b.push_back(40);  // class gauge
    U32(b, 55);
    U32(b, 2);   // value C
    U32(b, 8);   // free points
    U32(b, 12);  // small-pet level cap
    for (int i = 0; i < 8; ++i) U32(b, 0);
    b.push_back(0x61);
    b.push_back(0xea);  // 60001
    b.resize(b.size() + 100, 'x');
    CGameNpc* npc = Spawn(500);
    EXPECT_FALSE(Read(npc, b, false));
    EXPECT_EQ(npc->m_nFreePoints, 8);
    EXPECT_EQ(npc->m_nSmallPetMaxLevel, 12);
    EXPECT_EQ(npc->GetOwnerName(), "");
    EXPECT_EQ(npc->GetDuelTar(), 0);
  }
}

}  // namespace
