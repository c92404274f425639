#include "cre_test_support.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_scene/view_pair.h"

#include "shared/gs_creature/cre_events.h"
#include "support/fixed_server_time.h"

namespace {

class GameCreatureTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    events.Listen<&g_evCreDie>();
    events.Listen<&g_evCreRevive>();
    events.Listen<&g_evCreKill>();
    events.Listen<&g_evCreShowAttribChanged>();
    events.Listen<&g_evCreRareShowAttribChanged>();
    events.Listen<&g_evCreEnterScene>();
    events.Listen<&g_evCreLeaveScene>();
    events.Listen<&g_evCreMove>();
  }
  int Fired(const std::string& name) const { return events.Fired(name); }
  cretest::CEventRecorder events;
};

TEST_F(GameCreatureTest, ANewCreatureStartsWithItsConstructionValues) {
  CGameCreature* cre = static_cast<CGameCreature*>(world->CreateObject(1004, 0, 0, 0));
  EXPECT_FLOAT_EQ(cre->m_direction.x, 1.0f);
  EXPECT_FLOAT_EQ(cre->m_direction.y, 1.0f);
  EXPECT_FLOAT_EQ(cre->m_scale, 1.0f);
  EXPECT_EQ(cre->m_gridX, -1);
  EXPECT_EQ(cre->m_instanceSide, 255);
  EXPECT_EQ(cre->GetSpecialStateBits(), 0x3FFu);
  EXPECT_FLOAT_EQ(cre->GetRadius(), 20.0f);
  EXPECT_EQ(cre->GetCreType(), 0);
  EXPECT_STREQ(cre->GetTypeName(), "CGameCreature");
  EXPECT_EQ(cre->GetClassType()->GetClassTypeID(), 1004);
  EXPECT_FALSE(cre->IsInWorld());
}

TEST_F(GameCreatureTest, EnteringASceneClearsTheActionAndPlacesTheCreature) {
  CGameCreature* cre = static_cast<CGameCreature*>(world->CreateObject(1004, 0, 0, 0));
  EXPECT_FALSE(cre->SetPosition(5, 5));
  scene->SetSceneValue(33);
  cre->EnterScene(scene, 420, 30, 7);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_Clear);
  EXPECT_FLOAT_EQ(cre->m_entryPosition.x, 420);
  EXPECT_EQ(cre->m_sceneValue, 33);
  EXPECT_EQ(cre->m_gridX, 1);  // 420 / 400
  EXPECT_EQ(scene->GetCellHead(1, 0), cre);
  cre->EnterScene(scene, 0, 0, 0);  // already in: nothing
  EXPECT_FLOAT_EQ(cre->m_position.x, 420);
  EXPECT_EQ(Fired("cre enter scene"), 1);
  EXPECT_TRUE(cre->SetPosition(10, 10));
  EXPECT_EQ(scene->GetCellHead(0, 0), cre);
  EXPECT_EQ(scene->GetCellHead(1, 0), nullptr);
  EXPECT_FLOAT_EQ(cre->m_position.z, 7);
  EXPECT_EQ(Fired("cre move"), 1);
  cre->LeaveScene();
  EXPECT_EQ(cre->GetScene(), nullptr);
  EXPECT_EQ(scene->GetCellHead(0, 0), nullptr);
  EXPECT_EQ(Fired("cre leave scene"), 1);
}

TEST_F(GameCreatureTest, CreaturesInOneCellFormAListWithTheNewestFirst) {
  CGameCreature* a = NewCreature(10, 10);
  CGameCreature* b = NewCreature(20, 10);
  CGameCreature* c = NewCreature(30, 10);
  EXPECT_EQ(scene->GetCellHead(0, 0), c);
  EXPECT_EQ(c->m_pNextInCell, b);
  EXPECT_EQ(b->m_pNextInCell, a);
  b->SetPosition(900, 10);
  EXPECT_EQ(c->m_pNextInCell, a);
  EXPECT_EQ(a->m_pPrevInCell, c);
  EXPECT_EQ(scene->GetCellHead(2, 0), b);
}

TEST_F(GameCreatureTest, SmallHelpersFollowTheirRules) {
  CGameCreature* cre = NewCreature(100, 200);
  const EvVector3 dir = cre->m_direction;
  cre->FaceTo(100, 200);
  EXPECT_FLOAT_EQ(cre->m_direction.x, dir.x);
  cre->FaceTo(103, 196);
  EXPECT_FLOAT_EQ(cre->m_direction.x, 3);
  EXPECT_FLOAT_EQ(cre->m_direction.y, -4);
  EXPECT_FLOAT_EQ(cre->GetDistance2D(103, 196), 5.0f);
  int16_t dx, dy;
  cre->ToRelative(90.7f, 250.2f, &dx, &dy);
  EXPECT_EQ(dx, -9);
  EXPECT_EQ(dy, 50);
  float x, y;
  cre->FromRelative(-9, 50, &x, &y);
  EXPECT_FLOAT_EQ(x, 91);
  EXPECT_FLOAT_EQ(y, 250);
  cre->m_sequence = 125;
  EXPECT_EQ(cre->NextSequence(), 126);
  EXPECT_EQ(cre->NextSequence(), 1);
  cre->DecCounter();
  EXPECT_EQ(cre->m_counter, 0);
  EXPECT_EQ(cre->GetInteractive(false), nullptr);
  CInteractive* entries = cre->GetInteractive(true);
  EXPECT_EQ(cre->GetInteractive(false), entries);
  EXPECT_EQ(entries->GetOwner(), cre);
}

