// The player character: relations, death with its penalties and reborn
// places, honour, the request handlers and the two wire forms.
#include <cmath>

#include "cre_test_support.h"
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_chat/chat_test_support.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_guild/guild_test_support.h"
#include "base/data/ev_ini.h"
#include "shared/gs_murder/murder_for_test.h"
#include "shared/gs_team/team_test_support.h"
#include "shared/gs_sync/gs_sync.h"
#include "support/fixed_server_time.h"
#include <cstdio>
#include <string>

namespace {

using namespace cretest;

class GameUserTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    LoadAll();
    MakeWorld(40, 40);
    SetServerTime(50000);
    g_fHonorPointsRate = 1.0f;
    g_nHonorPointsMaxValue = 200;
  }
  int64_t m_lastDbId = 1000;
  CGameUser* NewUser(float x, float y, const char* name = "U") {
    CGameUser* u = world->CreateUser();
    EXPECT_NE(u, nullptr);
    u->GetData().m_name = name;
    // A role id of its own: team members are found by it.
    u->m_dbid = ++m_lastDbId;
    u->OnEnterWorld();
    u->EnterScene(scene, x, y, 0);
    return u;
  }
};

// ---- relations ----

TEST_F(GameUserTest, RelationsFollowFactionPkModeSidesAndOverrides) {
  struct Case {
    const char* what;
    int mode;
    int faction2;
    int pk2;
    int side1, side2, sideId1, sideId2;
    int override2;
    int relation;
  } cases[] = {
      {"own faction, mode 0", 0, 0, 0, 0, 0, 0, 0, 0, 2},
      {"other faction", 0, 1, 0, 0, 0, 0, 0, 0, 1},
      {"other faction, override", 0, 1, 0, 0, 0, 0, 0, 1, 2},
      {"mode 1, pk 0", 1, 0, 0, 0, 0, 0, 0, 0, 2},
      {"mode 1, pk 1", 1, 0, 1, 0, 0, 0, 0, 0, 1},
      {"sides 2 and 2, mode 1", 1, 0, 5, 1, 1, 2, 2, 0, 2},
      {"sides 1 and 1, mode 0", 0, 0, 0, 1, 1, 1, 1, 0, 2},
      {"sides 1 and 1, mode 1", 1, 0, 5, 1, 1, 1, 1, 0, 1},
      {"sides 1 and 2, mode 0", 0, 0, 0, 1, 1, 1, 2, 0, 1},
      {"mode 2, not in team", 2, 0, 0, 0, 0, 0, 0, 0, 1},
      {"mode 3, no guild", 3, 0, 0, 0, 0, 0, 0, 0, 1},
      {"mode 7", 7, 0, 0, 0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    CGameUser* a = NewUser(100, 100, "A");
    CGameUser* b = NewUser(120, 100, "B");
    a->m_pkMode = c.mode;
    b->GetData().m_faction = static_cast<uint8_t>(c.faction2);
    b->GetData().m_pk = static_cast<int16_t>(c.pk2);
    a->m_sideFlag = c.side1;
    b->m_sideFlag = c.side2;
    a->m_sideId = c.sideId1;
    b->m_sideId = c.sideId2;
    b->m_relationOverride = c.override2;
    EXPECT_EQ(a->GetRelation(b->GetObjectId()), c.relation) << c.what;
    world->DestroyObject(a, true);
    world->DestroyObject(b, true);
  }
  CGameUser* alone = world->CreateUser();
  EXPECT_EQ(alone->GetRelation(alone->GetObjectId()), 2) << "itself, even outside the world";
  EXPECT_EQ(alone->GetRelation(123456), 0);
}

// The dungeon's sides decide in an instance whose record is a dungeon,
// whatever its id; an instance of id 3 that is no dungeon keeps the rules.
TEST_F(GameUserTest, InADungeonInstanceTheDungeonsSidesDecide) {
  std::unique_ptr<CGsEctype> ectypes =
      ectypetest::StartEctype(ectypetest::EctypeRow(1, 5, ECTYPE_TYPE_DUNGEON) + ectypetest::EctypeRow(2, 3, 1));
  ASSERT_NE(ectypes, nullptr) << All();
  CGameUser* a = NewUser(100, 100, "A");
  CGameUser* b = NewUser(120, 100, "B");
  a->m_dungeonSide = 1;
  b->m_dungeonSide = 2;
  EXPECT_EQ(a->GetRelation(b->GetObjectId()), 2) << "outside any instance: same faction, mode 0";
  a->SetInstance(9);
  a->m_instanceKind = 5;
  EXPECT_EQ(a->GetRelation(b->GetObjectId()), 1) << "the dungeon's opposite sides";
  a->m_instanceKind = 3;
  EXPECT_EQ(a->GetRelation(b->GetObjectId()), 2) << "instance 3 is no dungeon";
}

TEST_F(GameUserTest, TeamAndGuildDecidePkModesTwoAndThree) {
  CGameUser* a = NewUser(100, 100, "A");
  CGameUser* b = NewUser(120, 100, "B");
  teamtest::ScopedTeamSystem teams("guild = CGsGuildTest\n");
  ASSERT_TRUE(teams.ok);
  a->m_pkMode = 2;
  CTeam team(CTeamMbr::CTeamMbr_FromCreature(a));
  EXPECT_EQ(a->GetRelation(b->GetObjectId()), 1) << "B is not in A's team";
  ASSERT_EQ(team.AddMember(CTeamMbr::CTeamMbr_FromCreature(b)), 0u);
  EXPECT_EQ(a->GetRelation(b->GetObjectId()), 2);
  CGuild* guild = guildtest::MakeGuild(77, "G", 0, {{1, "B", 0}});
  ASSERT_NE(guild, nullptr);
  a->m_guildId = 77;
  a->m_pkMode = 3;
  EXPECT_EQ(a->GetRelation(b->GetObjectId()), 2);
  guild->RemoveMember(1, 0);
  EXPECT_EQ(a->GetRelation(b->GetObjectId()), 1);
}

TEST_F(GameUserTest, GainingExperienceStopsAtTheCapUnlessGm) {
  CGameUser* u = NewUser(100, 100);
  u->GetData().m_level = 99;
  EXPECT_FALSE(u->CanGainExp(1));
  s_PrivCfg[3].isGM = true;
  u->SetPrivLevel(3);
  EXPECT_TRUE(u->CanGainExp(1));
  u->GetData().m_level = 98;
  u->SetPrivLevel(0);
  EXPECT_TRUE(u->CanGainExp(1));
}

TEST_F(GameUserTest, ExperienceIsReducedByARateOfTheLevelsRowAndTheUserIsTold) {
  chattest::ScopedChatRecorder chat;
  CGameUser* u = NewUser(100, 100);
  u->GetData().m_level = 3;
  const SExpInfo* row = GetExpRes(3);
  ASSERT_NE(row, nullptr);
  ASSERT_GE(row->exp, 4);
  u->GetData().m_exp = row->exp * 2;
  u->ReduceExp(0.25);
  EXPECT_EQ(u->GetData().m_exp, row->exp * 2 - static_cast<int32_t>(0.25 * row->exp));
  ASSERT_EQ(chat.Calls().size(), 1u);
  EXPECT_EQ(chat.Calls()[0].channel, 7);
  EXPECT_EQ(chat.Calls()[0].flags, 18);
  EXPECT_EQ(chat.Calls()[0].target, u);
  // Never below nothing: a whole row from less than a row empties it.
  u->GetData().m_exp = 3;
  u->ReduceExp(1.0);
  EXPECT_EQ(u->GetData().m_exp, 0);
  EXPECT_EQ(chat.Calls().size(), 2u);
  // Rates outside 0..1 do nothing at all.
  u->GetData().m_exp = 50;
  for (double rate : {-0.1, 1.5}) {
    u->ReduceExp(rate);
    EXPECT_EQ(u->GetData().m_exp, 50) << rate;
  }
  EXPECT_EQ(chat.Calls().size(), 2u);
}

TEST_F(GameUserTest, AnAwardMatchesOnlyItsExactValue) {
  CGameUser* u = NewUser(100, 100);
  u->m_awards[3] = 7;
  EXPECT_TRUE(u->CheckAward(3, 7));
  EXPECT_FALSE(u->CheckAward(3, 8));
  EXPECT_FALSE(u->CheckAward(4, 7));
  EXPECT_FALSE(u->CheckAward(4, 0)) << "a missing key is no award of 0";
}

TEST_F(GameUserTest, AnAutoWalkRequestQueuesAPathWalkUnlessOnAnAirRoute) {
  CEventRecorder recorder;
  recorder.Listen<&g_evUserAutoMove>();
  CGameUser* u = NewUser(100, 100);
  // Delivered to the user as the server receives it.
  u->ProcessEvent3(&g_evUserAutoWalk, EvArg('i', 12), EvArg('f', 300.0f), EvArg('f', 200.0f));
  ASSERT_EQ(u->GetObjectAi()->GetCommandCount(), 1);
  const SACMoveTo* walk = static_cast<const SACMoveTo*>(u->GetObjectAi()->GetCommands().front());
  EXPECT_EQ(walk->startNodeId, 12);
  EXPECT_FLOAT_EQ(walk->targetX, 300.0f);
  EXPECT_FLOAT_EQ(walk->targetY, 200.0f);
  ASSERT_EQ(recorder.Fired("event_user_auto_move"), 1);
  const std::vector<uintptr_t> words = recorder.Last("event_user_auto_move");
  EXPECT_EQ(words[0], reinterpret_cast<uintptr_t>(u));
  EXPECT_EQ(words[1], 12u);
  u->GetObjectAi()->Clear();
  u->m_airRouteId = 3;
  u->ProcessEvent3(&g_evUserAutoWalk, EvArg('i', 12), EvArg('f', 300.0f), EvArg('f', 200.0f));
  EXPECT_EQ(u->GetObjectAi()->GetCommandCount(), 0);
  EXPECT_EQ(recorder.Fired("event_user_auto_move"), 1);
}

TEST_F(GameUserTest, PetsAreRememberedByTheirIdsAndNoPetIsZero) {
  CGameUser* u = NewUser(100, 100);
  CGameUser* other = NewUser(120, 100, "O");
  u->SetPet(other);
  u->SetPet2(other);
  EXPECT_EQ(u->GetPetId(), other->GetObjectId());
  EXPECT_EQ(u->GetPet2Id(), other->GetObjectId());
  u->SetPet(nullptr);
  u->SetPet2(nullptr);
  EXPECT_EQ(u->GetPetId(), 0);
  EXPECT_EQ(u->GetPet2Id(), 0);
}

TEST_F(GameUserTest, FatigueCountsOnlyForAnAccountThatIsNotExempt) {
  CGameUser* u = NewUser(100, 100);
  const bool healthyPlay = g_bHealthyPlay;
  g_bHealthyPlay = true;
  u->m_healthy = 400;
  EXPECT_TRUE(u->IsHealthyExempt()) << "no account record: the client's case";
  EXPECT_EQ(u->GetHealthyState(), 0);
  u->m_account.Reset(new SAccount());
  EXPECT_FALSE(u->IsHealthyExempt()) << "an unknown birth time is not exempt";
  const struct {
    uint32_t online;
    int32_t state;
  } cases[] = {{0, 0}, {179, 0}, {180, 1}, {299, 1}, {300, 2}, {5000, 2}};
  for (const auto& c : cases) {
    u->m_healthy = c.online;
    EXPECT_EQ(u->GetHealthyState(), c.state) << c.online;
  }
  // Born long enough before the clock, or a GM: exempt.
  SetServerTime(600000000u);
  u->m_account->birthTime = 600000000u - 568166401u;
  EXPECT_TRUE(u->IsHealthyExempt());
  u->m_account->birthTime = 600000000u - 568166400u;
  EXPECT_FALSE(u->IsHealthyExempt());
  u->SetPrivLevel(2);
  EXPECT_TRUE(u->IsHealthyExempt());
  u->SetPrivLevel(0);
  g_bHealthyPlay = false;
  EXPECT_EQ(u->GetHealthyState(), 0) << "without the setting nobody is tired";
  g_bHealthyPlay = healthyPlay;
}

TEST_F(GameUserTest, TradingWaitsTheIntervalAfterEnteringUnlessGm) {
  CGameUser* u = NewUser(100, 100);
  const uint32_t entered = u->m_enterWorldTime;
  ASSERT_NE(entered, 0u);
  SetServerTime(entered + static_cast<uint32_t>(g_nForbidTradeInterval) * 60u - 1);
  EXPECT_FALSE(u->CanTradeNow());
  SetServerTime(entered + static_cast<uint32_t>(g_nForbidTradeInterval) * 60u);
  EXPECT_TRUE(u->CanTradeNow());
  SetServerTime(entered);
  s_PrivCfg[4].isGM = true;
  u->SetPrivLevel(4);
  EXPECT_TRUE(u->CanTradeNow());
}

TEST_F(GameUserTest, AMovementBanHoldsTheUserUntilItsEndOnlyMovesForward) {
  CGameUser* u = NewUser(100, 100);
  const uint32_t movable = 1u << SS_MOVE;
  ASSERT_TRUE(u->GetSpecialStateBits() & movable);
  u->SetGmMoveBan(60);
  EXPECT_EQ(u->m_gmMoveEnd, 50000u + 60u);
  EXPECT_FALSE(u->GetSpecialStateBits() & movable);
  u->SetGmMoveBan(10);
  EXPECT_EQ(u->m_gmMoveEnd, 50000u + 60u) << "an earlier end is ignored";
  u->SetGmMoveBan(120);
  EXPECT_EQ(u->m_gmMoveEnd, 50000u + 120u);
  u->SetGmSpeakBan(30);
  u->Tick(0);
  EXPECT_FALSE(u->GetSpecialStateBits() & movable);
  SetServerTime(50000 + 120);
  u->Tick(0);
  EXPECT_EQ(u->m_gmMoveEnd, 0u);
  EXPECT_EQ(u->m_gmSpeakEnd, 0u);
  EXPECT_TRUE(u->GetSpecialStateBits() & movable) << "the ban's end gives the movement back";
}

TEST_F(GameUserTest, EscortEntriesAreKeptOncePerTask) {
  CGameUser* u = NewUser(100, 100);
  SEscortEntry a;
  a.taskId = 5;
  a.npcId = 40;
  u->AddEscortTask(a);
  SEscortEntry again = a;
  again.npcId = 41;
  u->AddEscortTask(again);
  ASSERT_NE(u->FindEscortTask(5), nullptr);
  EXPECT_EQ(u->FindEscortTask(5)->npcId, 40) << "the first entry of a task stays";
  EXPECT_EQ(u->FindEscortTask(6), nullptr);
  u->RemoveEscortTask(5);
  EXPECT_EQ(u->FindEscortTask(5), nullptr);
}

TEST_F(GameUserTest, ALinkedUserDestroyedLeavesTheRestOfTheChainJoined) {
  CGameUser* a = NewUser(100, 100, "A");
  CGameUser* b = NewUser(100, 100, "B");
  CGameUser* c = NewUser(100, 100, "C");
  a->LinkUsers(b);
  b->LinkUsers(c);
  a->LinkUsers(c);  // already one chain: nothing
  world->DestroyObject(b, true);
  EXPECT_TRUE(Logged("ERRO CGameUser::OnDestroy: Detected user link:  > A > B > C\n")) << All();
  EXPECT_EQ(a->m_pLinkNext, c);
  EXPECT_EQ(c->m_pLinkPrev, a);
}

// ---- death, revival, honour ----

}  // namespace

