#include "cre_test_support.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_scene/view_pair.h"
#include "shared/gs_chat/chat_test_support.h"

#include "shared/gs_creature/cre_events.h"
#include "base/data/ev_ini.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/npc_test_support.h"
#include "shared/gs_task/traffic_test_support.h"

namespace {

class CreRulesTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    events.Listen<&g_evMoneyChange>();
    events.Listen<&g_evExpChange>();
    events.Listen<&g_evNimbusChange>();
    events.Listen<&g_evSpecialStateChanged>();
    events.Listen<&g_evCreLevelUp>();
    events.Listen<&g_evCreModelChanged>();
    events.Listen<&g_evCreRareShowAttribChanged>();
    events.Listen<&g_evCreTitleChanged>();
    events.Listen<&g_evCreEnterAir>();
    events.Listen<&g_evCreLeaveAir>();
    events.Listen<&g_evCreGridChanged>();
    events.Listen<&g_evCreStallSloganChanged>();
    events.Listen<&g_evCreSetBinder>();
    events.Listen<&g_evCreFreezeChanged>();
    events.Listen<&g_evCreScaleChanged>();
    events.Listen<&g_evCrePkModeChanged>();
  }
  int32_t Word(const std::string& name, int i) const {
    return static_cast<int32_t>(static_cast<uint32_t>(events.Last(name).at(i)));
  }
  cretest::CEventRecorder events;
};

TEST_F(CreRulesTest, MoneyIsCappedAtTwoBillion) {
  CGameCreature* cre = NewCreature(10, 10);
  struct Case {
    int32_t total, bound, amount;
    int kind;
    int32_t expectTotal, expectBound, expectChange;  // change 0: no event
  } cases[] = {
      {kMoneyCap - 10, 0, 20, MONEY_KIND_BOUND, kMoneyCap, 10, 10},
      {kMoneyCap - 10, 0, 20, MONEY_KIND_TOTAL, kMoneyCap, 0, 20},
      {100, 0, 0, MONEY_KIND_TOTAL, 100, 0, 0},
      {100, 0, -5, MONEY_KIND_TOTAL, 100, 0, 0},
      {100, 0, kMoneyCap + 1, MONEY_KIND_TOTAL, 100, 0, 0},
      {kMoneyCap, 0, kMoneyCap, MONEY_KIND_TOTAL, kMoneyCap, 0, kMoneyCap},
  };
  for (const Case& c : cases) {
    cre->GetData().m_money = c.total;
    cre->GetData().m_bindMoney = c.bound;
    const int before = events.Fired("money change");
    cre->AddMoney(c.amount, 7, 1, c.kind);
    EXPECT_EQ(cre->GetData().m_money, c.expectTotal) << c.amount;
    EXPECT_EQ(cre->GetData().m_bindMoney, c.expectBound) << c.amount;
    EXPECT_LE(cre->GetData().m_money, kMoneyCap);
    if (c.expectChange) {
      ASSERT_EQ(events.Fired("money change"), before + 1);
      EXPECT_EQ(Word("money change", 1), c.expectChange);
      EXPECT_EQ(Word("money change", 2), 7);
    } else {
      EXPECT_EQ(events.Fired("money change"), before);
    }
  }
}

TEST_F(CreRulesTest, RemovingMoneyTakesFromTheKindAskedAndReportsANegativeChange) {
  CGameCreature* cre = NewCreature(10, 10);
  struct Case {
    int32_t amount;
    int kind;
    int32_t removed, total, bound;
  } cases[] = {
      {50, MONEY_KIND_UNBOUND, 20, 80, 80},  // total 100, bound 80
      {50, MONEY_KIND_BOUND, 50, 50, 30},
      {500, MONEY_KIND_BOUND, 80, 20, 0},
      {30, MONEY_KIND_TOTAL, 30, 70, 50},
      {500, MONEY_KIND_TOTAL, 100, 0, 0},
      {0, MONEY_KIND_TOTAL, 0, 100, 80},
  };
  for (const Case& c : cases) {
    cre->GetData().m_money = 100;
    cre->GetData().m_bindMoney = 80;
    EXPECT_EQ(cre->DecMoney(c.amount, 3, 0, c.kind), c.removed) << c.amount << "/" << c.kind;
    EXPECT_EQ(cre->GetData().m_money, c.total) << c.amount << "/" << c.kind;
    EXPECT_EQ(cre->GetData().m_bindMoney, c.bound) << c.amount << "/" << c.kind;
    if (c.removed) {
      EXPECT_EQ(Word("money change", 1), -c.removed);
    }
  }
  EXPECT_EQ(cre->GetMoney(MONEY_KIND_UNBOUND), 20u);
  EXPECT_EQ(cre->GetMoney(9), 0u);
}

