// An NPC as a user's pet: its owner, experience up to the owner's level,
// enjoy and close rates with the skills the close rate crosses, attribute
// points, attributes from the pet kind, the pet timers and the pet record.
#include <memory>
#include <string>
#include <vector>

#include "game_npc_fixture.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/pet_info.h"
#include "shared/misc/game_expression.h"

namespace {

using npctest::GameNpcTest;

class NpcPetTest : public GameNpcTest {
 protected:
  void SetUp() override {
    GameNpcTest::SetUp();
    Row(300).TameType = 1;
    owner = User();
    pet = Spawn(300);
    ASSERT_NE(pet, nullptr);
    pet->SetOwner(owner, false);
    chattest::ChatTestSystem::Calls().clear();
  }
  SPetTypeData& Kind() {
    if (!kinds) {
      kinds = new CTestResTable<SPetTypeData>();
      SetPetTypeTable(kinds);
    }
    return kinds->Add(1);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const chattest::SChatCall& c : chattest::ChatTestSystem::Calls()) out.push_back(c.text);
    return out;
  }

  CGameUser* owner = nullptr;
  CGameNpc* pet = nullptr;
  CTestResTable<SPetTypeData>* kinds = nullptr;
};

TEST_F(NpcPetTest, TheOwnerMakesTheNpcAPetAndLettingGoMakesItAnNpc) {
  EXPECT_EQ(pet->GetOwner(), owner);
  EXPECT_EQ(pet->GetOwnerId(), owner->GetObjectId());
  EXPECT_TRUE(pet->IsUserPet());
  pet->SetOwner(nullptr, false);
  EXPECT_EQ(pet->GetOwner(), nullptr);
  EXPECT_EQ(pet->GetOwnerId(), 0);
  EXPECT_FALSE(pet->IsUserPet());
  EXPECT_EQ(pet->GetCreType(), 2);
  pet->SetUserPetFlag(true);
  EXPECT_TRUE(pet->IsUserPet());
}

TEST_F(NpcPetTest, ExperienceStopsAtTheOwnersLevel) {
  UseExpTable();
  exp->Add(29, 100);
  exp->Add(30, 200);
  cretest::CEventRecorder events;
  events.Listen<&g_evUpdateUserPet>();
  events.Listen<&g_evUpdateUserPetExp>();
  events.Listen<&g_evCreLevelUp>();
  owner->GetData().m_level = 30;
  pet->GetData().m_level = 30;
  pet->GetData().m_exp = 200;
  pet->AddExp(50, true);
  EXPECT_EQ(pet->GetData().m_exp, 200);
  EXPECT_TRUE(events.names.empty());

  pet->GetData().m_level = 29;
  pet->GetData().m_exp = 0;
  pet->AddExp(1000, true);
  EXPECT_EQ(pet->GetData().m_level, 30);
  EXPECT_EQ(pet->GetData().m_exp, 200);
  EXPECT_EQ(events.Fired("Cre LevelUp"), 1);
  EXPECT_EQ(events.Fired("EV_UpdateUserPet"), 1);
  EXPECT_EQ(events.Fired("EV_UpdateUserPetExp"), 0);

  pet->GetData().m_level = 29;
  pet->GetData().m_exp = 0;
  pet->AddExp(40, true);
  EXPECT_EQ(pet->GetData().m_exp, 40);
  EXPECT_EQ(events.Fired("EV_UpdateUserPetExp"), 1);
  owner->GetData().m_level = 20;  // below the pet
  pet->AddExp(40, true);
  EXPECT_EQ(pet->GetData().m_exp, 40);

  pet->SetOwner(nullptr, false);
  pet->AddExp(40, true);
  EXPECT_TRUE(Logged("ERRO CGameNpc::AddExp m_bIsUserPet==false\n")) << All();
  pet->SetUserPetFlag(true);
  pet->AddExp(40, true);
  EXPECT_TRUE(Logged("ERRO CGameNpc::AddExp cannot find master\n")) << All();
}

