// The guild's pet AI: it sleeps from Idle when its guild record's energy is
// 1000 or less and lets its leader go, wakes at 9000, follows behind its
// leader while awake and lets go of a leader too far away or in another
// scene, and is put back home after two minutes idle away from it. A struck
// monster whose row speaks on its own says a line of the misc system's
// talk table now and then, only above half its health.
#include <gtest/gtest.h>

#include "ai_test_support.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_misc/gs_misc.h"
#include "shared/gs_npc/ai_kinds.h"

// The misc system over the sample talk table, drawing its third row.
class CGsMiscAiTest : public CGsMisc {
  EV_OBJECT_DECLARE(CGsMiscAiTest)

 public:
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }

 protected:
  int Random() const override { return 2; }
};
EV_OBJECT_IMPLEMENT(CGsMiscAiTest, CGsMisc, 0, nullptr)

namespace npctest {
namespace {

constexpr int32_t kPetRow = 400;

class AiGuildPetTest : public AiTest {
 protected:
  void SetUp() override {
    moreSystems = "guild = CGsGuildTest\n";
    AiTest::SetUp();
    SNpc& row = Row(kPetRow);
    row.MoveRange = 50;
    guild = FindGsGuild()->CreateGuild(9);
    CGuildPetInfo record;
    record.m_resId = kPetRow;
    record.m_energy = 5000;
    guild->m_pets.push_back(record);
    pet = Npc(kPetRow, 300, 100);
    pet->m_guildId = 9;
    leader = User(100, 100);
    ai = static_cast<CAIGuildPet*>(Give(pet, "guild_pet"));
    EXPECT_NE(ai->m_freezeUntil, 0u) << "unlike the other pets it waits out the freeze";
    ai->m_freezeUntil = 0;
  }
  void Lead() {
    pet->SetOwner(leader, false);
    leader->m_servants.push_back(pet->GetObjectId());
  }
  bool Led() const {
    return pet->GetOwner() == leader ||
           std::find(leader->m_servants.begin(), leader->m_servants.end(), pet->GetObjectId()) !=
               leader->m_servants.end();
  }
  void Energy(int32_t value) { guild->FindPet(kPetRow)->m_energy = value; }