TEST_F(CreRulesTest, ConversionToBoundMoneyUsesTheRateAndRefusesToPassTheCap) {
  CGameCreature* cre = NewCreature(10, 10);
  g_fConvertToBindMoneyRate = 1.5f;
  cre->GetData().m_money = 1000;
  cre->GetData().m_bindMoney = 200;
  EXPECT_EQ(cre->ConvertMoney(1000, 1), 1200);  // lowered to 800 unbound
  EXPECT_EQ(cre->GetData().m_money, 1400);
  EXPECT_EQ(cre->GetData().m_bindMoney, 1400);
  EXPECT_EQ(cre->ConvertMoney(10, 2), 0);
  cre->GetData().m_money = kMoneyCap - 1;
  cre->GetData().m_bindMoney = 0;
  EXPECT_EQ(cre->ConvertMoney(100, 1), 0);
  EXPECT_EQ(cre->GetData().m_money, kMoneyCap - 1);
}

TEST_F(CreRulesTest, FatigueHalvesOrDropsAPlayersGains) {
  CGameUser* user = world->CreateUser();
  user->EnterScene(scene, 10, 10, 0);
  g_bHealthyPlay = true;
  user->m_account.Reset(new SAccount());  // without an account every user is exempt
  struct Case {
    int state, source;
    int32_t gained;
  } cases[] = {{0, 0, 101}, {1, 0, 50}, {2, 0, 0}, {2, 1, 101}};
  for (const Case& c : cases) {
    user->m_healthy = c.state == 0 ? 0u : c.state == 1 ? 200u : 400u;
    user->GetData().m_money = 0;
    user->AddMoney(101, 0, c.source, MONEY_KIND_TOTAL);
    EXPECT_EQ(user->GetData().m_money, c.gained) << c.state << "/" << c.source;
  }
}

TEST_F(CreRulesTest, ExperienceCrossesLevelsAndKeepsTheRemainder) {
  LoadAll();
  CGameUser* user = world->CreateUser();
  user->EnterScene(scene, 10, 10, 0);
  user->GetData().m_party = 1;
  user->GetData().SetLevel(1);
  user->m_expRate = 2.0;
  user->AddExp(160, false);  // 320 = 100 for level 1, 200 for level 2, 20 left
  EXPECT_EQ(user->GetData().m_level, 3);
  EXPECT_EQ(user->GetData().m_exp, 20);
  EXPECT_EQ(events.Fired("Cre LevelUp"), 2);
  EXPECT_EQ(Word("exp change", 1), 320);
  EXPECT_EQ(user->GetData().m_hp, user->GetData().GetMaxHp());
  EXPECT_EQ(user->GetData().m_str.base, 21);  // party 1 at level 3
  EXPECT_EQ(user->DecExp(50), 20);
  EXPECT_EQ(Word("exp change", 1), -20);
  // A plain creature gains nothing; a rate not above 0 counts as 0.
  CGameCreature* cre = NewCreature(10, 10);
  cre->AddExp(100, true);
  EXPECT_EQ(cre->GetData().m_exp, 0);
  user->m_expRate = -1;
  user->AddExp(100, false);
  EXPECT_EQ(user->GetData().m_exp, 0);
}

TEST_F(CreRulesTest, NimbusIsCappedByTheLevelsMaximum) {
  LoadAll();
  CGameCreature* cre = NewCreature(10, 10);
  cre->GetData().m_level = 2;
  g_fNimbusMaxRate = 0.5f;
  cre->AddNimbus(300, true);
  EXPECT_EQ(cre->GetData().m_nimbus, 300);
  cre->AddNimbus(300, true);
  EXPECT_EQ(cre->GetData().m_nimbus, 450);  // 900 * 0.5
  EXPECT_EQ(events.Fired("nimbus change"), 2);
  EXPECT_EQ(cre->DecNimbus(1000), 450);
}