TEST_F(NpcPetTest, RatesStayBetweenZeroAndAHundred) {
  cretest::CEventRecorder events;
  events.Listen<&g_evUpdateUserPetEnjoyRate>();
  const struct {
    int old, delta, result;
    bool fires;
  } cases[] = {{100, 5, 100, false}, {30, -200, 0, true}, {30, -30, 0, true}, {95, 10, 100, true},
               {40, 2, 42, true},    {120, -10, 100, true}};
  for (const auto& c : cases) {
    pet->m_byEnjoyRate = static_cast<uint8_t>(c.old);
    const int before = events.Fired("EV_UpdateUserPetEnjoyRate");
    pet->AddEnjoyRate(c.delta);
    EXPECT_EQ(pet->m_byEnjoyRate, c.result) << c.old << " " << c.delta;
    EXPECT_EQ(events.Fired("EV_UpdateUserPetEnjoyRate") - before, c.fires ? 1 : 0) << c.old << " " << c.delta;
  }
  pet->m_nPetSlot = PET_SLOT_SMALL;
  pet->m_byEnjoyRate = 10;
  pet->m_nCloseRate = 10;
  pet->AddEnjoyRate(5);
  pet->AddCloseRate(5);
  EXPECT_EQ(pet->m_byEnjoyRate, 10);
  EXPECT_EQ(pet->m_nCloseRate, 10);
  EXPECT_TRUE(Logged("ERRO fatal error: puppet add enjoyrate")) << All();
  pet->m_nPetSlot = 0;
  pet->SetOwner(nullptr, false);
  pet->AddEnjoyRate(5);
  EXPECT_TRUE(Logged("ERRO fatal error: npc add enjoyrate")) << All();
  EXPECT_EQ(pet->m_byEnjoyRate, 10);
}

TEST_F(NpcPetTest, TheCloseRateNamesTheSkillsItCrosses) {
  SPetTypeData& kind = Kind();
  for (int threshold : {1, 45, 46, 50, 55, 56, 90}) {
    items.AddSkill(900 + threshold).Name = "s" + std::to_string(threshold);
    kind.Skills.push_back({900 + threshold, threshold});
  }
  kind.Skills.push_back({12345, 48});  // no definition: skipped
  pet->m_nCloseRate = 45;
  pet->AddCloseRate(10);
  EXPECT_EQ(pet->m_nCloseRate, 55);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"on s46", "on s50", "on s55"}));
  for (const chattest::SChatCall& c : chattest::ChatTestSystem::Calls()) {
    EXPECT_EQ(c.target, owner);
    EXPECT_EQ(c.channel, 7);
    EXPECT_EQ(c.flags, 18);
    EXPECT_EQ(c.speaker, pet);
  }
  chattest::ChatTestSystem::Calls().clear();
  pet->AddCloseRate(-60);
  EXPECT_EQ(pet->m_nCloseRate, 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"off s1", "off s45", "off s46", "off s50", "off s55"}));
}

TEST_F(NpcPetTest, PointsFollowTheLevel) {
  const struct {
    int level, freePoints;
    std::vector<int32_t> added;
    int freeAfter;
    int strBonusAfter;
  } cases[] = {
      {15, 50, {0, 0, 0, 0}, 50, 0},
      {12, 30, {0, 0, 0, 0}, 20, 0},
      {20, 10, {20, 10, 0, 0}, 70, 0},
      {12, 0, {20, 5, 0, 0}, 20, -20},
      {12, 0, {15, 5, 0, 0}, 0, 0},  // exactly spent
      {9, 0, {0, 0, 0, 0}, 0, 0},
  };
  for (const auto& c : cases) {
    owner->GetData().m_str.bonus = 0;
    pet->GetData().m_level = static_cast<int16_t>(c.level);
    pet->m_nFreePoints = c.freePoints;
    for (int i = 0; i < 4; ++i) pet->m_addedPoints[i] = c.added[static_cast<size_t>(i)];
    pet->RecomputePetPoints();
    EXPECT_EQ(pet->m_nFreePoints, c.freeAfter) << c.level;
    EXPECT_EQ(owner->GetData().m_str.bonus, c.strBonusAfter) << c.level;
  }
  EXPECT_EQ(pet->m_addedPoints[0], 0);
}