// The scene system's part: it answers the reborn position.
class CRebornTarget : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CRebornTarget)

 public:
  void OnReborn(void*, void*, EvVector3* pos, EvVector3* dir) {
    *pos = EvVector3(300, 320, 0);
    *dir = EvVector3(0, 1, 0);
  }
};
namespace {
const EvClassHandlerEntry kRebornHandlers[] = {
    {&g_evSceneGetRebornPos, EV_HANDLER(&CRebornTarget::OnReborn)}, {nullptr, EvEventHandler()}};
}  // namespace
EV_OBJECT_IMPLEMENT(CRebornTarget, ev_base::EvObject, 0, kRebornHandlers)

namespace {

class DeathTest : public GameUserTest {
 protected:
  void SetUp() override {
    GameUserTest::SetUp();
    // Per cause (PK, ordinary, other kind, murder): exp 10, 20, 30, 40 %,
    // nimbus 5, 10, 15, 20 %, money 1, 2, 3, 4 %.
    const std::string table =
        "ID,PkState,PkDeadPunish,SkillDeadPunish,AutoDeadPunish,MurderDeadPunish\n"
        "1,0,10;5;1,20;10;2,30;15;3,40;20;4\n";
    ASSERT_TRUE(CreateDeadPunishTable()->LoadFromMemory("dead_punish.csv", table.data(),
                                                        static_cast<int>(table.size()), false, nullptr, nullptr));
    GetBattleSettings().deadPunishBeginLev = 3;
    user = NewUser(100, 100);
    user->GetData().SetLevel(3);
    levelExp = GetExpRes(3) ? GetExpRes(3)->exp : 0;
    user->GetData().m_exp = levelExp;  // enough to lose any share
    user->GetData().m_nimbus = 1000;
    user->GetData().m_money = 10000;
  }
  void Kill() {
    user->Die(nullptr, 0);
    ASSERT_TRUE(user->IsDead());
  }
  CGameUser* user = nullptr;
  int32_t levelExp = 0;
};

TEST_F(DeathTest, RevivalKindsPayTheirPenalties) {
  ASSERT_GT(levelExp, 0) << "the fixture's level 3 row has experience";
  struct Case {
    int kind;
    int level;
    bool dungeon;
    double expPercent;  // of the level row
    int32_t moneyLeft;
  } cases[] = {
      {0, 3, false, 20, 9800},  // the ordinary entry with kind 0
      {1, 3, false, 30, 9700},  // the second ordinary entry for a non-zero kind
      {2, 3, false, 0, 10000},  // moves nowhere, pays nothing
      {4, 3, false, 0, 10000},
      {1, 2, false, 0, 10000},  // below the first punished level
      {1, 3, true, 0, 10000},   // died in a dungeon
  };
  // Instance kind 3 is a dungeon instance.
  std::unique_ptr<CGsEctype> ectypes = ectypetest::StartEctype(ectypetest::EctypeRow(1, 3, ECTYPE_TYPE_DUNGEON));
  ASSERT_NE(ectypes, nullptr) << All();
  for (const Case& c : cases) {
    user->GetData().SetLevel(c.level);
    const int32_t rowExp = GetExpRes(c.level) ? GetExpRes(c.level)->exp : 0;
    user->GetData().m_exp = rowExp;
    user->GetData().m_money = 10000;
    user->m_instanceKind = c.dungeon ? 3 : 0;
    Kill();
    EXPECT_EQ(user->m_bDieDungeon, c.dungeon);
    user->Revive(user, c.kind);
    EXPECT_FALSE(user->IsDead());
    EXPECT_EQ(user->GetData().m_exp, rowExp - static_cast<int32_t>(rowExp * c.expPercent / 100)) << c.kind;
    EXPECT_EQ(user->GetData().m_money, c.moneyLeft) << c.kind << " level " << c.level;
    EXPECT_FALSE(user->m_bDieDungeon) << "cleared by the revival";
    user->m_instanceKind = 0;
  }
}

// Rates of the table past what an int loss holds are held at the int range:
// the whole experience and money go, and a loss beyond the nimbus takes
// none of it, as a smaller one would; a negative one adds at most to the
// int range; no number takes nothing.
TEST_F(DeathTest, RatesPastTheIntRangeTakeWhatTheRangeHolds) {
  ASSERT_GT(levelExp, 0);
  const struct {
    const char* rates;
    int32_t exp, nimbus, money;
  } cases[] = {{"1e30;1e30;1e30", 0, 1000, 0},
               {"-1e30;-1e30;-1e30", INT32_MAX, INT32_MAX, 10000},
               {"nan;nan;nan", levelExp, 1000, 10000},
               {"50;50;50", levelExp - levelExp / 2, 500, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rates);
    DeleteDeadPunishTable();
    const std::string table = std::string("ID,PkState,PkDeadPunish,SkillDeadPunish,AutoDeadPunish,MurderDeadPunish\n") +
                              "1,0,10;5;1," + c.rates + ",30;15;3,40;20;4\n";
    ASSERT_TRUE(CreateDeadPunishTable()->LoadFromMemory("dead_punish.csv", table.data(),
                                                        static_cast<int>(table.size()), false, nullptr, nullptr));
    user->GetData().m_exp = levelExp;
    user->GetData().m_nimbus = 1000;
    user->GetData().m_money = 10000;
    Kill();
    user->Revive(user, 0);
    EXPECT_FALSE(user->IsDead());
    EXPECT_EQ(user->GetData().m_exp, c.exp);
    EXPECT_EQ(user->GetData().m_nimbus, c.nimbus);
    EXPECT_EQ(user->GetData().m_money, c.money);
  }
}

// A sync system for the penalty's switch, and a listener that notes whether
// it reported money changes at each change.
class DeathTestSync : public CGameSystemSync {
 public:
  bool Init(ev_base::EvIni*) override { return true; }
  void Update(int32_t) override {}
  void Exit() override {}
  int32_t Query(int32_t, int32_t) override { return 0; }
  EV_OBJECT_DECLARE(DeathTestSync)
};
EV_OBJECT_IMPLEMENT(DeathTestSync, CGameSystemSync, 0, nullptr)

class CReportingProbe : public ev_base::EvObject {
 public:
  void OnMoney(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    CGameSystemSync* sync = FindGsSync();
    seen.push_back(sync && sync->IsChangeReporting());
  }
  std::vector<bool> seen;
};

TEST_F(DeathTest, TheMoneyPenaltyIsTakenWithTheSyncReportingOff) {
  // Without a sync system the penalty still takes its share.
  EXPECT_EQ(user->ApplyDeadPunish(0, 0, 1, 0), 1);
  EXPECT_EQ(user->GetData().m_money, 9900);
  CGameSystemMgr manager;
  CGameSystemMgr::SetCurrent(&manager);
  ResetGsSyncCache();
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[game system]\nsync = \"DeathTestSync\"\n"));
  ASSERT_TRUE(manager.Init(&ini)) << All();
  CGameSystemSync* sync = FindGsSync();
  ASSERT_NE(sync, nullptr);
  EXPECT_TRUE(sync->IsChangeReporting()) << "on from the start";
  CReportingProbe probe;
  ev_base::EvEventBroadcast::GetGlobal()->Subscribe(&g_evMoneyChange, &probe, EV_HANDLER(&CReportingProbe::OnMoney));
  EXPECT_EQ(user->ApplyDeadPunish(0, 0, 10, 0), 1);
  EXPECT_EQ(user->GetData().m_money, 8910);
  EXPECT_TRUE(sync->IsChangeReporting()) << "back on after the penalty";
  user->DecMoney(10, 0, 0, MONEY_KIND_TOTAL);
  EXPECT_EQ(probe.seen, (std::vector<bool>{false, true}));
  manager.Exit();
  CGameSystemMgr::SetCurrent(nullptr);
  ResetGsSyncCache();
}