TEST_F(CreRulesTest, SpecialStatesCountRemovalsAndNeverRiseAboveOne) {
  CGameCreature* cre = NewCreature(10, 10);
  cre->ChangeSpecialState(SS_MOVE, true, true);  // on already: nothing
  EXPECT_EQ(cre->GetSpecialCounter(SS_MOVE), 1);
  EXPECT_EQ(events.Fired("special state changed"), 0);
  cre->ChangeSpecialState(SS_MOVE, false, true);
  cre->ChangeSpecialState(SS_MOVE, false, true);
  EXPECT_EQ(events.Fired("special state changed"), 1);
  cre->ChangeSpecialState(SS_MOVE, true, true);
  EXPECT_FALSE(cre->IsStateOn(SS_MOVE));
  cre->ChangeSpecialState(SS_MOVE, true, true);
  EXPECT_TRUE(cre->IsStateOn(SS_MOVE));
  EXPECT_EQ(events.Fired("special state changed"), 2);
  cre->ChangeSpecialState(SS_MOVE, true, true);
  EXPECT_EQ(cre->GetSpecialCounter(SS_MOVE), 1);
  for (int i = 0; i < SPECIAL_STATE_COUNT; ++i) EXPECT_LE(cre->GetSpecialCounter(i), 1);
  // Only indices 1, 2 and 4..7 are announced.
  const int before = events.Fired("special state changed");
  cre->ChangeSpecialState(SS_TRANSFER, false, true);
  cre->ChangeSpecialState(0, false, true);
  cre->ChangeSpecialState(SS_ATTACK, false, false);
  EXPECT_EQ(events.Fired("special state changed"), before);
  cre->ChangeSpecialState(12, false, true);  // out of range: nothing
}

TEST_F(CreRulesTest, TheMovableStateTurningOffStopsAWalk) {
  CGameCreature* cre = NewCreature(30, 30);
  ASSERT_NE(cre->GetObjectAction()->SetMoveTo(200, 200, 0), nullptr);
  cre->ChangeSpecialState(SS_MOVE, false, true);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_Clear);
  cre->SetSpecialStateBits(0x3FF);
  ASSERT_NE(cre->GetObjectAction()->SetMoveTo(200, 200, 0), nullptr);
  cre->SetSpecialStateBits(0x3FF & ~(1u << SS_MOVE));
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_Clear);
  EXPECT_EQ(cre->GetSpecialStateBits(), 0x3FFu & ~(1u << SS_MOVE));
  cre->ResetSpecialState(SS_MOVE);
  EXPECT_TRUE(cre->IsStateOn(SS_MOVE));
}

TEST_F(CreRulesTest, FreezingStallsAndOrderMarksSwitchTheirStates) {
  CGameCreature* cre = NewCreature(10, 10);
  cre->SetFrozen(true, true);
  EXPECT_FALSE(cre->IsStateOn(SS_MOVE));
  EXPECT_FALSE(cre->IsStateOn(SS_ATTACK));
  cre->SetFrozen(false, true);
  EXPECT_TRUE(cre->IsStateOn(SS_MOVE));
  cre->SetStallState(true);
  EXPECT_FALSE(cre->IsStateOn(SS_TRANSFER));
  cre->SetStallState(false);
  EXPECT_TRUE(cre->IsStateOn(SS_TRANSFER));
  cre->SetOrderMark(5);
  EXPECT_FALSE(cre->IsStateOn(SS_USE_ITEM));
  EXPECT_EQ(Word("Cre RareShowAttrib Changed", 1), RARE_ORDER_MARK);
  cre->SetOrderMark(0);
  EXPECT_TRUE(cre->IsStateOn(SS_USE_ITEM));
  cre->SetStallSlogan("buy");
  cre->SetStallSlogan("buy");
  EXPECT_EQ(events.Fired("cre_stall_slogan_changed"), 1);
}

