// The special NPC kinds: doors (open state, interaction, war relation,
// attackability, events, the script functions and the barrier), gatherable
// objects, flags, illusions and the two war flags, made by the world registry
// from their class ids, with their additions to both forms.
#include <cstring>
#include <string>
#include <vector>

#include "game_npc_fixture.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_kinds.h"

namespace {

using npctest::GameNpcTest;

class NpcKindsTest : public GameNpcTest {
 protected:
  void SetUp() override {
    GameNpcTest::SetUp();
    Row(600).Name = "Gate";
  }
  template <class T>
  T* Make(int32_t row = 600, float x = 100, float y = 100) {
    CGameObject* object = world->CreateObject(T::CLASS_ID, 0, row, 0);
    if (!object) return nullptr;
    T* npc = static_cast<T*>(object);
    npc->OnEnterWorld();
    npc->EnterScene(scene, x, y, 0);
    return npc;
  }
  // Writes one NPC's form and reads it into the other; the bytes written.
  int Carry(CGameNpc* from, CGameNpc* to, bool sync) {
    ev_base::EvMemPacket p(8192, 256);
    p.BeginWrite();
    if (sync)
      from->SerializeSync(p, 0);
    else
      from->Serialize(p, 0);
    const int written = p.GetBytePosition();
    p.BeginRead();
    if (sync)
      to->SerializeSync(p, 0);
    else
      to->Serialize(p, 0);
    EXPECT_FALSE(p.IsError());
    EXPECT_EQ(p.GetBytePosition(), written);
    return written;
  }
  static int Written(CGameNpc* npc, bool sync) {
    ev_base::EvMemPacket p(8192, 256);
    p.BeginWrite();
    if (sync)
      npc->SerializeSync(p, 0);
    else
      npc->Serialize(p, 0);
    return p.GetBytePosition();
  }
  CGameUser* Warrior(int32_t war, int32_t side, uint64_t guild = 0, int32_t pk = 0) {
    CGameUser* u = User();
    u->m_sideFlag = war;
    u->m_sideId = side;
    u->m_guildId = guild;
    u->m_pkMode = pk;
    return u;
  }
};

TEST_F(NpcKindsTest, EachKindIsMadeByItsClassIdAndAnswersItsKind) {
  struct Case {
    const char* name;
    uint16_t id;
    int32_t type;
    bool npc;
  } cases[] = {
      {"CGameDoor", 1008, 4, false},      {"CGamePickNpc", 1009, 5, false},
      {"CGameFlagNpc", 1010, 6, false},   {"CGameWarAttackerFlagNpc", 1011, 7, true},
      {"CGameWarControlFlagNpc", 1012, 8, false}, {"CIllusionNpc", 1013, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EvClassType* type = EvClassType::FindByName(c.name);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetClassTypeID(), c.id);
    CGameObject* object = world->CreateObject(c.id, 0, 600, 0);
    ASSERT_NE(object, nullptr);
    CGameCreature* cre = static_cast<CGameCreature*>(object);
    EXPECT_TRUE(cre->IsKindOf(type));
    EXPECT_TRUE(cre->IsKindOf(&CGameNpc::ms_classType));
    EXPECT_TRUE(cre->IsKindOf(&CGameCreature::ms_classType));
    EXPECT_EQ(cre->GetCreType(), c.type);
    EXPECT_EQ(cre->IsNpc(), c.npc);
    EXPECT_FALSE(cre->IsUser());
    EXPECT_FALSE(cre->IsUserPet());
    EXPECT_EQ(cre->GetNpcRes(), &rows->Add(600)) << "filled from its row";
  }
  // A row that does not exist makes nothing of any kind.
  EXPECT_EQ(world->CreateObject(CGameDoor::CLASS_ID, 0, 4242, 0), nullptr);
}

TEST_F(NpcKindsTest, AHandDoorOffersOpeningUntilOpenedAndTellsItsScriptAndTheGameOnce) {
  rows->Add(600).DetailType = 1;
  cretest::CEventRecorder heard;
  heard.Listen<&g_evDoorOpened>();
  heard.Listen<&g_evDoorClosed>();
  CGameDoor* door = Make<CGameDoor>();
  CGameUser* user = User();
  EXPECT_FALSE(door->IsOpened());
  EXPECT_EQ(door->GetInteractFlags(user->GetObjectId()), NPC_INTERACT_OPEN);
  door->Open();
  EXPECT_TRUE(door->IsOpened());
  EXPECT_EQ(door->GetInteractFlags(user->GetObjectId()), 0);
  ASSERT_EQ(heard.Fired("EV_DoorOpened"), 1);
  EXPECT_EQ(heard.Last("EV_DoorOpened")[0], reinterpret_cast<uintptr_t>(door));
  door->Close();
  EXPECT_FALSE(door->IsOpened());
  EXPECT_EQ(heard.Fired("EV_DoorClosed"), 1);
  EXPECT_EQ(door->GetInteractFlags(user->GetObjectId()), NPC_INTERACT_OPEN);
  // Other detail types offer nothing, nor does a door without a row.
  rows->Add(600).DetailType = 7;
  EXPECT_EQ(door->GetInteractFlags(user->GetObjectId()), 0);
  door->m_pNpc = nullptr;
  EXPECT_EQ(door->GetInteractFlags(user->GetObjectId()), 0);
  EXPECT_EQ(door->GetRelation(user->GetObjectId()), 2);
}

TEST_F(NpcKindsTest, AWarDoorIsHostileOnlyToAttackersOfItsWarWhileItLasts) {
  SNpc& row = rows->Add(600);
  row.Home = 5;
  row.DetailType = 0;
  bool atWar = true;
  static bool* s_atWar;
  s_atWar = &atWar;
  g_pfnNpcCityInWar = [](int32_t city) { return city == 5 && *s_atWar; };
  CGameDoor* door = Make<CGameDoor>();
  struct Case {
    const char* what;
    int32_t war, side;
    bool atWar;
    int32_t relation, interact;
  } cases[] = {
      {"an attacker of war 5", 5, 1, true, 1, 1},
      {"a defender of war 5", 5, 2, true, 2, 0},
      {"an attacker of another war", 6, 1, true, 2, 0},
      {"an attacker with no war for home 5", 5, 1, false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    atWar = c.atWar;
    CGameUser* u = Warrior(c.war, c.side);
    EXPECT_EQ(door->GetRelation(u->GetObjectId()), c.relation);
    EXPECT_EQ(door->GetInteractFlags(u->GetObjectId()), c.interact);
  }
  atWar = true;
  EXPECT_EQ(door->GetRelation(424242), 0) << "nobody found during the war";
  CGameNpc* other = Spawn(600);
  EXPECT_EQ(door->GetRelation(other->GetObjectId()), 0) << "only users are judged";
}

TEST_F(NpcKindsTest, ADoorIsAttackableOnlyWhileClosedAndADyingDoorOpens) {
  rows->Add(600).Select = 3;
  CGameDoor* door = Make<CGameDoor>();
  EXPECT_TRUE(door->IsAttackable());
  door->Open();
  EXPECT_FALSE(door->IsAttackable());
  door->Close();
  rows->Add(600).Select = 1;
  EXPECT_FALSE(door->IsAttackable());
  rows->Add(600).Select = 2;
  door->Die(nullptr, 0);
  EXPECT_TRUE(door->IsDead());
  EXPECT_TRUE(door->IsOpened());
  EXPECT_EQ(door->GetLoot(), nullptr) << "a door leaves no corpse";
}

TEST_F(NpcKindsTest, DoorsAndFlagsCarryTheirStateAfterTheNpcsForms) {
  for (bool sync : {false, true}) {
    SCOPED_TRACE(sync);
    CGameDoor* open = Make<CGameDoor>();
    CGameDoor* shut = Make<CGameDoor>();
    CGameNpc* plain = Spawn(600);
    open->Open();
    EXPECT_EQ(Carry(open, shut, sync), Written(plain, sync) + 1);
    EXPECT_TRUE(shut->IsOpened());
    CGameFlagNpc* planted = Make<CGameFlagNpc>();
    CGameFlagNpc* bare = Make<CGameFlagNpc>();
    planted->StickFlag();
    EXPECT_EQ(Carry(planted, bare, sync), Written(plain, sync) + 1);
    EXPECT_TRUE(bare->IsStuck());
    CGameWarControlFlagNpc* control = Make<CGameWarControlFlagNpc>();
    CGameWarControlFlagNpc* control2 = Make<CGameWarControlFlagNpc>();
    EXPECT_EQ(control2->m_flagState, 1);
    control->m_flagState = 3;
    EXPECT_EQ(Carry(control, control2, sync), Written(plain, sync) + 4);
    EXPECT_EQ(control2->m_flagState, 3);
    CGameWarAttackerFlagNpc* attacker = Make<CGameWarAttackerFlagNpc>();
    CGameWarAttackerFlagNpc* attacker2 = Make<CGameWarAttackerFlagNpc>();
    attacker->m_ownerGuildId = 0x1122334455667788ull;
    attacker->m_text = "Wolves";
    attacker->m_warId = 5;
    Carry(attacker, attacker2, sync);
    EXPECT_EQ(attacker2->m_ownerGuildId, 0x1122334455667788ull);
    EXPECT_EQ(attacker2->m_text, "Wolves");
    EXPECT_EQ(attacker2->m_warId, 5);
  }
}

TEST_F(NpcKindsTest, AnIllusionsFullFormBeginsWithItsSourceId) {
  CIllusionNpc* from = Make<CIllusionNpc>();
  CIllusionNpc* to = Make<CIllusionNpc>();
  CGameNpc* plain = Spawn(600);
  from->m_sourceId = 0x0102030405060708ull;
  ev_base::EvMemPacket p(8192, 256);
  p.BeginWrite();
  from->Serialize(p, 0);
  ASSERT_EQ(p.GetBytePosition(), Written(plain, false) + 8);
  uint8_t head[8];
  memcpy(head, p.GetByteBuffer(), 8);
  EXPECT_EQ(head[0], 0x08);
  EXPECT_EQ(head[7], 0x01);
  EXPECT_EQ(Carry(from, to, false), Written(plain, false) + 8);
  EXPECT_EQ(to->m_sourceId, 0x0102030405060708ull);
  EXPECT_EQ(Written(from, true), Written(plain, true)) << "the sync form is the NPC's";
}

TEST_F(NpcKindsTest, ACutFormRaisesTheErrorAndKeepsTheState) {
  CGameDoor* from = Make<CGameDoor>();
  CGameDoor* to = Make<CGameDoor>();
  to->Open();
  from->Close();
  ev_base::EvMemPacket p(8192, 256);
  p.BeginWrite();
  from->Serialize(p, 0);
  const int written = p.GetBytePosition();
  std::vector<uint8_t> bytes(p.GetByteBuffer(), p.GetByteBuffer() + written - 1);
  ev_base::EvMemPacket cut;
  ASSERT_TRUE(cut.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0));
  to->Serialize(cut, 0);
  EXPECT_TRUE(cut.IsError());
  EXPECT_TRUE(to->IsOpened()) << "the missing byte changes nothing";
}

TEST_F(NpcKindsTest, FlagsAndGatherablesKeepTheirMarksThroughDeath) {
  cretest::CEventRecorder heard;
  heard.Listen<&g_evStickFlag>();
  CGameFlagNpc* flag = Make<CGameFlagNpc>();
  flag->StickFlag();
  EXPECT_TRUE(flag->IsStuck());
  EXPECT_EQ(heard.Last("EV_StickFlag")[0], reinterpret_cast<uintptr_t>(flag));
  CGameUser* user = User();
  EXPECT_EQ(flag->GetRelation(user->GetObjectId()), 2);
  EXPECT_EQ(flag->GetInteractFlags(user->GetObjectId()), 0);
  flag->Die(nullptr, 0);
  EXPECT_FALSE(flag->IsStuck());
  CGamePickNpc* herb = Make<CGamePickNpc>();
  EXPECT_EQ(herb->GetInteractFlags(user->GetObjectId()), NPC_INTERACT_GATHER) << "no related task: anyone";
  rows->Add(600).RelatedTask = {31};
  EXPECT_EQ(herb->GetInteractFlags(user->GetObjectId()), 0) << "a task the user does not hold";
  herb->Die(nullptr, 0);
  EXPECT_TRUE(herb->m_bPicked);
  EXPECT_NE(herb->GetLoot(), nullptr) << "a gathered object leaves loot";
  EXPECT_EQ(herb->GetInteractFlags(user->GetObjectId()), 0) << "no loot bit from the gather rule";
}

TEST_F(NpcKindsTest, TheWarFlagsJudgeGuildsSidesAndPets) {
  SNpc& home = rows->Add(600);
  home.Home = 5;
  Row(601).Home = 5;
  Row(602).Home = 6;
  CGameWarAttackerFlagNpc* attacker = Make<CGameWarAttackerFlagNpc>();
  attacker->m_warId = 5;
  attacker->m_ownerGuildId = 70;
  struct Case {
    const char* what;
    int32_t war, side;
    uint64_t guild;
    int32_t pk;
    int32_t relation;
  } cases[] = {
      {"its own guild, even defending", 5, 2, 70, 0, 2},
      {"a defender", 5, 2, 71, 0, 1},
      {"an attacker in peace mode", 5, 1, 71, 0, 2},
      {"an attacker in a PK mode", 5, 1, 71, 1, 1},
      {"another war's fighter", 6, 2, 71, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameUser* u = Warrior(c.war, c.side, c.guild, c.pk);
    EXPECT_EQ(attacker->GetRelation(u->GetObjectId()), c.relation);
    EXPECT_EQ(attacker->GetInteractFlags(u->GetObjectId()), c.relation == 1 ? 1 : 0);
  }
  EXPECT_EQ(attacker->GetRelation(Spawn(601)->GetObjectId()), 1) << "an NPC of the war's home";
  EXPECT_EQ(attacker->GetRelation(Spawn(602)->GetObjectId()), 3);
  EXPECT_EQ(attacker->GetRelation(424242), 0);
  // A pet stands for its owner.
  CGameUser* defender = Warrior(5, 2, 71);
  CGameNpc* pet = Spawn(602);
  pet->SetUserPetFlag(true);
  pet->m_nOwnerId = defender->GetObjectId();
  EXPECT_EQ(attacker->GetRelation(pet->GetObjectId()), 1);
  pet->m_nOwnerId = 0;
  EXPECT_EQ(attacker->GetRelation(pet->GetObjectId()), 0);

  CGameWarControlFlagNpc* control = Make<CGameWarControlFlagNpc>();
  EXPECT_EQ(control->GetRelation(Spawn(601)->GetObjectId()), 2) << "an NPC of its home";
  EXPECT_EQ(control->GetRelation(Spawn(602)->GetObjectId()), 3);
  EXPECT_EQ(control->GetRelation(Warrior(5, 1)->GetObjectId()), 3) << "no guild: neutral";
  EXPECT_EQ(control->GetInteractFlags(Warrior(5, 1)->GetObjectId()), 0);
  // A servant follows its master, and a loop of masters ends.
  CGameNpc* servant = Spawn(602);
  CGameNpc* master = Spawn(601);
  servant->m_masterId = master->GetObjectId();
  EXPECT_EQ(control->GetRelation(servant->GetObjectId()), 2);
  master->m_masterId = servant->GetObjectId();
  EXPECT_EQ(control->GetRelation(servant->GetObjectId()), 0);
  EXPECT_EQ(attacker->GetRelation(servant->GetObjectId()), 0);
}

}  // namespace