  CGuild* guild = nullptr;
  CTestAiNpc* pet = nullptr;
  CGameUser* leader = nullptr;
  CAIGuildPet* ai = nullptr;
};

TEST_F(AiGuildPetTest, ItSleepsAtLowEnergyLettingItsLeaderGoAndWakesAt9000) {
  Pass();
  Pass();
  ASSERT_STREQ(ai->GetState(), "Idle");
  EXPECT_EQ(ai->GuildEnergy(), 5000);
  Energy(1001);
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Idle");
  Lead();
  Energy(1000);
  ai->ChangeState(&ai->m_stIdle);
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Sleep");
  EXPECT_FALSE(Led()) << "going to sleep lets the leader go";
  struct {
    int32_t energy;
    const char* state;
  } cases[] = {{8999, "Sleep"}, {9000, "Idle"}};
  for (const auto& c : cases) {
    Energy(c.energy);
    Pass();
    Pass();
    EXPECT_STREQ(ai->GetState(), c.state) << c.energy;
  }
}

TEST_F(AiGuildPetTest, WithoutAGuildRecordItNeverSleeps) {
  guild->m_pets.clear();
  EXPECT_EQ(ai->GuildEnergy(), -1);
  Pass();
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Idle");
}

TEST_F(AiGuildPetTest, ItFollowsBehindItsLeaderWhileAwake) {
  Lead();
  ai->ChangeState(&ai->m_stFollow);
  Pass();
  Pass();
  ASSERT_STREQ(ai->GetState(), "Follow");
  EXPECT_EQ(pet->GetObjectAction()->GetActionType(), ACT_MoveTo);
  EXPECT_TRUE(Led());
  // Tired: back to Idle, and Idle puts it to sleep.
  Energy(900);
  Pass();
  Pass();
  EXPECT_STRNE(ai->GetState(), "Follow");
}

TEST_F(AiGuildPetTest, ALeaderTooFarAwayIsLetGo) {
  struct {
    const char* what;
    float x, y;
    bool kept;
  } cases[] = {{"close", 150, 100, true}, {"399 away", 100 + 399, 100, true}, {"401 away", 100 + 401, 100, false}};
  for (const auto& c : cases) {
    Lead();
    pet->SetPosition(c.x, c.y);
    ai->ChangeState(&ai->m_stFollow);
    Pass();
    Pass();
    EXPECT_EQ(Led(), c.kept) << c.what;
    pet->SetOwner(nullptr, false);
    leader->m_servants.clear();
  }
}

TEST_F(AiGuildPetTest, TwoMinutesIdleAwayFromHomePutsItBack) {
  Pass();
  Pass();
  ASSERT_STREQ(ai->GetState(), "Idle");
  pet->SetPosition(300, 300);  // 200 away, the row allows 50
  Pass(60);
  Pass();
  EXPECT_GT(pet->GetDistance2D(300, 100), 100.0f) << "not yet";
  Pass(61);
  Pass();
  // Put back by a set-position action, carried out by the pet's action tick.
  ASSERT_EQ(pet->GetObjectAction()->GetActionType(), ACT_SetPos);
  pet->GetObjectAction()->Tick(50);
  EXPECT_LT(pet->GetDistance2D(ai->m_spawnPos[0], ai->m_spawnPos[1]), 1.0f);
}

int g_spoken = 0;
int32_t g_line = 0;
CGameCreature* g_speaker = nullptr;
void Spoken(CGameCreature* creature, int32_t line) {
  ++g_spoken;
  g_line = line;
  g_speaker = creature;
}

class AiSpeechTest : public AiTest {
 protected:
  void SetUp() override {
    moreSystems = "misc = CGsMiscAiTest\n";
    AiTest::SetUp();
  }
  void TearDown() override {
    g_pfnAiCreatureSpeech = nullptr;
    ResetGsMiscCache();
    AiTest::TearDown();
  }
};

TEST_F(AiSpeechTest, AStruckMonsterSpeaksOnlyWithItsSwitchAndAboveHalfHealth) {
  CGsMisc* misc = FindGsMisc();
  ASSERT_NE(misc, nullptr) << All();
  const uint16_t third = misc->GetRandomStaticTalkId();
  ASSERT_NE(third, 0) << "the sample table has rows";
  SNpc& row = Monster(100);
  CTestAiNpc* m = Npc(100, 200, 200);
  m->GetData().m_faction = 0;
  m->GetData().m_maxHp.base = 1000;
  CGameUser* u = User(260, 200, 0, 1);
  CAIObject* ai = Give(m, "monster");
  ai->m_freezeUntil = 0;
  Pass();
  Pass();
  ASSERT_STREQ(ai->GetState(), "Idle");
  g_pfnAiCreatureSpeech = &Spoken;
  SAIMsg hit;
  hit.id = AIMSG_BEATTACKED;
  hit.argc = 2;
  hit.argv[0] = reinterpret_cast<intptr_t>(u);
  hit.argv[1] = reinterpret_cast<intptr_t>(m);
  struct {
    const char* what;
    bool autoSpeek;
    int32_t hp;
    bool speaks;
  } cases[] = {{"switch off", false, 1000, false},
               {"at half health", true, 500, false},
               {"above half health", true, 501, true}};
  for (const auto& c : cases) {
    row.AutoSpeek = c.autoSpeek;
    m->GetData().m_hp = c.hp;
    ASSERT_EQ(m->GetData().GetMaxHp(), 1000) << c.what;
    g_spoken = 0;
    g_line = 0;
    for (int i = 0; i < 400; ++i) ai->OnMessage(hit);
    ASSERT_STREQ(ai->GetState(), "Idle") << c.what;
    if (!c.speaks) {
      EXPECT_EQ(g_spoken, 0) << c.what;
      continue;
    }
    // One in twenty: 400 hits speak about 20 times, surely more than twice and fewer than 60.
    EXPECT_GT(g_spoken, 2) << c.what;
    EXPECT_LT(g_spoken, 60) << c.what;
    EXPECT_EQ(g_line, third) << c.what;
    EXPECT_EQ(g_speaker, m) << c.what;
  }
}

}  // namespace
}  // namespace npctest