TEST_F(DeathTest, AUserUnderAContractKilledByAPlayerPaysTheMurdererEntry) {
  CGameUser* killer = NewUser(120, 100, "K");
  // Without a murder system no death is on the records.
  user->Die(killer, 0);
  EXPECT_FALSE(user->m_bDieMur);
  user->Revive(user, 2);

  Put("local/config/murder.lua", "Murder_Enable = true\n");
  CGameSystemMgr manager;
  CGameSystemMgr::SetCurrent(&manager);
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[game system]\nmurder = \"CMurderForTest\"\n"));
  ASSERT_TRUE(manager.Init(&ini)) << All();
  CGsMurder* murder = FindGsMurder();
  ASSERT_NE(murder, nullptr);
  murder->AddMurder(NewMurder(1, 5, user->m_dbid + 1));
  user->Die(killer, 0);
  EXPECT_FALSE(user->m_bDieMur) << "a contract on someone else";
  user->Revive(user, 2);
  murder->AddMurder(NewMurder(2, 5, user->m_dbid));
  user->Die(nullptr, 0);
  EXPECT_FALSE(user->m_bDieMur) << "no killer";
  user->Revive(user, 2);
  user->Die(killer, 0);
  manager.Exit();
  CGameSystemMgr::SetCurrent(nullptr);
  EXPECT_TRUE(user->m_bDieMur);
  double rates[3];
  user->GetDeadPunishRates(0, rates);
  EXPECT_DOUBLE_EQ(rates[0], 40);
  user->m_bDieMur = false;
  user->m_bDiePk = true;
  user->GetDeadPunishRates(0, rates);
  EXPECT_DOUBLE_EQ(rates[0], 10) << "the PK-death entry";
}