// A look or mark set to the value it holds changes nothing: a repeated freeze
// or order mark used to stack a second removal that one thaw left in place.
TEST_F(CreRulesTest, ALookOrMarkSetToTheValueItHoldsChangesNothing) {
  CGameCreature* cre = NewCreature(10, 10);
  cre->SetFrozen(true, true);
  cre->SetFrozen(true, true);
  EXPECT_EQ(events.Fired("Cre Freeze Changed"), 1);
  cre->SetFrozen(false, true);
  EXPECT_TRUE(cre->IsStateOn(SS_MOVE));
  EXPECT_TRUE(cre->IsStateOn(SS_ATTACK));
  cre->SetOrderMark(5);
  cre->SetOrderMark(5);
  cre->SetOrderMark(0);
  EXPECT_TRUE(cre->IsStateOn(SS_ATTACK));
  EXPECT_TRUE(cre->IsStateOn(SS_USE_ITEM));
  EXPECT_EQ(events.Fired("Cre RareShowAttrib Changed"), 2);
  cre->SetTitle(4);
  cre->SetTitle(4);
  cre->LockPose(7);
  cre->LockPose(7);
  EXPECT_EQ(events.Fired("Cre Title Changed"), 1);
  EXPECT_EQ(events.Fired("Cre RareShowAttrib Changed"), 4);
  cre->SetScale(2.0f, true);
  cre->SetScale(2.0f, true);
  EXPECT_EQ(events.Fired("Cre Scale Changed"), 1);
  EXPECT_FLOAT_EQ(cre->m_scale, 2.0f);
  cre->SetPkMode(3);
  cre->SetPkMode(3);
  EXPECT_EQ(events.Fired("event_cre_pkmode_changed"), 1);
  EXPECT_EQ(cre->m_pkMode, 3);
}

TEST_F(CreRulesTest, TheModelComesFromTheTableAndAMissingOneIsLogged) {
  LoadAll();
  CGameCreature* cre = NewCreature(10, 10);
  EXPECT_TRUE(cre->SetModel(1));
  EXPECT_EQ(events.Fired("Cre Model Changed"), 0);  // no model before
  EXPECT_FLOAT_EQ(cre->GetRadius(), 25.0f);
  ASSERT_NE(cre->GetObjectAction()->SetMoveTo(300, 300, 0), nullptr);
  EXPECT_TRUE(cre->SetModel(1));  // same model: the walk goes on
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_MoveTo);
  EXPECT_TRUE(cre->SetModel(2));
  EXPECT_EQ(events.Fired("Cre Model Changed"), 1);
  cre->GetData().m_name = "Bob";
  EXPECT_FALSE(cre->SetModel(77));
  EXPECT_TRUE(Logged("ERRO The creature Bob want to set a model 77 that lost!\n")) << All();
  EXPECT_EQ(cre->GetModel()->id, 2);
}

TEST_F(CreRulesTest, TitlesAndLockedPosesFireTheRareEventWith4096) {
  CGameCreature* cre = NewCreature(10, 10);
  cre->SetTitle(3);
  EXPECT_EQ(events.Fired("Cre Title Changed"), 1);
  EXPECT_EQ(Word("Cre RareShowAttrib Changed", 1), RARE_TITLE);
  cre->LockPose(9);
  EXPECT_EQ(events.Fired("Cre RareShowAttrib Changed"), 2);
  EXPECT_EQ(cre->m_lockedPose, 9);
}

// Two ride items from real templates: the template names the ride buff in
// "OtherParam" and its speed in "InitValue"; the buff takes the item's
// smithing level and id.
class CRideTest : public CreRulesTest {
 protected:
  void SetUp() override {
    CreRulesTest::SetUp();
    ASSERT_TRUE(items.Start());
    items.system->m_ItemMaxSmithingLevel = 12;
    CItemClass& horse = items.AddClass(500, 40);
    horse.m_OtherParam = "700";
    horse.m_InitValue = "40";
    items.AddClass(501, 40).m_OtherParam = "701";
    items.AddBuff(700).m_Type = CBuffClass::BUFF_TYPE_RIDER;
    items.AddBuff(701).m_Type = 1;
    cre = NewCreature(10, 10);
    for (uint16_t id : {500, 501}) {
      CItemInstance* item = items.system->CreateItem(id, 0, 0, 0);
      ASSERT_NE(item, nullptr);
      item->SetSmithLevel(11);
      serials.push_back(item->m_Serial);
      ASSERT_TRUE(cre->GetBag()->AddItem(item, false, 0));
    }
  }
  void TearDown() override {
    for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) world->DestroyObject(c, true);
    items.Stop();
    CreRulesTest::TearDown();
  }
  SItemTestSystem items;
  CGameCreature* cre = nullptr;
  std::vector<uint32_t> serials;
};

