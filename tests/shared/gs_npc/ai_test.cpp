#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <typeindex>
#include <typeinfo>

#include "ai_test_support.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/object_action.h"
#include "base/data/ev_ini.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_kinds.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/view_pair.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/gs_npc/pet_info.h"
#include "shared/gs_skill/skill_container.h"

namespace npctest {
namespace {

float Dist(CGameCreature* c, float x, float y) { return c->GetDistance2D(x, y); }

// The names of the requests sent through it, with their first argument.
class ai_test_Sender : public ev_base::EvEventRemoteSender {
 public:
  ai_test_Sender() : ev_base::EvEventRemoteSender(GetServerClientEventSet()) {}
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override {
    uint32_t first = 0;
    const int size = packet->GetBytePosition();
    packet->BeginRead();
    uint16_t id = 0;
    if (size >= 6) {
      packet->SerializeValue(id);
      packet->SerializeValue(first);
    }
    sent.push_back(std::string(ev->GetName()) + " " + std::to_string(first));
    return true;
  }
  std::vector<std::string> sent;

 private:
  ev_base::EvMemPacket m_packet;
};

TEST_F(AiTest, TheTypeNameChoosesTheKind) {
  const struct {
    const char* name;
    std::type_index kind;
    bool searching;
  } cases[] = {
      {"noncombatant_pet", typeid(CAINonCombatantPet), true}, {"combatant_pet", typeid(CAICombatantPet), true},
      {"common", typeid(CAICommonNpc), true},                 {"monster", typeid(CAIMonster), false},
      {"underling", typeid(CAIUnderling), false},             {"door", typeid(CAIDoor), true},
      {"plant", typeid(CAIPlant), true},                      {"defendtower", typeid(CAIDefendTower), true},
      {"null", typeid(CAINull), false},                       {"", typeid(CAINull), false},
      {"user", typeid(CAIUser), true},                        {"majorxl", typeid(CAIMajorXL), false},
      {"guild_pet", typeid(CAIGuildPet), true},               {"guard", typeid(CAIGuard), false},
      {"Monster", typeid(CAINull), false},
  };
  int listed = 0;
  for (const auto& c : cases) {
    CAIObject* ai = mgr->CreateAI(c.name);
    ++listed;
    EXPECT_EQ(std::type_index(typeid(*ai)), c.kind) << c.name;
    EXPECT_EQ(ai->GetAIType(), c.name);
    EXPECT_EQ(ai->m_searchActive, c.searching) << c.name;
    EXPECT_STREQ(ai->GetClassName(), "CAIObject");
    EXPECT_EQ(mgr->GetCount(), listed);
  }
  EXPECT_TRUE(LoggedPart("Unknown AI Type: Monster")) << All();
  EXPECT_FALSE(LoggedPart("Unknown AI Type: null"));
  CAIMgr::DestroyAI(mgr->Head()->next->owner);
  EXPECT_EQ(mgr->GetCount(), listed - 1);
  CAIMgr::DestroyAI(nullptr);
}

TEST_F(AiTest, GoStateTakesItsOwnNamesOnly) {
  const struct {
    const char* name;
    bool answer;
    const char* state;  // after the next update
  } cases[] = {
      {"Combat", true, "Combat"}, {"Open", true, "On"},    {"Close", true, "Off"},     {"Return", true, "Return"},
      {"Sleep", true, "Sleep"},   {"Funk", true, "Funk"},  {"Trace", true, "Idle"},    {"On", false, "Idle"},
      {"Off", false, "Idle"},     {"Auto", false, "Idle"}, {"Runaway", false, "Idle"}, {"combat", false, "Idle"},
  };
  for (const auto& c : cases) {
    CAIObject ai;
    ai.ChangeState(&ai.m_stIdle);
    ai.Update();
    lines.clear();
    EXPECT_EQ(ai.GoState(c.name), c.answer) << c.name;
    ai.Update();
    EXPECT_STREQ(ai.GetState(), c.state) << c.name;
    EXPECT_EQ(LoggedPart(std::string("GoState Error: 未知的状态 ") + c.name), !c.answer) << c.name;
  }
}

TEST_F(AiTest, OnlyTheThreeControlModesAreTaken) {
  CAIObject ai;
  for (const auto& c : std::vector<std::pair<int, int>>{{1, 1}, {3, 1}, {2, 2}, {-1, 2}, {0, 0}}) {
    ai.SetAIControl(c.first);
    EXPECT_EQ(ai.m_controlMode, c.second) << c.first;
  }
  EXPECT_TRUE(ai.IsOutOfReach(nullptr));
}

TEST_F(AiTest, ThePassSkipsFrozenHeldDisabledAndDeadObjects) {
  Monster(100);
  std::vector<CAIObject*> ais;
  for (int i = 0; i < 5; ++i) ais.push_back(Give(Npc(100, 100 + 40 * i, 100), "monster"));
  Pass(5);
  for (CAIObject* ai : ais) EXPECT_STREQ(ai->GetState(), "init");  // frozen for 10 s
  Pass(6);
  ais[1]->SetAIControl(1);
  ais[2]->DisActiveAI();
  ais[3]->GetOwner()->m_bDead = 1;
  ais[4]->m_freezeUntil = EvNowTime + 100;
  Pass();
  Pass();
  EXPECT_STREQ(ais[0]->GetState(), "Idle");
  for (int i = 1; i < 5; ++i) EXPECT_STREQ(ais[i]->GetState(), "init") << i;
  EXPECT_EQ(mgr->GetCount(), 5);
  ais[3]->GetOwner()->m_bDead = 0;
}

// Counts its first updates; the killer destroys itself and its victim.
struct CCounterAi : CAIObject {
  void InitUpdate() override { ++updates; }
  int updates = 0;
};
struct CKillerAi : CAIObject {
  void InitUpdate() override {
    ++*kills;
    CAIMgr::DestroyAI(victim);
    CAIMgr::DestroyAI(this);
  }
  CAIObject* victim = nullptr;
  int* kills = nullptr;
};

TEST_F(AiTest, APassGoesOnWhenAnUpdateDestroysItsObjectAndTheNext) {
  Monster(100);
  CCounterAi* a = new CCounterAi();
  CKillerAi* k = new CKillerAi();
  CCounterAi* b = new CCounterAi();
  CCounterAi* c = new CCounterAi();
  int kills = 0;
  k->victim = b;
  k->kills = &kills;
  for (CAIObject* ai : std::vector<CAIObject*>{a, k, b, c}) {
    ai->m_mgrLink.InsertBefore(mgr->Head());
    ai->Attach(Npc(100, 200, 200));
    ai->m_freezeUntil = 0;
  }
  Pass();
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(kills, 1);
  EXPECT_EQ(c->updates, 1);
  EXPECT_EQ(mgr->GetCount(), 2);
  Pass();
  EXPECT_EQ(a->updates, 2);
  EXPECT_EQ(c->updates, 2);
}

// A state change is stamped with the calendar as it happens, which may
// already be a second past the tick's own time. Such a stamp counts as no
// time in the state yet: a returning NPC is not put home at once, and an
// idle NPC whose creator is gone waits its five seconds.
int64_t CalendarAhead() { return static_cast<int64_t>(EvNowTime) + 1; }

TEST_F(AiTest, AChangeStampedAfterTheClockTurnedCountsNoTimeYet) {
  Monster(100);
  CTestAiNpc* back = Npc(100, 200, 200);
  CAIObject* backAi = Give(back, "monster");
  backAi->m_freezeUntil = 0;
  back->SetPosition(500, 200);
  CTestAiNpc* orphan = Npc(100, 300, 300);
  orphan->SetCreatorId(987654);  // a creator that is gone
  CAIObject* orphanAi = Give(orphan, "monster");
  orphanAi->m_freezeUntil = 0;
  const uint32_t orphanId = static_cast<uint32_t>(orphan->GetObjectId());
  const uint32_t stamp = EvNowTime + 1;
  CFsm::s_pfnCalendar = &CalendarAhead;
  backAi->GoState("Return");
  orphanAi->GoState("Idle");
  CFsm::s_pfnCalendar = &AiTest::Calendar;
  Pass();
  EXPECT_STREQ(backAi->GetState(), "Return");
  EXPECT_FLOAT_EQ(Dist(back, 500, 200), 0.0f) << "not put home in the tick it turned back";
  EXPECT_EQ(world->FindCreature(orphanId), orphan) << "not gone in the tick it turned idle";
  EvNowTime = stamp + 5;
  Pass();
  EXPECT_EQ(world->FindCreature(orphanId), orphan) << "five seconds are not more than five";
  EvNowTime = stamp + 6;
  Pass();
  EXPECT_EQ(world->FindCreature(orphanId), nullptr);
  EvNowTime = stamp + 10;
  Pass();
  EXPECT_FLOAT_EQ(Dist(back, 500, 200), 0.0f) << "ten seconds are not more than ten";
  EvNowTime = stamp + 11;
  Pass();
  Pass();
  EXPECT_STREQ(backAi->GetState(), "Idle") << "put home after more than ten seconds";
  EXPECT_FLOAT_EQ(Dist(back, 200, 200), 0.0f);
}

// A monster sees a user, chases it, flees towards an ally at low HP, is led
// too far from where the fight began and walks home.
TEST_F(AiTest, AMonsterSpotsFightsFleesAndReturnsHome) {
  SNpc& row = Monster(100, 300, 600);
  row.Courage = 0;
  row.HP = 1000;
  SNpc& allyRow = Monster(101);
  allyRow.IsActive = false;
  CTestAiNpc* m = Npc(100, 200, 200);
  CTestAiNpc* ally = Npc(101, 200, 700);
  m->GetData().m_faction = 0;
  CGameUser* u = User(400, 200, 0, 1);
  u->GetData().m_hp = 500;
  CAIObject* ai = Give(m, "monster");
  CAIObject* allyAi = Give(ally, "monster");
  ASSERT_EQ(m->GetRelation(u->GetObjectId()), 1);
  CGameCreature::AddViewPair(m, u, 0, false);
  mgr->OnAddViewPair(u, m);
  EXPECT_TRUE(ai->m_searchActive);
  EXPECT_TRUE(LoggedPart("的搜寻功能被激活")) << All();
  EvNowTime += 11;
  Pass();
  Pass();  // Idle: the search finds the user and asks for Combat
  EXPECT_STREQ(ai->GetState(), "Idle");
  EXPECT_STREQ(allyAi->GetState(), "Idle");
  Pass();
  EXPECT_STREQ(ai->GetState(), "Combat");
  EXPECT_EQ(m->GetTarget(), u);
  EXPECT_TRUE(m->Raised(AIEV_ENTER_BATTLE));
  EXPECT_EQ(ai->m_attackMode, AIATK_CLOSE_IN);
  EXPECT_EQ(m->GetObjectAction()->GetActionType(), ACT_MoveTo);
  // Low HP: the ally of its faction is farther than the view range less 40.
  m->GetData().m_hp = 100;
  Pass();
  EXPECT_EQ(ai->m_attackMode, AIATK_FLEE);
  EXPECT_FALSE(ai->m_canFlee);
  EXPECT_NEAR(ai->m_fleePos.x, 200, 0.5);
  EXPECT_NEAR(ai->m_fleePos.y, 200 + (500 - 260), 0.5);
  Pass();
  EXPECT_STREQ(ai->GetState(), "Runaway");
  EXPECT_TRUE(m->Raised(AIEV_RUNAWAY));
  m->GetObjectAction()->Set(ACT_Clear, 0);
  m->GetObjectAction()->Tick(0);
  Pass();  // it stands: back to the fight, no second flight
  Pass();
  EXPECT_STREQ(ai->GetState(), "Combat");
  EXPECT_NE(ai->m_attackMode, AIATK_FLEE);
  // Led beyond the control range from where the fight began.
  m->SetPosition(760, 760);
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Return");
  EXPECT_TRUE(m->Raised(AIEV_LEAVE_BATTLE));
  EXPECT_TRUE(m->m_hateList.empty());
  EXPECT_TRUE(ai->m_canFlee);
  // It does not get home within 10 s (its walk is not ticked): then it is put there.
  Pass(11);
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Idle");
  EXPECT_FLOAT_EQ(Dist(m, 200, 200), 0.0f);
}

TEST_F(AiTest, AnAttackWakesAFrozenMonsterAndItFightsAfterTheDelay) {
  Monster(100);
  CTestAiNpc* m = Npc(100, 200, 200);
  CGameUser* u = User(260, 200, 0, 1);
  m->GetData().m_faction = 0;
  CAIObject* ai = Give(m, "monster");
  EXPECT_NE(ai->m_freezeUntil, 0u);
  SAIMsg hit;
  hit.id = AIMSG_BEATTACKED;
  hit.argc = 2;
  hit.argv[0] = reinterpret_cast<intptr_t>(u);
  hit.argv[1] = reinterpret_cast<intptr_t>(m);
  EXPECT_TRUE(ai->OnMessage(hit));
  EXPECT_EQ(ai->m_freezeUntil, 0u);
  EXPECT_TRUE(m->Raised(AIEV_FIRST_BE_ATTACKED));
  Pass();
  Pass();
  ASSERT_STREQ(ai->GetState(), "Idle");
  EXPECT_TRUE(ai->OnMessage(hit));
  EXPECT_EQ(ai->m_combatDelayUntil, EvNowTick + 700);
  ASSERT_EQ(m->m_hateList.size(), 1u);
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Idle");  // 700 ms not yet over
  EvNowTick += 700;
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Combat");
  // Going home, it ignores hits and refuses damage.
  ai->GoState("Return");
  Pass();
  lines.clear();
  const size_t hate = m->m_hateList.size();
  EXPECT_TRUE(ai->OnMessage(hit));
  EXPECT_EQ(m->m_hateList.size(), hate);
  SAIMsg damage = hit;
  damage.id = AIMSG_BEDAMAGED;
  damage.argc = 3;
  damage.argv[2] = 50;
  EXPECT_FALSE(ai->OnMessage(damage));
  EXPECT_TRUE(Logged("ERRO [AI Error]Npc Be Damaged In State Return\n")) << All();
}

TEST_F(AiTest, MessagesWithTheWrongCountOrForADisabledAiAreRefused) {
  Monster(100);
  CTestAiNpc* m = Npc(100, 200, 200);
  CAIObject* ai = Give(m, "monster");
  SAIMsg kill;
  kill.id = AIMSG_KILL;
  kill.argc = 1;
  EXPECT_FALSE(ai->OnMessage(kill));
  EXPECT_TRUE(Logged("ERRO [AI Error]Msg msg_kill Format Error\n")) << All();
  kill.argc = 2;
  ai->DisActiveAI();
  EXPECT_FALSE(ai->OnMessage(kill));
  ai->ActiveAI();
  EXPECT_TRUE(ai->OnMessage(kill));
  // A user's AI takes everything and does nothing, held until a script frees it.
  CGameUser* u = User(300, 200);
  CAIObject* userAi = Give(u, "user");
  EXPECT_EQ(userAi->m_controlMode, 2);
  EXPECT_FALSE(userAi->ShouldUpdate());
  SAIMsg odd;
  odd.id = AIMSG_BEDAMAGED;
  odd.argc = 0;
  EXPECT_TRUE(userAi->OnMessage(odd));
}

TEST_F(AiTest, ADoorClosesOnItsFirstIdleUpdateAndOpensWhenOpened) {
  Row(300);
  cretest::CEventRecorder heard;
  heard.Listen<&g_evDoorOpened>();
  heard.Listen<&g_evDoorClosed>();
  CGameDoor* door = static_cast<CGameDoor*>(world->CreateObject(CGameDoor::CLASS_ID, 0, 300, 0));
  ASSERT_NE(door, nullptr);
  door->OnEnterWorld();
  door->EnterScene(scene, 200, 200, 0);
  CAIObject* ai = Give(door, "door");
  EvNowTime += 11;
  Pass();
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Off");
  EXPECT_FALSE(door->IsOpened());
  EXPECT_EQ(heard.Fired("EV_DoorClosed"), 1);
  CGameUser* u = User(220, 200);
  mgr->OnCreOpened(u, door);
  Pass();
  EXPECT_STREQ(ai->GetState(), "On");
  EXPECT_TRUE(door->IsOpened());
  EXPECT_EQ(heard.Fired("EV_DoorOpened"), 1);
  mgr->OnCreOpened(u, door);
  EXPECT_TRUE(Logged("INFO door is opened, reopened\n")) << All();
  EXPECT_STREQ(ai->GetState(), "On");
  EXPECT_EQ(heard.Fired("EV_DoorOpened"), 1);
}

TEST_F(AiTest, APetFollowsItsOwnerAndIsPlacedBesideAFarOwner) {
  Row(400);
  CGameUser* owner = User(100, 100);
  CTestAiNpc* pet = Npc(400, 300, 100);
  pet->SetOwner(owner, false);
  CAIObject* ai = Give(pet, "combatant_pet");
  EXPECT_EQ(ai->m_freezeUntil, 0u);  // pets act at once
  Pass();
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Follow");
  EXPECT_EQ(pet->GetObjectAction()->GetActionType(), ACT_MoveTo);
  pet->SetPosition(700, 700);
  Pass();
  EXPECT_LT(Dist(pet, owner->m_position.x, owner->m_position.y), 40.0f);
  // Without an owner the pet's AI does not run.
  pet->SetOwner(nullptr, false);
  EXPECT_FALSE(ai->ShouldUpdate());
}

TEST_F(AiTest, AFollowingPetKeepsItsMastersPaceAndGivesItBackWhenItStopsFollowing) {
  Row(400);
  CGameUser* owner = User(100, 100);
  CTestAiNpc* pet = Npc(400, 130, 100);
  pet->SetOwner(owner, false);
  pet->GetData().m_moveSpeed.percent = 90;  // the pet's own pace, a slow one
  CAIObject* ai = Give(pet, "combatant_pet");
  cretest::CEventRecorder recorder;
  recorder.Listen<&g_evCreRareShowAttribChanged>();
  Pass();
  Pass();
  Pass();
  ASSERT_STREQ(ai->GetState(), "Follow");
  // The master's percent in turn; the pet's own 90 plus the master's above 100.
  const struct {
    int16_t master, pet;
    bool told;
  } cases[] = {{100, 90, false}, {130, 120, true}, {130, 120, false}, {115, 105, true}, {80, 70, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.master);
    recorder.names.clear();
    owner->GetData().m_moveSpeed.percent = c.master;
    Pass();
    EXPECT_EQ(pet->GetData().m_moveSpeed.percent, c.pet);
    EXPECT_EQ(recorder.Fired("Cre RareShowAttrib Changed"), c.told ? 1 : 0);
    if (c.told) {
      EXPECT_EQ(recorder.Last("Cre RareShowAttrib Changed").at(1), 4u);
    }
  }
  // A target takes the pet out of following: its own pace comes back.
  owner->GetData().m_moveSpeed.percent = 140;
  Pass();
  EXPECT_EQ(pet->GetData().m_moveSpeed.percent, 130);
  CTestAiNpc* foe = Npc(400, 160, 100);
  pet->SetTarget(foe);
  Pass();  // the change is asked for
  Pass();  // and made
  EXPECT_STREQ(ai->GetState(), "Combat");
  EXPECT_EQ(pet->GetData().m_moveSpeed.percent, 90);
  EXPECT_EQ(ai->m_petSpeedDelta, 0);
}

// A servant that starts following its master goes at 130 percent and says so.
TEST_F(AiTest, AnUnderlingThatStartsFollowingHurriesAfterItsMaster) {
  Monster(100);
  CTestAiNpc* boss = Npc(100, 200, 200);
  CTestAiNpc* servant = Npc(100, 260, 200);
  servant->GetData().m_moveSpeed.percent = 100;
  servant->SetAI("underling", boss);
  ASSERT_NE(servant->m_pAi, nullptr);
  CAIObject* ai = servant->m_pAi;
  ai->m_freezeUntil = 0;
  cretest::CEventRecorder recorder;
  recorder.Listen<&g_evCreRareShowAttribChanged>();
  for (int i = 0; i < 3 && std::string(ai->GetState()) != "Follow"; ++i) Pass();
  ASSERT_STREQ(ai->GetState(), "Follow");
  EXPECT_EQ(servant->GetData().m_moveSpeed.percent, 130);
  ASSERT_EQ(recorder.Fired("Cre RareShowAttrib Changed"), 1);
  EXPECT_EQ(recorder.Last("Cre RareShowAttrib Changed").at(1), 4u);
}

// The arrival points are the event's values after its count, two at a time;
// a (0, 0) point within the count is a point like any other.
TEST_F(AiTest, AnUnderlingReportsTheArrivalPointsItsEventRowNames) {
  // The event table read from a data tree of the test's own, in place of the
  // sample tree linked here.
  ASSERT_EQ(unlink("local"), 0);
  Put("local/common/npc/ai_main.lua",
      "event = { [100] = { { 'OnArrivePoint', 'arrive.lua', 4, 100, 200, 0, 0, 7 } } }\n");
  ResetNpcEventScript();
  CGameResTableNpc table;
  const std::string text = "ID,Type\n100,1\n";
  const bool read =
      table.LoadFromMemory("npc.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr);
  ResetNpcEventScript();
  std::filesystem::remove_all("local");
  ASSERT_EQ(symlink(EV_CLIENT_DIR "/local", "local"), 0);
  ASSERT_TRUE(read) << All();
  ASSERT_NE(table.Find(100), nullptr);
  SNpc& row = Monster(100);
  row.Events = table.Find(100)->Events;
  ASSERT_EQ(row.Events.size(), 1u);
  CTestAiNpc* boss = Npc(100, 1000, 1000);
  CTestAiNpc* servant = Npc(100, 1060, 1000);
  servant->SetAI("underling", boss);
  ASSERT_NE(servant->m_pAi, nullptr);
  CAIObject* ai = servant->m_pAi;
  ai->m_freezeUntil = 0;
  for (int i = 0; i < 3 && std::string(ai->GetState()) != "Follow"; ++i) Pass();
  ASSERT_STREQ(ai->GetState(), "Follow");
  struct Stop {
    float x, y;
    const char* event;  // null: no point near
  };
  const Stop stops[] = {{2000, 4000, "80 100 200 0"}, {100, 50, "80 0 0 0"}, {80, 2000, nullptr}, {1000, 1000, nullptr}};
  for (const Stop& stop : stops) {
    SCOPED_TRACE(std::to_string(stop.x) + "," + std::to_string(stop.y));
    servant->SetPosition(stop.x, stop.y);
    boss->SetPosition(stop.x, stop.y);
    servant->events.clear();
    Pass();
    if (stop.event) {
      ASSERT_EQ(servant->events.size(), 1u);
      EXPECT_EQ(servant->events[0], stop.event);
    } else {
      EXPECT_FALSE(servant->Raised(0x80));
    }
  }
}

// The pet system hears of a user's death when the user has a pet out.
// The hook is reached through the manager's own hearing of the death event.
TEST_F(AiTest, AUserWithAPetDyingCallsThePetDeathHook) {
  ev_base::EvIni ini;
  ASSERT_TRUE(EvIniParser::Parse(ini, "[preload file]\n[ai]\nfreezetime = 0\n"));
  ASSERT_TRUE(mgr->Init(&ini)) << All();
  Row(500);
  CGameUser* owner = User(100, 100);
  CGameUser* alone = User(300, 100);
  CTestAiNpc* pet = Npc(500, 120, 100);
  pet->SetOwner(owner, false);
  pet->SetUserPetFlag(true);
  owner->SetPet(pet);
  ASSERT_EQ(owner->GetPet(), pet);
  ASSERT_NE(pets, nullptr);
  pets->calls.clear();
  alone->OnDie(nullptr, 0);
  EXPECT_TRUE(pets->calls.empty()) << "no pet, no hook";
  owner->OnDie(nullptr, 0);
  EXPECT_EQ(pets->calls, std::vector<std::string>{"dead 0"});
}

TEST_F(AiTest, ADeadBossLeavesItsServantsAsMonstersTheKillerForgetsIt) {
  Monster(100);
  CTestAiNpc* boss = Npc(100, 200, 200);
  CTestAiNpc* killer = Npc(100, 260, 200);
  CAIObject* killerAi = Give(killer, "monster");
  std::vector<CTestAiNpc*> servants;
  for (int i = 0; i < 3; ++i) {
    servants.push_back(Npc(100, 200 + 20 * i, 240));
    servants.back()->SetAI("underling", boss);
    ASSERT_NE(servants.back()->m_pAi, nullptr);
    EXPECT_EQ(servants.back()->m_pAi->GetAIType(), "underling");
  }
  EXPECT_EQ(boss->m_servants.size(), 3u);
  // Moving a servant to another master keeps it listed once.
  servants[0]->SetAI("underling", killer);
  servants[0]->SetAI("underling", boss);
  EXPECT_EQ(boss->m_servants.size(), 3u);
  EXPECT_TRUE(killer->m_servants.empty());
  killer->AddHate(boss, 10, 0);
  mgr->OnCreDie(boss, killer, 0);
  EXPECT_TRUE(killer->m_hateList.empty());
  for (CTestAiNpc* s : servants) {
    EXPECT_EQ(s->m_pMaster, nullptr);
    ASSERT_NE(s->m_pAi, nullptr);
    EXPECT_EQ(s->m_pAi->GetAIType(), "monster");
    EXPECT_EQ(s->m_pAi->m_freezeUntil, 0u);  // told it was attacked
  }
  (void)killerAi;
}

TEST_F(AiTest, AnInitialisedManagerHearsTheEngineEvents) {
  ev_base::EvIni ini;
  ASSERT_TRUE(EvIniParser::Parse(ini, "[preload file]\n[ai]\nfreezetime = 0\n"));
  ASSERT_TRUE(mgr->Init(&ini)) << All();
  Monster(100);
  CTestAiNpc* m = Npc(100, 200, 200);
  CAIObject* ai = Give(m, "monster");
  ai->ChangeState(&ai->m_stIdle);
  ai->Update();
  CGameUser* u = User(260, 200, 0, 1);
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  ASSERT_TRUE(broadcast && broadcast->IsInitialized());
  const EvArg hit[] = {EvArg('p', static_cast<const void*>(m)), EvArg('p', static_cast<const void*>(u))};
  broadcast->BroadcastEventArgs(&g_evCreBeAttack, 2, hit);
  EXPECT_EQ(m->m_hateList.size(), 1u);
  EXPECT_NE(ai->m_combatDelayUntil, 0u);
  // A user entering the world gets its held AI; leaving, it loses it.
  const EvArg enter[] = {EvArg('p', static_cast<const void*>(u))};
  broadcast->BroadcastEventArgs(&g_evCrePostEnterWorld, 1, enter);
  ASSERT_NE(u->m_pAi, nullptr);
  EXPECT_EQ(u->m_pAi->GetAIType(), "user");
  broadcast->BroadcastEventArgs(&g_evCreLeaveWorld, 1, enter);
  EXPECT_EQ(u->m_pAi, nullptr);
}

TEST_F(AiTest, SetAiRefusesItselfAndUnknownKinds) {
  Monster(100);
  CTestAiNpc* npc = Npc(100, 200, 200);
  npc->SetAI("underling", npc);
  EXPECT_TRUE(Logged("ERRO SetAI : underling\n")) << All();
  npc->SetAI("boss", npc);
  EXPECT_TRUE(Logged("WARN SetAI : boss\n")) << All();
  EXPECT_EQ(npc->m_pAi, nullptr);
  npc->SetAI("monster", nullptr);
  CAIObject* first = npc->m_pAi;
  ASSERT_NE(first, nullptr);
  npc->SetAI("monster", nullptr);
  EXPECT_EQ(npc->m_pAi, first);  // the same kind keeps the object
}

TEST_F(AiTest, AnUnreachableLootIsDroppedAfterSevenStuckSteps) {
  Row(500);
  CGameUser* owner = User(100, 100);
  CTestAiNpc* pet = Npc(500, 120, 100);
  pet->SetOwner(owner, false);
  CAINonCombatantPet* ai = static_cast<CAINonCombatantPet*>(Give(pet, "noncombatant_pet"));
  SAIMsg drop;
  drop.id = AIMSG_ITEM_DROPED;
  drop.argc = 2;
  drop.argv[0] = reinterpret_cast<intptr_t>(owner);
  EXPECT_FALSE(ai->OnMessage(drop));
  EXPECT_TRUE(Logged("ERRO [AI Error]Msg msg_item_droped Format Error\n")) << All();
  CTestAiNpc* far = Npc(500, 600, 600);
  drop.argc = 1;
  drop.argv[0] = reinterpret_cast<intptr_t>(far);
  EXPECT_TRUE(ai->OnMessage(drop));
  ASSERT_EQ(ai->m_lootList.size(), 1u);
  Pass();
  EXPECT_STREQ(ai->GetState(), "Loot");
  int steps = 1;
  while (!ai->m_lootList.empty() && steps < 20) {
    Pass();
    ++steps;
  }
  EXPECT_EQ(steps, 8);  // the walk is never ticked, so it never moves
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Follow");
}

// Beside a corpse, the owner's own small pet asks the server for its loot,
// and only while the owner carries one of the looting buffs.
TEST_F(AiTest, TheSmallPetAsksForTheLootOnlyAsItsOwnersSmallPetUnderALootingBuff) {
  Row(500);
  CGameUser* owner = User(100, 100);
  CTestAiNpc* pet = Npc(500, 120, 100);
  pet->SetOwner(owner, false);
  CAINonCombatantPet* ai = static_cast<CAINonCombatantPet*>(Give(pet, "noncombatant_pet"));
  CTestAiNpc* corpse = Npc(500, 150, 100);
  for (int32_t buff : {5018, 3048, 5029}) items.AddBuff(buff);
  CGameSystemPet* pets = GetGameSystemPet();
  ai_test_Sender sender;
  pets->m_pRemoteSender = &sender;
  CPetList* list = pets->MakePetList(owner);
  ASSERT_NE(list, nullptr);
  SPetInfo* small = list->GetRecord(PET_SLOT_SMALL);
  const struct {
    const char* what;
    int32_t key, unsent, buff;
    bool asks;
  } cases[] = {
      {"own pet, looting buff", pet->GetObjectId(), 1, 5018, true},
      {"second looting buff", pet->GetObjectId(), 1, 3048, true},
      {"third looting buff", pet->GetObjectId(), 1, 5029, true},
      {"no looting buff", pet->GetObjectId(), 1, 0, false},
      {"another pet's record", pet->GetObjectId() + 1, 1, 5018, false},
      {"the word not set", pet->GetObjectId(), 0, 5018, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sender.sent.clear();
    small->key = c.key;
    small->unsent = c.unsent;
    for (int32_t buff : {5018, 3048, 5029}) owner->GetSkills()->RemoveBuff(buff);
    if (c.buff) {
      ASSERT_TRUE(owner->GetSkills()->AddBuffById(c.buff, 1, nullptr, 0, 0, 0, 0));
    }
    SAIMsg drop;
    drop.id = AIMSG_ITEM_DROPED;
    drop.argc = 1;
    drop.argv[0] = reinterpret_cast<intptr_t>(corpse);
    ASSERT_TRUE(ai->OnMessage(drop));
    Pass();
    EXPECT_TRUE(ai->m_lootList.empty());
    const std::vector<std::string> expected =
        c.asks ? std::vector<std::string>{"EV_C2S_LootBody_All " + std::to_string(corpse->GetObjectId())}
               : std::vector<std::string>{};
    EXPECT_EQ(sender.sent, expected);
  }
  pets->m_pRemoteSender = nullptr;
}

}  // namespace
}  // namespace npctest