TEST_F(DeathTest, RevivalsGoToTheRevivalPointOrTheRebornPosition) {
  CRebornTarget target;
  scene->SetEventTarget(&target);
  Kill();
  user->m_revivePoint = EvVector3(0, 0, 0);
  user->Revive(user, 3);
  EXPECT_FLOAT_EQ(user->m_position.x, 300);
  EXPECT_FLOAT_EQ(user->m_position.y, 320);
  EXPECT_FLOAT_EQ(user->m_direction.y, 1);
  user->SetPosition(100, 100);
  Kill();
  user->m_revivePoint = EvVector3(140, 160, 0);
  user->Revive(user, 5);
  EXPECT_FLOAT_EQ(user->m_position.x, 140);
  EXPECT_EQ(user->m_revivePoint.x, 0) << "cleared after the revival";
  // In an instance, at its entry point of the user's faction: the table
  // gives walk tiles, the definition world units, the revival the centre of
  // that tile.
  std::unique_ptr<CGsEctype> ectypes = ectypetest::StartEctype(ectypetest::EctypeRow(1, 5, 1, "10,11,0"));
  ASSERT_NE(ectypes, nullptr) << All();
  Kill();
  user->SetInstance(9);
  user->m_instanceKind = 5;
  user->Revive(user, 3);
  EXPECT_FLOAT_EQ(user->m_position.x, 210);
  EXPECT_FLOAT_EQ(user->m_position.y, 230);
  scene->SetEventTarget(nullptr);
}