TEST_F(CRideTest, RidingTakesTheBuffAndTheAttackState) {
  EXPECT_TRUE(cre->Ride(serials[0]));
  EXPECT_TRUE(cre->IsRide());
  EXPECT_EQ(cre->m_rideValue, 11);
  EXPECT_EQ(cre->m_rideItemValue, 500);
  EXPECT_FALSE(cre->IsStateOn(SS_ATTACK));
  ASSERT_NE(cre->GetSkills()->FindBuff(700), nullptr);
  EXPECT_EQ(cre->GetSkills()->FindBuff(700)->GetParam(1), 500) << "the ride item goes with the buff";
  EXPECT_FALSE(cre->Ride(serials[0]));  // already riding
  // Riding refuses a sit and every release, accepts a walk.
  EXPECT_EQ(cre->GetObjectAction()->Set(ACT_Sit, 0), nullptr);
  EXPECT_EQ(cre->GetObjectAction()->Set(ACT_Melee, 0), nullptr);
  EXPECT_EQ(cre->GetObjectAction()->Set(ACT_PlayPose, 0), nullptr);
  EXPECT_NE(cre->GetObjectAction()->SetMoveTo(100, 100, 0), nullptr);
  EXPECT_TRUE(cre->UnRide());
  EXPECT_TRUE(cre->IsStateOn(SS_ATTACK));
  EXPECT_FALSE(cre->UnRide());
  EXPECT_EQ(cre->GetRideSpeed(3, 500), 70);
}

TEST_F(CRideTest, ARideIsRefusedInBattleForAWrongBuffOrAMissingItem) {
  cre->m_bInBattle = 1;
  EXPECT_FALSE(cre->Ride(serials[0]));
  cre->m_bInBattle = 0;
  EXPECT_FALSE(cre->Ride(serials[1]));
  EXPECT_TRUE(Logged("ERRO [CGameCreature::Ride] the effect's type is not BUFF_TYPE_RIDER\n")) << All();
  EXPECT_FALSE(cre->Ride(77));
  EXPECT_FALSE(cre->IsRide());
}

TEST_F(CRideTest, UnridingFailsWhenTheItemLeftTheBag) {
  ASSERT_TRUE(cre->Ride(serials[0]));
  cre->GetBag()->RemoveItemBySerial(serials[0], true, 0);
  EXPECT_FALSE(cre->UnRide());
  EXPECT_TRUE(cre->IsRide());
}

TEST_F(CreRulesTest, FlightPlacesTheCreatureOnTheRouteAndLeavingPutsItAtTheEnd) {
  std::vector<EvVector3> route = {EvVector3(100, 100, 50), EvVector3(500, 100, 80), EvVector3(500, 600, 80)};
  traffictest::PutAirPath(4, route);
  traffictest::PutAirRider(21);
  SItemTestSystem items;
  items.moreSystems = "pet = CGameSystemPetTest\n";
  ASSERT_TRUE(items.Start(false));
  CGameSystemPetTest* pets = static_cast<CGameSystemPetTest*>(GetGameSystemPet());
  ASSERT_NE(pets, nullptr);
  items.AddBuff(113).m_Type = CBuffClass::BUFF_TYPE_FLIGHT;
  CGameUser* user = world->CreateUser();
  user->EnterScene(scene, 10, 10, 0);
  EXPECT_FALSE(user->EnterAir(4, 22, true));  // not a stop
  EXPECT_TRUE(pets->calls.empty());
  ASSERT_TRUE(user->EnterAir(4, 21, true));
  EXPECT_FLOAT_EQ(user->m_position.x, 100);
  EXPECT_FLOAT_EQ(user->m_position.z, 50);
  EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_Air);
  EXPECT_NE(user->GetSkills()->FindBuff(113), nullptr);
  EXPECT_NE(user->FindTimer(CRE_TIMER_AIR), nullptr);
  // The pet goes back once, before the flight.
  EXPECT_EQ(pets->calls, std::vector<std::string>{"flight " + std::to_string(user->GetObjectId())});
  EXPECT_EQ(Word("Cre RareShowAttrib Changed", 1), RARE_FLIGHT);
  EXPECT_EQ(events.Fired("cre_enter_air"), 1);
  EXPECT_TRUE(user->LeaveAir());
  EXPECT_FLOAT_EQ(user->m_position.y, 600);
  EXPECT_EQ(user->m_airRouteId, 0);
  EXPECT_EQ(user->GetSkills()->FindBuff(113), nullptr);
  EXPECT_FALSE(user->LeaveAir());
  EXPECT_EQ(events.Fired("cre_leave_air"), 1);
}