TEST_F(NpcPetTest, ThePetRecordAndKindGiveTheAttributes) {
  SPetTypeData& kind = Kind();
  CGameExpression* host = GetGameExpression();
  kind.Hp = host->Compile("50*2");
  kind.Dam = host->Compile("2.5");
  kind.Arm = host->Compile("7");
  kind.Skills.push_back({811, 60});
  for (int id : {801, 802, 811}) items.AddSkill(id);
  Row(300).AttSpeed = 4;
  Row(300).DefaultAttack = 801;
  Row(300).PetSkills = {{802, 1.0f}};
  SPetInfo info;
  info.key = 2;
  info.valueC = 5;
  info.enjoyRate = 0x163;
  info.closeRate = 44;
  info.data.m_level = 17;
  info.data.m_exp = 33;
  info.data.m_name = "Rex";
  info.data.m_hp = 60;
  info.data.m_str.base = 9;
  pet->GetData().m_maxHp.bonus = 40;
  EXPECT_FALSE(pet->InitFromPetInfo(nullptr));
  ASSERT_TRUE(pet->InitFromPetInfo(&info));
  const SCreData& d = pet->GetData();
  EXPECT_EQ(pet->m_nPetSlot, 2);
  EXPECT_EQ(pet->GetPetValueC(), 5);
  EXPECT_EQ(pet->m_byEnjoyRate, 0x63);
  EXPECT_EQ(pet->m_nCloseRate, 44);
  EXPECT_EQ(d.m_level, 17);
  EXPECT_EQ(d.m_name, "Rex");
  EXPECT_EQ(d.m_str.base, 9);
  EXPECT_EQ(d.m_maxHp.base, 100);
  EXPECT_EQ(d.m_maxHp.bonus, 0);
  EXPECT_EQ(d.m_dpsMinAdd, 7);
  EXPECT_EQ(d.m_dpsMaxAdd, 8);
  EXPECT_EQ(d.m_armor[0].base, 7);
  EXPECT_EQ(d.m_hpReg.base, 2);
  for (int id : {801, 802, 811}) EXPECT_NE(pet->GetSkills()->FindSkill(id), nullptr) << id;

  // A kind without expressions logs each and uses 0.
  delete kind.Dam;
  kind.Dam = nullptr;
  pet->RecomputeAttr();
  EXPECT_TRUE(Logged("ERRO CGameNpc::RecomputeAttr dps calc error\n")) << All();
  EXPECT_EQ(pet->GetData().m_dpsMaxAdd, 1);  // RateInc keeps at least 1
}

TEST_F(NpcPetTest, AHungryCombatPetIsReportedAMinuteAfterItsRateReachesZero) {
  pet->m_byEnjoyRate = 1;
  pet->m_nLastEnjoyTime = EvNowTime - 601;
  pets->calls.clear();
  pet->OnTimer(NPC_TIMER_PET_ENJOY);
  EXPECT_EQ(pet->m_byEnjoyRate, 0);
  EXPECT_EQ(pet->m_nEnjoyZeroSince, EvNowTime);
  EXPECT_TRUE(pets->calls.empty());
  EvNowTime += 60;
  pet->OnTimer(NPC_TIMER_PET_ENJOY);
  EXPECT_TRUE(pets->calls.empty());
  EvNowTime += 1;
  pet->OnTimer(NPC_TIMER_PET_ENJOY);
  EXPECT_EQ(pets->calls, (std::vector<std::string>{"hungry", "dead 0"}));
  EXPECT_EQ(Texts(), std::vector<std::string>{pet->GetData().m_name + " is hungry 100%"});
  ASSERT_EQ(chattest::ChatTestSystem::Calls().size(), 1u);
  const chattest::SChatCall& told = chattest::ChatTestSystem::Calls()[0];
  EXPECT_EQ(told.target, owner);
  EXPECT_EQ(told.channel, 7);
  EXPECT_EQ(told.flags, 18);
  EXPECT_EQ(told.speaker, nullptr);
}