TEST_F(DeathTest, HonourFollowsTheRateTheFadeAndTheMaximum) {
  CGameUser* victim = NewUser(110, 100, "V");
  user->GetData().SetLevel(50);
  victim->GetData().SetLevel(50);
  // L = V = 50, m = 42: f = (50 - 42) / (50 - 42) = 1; h = rate x 50/99 x 200/6.
  const double h = 1.0 * (50 / 99.0) * (200.0 / 6);
  ASSERT_TRUE(user->GainHonorFromKill(victim, 1));
  EXPECT_GE(user->GetHonor(), static_cast<int32_t>(0.8 * h));
  EXPECT_LE(user->GetHonor(), static_cast<int32_t>(1.2 * h));
  // A victim 30 seconds after giving honour gives a quarter.
  g_fHonorPointsRate = 4.0f;
  const int32_t before = user->GetHonor();
  victim->m_lastHonorDeath = GetServerTime() - 30;
  ASSERT_TRUE(user->GainHonorFromKill(victim, 1));
  const double quarter = 4.0 * (50 / 99.0) * (200.0 / 6) * 0.25;
  EXPECT_GE(user->GetHonor() - before, static_cast<int32_t>(0.8 * quarter));
  EXPECT_LE(user->GetHonor() - before, static_cast<int32_t>(1.2 * quarter));
  // A victim at or below L - 8 gives nothing; so does a non-user.
  victim->GetData().SetLevel(42);
  EXPECT_FALSE(user->GainHonorFromKill(victim, 1));
  // Never above level x "HonorPointsMaxValue".
  user->AddHonor(100000);
  EXPECT_EQ(user->GetHonor(), 50 * 200);
  g_nHonorPointsMaxValue = 10;
  user->AddHonor(1);
  EXPECT_EQ(user->GetHonor(), 500);
  user->AddHonor(-100000);
  EXPECT_EQ(user->GetHonor(), 0);
}

TEST_F(DeathTest, ATeamSharesTheHonourOfAKillWithinRange) {
  CGameUser* mate = NewUser(400, 100, "M");
  CGameUser* far = NewUser(1000, 1000, "F");
  CGameUser* victim = NewUser(110, 100, "V");
  for (CGameUser* u : {user, mate, far}) u->GetData().SetLevel(50);
  victim->GetData().SetLevel(50);
  teamtest::ScopedTeamSystem teams;
  ASSERT_TRUE(teams.ok);
  CTeam team;
  for (CGameUser* u : {user, mate, far}) ASSERT_EQ(team.AddMember(CTeamMbr::CTeamMbr_FromCreature(u)), 0u);
  user->OnKillUser(victim);
  EXPECT_GT(user->GetHonor(), 0);
  EXPECT_GT(mate->GetHonor(), 0);
  EXPECT_EQ(far->GetHonor(), 0) << "more than 500 units from the victim";
  EXPECT_EQ(victim->m_lastHonorDeath, GetServerTime());
}

// ---- request handlers ----

TEST_F(GameUserTest, AMoveRequestMovesAndOneFarFromTheServersPlaceResyncsFirst) {
  CEventRecorder recorder;
  recorder.Listen<&g_evUserMove>();
  CGameUser* u = NewUser(100, 100);
  u->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
  u->GetObjectAction()->Tick(0);
  u->ProcessEvent5(&g_evUserMoveTo, EvArg('f', 300.0f), EvArg('f', 100.0f), EvArg('c', 9),
                   EvArg('f', 110.0f), EvArg('f', 100.0f));
  EXPECT_EQ(u->GetObjectAction()->GetActionType(), ACT_MoveTo);
  EXPECT_EQ(u->GetObjectAction()->GetAction()->m_nSerial, 9);
  EXPECT_EQ(recorder.Fired("event_user_move"), 1);
  // Reported 300 units away: the client's copy is put back first; the
  // set-position action then holds the slot (it outranks a walk).
  u->ProcessEvent5(&g_evUserMoveTo, EvArg('f', 300.0f), EvArg('f', 100.0f), EvArg('c', 10),
                   EvArg('f', 400.0f), EvArg('f', 100.0f));
  EXPECT_EQ(u->GetObjectAction()->GetActionType(), ACT_SetPos);
  EXPECT_EQ(recorder.Fired("event_user_move"), 2);
}