TEST_F(GameCreatureTest, TheControllerIsTheOwnerElseTheMasterElseItself) {
  CGameCreature* cre = NewCreature(100, 200);
  CGameCreature* master = NewCreature(120, 200);
  EXPECT_EQ(cre->GetOwnerOrMaster(), cre);
  cre->SetMaster(master, false);
  EXPECT_EQ(cre->GetOwnerOrMaster(), master);
  // A master that has left the world no longer counts.
  world->DestroyObject(master, true);
  EXPECT_EQ(cre->GetOwnerOrMaster(), cre);
}

TEST_F(GameCreatureTest, HooksOfPkModesGodLevelsAndActionChangesFireTheirEvents) {
  events.Listen<&g_evCrePkModeChanged>();
  events.Listen<&g_evCreGodLevelUp>();
  events.Listen<&g_evCreActionChange>();
  CGameCreature* cre = NewCreature(100, 200);
  cre->SetPkMode(2);
  EXPECT_EQ(cre->m_pkMode, 2);
  ASSERT_EQ(Fired("event_cre_pkmode_changed"), 1);
  EXPECT_EQ(events.Last("event_cre_pkmode_changed")[0], reinterpret_cast<uintptr_t>(cre));
  cre->OnGodLevelUp();
  ASSERT_EQ(Fired("Cre GodLevelUp"), 1);
  EXPECT_EQ(events.Last("Cre GodLevelUp")[0], reinterpret_cast<uintptr_t>(cre));
  CAction* action = cre->GetObjectAction()->GetAction();
  cre->OnActionChange(action);
  ASSERT_EQ(Fired("cre action change"), 1);
  EXPECT_EQ(events.Last("cre action change")[0], reinterpret_cast<uintptr_t>(cre));
  EXPECT_EQ(events.Last("cre action change")[1], reinterpret_cast<uintptr_t>(action));
}

TEST_F(GameCreatureTest, RegenerationOutOfBattleAddsTwiceTheRatesOnTheTimer) {
  CGameCreature* cre = NewCreature(10, 10);
  SCreData& d = cre->GetData();
  d.m_party = 1;
  d.m_maxHp.base = 100;
  d.m_maxMp.base = 50;
  d.m_hp = 40;
  d.m_mp = 48;
  d.m_hpReg.base = 3;
  d.m_mpReg.base = 2;
  cre->SetTimer(CRE_TIMER_REGEN, 2000);
  CGameObject::TickAllTimers(2000);
  EXPECT_EQ(d.m_hp, 46);
  EXPECT_EQ(d.m_mp, 50);  // 52 clamped
  EXPECT_EQ(Fired("Cre ShowAttrib Changed"), 1);
  EXPECT_EQ(events.words.back()[1], 4u);
  CGameObject::TickAllTimers(1999);  // not yet
  EXPECT_EQ(d.m_hp, 46);
  CGameObject::TickAllTimers(1);
  EXPECT_EQ(d.m_hp, 52);
}

TEST_F(GameCreatureTest, RegenerationInBattleGathersMpFractionsAndLeavesHp) {
  CGameCreature* cre = NewCreature(10, 10);
  SCreData& d = cre->GetData();
  d.m_party = 1;
  d.m_maxHp.base = 100;
  d.m_maxMp.base = 50;
  d.m_hp = 40;
  d.m_mp = 10;
  d.m_mpReg.base = 2;
  cre->m_bInBattle = 1;
  cre->OnTimer(CRE_TIMER_REGEN);
  EXPECT_EQ(d.m_mp, 10);
  EXPECT_NEAR(cre->m_mpRegRemainder, 0.8f, 1e-6);
  cre->OnTimer(CRE_TIMER_REGEN);
  EXPECT_EQ(d.m_mp, 11);
  EXPECT_NEAR(cre->m_mpRegRemainder, 0.6f, 1e-6);
  EXPECT_EQ(d.m_hp, 40);
}

TEST_F(GameCreatureTest, TheClassGaugeFallsToItsFloorOrFillsByParty) {
  CGameCreature* cre = NewCreature(10, 10);
  SCreData& d = cre->GetData();
  d.m_party = 0;
  d.m_energy = 6;
  d.m_energyStay = 4;
  cre->OnTimer(CRE_TIMER_REGEN);
  EXPECT_EQ(d.m_energy, 4);  // 6 - 4 = 2, raised back to the floor
  d.m_party = 3;
  d.m_energy = 90;
  cre->m_gaugeCountdown = 3000;
  d.m_points = 5;
  cre->OnTimer(CRE_TIMER_REGEN);
  EXPECT_EQ(d.m_energy, 100);
  EXPECT_EQ(cre->m_gaugeCountdown, 1000);
  cre->OnTimer(CRE_TIMER_REGEN);
  EXPECT_EQ(cre->m_gaugeCountdown, 0);
  EXPECT_EQ(d.m_points, 0);
}