TEST_F(CreRulesTest, FlightIsRefusedWithoutTransferOrOnAShortRoute) {
  traffictest::PutAirPath(5, {EvVector3(1, 1, 1)});
  traffictest::PutAirRider(21);
  CGameUser* user = world->CreateUser();
  user->EnterScene(scene, 10, 10, 0);
  EXPECT_FALSE(user->EnterAir(5, 21, false));
  EXPECT_FALSE(user->EnterAir(99, 21, false));
  chattest::ScopedChatRecorder chat;
  user->SetStallState(true);
  EXPECT_FALSE(user->EnterAir(0, 21, false));
  EXPECT_TRUE(chat.Calls().empty()) << "not asked to tell";
  EXPECT_FALSE(user->EnterAir(0, 21, true));
  ASSERT_EQ(chat.Calls().size(), 1u);
  EXPECT_EQ(chat.Calls()[0].text, LanFind("msg_stall_notbe_transfer"));
  EXPECT_EQ(chat.Calls()[0].channel, 7);
  EXPECT_EQ(chat.Calls()[0].flags, 17);
  EXPECT_EQ(chat.Calls()[0].target, user);
  user->SetStallState(false);
  user->m_bDead = 1;
  EXPECT_FALSE(user->EnterAir(0, 21, false));
}

TEST_F(CreRulesTest, MastersAndServantsFollowTheirRules) {
  CGameCreature* master = NewCreature(10, 10);
  CGameCreature* servant = NewCreature(20, 20);
  servant->SetMaster(master, true);
  EXPECT_EQ(servant->m_masterId, master->GetObjectId());
  EXPECT_EQ(Word("Cre RareShowAttrib Changed", 1), RARE_MASTER);
  EXPECT_EQ(Word("cre grid changed", 1), 1);
  EXPECT_EQ(Word("cre grid changed", 2), -10);
  ASSERT_NE(CGameCreature::FindViewPair(servant, master), nullptr);  // the servant sees its master
  master->AddServant(servant);
  master->AddServant(servant);
  EXPECT_EQ(master->m_servants.size(), 1u);
  master->ReleaseServants();
  EXPECT_TRUE(master->m_servants.empty());
  EXPECT_EQ(servant->m_masterId, 0);
  EXPECT_EQ(master->m_pPairList, nullptr);
  EXPECT_EQ(world->FindCreature(static_cast<uint32_t>(servant->GetObjectId())), nullptr);
  world->Tick(0);
  EXPECT_EQ(world->GetCreatureCount(), 1);
}

// A servant whose master leaves, told or not, loses its view of the master
// and nothing else: a creature that still sees it (nothing in the scene
// answers the grid notice by dropping viewers) keeps it in view, and the
// world goes on.
TEST_F(CreRulesTest, AServantWhoseMasterLeavesStaysInViewOfOthers) {
  for (bool notify : {true, false}) {
    CGameCreature* master = NewCreature(10, 10);
    CGameCreature* servant = NewCreature(20, 20);
    CGameCreature* watcher = NewCreature(30, 30);
    servant->SetMaster(master, true);
    CGsScene::AddView(watcher, servant, VIEW_REASON_COMBAT, true);
    servant->SetMaster(nullptr, notify);
    EXPECT_EQ(CGameCreature::FindViewPair(servant, master), nullptr) << "notify " << notify;
    EXPECT_NE(CGameCreature::FindViewPair(watcher, servant), nullptr) << "notify " << notify;
    for (CGameCreature* cre : {master, servant, watcher}) world->DestroyObject(cre, true);
  }
}