TEST_F(GameUserTest, SittingWhileRidingDoesNothing) {
  CGameUser* u = NewUser(100, 100);
  u->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
  u->GetObjectAction()->Tick(0);
  u->m_rideItemSerial = 5;
  u->OnSit(3);
  EXPECT_NE(u->GetObjectAction()->GetActionType(), ACT_Sit);
  u->m_rideItemSerial = 0;
  u->OnSit(3);
  EXPECT_EQ(u->GetObjectAction()->GetActionType(), ACT_Sit);
}

TEST_F(GameUserTest, ConvertingMoneyRightAfterEnteringIsRefusedUnlessGm) {
  chattest::ScopedChatRecorder chat;
  CGameUser* u = NewUser(100, 100);
  u->GetData().m_money = 1000;
  u->OnConvertMoney(100, 1);
  // A notice to this user in the centre of the system channel.
  ASSERT_EQ(chat.Calls().size(), 1u);
  EXPECT_EQ(chat.Calls()[0].kind, "show");
  EXPECT_EQ(chat.Calls()[0].channel, 7);
  EXPECT_EQ(chat.Calls()[0].flags, 17);
  EXPECT_EQ(chat.Calls()[0].target, u);
  EXPECT_EQ(chat.Calls()[0].speaker, nullptr);
  EXPECT_EQ(u->GetData().m_bindMoney, 0);
  s_PrivCfg[4].isGM = true;
  u->SetPrivLevel(4);
  u->OnConvertMoney(100, 1);
  EXPECT_EQ(u->GetData().m_bindMoney, 100) << "a GM converts";
}

TEST_F(GameUserTest, ANoDeathItemRevivesInPlaceOnlyWhenAcceptedAndDue) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  items.AddStackable(40, 2, 5, 87);
  CGameUser* u = NewUser(100, 100);
  CItemInstance* item = items.system->CreateItem(40, 0, 0, 0);
  const uint32_t serial = item->m_Serial;
  ASSERT_TRUE(u->GetBag()->AddItem(item, false, 0));
  u->Die(nullptr, 0);
  u->m_reviveTime = GetServerTime() + 10;
  u->OnShadowDieResponse(true, 1);
  EXPECT_TRUE(u->IsDead()) << "the revival time has not come";
  EXPECT_EQ(u->GetBag()->GetItemBySerial(serial)->m_Count, 2);
  u->m_reviveTime = GetServerTime();
  u->OnShadowDieResponse(false, 1);
  EXPECT_TRUE(u->IsDead());
  u->OnShadowDieResponse(true, 1);
  EXPECT_FALSE(u->IsDead());
  EXPECT_FLOAT_EQ(u->m_position.x, 100) << "in place";
  EXPECT_EQ(u->GetBag()->GetItemBySerial(serial)->m_Count, 1);
}

TEST_F(GameUserTest, APetAttackOnAFriendlyTargetDoesNothing) {
  CEventRecorder recorder;
  recorder.Listen<&g_evUserPetAttack>();
  CGameUser* u = NewUser(100, 100);
  CGameUser* friendUser = NewUser(110, 100);
  u->OnPetCommand(0, friendUser->GetObjectId());
  EXPECT_EQ(recorder.Fired("UserPet Attack"), 0);
}

// ---- statistics ----

TEST_F(GameUserTest, TeamStatisticsCountMembersWithinRangeThatRecord) {
  CGameUser* dealer = NewUser(100, 100, "D");
  CGameUser* near = NewUser(100 + 2000, 100, "N");
  CGameUser* far = NewUser(100 + 2001, 100, "F");
  CGameUser* off = NewUser(100, 100, "O");
  teamtest::ScopedTeamSystem teams;
  ASSERT_TRUE(teams.ok);
  CTeam team;
  for (CGameUser* u : {dealer, near, far, off}) ASSERT_EQ(team.AddMember(CTeamMbr::CTeamMbr_FromCreature(u)), 0u);
  near->m_bStatRecording = far->m_bStatRecording = dealer->m_bStatRecording = 1;
  dealer->StatDamageDealt(nullptr, 999, 0);
  dealer->StatDamageDealt(nullptr, 1, 0);
  ASSERT_EQ(near->GetTeamStat(STAT_DAMAGE_DEALT).size(), 1u);
  EXPECT_EQ(near->GetTeamStat(STAT_DAMAGE_DEALT)[0].total, 1000);
  EXPECT_TRUE(far->GetTeamStat(STAT_DAMAGE_DEALT).empty()) << "2001 units away";
  EXPECT_TRUE(off->GetTeamStat(STAT_DAMAGE_DEALT).empty()) << "recording off";
  std::string text;
  near->BuildTeamStatText(text, STAT_DAMAGE_DEALT);
  EXPECT_EQ(text, "#rD        1.00k   100.00%#r");
  std::string empty;
  off->BuildTeamStatText(empty, STAT_HEAL_DEALT);
  EXPECT_EQ(empty, "#r");
  // Command 3 with choice 2 posts on channel 3, command 4 with choice 2 on 2.
  {
    chattest::ScopedChatRecorder chat;
    near->OnDamageStat(3, 2, 0);
    near->OnDamageStat(4, 2, 1);
    ASSERT_EQ(chat.Calls().size(), 2u);
    for (const chattest::SChatCall& call : chat.Calls()) {
      EXPECT_EQ(call.kind, "post");
      EXPECT_EQ(call.speaker, near);
    }
    EXPECT_EQ(chat.Calls()[0].channel, 3);
    EXPECT_EQ(chat.Calls()[1].channel, 2);
    EXPECT_EQ(chat.Calls()[1].text.substr(chat.Calls()[1].text.size() - text.size()), text);
  }
  // Posting needs the chat system: without one the assertion stops it.
  CGameSystemMgr noChat;
  CGameSystemMgr* previous = CGameSystemMgr::GetCurrent();
  CGameSystemMgr::SetCurrent(&noChat);
  try {
    near->OnDamageStat(4, 0, 1);
    ADD_FAILURE() << "no assertion";
  } catch (const char* error) {
    EXPECT_NE(std::string(error).find("System chat not exist!!!!!"), std::string::npos) << error;
  }
  CGameSystemMgr::SetCurrent(previous);
}