TEST_F(NpcPetTest, TheSmallPetTimerFeedsAndStarves) {
  pet->m_nPetSlot = PET_SLOT_SMALL;
  pet->m_byEnjoyRate = 2;
  pet->m_nNextFeedTime = EvNowTime;
  pets->calls.clear();
  cretest::CEventRecorder events;
  events.Listen<&g_evUpdateUserPet>();
  pet->OnTimer(NPC_TIMER_SMALL_PET);
  EXPECT_EQ(pet->m_byEnjoyRate, 1);
  EXPECT_EQ(pet->m_nFeedLeft, 600u);
  EXPECT_EQ(pet->m_nNextFeedTime, EvNowTime + 600);
  EXPECT_EQ(events.Fired("EV_UpdateUserPet"), 1);
  EXPECT_EQ(pets->calls, std::vector<std::string>{"feed"});
  EvNowTime += 100;
  pet->OnTimer(NPC_TIMER_SMALL_PET);
  EXPECT_EQ(pet->m_nFeedLeft, 500u);
  EXPECT_EQ(pet->m_byEnjoyRate, 1);
  EvNowTime += 500;
  pet->OnTimer(NPC_TIMER_SMALL_PET);
  EXPECT_EQ(pet->m_byEnjoyRate, 0);
  EvNowTime += 61;
  pet->OnTimer(NPC_TIMER_SMALL_PET);
  EXPECT_EQ(Texts(), std::vector<std::string>{pet->GetData().m_name + " is hungry 100%"});
  // Dead pets keep their timers quiet.
  pet->m_bDead = 1;
  pet->OnTimer(NPC_TIMER_SMALL_PET);
  EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(NpcPetTest, RegenerationNeedsAnOwnerOutOfBattle) {
  pet->GetData().m_maxHp.base = 100;
  pet->GetData().m_hp = 50;
  pet->GetData().m_hpReg.base = 30;
  pet->GetData().m_energy = 95;
  owner->m_bInBattle = 1;
  pet->OnTimer(NPC_TIMER_PET_REGEN);
  EXPECT_EQ(pet->GetData().m_hp, 50);
  owner->m_bInBattle = 0;
  pet->OnTimer(NPC_TIMER_PET_REGEN);
  EXPECT_EQ(pet->GetData().m_hp, 80);
  EXPECT_EQ(pet->GetData().m_energy, 100);
  pet->OnTimer(NPC_TIMER_PET_REGEN);
  EXPECT_EQ(pet->GetData().m_hp, 100);
}

TEST_F(NpcPetTest, TheCloseRateGrowsWhileThePetIsTheOwnersCurrentOne) {
  pet->m_nCloseRate = 10;
  pet->OnTimer(NPC_TIMER_PET_CLOSE);
  EXPECT_EQ(pet->m_nCloseRate, 10);
  owner->SetPet(pet);
  pet->OnTimer(NPC_TIMER_PET_CLOSE);
  EXPECT_EQ(pet->m_nCloseRate, 11);
}

TEST_F(NpcPetTest, APetEnteringBattlePullsItsOwnerIn) {
  pet->OnEnterBattle();
  EXPECT_EQ(pet->m_bInBattle, 1);
  EXPECT_EQ(owner->m_bInBattle, 1);
  pet->OnLeaveBattle();
  owner->OnLeaveBattle();
  pet->m_bDead = 1;  // a dead pet stays out
  pet->OnEnterBattle();
  EXPECT_EQ(pet->m_bInBattle, 0);
  EXPECT_EQ(owner->m_bInBattle, 0);
  pet->m_bDead = 0;
  pet->SetOwner(nullptr, false);  // a plain NPC fights alone
  pet->OnEnterBattle();
  EXPECT_EQ(owner->m_bInBattle, 0);
}

TEST_F(NpcPetTest, ThePetRecordFormReadsBackWhatWasWritten) {
  pet->m_nPetSlot = 1;
  pet->SetPetValueC(3);
  pet->m_strOwnerName = "Ann";
  pet->m_byEnjoyRate = 70;
  pet->m_nCloseRate = 33;
  pet->GetData().m_hp = 77;
  pet->GetData().m_exp = 1234;
  pet->GetData().m_maxHp = {100, 5, 90};
  pet->GetData().m_spr = {4, 3, 110};
  pet->GetData().m_dpsMaxAdd = 21;
  pet->GetData().m_dpsReachMin = 1;
  pet->GetData().m_armor[0] = {8, 1, 100};
  pet->m_nFreePoints = 6;
  pet->m_addedPoints[3] = 2;
  pet->m_petValues[1] = -9;
  pet->m_byPetFlag = 5;
  items.AddSkill(801);
  ASSERT_NE(pet->GetSkills()->FindOrAddSkill(801, 1), nullptr);
  ev_base::EvMemPacket p(8192, 256);
  p.BeginWrite();
  ASSERT_TRUE(pet->SerializePet(p));
  const int written = p.GetBytePosition();
  p.BeginRead();
  CGameNpc copy;
  ASSERT_TRUE(copy.SerializePet(p));
  EXPECT_EQ(p.GetBytePosition(), written);
  EXPECT_TRUE(copy.IsUserPet());
  EXPECT_EQ(copy.m_nPetSlot, 1);
  EXPECT_EQ(copy.GetPetValueC(), 3);
  EXPECT_EQ(copy.GetOwnerId(), owner->GetObjectId());
  EXPECT_EQ(copy.GetOwnerName(), "Ann");
  EXPECT_EQ(copy.m_byEnjoyRate, 70);
  EXPECT_EQ(copy.m_nCloseRate, 33);
  EXPECT_EQ(copy.GetData().m_hp, 77);
  EXPECT_EQ(copy.GetData().m_exp, 1234);
  EXPECT_EQ(copy.GetData().m_maxHp.percent, 90);
  EXPECT_EQ(copy.GetData().m_spr.percent, 110);
  EXPECT_EQ(copy.GetData().m_dpsMaxAdd, 21);
  EXPECT_EQ(copy.GetData().m_dpsReachMin, 1);
  EXPECT_EQ(copy.GetData().m_armor[0].bonus, 1);
  EXPECT_EQ(copy.m_nFreePoints, 6);
  EXPECT_EQ(copy.m_addedPoints[3], 2);
  EXPECT_EQ(copy.m_petValues[1], -9);
  EXPECT_EQ(copy.m_byPetFlag, 5);
  EXPECT_NE(copy.GetSkills()->FindSkill(801), nullptr);

  // Cut anywhere: false, never a crash.
  p.BeginWrite();
  ASSERT_TRUE(pet->SerializePet(p));
  const int whole = p.GetBytePosition();
  std::vector<uint8_t> bytes(p.GetByteBuffer(), p.GetByteBuffer() + whole);
  for (int cut = 0; cut < whole; cut += 7) {
    ev_base::EvMemPacket q;
    ASSERT_TRUE(q.LoadForRead(bytes.data(), cut, nullptr, 0));
    CGameNpc part;
    EXPECT_FALSE(part.SerializePet(q)) << cut;
  }
}

}  // namespace