TEST_F(CreRulesTest, TheSyncDistanceIsRaisedOnceAndNeverLowered) {
  CGameCreature* cre = NewCreature(10, 10);
  CGameCreature* viewer = NewCreature(20, 20);
  CGsScene::AddView(viewer, cre, VIEW_REASON_GRID, true);
  cre->SetSyncDistance(2);
  EXPECT_EQ(cre->GetSyncDistance(), 0);
  cre->SetSyncDistance(5);
  EXPECT_EQ(cre->GetSyncDistance(), 5);
  EXPECT_EQ(cre->m_pPairList, nullptr);
  EXPECT_EQ(scene->GetCellMark(0, 0), 1);
  cre->SetSyncDistance(2);
  cre->SetSyncDistance(8);
  EXPECT_EQ(cre->GetSyncDistance(), 5);
  EXPECT_EQ(scene->GetCellMark(0, 0), 1);
}

TEST_F(CreRulesTest, BindingMovesTheCreatureBetweenBinders) {
  CGameCreature* a = NewCreature(10, 10);
  CGameCreature* b = NewCreature(20, 10);
  CGameCreature* bound = NewCreature(30, 10);
  bound->SetBinder(a->GetObjectId());
  EXPECT_EQ(a->m_bound.count(bound->GetObjectId()), 1u);
  bound->SetBinder(b->GetObjectId());
  EXPECT_TRUE(a->m_bound.empty());
  EXPECT_EQ(b->m_bound.count(bound->GetObjectId()), 1u);
  EXPECT_EQ(events.Fired("cre_set_binder"), 2);
}

}  // namespace

namespace {

class CUnequipped : public cretest::CreTest {};

TEST_F(CUnequipped, TheNormalAttackComesFromTheEquipmentOrTheClass) {
  LoadAll();
  MakeWorld();
  CGameUser* user = world->CreateUser();
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  items.AddClass(700, 1).m_DefaultSkill = 55;
  ASSERT_TRUE(user->GetEquipments()->EquipAt(items.system->CreateItem(700, 0, 0, 0), 0, false, 0));
  EXPECT_EQ(user->GetNormalAttackSkill(), 55);
  user->GetEquipments()->UnequipAll(true, false, 0);
  delete user->m_pEquipments;
  user->m_pEquipments = nullptr;
  user->GetData().m_party = 2;
  user->GetData().m_sex = 1;
  EXPECT_EQ(user->GetNormalAttackSkill(), 9006);  // the unarmed skill of actor 6
  user->GetData().m_party = PARTY_NONE;
  EXPECT_EQ(user->GetNormalAttackSkill(), 0);
  EXPECT_EQ(user->GetWeaponType(), 0);
  EXPECT_EQ(user->GetWeaponLevel(), user->GetData().m_level);
}

}  // namespace

namespace {

class CGameSpecial : public cretest::CreTest {};

TEST_F(CGameSpecial, TheRuleSwitchesAndRatesAreReadAndClamped) {
  struct Case {
    const char* text;
    bool healthy;
    float rate;
  } cases[] = {
      {"[game]\nHealthyPlay = 1\nConvertToBindMoneyRate = 1.25\n", true, 1.25f},
      {"[game]\nConvertToBindMoneyRate = 3.0\n", false, 1.5f},
      {"[game]\nHealthyPlay = 0\nConvertToBindMoneyRate = 0.5\n", false, 1.0f},
      {"[other]\nHealthyPlay = 1\n", false, 1.0f},
  };
  for (const Case& c : cases) {
    ev_base::EvIni ini;
    ASSERT_TRUE(ini.LoadString(c.text)) << c.text;
    g_bHealthyPlay = !c.healthy;
    CreRules_ReadGameSpecial(ini);
    EXPECT_EQ(g_bHealthyPlay, c.healthy) << c.text;
    EXPECT_FLOAT_EQ(g_fConvertToBindMoneyRate, c.rate) << c.text;
  }
  ev_base::EvIni config;
  ASSERT_TRUE(config.LoadString("[game]\nNimbusMaxRate = 2.5\n"));
  CreRules_ReadClientConfig(config);
  EXPECT_FLOAT_EQ(g_fNimbusMaxRate, 2.5f);
  ev_base::EvIni empty;
  ASSERT_TRUE(empty.LoadString("[game]\n"));
  CreRules_ReadClientConfig(empty);
  EXPECT_FLOAT_EQ(g_fNimbusMaxRate, 1.0f);
}

}  // namespace