TEST_F(GameUserTest, TeamStatisticsStayWithinTheIntRange) {
  CGameUser* dealer = NewUser(100, 100, "D");
  CGameUser* near = NewUser(110, 100, "N");
  teamtest::ScopedTeamSystem teams;
  ASSERT_TRUE(teams.ok);
  CTeam team;
  for (CGameUser* u : {dealer, near}) ASSERT_EQ(team.AddMember(CTeamMbr::CTeamMbr_FromCreature(u)), 0u);
  near->m_bStatRecording = 1;
  dealer->StatDamageDealt(nullptr, 2000000000, 0);
  dealer->StatDamageDealt(nullptr, 2000000000, 0);
  dealer->StatHealDealt(nullptr, 2000000000, 2000000000);
  dealer->StatHealDealt(nullptr, 2000000000, 2000000000);
  ASSERT_EQ(near->GetTeamStat(STAT_DAMAGE_DEALT).size(), 1u);
  EXPECT_EQ(near->GetTeamStat(STAT_DAMAGE_DEALT)[0].total, INT32_MAX);
  ASSERT_EQ(near->GetTeamStat(STAT_HEAL_DEALT).size(), 1u);
  EXPECT_EQ(near->GetTeamStat(STAT_HEAL_DEALT)[0].total, INT32_MAX);
  EXPECT_EQ(near->GetTeamStat(STAT_HEAL_DEALT)[0].second, INT32_MAX);
}

TEST_F(GameUserTest, TeamStatisticsTravelAndComeBackEqual) {
  CGameUser* a = NewUser(100, 100);
  a->GetTeamStat(STAT_HEAL_TAKEN).push_back({5, "X", 20, 7});
  a->m_teamStatChanged[STAT_HEAL_TAKEN] = 1;
  ev_base::EvMemPacket p(1024, 64);
  p.BeginWrite();
  ASSERT_TRUE(a->SerializeTeamStats(p));
  const std::string expected = Bytes().u8(0).u8(0).u8(0).u8(1).u32(1).u64(5).text("X").u32(20).u32(7).str();
  EXPECT_EQ(WrittenBytes(p), expected);
  EXPECT_EQ(a->m_teamStatChanged[STAT_HEAL_TAKEN], 0);
  CGameUser* b = NewUser(100, 100);
  ev_base::EvMemPacket r(1024, 64);
  LoadForRead(r, expected);
  ASSERT_TRUE(b->SerializeTeamStats(r));
  ASSERT_EQ(b->GetTeamStat(STAT_HEAL_TAKEN).size(), 1u);
  EXPECT_EQ(b->GetTeamStat(STAT_HEAL_TAKEN)[0].second, 7);
}

// ---- wire forms ----

TEST_F(GameUserTest, TheVisibleFormFollowsTheCreaturesByteForByte) {
  CGameUser* u = NewUser(100, 100, "Vis");
  u->m_stallState = 1;
  u->m_stallId = 0x01020304;
  u->m_stallSlogan = "buy";
  u->m_dbid = 0x0A0B0C0D0E0FLL;
  u->m_binderId = 0;
  u->m_bound = {77, 88};
  u->m_guildMemberTitle = "T";
  u->m_guildMemberRank = 3;
  u->m_petId = 11;
  u->m_pet2Id = 12;
  u->m_interactTarget = 13;
  u->m_sideFlag = 1;
  u->m_sideId = 2;
  u->m_bGuildLeader = true;
  u->m_titleIndex = 9;
  u->m_bMurderer = false;
  ev_base::EvMemPacket creature(4096, 256);
  creature.BeginWrite();
  u->CGameCreature::SerializeSync(creature, 15);
  ev_base::EvMemPacket full(4096, 256);
  full.BeginWrite();
  u->SerializeSync(full, 15);
  ASSERT_FALSE(full.IsError());
  const std::string own = Bytes()
                              .u8(1).u32(0x01020304).text("buy").u64(0x0A0B0C0D0E0F).u32(0)
                              .u8(2).u32(77).u32(88).text("T").u8(3).u32(11).u32(12).u32(13)
                              .u32(1).u32(2)
                              .str();
  EXPECT_EQ(WrittenBytes(full), WrittenBytes(creature) + own);
  // Leader 1, title 9 low bit first (1001), murderer 0.
  EXPECT_EQ(WrittenBits(full), WrittenBits(creature) + "1" + "1001" + "0");
  // And back into another user.
  CGameUser* v = NewUser(100, 100, "Other");
  ev_base::EvMemPacket r(4096, 256);
  LoadForRead(r, WrittenBytes(full), WrittenBits(full));
  v->SerializeSync(r, 15);
  ASSERT_FALSE(r.IsError());
  EXPECT_EQ(v->m_stallSlogan, "buy");
  EXPECT_EQ(v->m_dbid, 0x0A0B0C0D0E0FLL);
  EXPECT_EQ(v->m_bound, (std::set<int32_t>{77, 88}));
  EXPECT_EQ(v->m_titleIndex, 9);
  EXPECT_TRUE(v->m_bGuildLeader);
  EXPECT_EQ(v->m_interactTarget, 13);
}

TEST_F(GameUserTest, TheFullFormWithoutAPetWritesAZeroFollowByteAndTheHonour) {
  CGameUser* u = NewUser(100, 100, "Full");
  u->m_deathTime = 5;
  u->m_reviveTime = 6;
  u->m_msg = "m";
  u->m_pBank->SetMoney(44);
  u->m_honor = 321;
  u->m_healthy = 100;
  u->m_enterWorldTime = 50000;
  ev_base::EvMemPacket creature(8192, 512);
  creature.BeginWrite();
  u->CGameCreature::Serialize(creature, 255);
  ev_base::EvMemPacket skills(8192, 512);
  skills.BeginWrite();
  u->SerializeSkills(skills);
  ev_base::EvMemPacket full(8192, 512);
  full.BeginWrite();
  u->Serialize(full, 255);
  ASSERT_FALSE(full.IsError());
  const uint16_t states = static_cast<uint16_t>(u->GetSpecialStateBits());
  const std::string own = Bytes()
                              .u32(5).u32(6).u8(0).u32(0).text("").text("m").u32(0).u8(0)
                              .u8(1).u8(0).u8(4).u8(6)  // the bank's form: one empty 4 x 6 bag
                              .u32(44)                  // and its money
                              .text("").u8(0).u32(0).u64(0).u8(0).u16(0).u32(0).u32(0).u32(0).u8(0)
                              .u16(states).u32(100).u32(0).u32(50000).u32(0).u32(0).u32(0)
                              .u8(0)  // no pet follows
                              .u32(321)
                              .str();
  EXPECT_EQ(WrittenBytes(full), WrittenBytes(creature) + own + WrittenBytes(skills));
  CGameUser* v = NewUser(100, 100, "Back");
  ev_base::EvMemPacket r(8192, 512);
  LoadForRead(r, WrittenBytes(full), WrittenBits(full));
  v->Serialize(r, 255);
  ASSERT_FALSE(r.IsError());
  EXPECT_EQ(v->m_honor, 321);
  EXPECT_EQ(v->m_pBank->GetMoney(), 44u);
  EXPECT_EQ(v->m_msg, "m");
}