TEST_F(GameCreatureTest, TheDeadDoNotRegenerate) {
  CGameCreature* cre = NewCreature(10, 10);
  cre->GetData().m_maxHp.base = 100;
  cre->GetData().m_hpReg.base = 3;
  cre->m_bDead = 1;
  cre->OnTimer(CRE_TIMER_REGEN);
  EXPECT_EQ(cre->GetData().m_hp, 0);
  EXPECT_EQ(Fired("Cre ShowAttrib Changed"), 0);
}

TEST_F(GameCreatureTest, AKillByAPlayersPetCountsAsByAPlayerAndDelaysRevival) {
  CGameCreature* victim = NewCreature(10, 10);
  CGameUser* user = world->CreateUser();
  user->EnterScene(scene, 30, 30, 0);
  user->m_reviveDelay = 30;
  SetServerTime(1000);
  victim->Die(user, 2);
  EXPECT_TRUE(victim->IsDead());
  EXPECT_EQ(victim->m_bKilledByPlayer, 1);
  EXPECT_EQ(victim->m_deathTime, 1000u);
  EXPECT_EQ(victim->m_reviveTime, 1030u);
  EXPECT_EQ(victim->GetObjectAction()->GetActionType(), ACT_Clear);
  victim->Die(user, 2);  // a second death fires nothing
  EXPECT_EQ(Fired("cre die"), 1);
  EXPECT_EQ(Fired("cre kill"), 1);
  victim->GetData().m_maxHp.base = 101;
  SetServerTime(1029);
  victim->Revive(nullptr, 0);
  EXPECT_TRUE(victim->IsDead());
  SetServerTime(1030);
  victim->Revive(nullptr, 0);
  EXPECT_FALSE(victim->IsDead());
  EXPECT_EQ(victim->GetData().m_hp, 50);
  EXPECT_EQ(victim->m_reviveTime, 0u);
  EXPECT_EQ(Fired("cre revive"), 1);
}

TEST_F(GameCreatureTest, DeathLeavesTheEnemyListsOfOthers) {
  CGameCreature* a = NewCreature(10, 10);
  CGameCreature* b = NewCreature(20, 20);
  a->m_enemies.push_back({b->GetObjectId(), 0, 0});
  b->m_enemies.push_back({a->GetObjectId(), 0, 0});
  a->Die(nullptr, 0);
  EXPECT_TRUE(b->m_enemies.empty());
  EXPECT_EQ(a->m_enemies.size(), 1u);  // only players and their pets empty their own
}

TEST_F(GameCreatureTest, TheShownTargetChangesFireTheRareEventOnce) {
  CGameCreature* a = NewCreature(10, 10);
  CGameCreature* b = NewCreature(20, 20);
  a->SetTarget(b);
  a->SetTarget(b);
  EXPECT_EQ(Fired("Cre RareShowAttrib Changed"), 1);
  EXPECT_EQ(events.words.back()[1], 4096u);
  EXPECT_EQ(a->GetTarget(), b);
  b->m_bDead = 1;
  EXPECT_EQ(a->GetTarget(), nullptr);
  EXPECT_EQ(a->m_targetId, 0);
}

TEST_F(GameCreatureTest, TheTargetEventFromTheNetworkSetsTheShownTarget) {
  CGameCreature* a = NewCreature(10, 10);
  EXPECT_TRUE(a->ProcessEvent1(&g_evCreTargetChanged, EvArg('d', 321)));
  EXPECT_EQ(a->m_shownTargetId, 321);
}

TEST_F(GameCreatureTest, DestructionLeavesSceneAndWorldAndEmptiesTheViewList) {
  CGameCreature* a = NewCreature(10, 10);
  CGameCreature* b = NewCreature(20, 20);
  CGsScene::AddView(b, a, VIEW_REASON_GRID, true);
  CGsScene::AddView(b, a, VIEW_REASON_TOUCH, true);
  ASSERT_NE(CGameCreature::FindViewPair(a, b), nullptr);
  const int32_t pairs = CrePairCount();
  a->GetObjectAction()->SetPos(5, 5, 0);
  world->DestroyObject(a, true);
  EXPECT_EQ(scene->GetObjectCount(), 1);
  // The pair went with a, out of b's list too.
  EXPECT_EQ(b->m_pPairList, nullptr);
  EXPECT_EQ(CrePairCount(), pairs - 1);
  EXPECT_EQ(Fired("cre leave scene"), 1);
  EXPECT_EQ(ActionPool::Of(ACT_SetPos)->GetInUse(), 0);
}

}  // namespace