TEST_F(GameUserTest, AnAnnouncedPetUnknownToTheWorldIsLoggedAndTheRestDropped) {
  CGameUser* u = NewUser(100, 100, "P");
  ev_base::EvMemPacket creature(8192, 512);
  creature.BeginWrite();
  u->CGameCreature::Serialize(creature, 255);
  const std::string own = Bytes()
                              .u32(0).u32(0).u8(0).u32(0).text("").text("").u32(0).u8(0)
                              .u8(0).u32(0)  // a warehouse without bags, and its money
                              .text("").u8(0).u32(0).u64(0).u8(0).u16(0).u32(0).u32(0).u32(0).u8(0)
                              .u16(1023).u32(0).u32(0).u32(0).u32(4242).u32(0).u32(0)
                              .u8(1)  // a pet follows, but the world has none with id 4242
                              .u32(321)
                              .str();
  ev_base::EvMemPacket r(8192, 512);
  LoadForRead(r, WrittenBytes(creature) + own, WrittenBits(creature));
  CGameUser* v = NewUser(100, 100, "V");
  v->Serialize(r, 255);
  EXPECT_TRUE(Logged("ERRO fatal error: cannot find combat pet\n")) << All();
  EXPECT_TRUE(r.IsError()) << "the rest of the message is dropped";
  EXPECT_NE(v->m_honor, 321);
}

}  // namespace

namespace {

using namespace cretest;

class UserHandlerTest : public GameUserTest {};

TEST_F(UserHandlerTest, GmHelpPutsTheClientBackOnlyWhenItsPlaceIsWrong) {
  CGameUser* u = NewUser(500, 500);
  u->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
  u->GetObjectAction()->Tick(0);
  struct Case {
    int mode;
    const char* text;
    int action;
  } cases[] = {{1, "450;520", ACT_None}, {1, "350;500", ACT_SetPos}, {1, "500;650", ACT_SetPos},
               {2, "0;0", ACT_None},     {1, "garbage", ACT_SetPos}};
  for (const Case& c : cases) {
    u->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
    u->GetObjectAction()->Tick(0);
    EXPECT_EQ(u->OnGmHelp(c.mode, c.text), 0);
    EXPECT_EQ(u->GetObjectAction()->GetActionType(), c.action) << c.mode << " " << c.text;
  }
}

TEST_F(UserHandlerTest, CancellingAutoPlayIdlesTheAiAndNotifiesOnce) {
  CEventRecorder recorder;
  recorder.Listen<&g_evCreRareShowAttribChanged>();
  CGameUser* u = NewUser(100, 100);
  u->m_pAi = new CAIObject();
  u->m_pAi->ChangeState(&u->m_pAi->m_stCombat);
  u->m_pAi->Update();
  u->SetAutoPlay(true);
  const int before = recorder.Fired("Cre RareShowAttrib Changed");
  u->OnCancelAuto();
  u->m_pAi->Update();
  EXPECT_STREQ(u->m_pAi->GetState(), "Idle");
  EXPECT_EQ(u->m_pAi->m_controlMode, 2);
  EXPECT_FALSE(u->m_bAutoPlay);
  EXPECT_EQ(recorder.Fired("Cre RareShowAttrib Changed"), before + 1);
  u->OnCancelAuto();
  EXPECT_EQ(recorder.Fired("Cre RareShowAttrib Changed"), before + 1) << "no change, no notice";
}

TEST_F(UserHandlerTest, TheSkillReportSortsByDamageAndPrintsThousands) {
  CGameUser* u = NewUser(100, 100);
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  CSkillClass& a = items.AddSkill(1);
  a.Name = "Fire";
  a.SkillType = 1;
  CSkillClass& b = items.AddSkill(2);
  b.Name = "Ice";
  b.SkillType = 2;
  CSkillClass& passive = items.AddSkill(3);
  passive.Name = "Fire";
  passive.SkillType = 0;
  struct Use {
    int id, count, damage;
  } uses[] = {{1, 2, 999}, {2, 1, 1001}, {3, 2, 999}};
  for (const Use& use : uses) {
    CSkillInstance* s = u->GetSkills()->FindOrAddSkill(use.id, 1);
    ASSERT_NE(s, nullptr);
    s->m_stats.useCount = use.count;
    s->m_stats.damageTotal = use.damage;
  }
  std::string text;
  u->BuildSkillDamageText(text);
  char expected[256];
  snprintf(expected, sizeof expected, "#r%-8s %4d   %.2fk   %.2f%%#r%-8s %4d   %5d   %.2f%%#r", "Ice", 1,
           1.001, 1001 * 100.0 / 2000, "Fire", 2, 999, 999 * 100.0 / 2000);
  EXPECT_EQ(text, expected);
  u->OnDamageStat(2, 0, 0);
  EXPECT_EQ(u->GetSkills()->FindSkill(1)->m_stats.useCount, 0);
  EXPECT_EQ(u->GetSkills()->FindSkill(2)->m_stats.damageTotal, 0);
  u->GetSkills()->RemoveSkillsByType(true, true, true);  // before their definitions go
}

TEST_F(UserHandlerTest, APetsSkillToggleChecksThePetListStepByStep) {
  CGameUser* u = NewUser(100, 100);
  u->OnPetSkillAutoChanged(9);
  EXPECT_TRUE(Logged("ERRO error: cannot find skill\n")) << All();
}

}  // namespace
