// The present system's event handlers, reached the way the game reaches them:
// each event is broadcast on the engine's event broadcast and the client's
// present system (subscribed by its start-up) changes the right present
// creature and no other. Creatures it does not know and null arguments are
// logged on the "Present" log and never crash.
#include <evplat/win32/kernel.h>

#include <functional>
#include <string>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "client_events.h"
#include "ui/ui_events.h"
#include "game_client/present/present_scene_test_support.h"
#include "game_client/present/present_test_support.h"
#include "ui/widgets/evui_progressbar.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "sdk/actor/actor_test_support.h"
#include "sdk/base/base_test_support.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "support/call_log.h"
#include "present/hud.h"
#include "present/scene_minimap.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_item/item_container.h"

// A creature the player may not attack.
class CEventsTestPeaceful : public CPresentTestNpc {
  EV_OBJECT_DECLARE(CEventsTestPeaceful)

 public:
  bool IsAttackable() override { return false; }
};
EV_OBJECT_IMPLEMENT(CEventsTestPeaceful, CPresentTestNpc, 1998, nullptr)

namespace presenttest {
namespace {

const uint32_t kRideSerial = 41;
// Buff ids of the classes the tests put into the skill system.
const int32_t kRiderBuff = 7101, kFlightBuff = 7102, kPlainBuff = 7103;

// "horse.koa": a mount whose "BR" bone carries the rider, with the ride poses.
void PutHorseActor() { PutPosedActor("m/horse.koa", "BR", false, {"ride_wait", "ride_walk", "ride_waiting"}); }

class PresentEventsTest : public PresentTest {
 protected:
  void SetUp() override {
    // A map note also sends the player walking, whose refusals go to the chat.
    m_withChatSink = true;
    PresentTest::SetUp();
    PutEffectActor("m/", "eff_pitch");
    PutEffectActor("m/", "eff");
    PutHorseActor();
    shown = GetPresent();
    ASSERT_NE(shown, nullptr);
    shown->SetScene(&presentScene);
    shown->m_mapDelayedDie.clear();
    present_detail::g_dwTargetMark = 0;
    present_detail::g_nOnlyShowNpc = present_detail::g_nOnlyShowNpcLast = 0;
    ev_base::EvLog* log = present_detail::Log();
    ASSERT_NE(log, nullptr);
    log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
        new evtest::LineCapture(&presentLines, evtest::LineCapture::MESSAGE, "events_capture")));
    // The mount item's template and the buffs come from systems of the test's own.
    previousSystems = CGameSystemMgr::GetCurrent();
    items.moreSystems += "chat = \"CChatSinkClt\"\n";
    ASSERT_TRUE(items.Start(false));
    items.AddBuff(kRiderBuff).m_Type = CBuffClass::BUFF_TYPE_RIDER;
    items.AddBuff(kFlightBuff).m_Type = CBuffClass::BUFF_TYPE_FLIGHT;
    CBuffClass& plain = items.AddBuff(kPlainBuff);
    plain.m_graph_Eff = "eff";
    plain.m_graph_EffLink = "root";
    for (CTableText& look : items.AddClass(10, 30).m_Models) look = "horse";
    CallLog().clear();
    lines.clear();
  }
  void TearDown() override {
    if (ev_base::EvLog* log = present_detail::Log()) log->RemoveOutput("events_capture");
    if (shown) {
      shown->SetScene(nullptr);
      shown->m_mapDelayedDie.clear();
    }
    present_detail::g_dwTargetMark = 0;
    present_detail::g_nOnlyShowNpc = present_detail::g_nOnlyShowNpcLast = 0;
    items.Stop();
    CGameSystemMgr::SetCurrent(previousSystems);
    PresentTest::TearDown();
  }

  ev_base::EvEventBroadcast* Events() { return GetEventBroadcast(); }

  // The creature rides the mount item kRideSerial of its own bag.
  void Mount(CGameCreature* creature) {
    if (!creature->GetBag()->GetItemBySerial(kRideSerial)) {
      CItemInstance* item = items.system->CreateItem(10, 0, 0, 0);
      ASSERT_NE(item, nullptr);
      item->m_Serial = kRideSerial;
      ASSERT_TRUE(creature->GetBag()->AddItem(item, false, 0));
    }
    creature->m_rideItemSerial = kRideSerial;
  }

  SItemTestSystem items;
  CGameSystemMgr* previousSystems = nullptr;

  // The creature enters through "cre enter scene" and is shown.
  CPresentCreature* Show(CGameCreature* creature) {
    Events()->BroadcastEvent2(&g_evCreEnterScene, EvArg('p', creature), EvArg('p', scene));
    CPresentCreature* made = Find(creature);
    if (made) made->m_bActive = 1;
    return made;
  }
  // A creature in the world that never entered the scene, so is not shown.
  CGameCreature* Unshown() {
    CGameCreature* creature =
        static_cast<CGameCreature*>(world->CreateObject(CPresentTestNpc::CLASS_ID, 0, 0, 0));
    if (!creature) return nullptr;
    creature->m_pModel = &row;
    creature->OnEnterWorld();
    return creature;
  }
  CPresentCreature* Find(CGameCreature* creature) {
    return shown->FindPresentCreature(static_cast<uint32_t>(creature->GetObjectId()));
  }
  static uint32_t Id(const CGameCreature* creature) { return static_cast<uint32_t>(creature->GetObjectId()); }
  // Gives the present creature a fresh HUD whose blood bar reads empty.
  static CHud* GiveHud(CPresentCreature* creature) {
    delete creature->m_pHud;  // the HUD of its kind gives way to the test's
    creature->m_pHud = new CHud();
    EXPECT_TRUE(creature->m_pHud->Init(creature, 0));
    if (creature->m_pHud->GetBloodBar()) HudSetBarValue(creature->m_pHud->GetBloodBar(), 0, 1);
    return creature->m_pHud;
  }
  static double Bar(CPresentCreature* creature) {
    return creature->m_pHud && creature->m_pHud->GetBloodBar() ? creature->m_pHud->GetBloodBar()->GetValue() : -1.0;
  }
  static bool Pitched(CPresentCreature* creature) { return creature->m_mapEffect.count("eff_pitch") != 0; }

  // The exact process-error line on the "Present" log, whatever its line number.
  bool PresentError(const std::string& expression, const std::string& method) const {
    const std::string head = "LOG_PROCESS_ERROR(" + expression + ") at line ";
    const std::string tail = " in " + method;
    for (const std::string& line : presentLines) {
      if (line.compare(0, head.size(), head) != 0) continue;
      const size_t digits = line.find_first_not_of("0123456789", head.size());
      if (digits == head.size() || digits == std::string::npos) continue;
      const std::string rest = line.substr(digits);
      if (rest == tail || rest == tail + "\n") return true;
    }
    return false;
  }
  // The present system's own lines: the present events (CPresentEvent) hear
  // some of the same events and answer for themselves in their own tests.
  int PresentErrorCount() const {
    int n = 0;
    for (const std::string& line : presentLines)
      n += line.compare(0, 18, "LOG_PROCESS_ERROR(") == 0 && line.find(" in CPresentEvent::") == std::string::npos;
    return n;
  }
  std::string PresentAll() const {
    std::string all;
    for (const std::string& line : presentLines) all += "[" + line + "]";
    return all;
  }

  CPresent* shown = nullptr;
  std::vector<std::string> presentLines;
};

// ---- HUD refresh -------------------------------------------------------------------

TEST_F(PresentEventsTest, ALifeChangeRefreshesTheHudOfThatCreatureOnly) {
  struct Case {
    const char* what;
    bool byId;        // "PresentBloodRefresh" (id) instead of "Cre ShowAttrib Changed"
    bool hud;         // the creature has a HUD
    bool visible;     // its present creature is shown
    bool failing;     // the HUD's refresh answers false
    bool refreshed;   // the HUD is asked
    const char* error;  // the process error logged, null for none
  };
  const Case cases[] = {
      {"attribute change with a HUD", false, true, true, false, true, nullptr},
      {"attribute change without a HUD", false, false, true, false, false, nullptr},
      {"attribute change of a hidden creature", false, true, false, false, true, nullptr},
      {"attribute change whose refresh fails", false, true, true, true, true, "CPresent::Event_CreShowAttribChanged"},
      {"blood refresh with a HUD", true, true, true, false, true, nullptr},
      {"blood refresh without a HUD", true, false, true, false, false, nullptr},
      {"blood refresh of a hidden creature", true, true, false, false, false, nullptr},
      {"blood refresh whose refresh fails", true, true, true, true, true, "CPresent::Event_PresentBloodRefresh"},
  };
  CGameCreature* npc = NewCreature(10, 10);
  CGameCreature* other = NewCreature(20, 20);
  CPresentCreature* target = Show(npc);
  CPresentCreature* bystander = Show(other);
  ASSERT_TRUE(target && bystander) << All();
  GiveHud(bystander);
  // 30 of 120 (base 100 + bonus 20) on the bar; the bystander has the same.
  for (CGameCreature* creature : {npc, other}) {
    creature->m_data.m_maxHp.base = 100;
    creature->m_data.m_maxHp.bonus = 20;
    creature->m_data.m_hp = 30;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete target->m_pHud;
    target->m_pHud = nullptr;
    // A display that has given its widgets back cannot set its bar.
    if (c.hud && GiveHud(target) && c.failing) target->m_pHud->Shutdown(0);
    target->m_bActive = c.visible ? 1 : 0;
    CallLog().clear();
    presentLines.clear();
    if (c.byId)
      Events()->BroadcastEvent1(&g_evPresentBloodRefresh, EvArg('d', Id(npc)));
    else
      Events()->BroadcastEvent2(&g_evCreShowAttribChanged, EvArg('p', npc), EvArg('c', 3));
    if (c.hud && !c.failing) {
      EXPECT_DOUBLE_EQ(Bar(target), c.refreshed ? 0.25 : 0.0);
    }
    EXPECT_DOUBLE_EQ(Bar(bystander), 0.0);
    if (c.error) {
      EXPECT_TRUE(PresentError("nRetCode", c.error)) << PresentAll();
    } else {
      EXPECT_EQ(PresentErrorCount(), 0) << PresentAll();
    }
  }
}

// ---- death and revival -------------------------------------------------------------------

TEST_F(PresentEventsTest, ADeathIsShownAtOnceUnlessTheKillersHitIsStillOnItsWay) {
  enum Killer { NONE, IDLE, LEADING };
  struct Case {
    const char* what;
    Killer killer;
    int immediate;
    bool shownNow;
  };
  const Case cases[] = {
      {"no killer", NONE, 0, true},
      {"an idle killer and the immediate flag", IDLE, 1, true},
      {"a killer casting a lead action", LEADING, 0, true},
      {"an idle killer without the immediate flag", IDLE, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameCreature* victim = NewCreature(10, 10);
    CGameCreature* bystander = NewCreature(30, 30);
    CGameCreature* killer = c.killer == NONE ? nullptr : NewCreature(50, 50);
    CPresentCreature* shownVictim = Show(victim);
    CPresentCreature* shownBystander = Show(bystander);
    ASSERT_TRUE(shownVictim && shownBystander) << All();
    if (c.killer == LEADING) {
      killer->GetObjectAction()->Set(ACT_Lead, 1);
      ASSERT_EQ(killer->GetObjectAction()->GetActionType(), static_cast<int>(ACT_Lead));
    }
    shown->m_mapDelayedDie.clear();
    presentLines.clear();
    const uint32_t before = timeGetTime();
    Events()->BroadcastEvent3(&g_evCreDie, EvArg('p', victim), EvArg('p', killer), EvArg('c', c.immediate));
    const uint32_t after = timeGetTime();
    EXPECT_EQ(shownVictim->m_nDeadState, c.shownNow ? 1 : 0);
    EXPECT_EQ(shownBystander->m_nDeadState, 0);
    EXPECT_EQ(PresentErrorCount(), 0) << PresentAll();
    if (c.shownNow) {
      EXPECT_TRUE(shown->m_mapDelayedDie.empty());
      continue;
    }
    ASSERT_EQ(shown->m_mapDelayedDie.count(Id(victim)), 1u);
    const CPresent::SDelayedDie held = shown->m_mapDelayedDie[Id(victim)];
    EXPECT_EQ(held.dwKillerId, Id(killer));
    EXPECT_GE(held.dwTime, before);
    EXPECT_LE(held.dwTime, after);
    // A second death of the same victim, by another killer, changes nothing.
    CGameCreature* second = NewCreature(70, 70);
    Events()->BroadcastEvent3(&g_evCreDie, EvArg('p', victim), EvArg('p', second), EvArg('c', 0));
    EXPECT_EQ(shown->m_mapDelayedDie.size(), 1u);
    EXPECT_EQ(shown->m_mapDelayedDie[Id(victim)].dwKillerId, Id(killer));
    EXPECT_EQ(shown->m_mapDelayedDie[Id(victim)].dwTime, held.dwTime);
    EXPECT_EQ(shownVictim->m_nDeadState, 0);
  }
}

TEST_F(PresentEventsTest, AnImmediateDeathOfACreatureNotShownIsAnError) {
  CGameCreature* unseen = Unshown();
  ASSERT_NE(unseen, nullptr);
  ASSERT_EQ(Find(unseen), nullptr);
  Events()->BroadcastEvent3(&g_evCreDie, EvArg('p', unseen), EvArg('p', nullptr), EvArg('c', 0));
  EXPECT_TRUE(PresentError("pPresentCre", "CPresent::Event_CreatureDie")) << PresentAll();
  EXPECT_TRUE(shown->m_mapDelayedDie.empty());
}

TEST_F(PresentEventsTest, ARevivalStandsUpThatCreatureOnly) {
  CGameCreature* npc = NewCreature(10, 10);
  CGameCreature* other = NewCreature(30, 30);
  CPresentCreature* revived = Show(npc);
  CPresentCreature* stillDead = Show(other);
  ASSERT_TRUE(revived && stillDead) << All();
  revived->m_nDeadState = stillDead->m_nDeadState = 1;
  presentLines.clear();
  Events()->BroadcastEvent3(&g_evCreRevive, EvArg('p', npc), EvArg('p', nullptr), EvArg('c', 0));
  EXPECT_EQ(revived->m_nDeadState, 0);
  EXPECT_EQ(stillDead->m_nDeadState, 1);
  EXPECT_EQ(PresentErrorCount(), 0) << PresentAll();
}

// ---- data change ----------------------------------------------------------------------------

TEST_F(PresentEventsTest, ADataChangeRebuildsTheModelAndAFailingOneDropsTheCreatureAtOnce) {
  for (EvEvent* event : {&g_evCreModelChanged, &g_evCreatureDataChange}) {
    SCOPED_TRACE(event->GetName());
    CGameCreature* npc = NewCreature(10, 10);
    CGameCreature* other = NewCreature(30, 30);
    CPresentCreature* changed = Show(npc);
    CPresentCreature* bystander = Show(other);
    ASSERT_TRUE(changed && bystander) << All();

    // A model that can be built keeps the same present creature.
    presentLines.clear();
    Events()->BroadcastEvent1(event, EvArg('p', npc));
    EXPECT_EQ(Find(npc), changed);
    EXPECT_EQ(PresentErrorCount(), 0) << PresentAll();

    // One that cannot is dropped without a fade; the hover pointer goes too.
    SModel missing = row;
    missing.id = 2;
    missing.act = "no_such_body";
    npc->m_pModel = &missing;
    shown->m_pMouseOnCre = changed;
    Released().clear();
    Events()->BroadcastEvent1(event, EvArg('p', npc));
    EXPECT_EQ(Find(npc), nullptr);
    EXPECT_EQ(shown->m_pMouseOnCre, nullptr);
    // Its model was let go (the failed rebuild may already have done so).
    EXPECT_FALSE(Released().empty());
    for (const CPresentCreature* released : Released()) EXPECT_EQ(released, changed);
    EXPECT_TRUE(PresentError("nRetCode", "CPresent::_OnCreatureDataChange")) << PresentAll();
    EXPECT_EQ(Find(other), bystander);

    // It stays away until its next scene entry.
    npc->m_pModel = &row;
    Events()->BroadcastEvent1(event, EvArg('p', npc));
    EXPECT_EQ(Find(npc), nullptr);
    EXPECT_NE(Show(npc), nullptr) << All();
  }
}

TEST_F(PresentEventsTest, ADataChangeWithoutCreatureDoesNothingAndIdZeroIsAnError) {
  Events()->BroadcastEvent1(&g_evCreModelChanged, EvArg('p', nullptr));
  Events()->BroadcastEvent1(&g_evCreatureDataChange, EvArg('p', nullptr));
  EXPECT_EQ(PresentErrorCount(), 0) << PresentAll();
  EXPECT_EQ(shown->_OnCreatureDataChange(0), 0);
  EXPECT_TRUE(PresentError("dwCreatureId", "CPresent::_OnCreatureDataChange")) << PresentAll();
  // A creature that is not shown has nothing to change.
  EXPECT_EQ(shown->_OnCreatureDataChange(Id(Unshown())), 0);
}

// ---- buffs ------------------------------------------------------------------------------------

TEST_F(PresentEventsTest, AnAddedBuffShowsItsEffectUnlessTheFlagIsSet) {
  CGameCreature* npc = NewCreature(10, 10);
  CGameCreature* other = NewCreature(30, 30);
  CPresentCreature* buffed = Show(npc);
  CPresentCreature* bystander = Show(other);
  ASSERT_TRUE(buffed && bystander) << All();
  CBuffInstance buff;
  buff.m_id = static_cast<uint16_t>(kPlainBuff);
  buff.m_pClass = GetGsSkill()->GetBuffClass(kPlainBuff);
  presentLines.clear();

  Events()->BroadcastEvent4(&g_evSkillBuffAdded, EvArg('p', npc), EvArg('p', &buff), EvArg('i', 0),
                            EvArg('b', true));
  EXPECT_EQ(buffed->GetEffect("eff", 0).pGraph, nullptr) << "the flag shows nothing";

  Events()->BroadcastEvent4(&g_evSkillBuffAdded, EvArg('p', npc), EvArg('p', &buff), EvArg('i', 0),
                            EvArg('b', false));
  const CPresentCreature::SEffectData effect = buffed->GetEffect("eff", 0);
  ASSERT_NE(effect.pGraph, nullptr) << All();
  EXPECT_EQ(effect.flags, static_cast<uint32_t>(CPresentCreature::EFFECT_BUFF));
  EXPECT_EQ(bystander->GetEffect("eff", 0).pGraph, nullptr);
  EXPECT_EQ(PresentErrorCount(), 0) << PresentAll();

  // Its removal lets the effect finish.
  ASSERT_FALSE(effect.pGraph->IsShuttingDown());
  Events()->BroadcastEvent2(&g_evSkillBuffRemoved, EvArg('p', npc), EvArg('d', kPlainBuff));
  EXPECT_TRUE(effect.pGraph->IsShuttingDown());

  // An effect instance without class is an error.
  CBuffInstance classless;
  Events()->BroadcastEvent4(&g_evSkillBuffAdded, EvArg('p', npc), EvArg('p', &classless), EvArg('i', 0),
                            EvArg('b', false));
  EXPECT_TRUE(PresentError("pBuffClass", "CPresent::Event_SkillBuffAdded")) << PresentAll();
}

TEST_F(PresentEventsTest, ARemovedRiderBuffDismountsARiderAndARemovedFlightBuffTakesTheMountAway) {
  struct Case {
    const char* what;
    int32_t buff;
    bool riding;      // the game creature still rides when the buff goes
    bool mountStays;
  };
  const Case cases[] = {
      {"rider buff while riding", kRiderBuff, true, false},
      {"rider buff after the ride ended", kRiderBuff, false, true},
      {"flight buff", kFlightBuff, false, false},
      {"flight buff while riding", kFlightBuff, true, false},
      {"another buff while riding", kPlainBuff, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameCreature* npc = NewCreature(10, 10);
    CGameCreature* other = NewCreature(30, 30);
    CPresentCreature* rider = Show(npc);
    CPresentCreature* bystander = Show(other);
    ASSERT_TRUE(rider && bystander) << All();
    // Both mount through the rider buff's presentation.
    CBuffInstance buff;
    buff.m_pClass = GetGsSkill()->GetBuffClass(kRiderBuff);
    for (CGameCreature* creature : {npc, other}) {
      Mount(creature);
      Events()->BroadcastEvent4(&g_evSkillBuffAdded, EvArg('p', creature), EvArg('p', &buff), EvArg('i', 0),
                                EvArg('b', false));
    }
    ASSERT_NE(rider->m_pRideGraph, nullptr) << All();
    ASSERT_NE(bystander->m_pRideGraph, nullptr) << All();
    if (!c.riding) npc->m_rideItemSerial = 0;
    presentLines.clear();
    Events()->BroadcastEvent2(&g_evSkillBuffRemoved, EvArg('p', npc), EvArg('d', c.buff));
    EXPECT_EQ(rider->m_pRideGraph != nullptr, c.mountStays);
    EXPECT_NE(bystander->m_pRideGraph, nullptr);
    EXPECT_EQ(PresentErrorCount(), 0) << PresentAll();
    npc->m_rideItemSerial = other->m_rideItemSerial = 0;
  }
}

TEST_F(PresentEventsTest, ARemovedBuffOfUnknownIdIsAnErrorAndChangesNothing) {
  CGameCreature* npc = NewCreature(10, 10);
  CPresentCreature* rider = Show(npc);
  ASSERT_NE(rider, nullptr) << All();
  Mount(npc);
  ASSERT_EQ(rider->Ride(), 1) << All();
  Events()->BroadcastEvent2(&g_evSkillBuffRemoved, EvArg('p', npc), EvArg('d', 9999));
  EXPECT_TRUE(PresentError("pBuffClass", "CPresent::Event_SkillBuffRemoved")) << PresentAll();
  EXPECT_NE(rider->m_pRideGraph, nullptr);
  npc->m_rideItemSerial = 0;
}

// ---- target mark ------------------------------------------------------------------------------

TEST_F(PresentEventsTest, TheTargetMarkFollowsTheSelectedCreatureAndIsScaledToItsModel) {
  CGameUser* user = NewUser(0, 0);
  row.modelRadius = 50.0f;
  CPresentCreature* self = Show(user);
  CGameCreature* a = NewCreature(10, 10);
  CGameCreature* b = NewCreature(30, 30);
  CPresentCreature* shownA = Show(a);
  CPresentCreature* shownB = Show(b);
  ASSERT_TRUE(self && shownA && shownB) << All();
  presentLines.clear();

  Events()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', Id(a)));
  EXPECT_TRUE(Pitched(shownA));
  EXPECT_FALSE(Pitched(shownB));
  EXPECT_EQ(present_detail::g_dwTargetMark, Id(a));
  const CPresentCreature::SEffectData pitch = shownA->GetEffect("eff_pitch", 0);
  ASSERT_NE(pitch.pGraph, nullptr);
  pitch.pGraph->UpdateMatrices();
  shownA->GetActor()->UpdateMatrices();
  // r / 20 across, 1 up, relative to the body it hangs on.
  EXPECT_FLOAT_EQ(pitch.pGraph->GetWorldScale().x / shownA->GetActor()->GetWorldScale().x, 50.0f / 20.0f);
  EXPECT_FLOAT_EQ(pitch.pGraph->GetWorldScale().y / shownA->GetActor()->GetWorldScale().y, 50.0f / 20.0f);
  EXPECT_FLOAT_EQ(pitch.pGraph->GetWorldScale().z / shownA->GetActor()->GetWorldScale().z, 1.0f);

  Events()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', Id(b)));
  EXPECT_FALSE(Pitched(shownA));
  EXPECT_TRUE(Pitched(shownB));
  EXPECT_EQ(present_detail::g_dwTargetMark, Id(b));

  // The player itself: the old mark goes and none is shown.
  Events()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', Id(user)));
  EXPECT_FALSE(Pitched(shownB));
  EXPECT_FALSE(Pitched(self));
  EXPECT_EQ(present_detail::g_dwTargetMark, Id(user));
  EXPECT_EQ(PresentErrorCount(), 0) << PresentAll();
}

TEST_F(PresentEventsTest, ASelectionThatCannotBeMarkedKeepsTheOldMark) {
  NewUser(0, 0);
  CGameCreature* a = NewCreature(10, 10);
  CPresentCreature* shownA = Show(a);
  CGameCreature* peaceful = static_cast<CGameCreature*>(world->CreateObject(1998, 0, 0, 0));
  ASSERT_NE(peaceful, nullptr);
  peaceful->m_pModel = &row;
  peaceful->OnEnterWorld();
  peaceful->EnterScene(scene, 20, 20, 0);
  CPresentCreature* shownPeaceful = Show(peaceful);
  CGameCreature* unseen = Unshown();
  ASSERT_TRUE(shownA && shownPeaceful && unseen) << All();
  Events()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', Id(a)));
  ASSERT_TRUE(Pitched(shownA));
  presentLines.clear();

  const struct {
    const char* what;
    uint32_t id;
  } cases[] = {
      {"a creature that cannot be attacked", Id(peaceful)},
      {"a creature that is not shown", Id(unseen)},
      {"an id nobody has", 987654u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Events()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', c.id));
    EXPECT_TRUE(Pitched(shownA));
    EXPECT_FALSE(Pitched(shownPeaceful));
    EXPECT_EQ(present_detail::g_dwTargetMark, Id(a));
  }
  EXPECT_EQ(PresentErrorCount(), 0) << PresentAll();
}

TEST_F(PresentEventsTest, ATargetWithoutModelRowIsMarkedUnscaledAndLogged) {
  NewUser(0, 0);
  CGameCreature* a = NewCreature(10, 10);
  CPresentCreature* shownA = Show(a);
  ASSERT_NE(shownA, nullptr) << All();
  shownA->m_pModel = nullptr;
  presentLines.clear();
  Events()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', Id(a)));
  EXPECT_TRUE(PresentError("pModel", "CPresent::Event_TargetCreature")) << PresentAll();
  EXPECT_TRUE(Pitched(shownA));
  EXPECT_EQ(present_detail::g_dwTargetMark, Id(a));
  shownA->m_pModel = &row;
}

TEST_F(PresentEventsTest, ClearingTheTargetRemovesTheMarkExceptOnKeyRelease) {
  NewUser(0, 0);
  CGameCreature* a = NewCreature(10, 10);
  CPresentCreature* shownA = Show(a);
  ASSERT_NE(shownA, nullptr) << All();
  const struct {
    const char* what;
    int32_t reason;
    bool kept;
  } cases[] = {
      {"key release", 2, true},
      {"key press", 1, false},
      {"escape chain", 1, false},
      {"button", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Events()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', Id(a)));
    ASSERT_TRUE(Pitched(shownA));
    Events()->BroadcastEvent1(&g_evClearTarget, EvArg('i', c.reason));
    EXPECT_EQ(Pitched(shownA), c.kept);
    EXPECT_EQ(present_detail::g_dwTargetMark, c.kept ? Id(a) : 0u);
  }
  // A mark whose creature is gone stays set.
  present_detail::g_dwTargetMark = 987654u;
  Events()->BroadcastEvent1(&g_evClearTarget, EvArg('i', 1));
  EXPECT_EQ(present_detail::g_dwTargetMark, 987654u);
}

// ---- minimap notes and the only-NPC mode ----------------------------------------------------------

TEST_F(PresentEventsTest, MapNotesGoToTheMinimapOnceEachTheLastTwoKeptAndAreClearedTogether) {
  ASSERT_NE(shown->m_pSceneMinimap, nullptr);
  const std::string village = "村口";  // GBK bytes travel unchanged
  Events()->BroadcastEvent3(&g_evAddMapNote, EvArg('i', 5), EvArg('i', 7), EvArg('s', "hello"));
  Events()->BroadcastEvent3(&g_evAddMapNote, EvArg('i', 5), EvArg('i', 7), EvArg('s', "hello"));
  Events()->BroadcastEvent3(&g_evAddMapNote, EvArg('i', 5), EvArg('i', 8), EvArg('s', "hello"));
  Events()->BroadcastEvent3(&g_evAddMapNote, EvArg('i', 5), EvArg('i', 7), EvArg('s', village.c_str()));
  // The third note drops the first.
  const std::vector<SMapNote> expected = {{5, 8, "hello"}, {5, 7, village}};
  EXPECT_EQ(shown->m_pSceneMinimap->GetMapNotes(), expected);
  Events()->BroadcastEvent0(&g_evClearAllMapNote);
  EXPECT_TRUE(shown->m_pSceneMinimap->GetMapNotes().empty());
}

TEST_F(PresentEventsTest, MapNotesWithoutMinimapDoNothing) {
  CSceneMinimap* minimap = shown->m_pSceneMinimap;
  shown->m_pSceneMinimap = nullptr;
  CallLog().clear();
  Events()->BroadcastEvent3(&g_evAddMapNote, EvArg('i', 5), EvArg('i', 7), EvArg('s', "hello"));
  Events()->BroadcastEvent0(&g_evClearAllMapNote);
  shown->m_pSceneMinimap = minimap;
  ASSERT_NE(minimap, nullptr);
  EXPECT_TRUE(minimap->GetMapNotes().empty());
  // The one line is the note's walk finding no player in this fixture; the
  // missing minimap itself says nothing.
  EXPECT_EQ(PresentErrorCount(), 1) << PresentAll();
  EXPECT_NE(PresentAll().find("LOG_PROCESS_ERROR(pUser) at line"), std::string::npos) << PresentAll();
  EXPECT_NE(PresentAll().find("CUserOperation::Event_UserAutoWalk"), std::string::npos) << PresentAll();
}

TEST_F(PresentEventsTest, OnlyAHeldKeyTurnsTheOnlyNpcModeOn) {
  const struct {
    int32_t value;
    int32_t mode;
  } cases[] = {{1, 1}, {2, 0}, {1, 1}, {4, 0}, {1, 1}, {0, 0}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Events()->BroadcastEvent1(&g_evOnlyShowNpc, EvArg('i', c.value));
    EXPECT_EQ(present_detail::g_nOnlyShowNpc, c.mode);
  }
}

// ---- bad arguments --------------------------------------------------------------------------------

TEST_F(PresentEventsTest, NullArgumentsAreLoggedWithTheFailedExpressionAndTheHandler) {
  CGameCreature* npc = NewCreature(10, 10);
  ASSERT_NE(Show(npc), nullptr) << All();
  CBuffInstance buff;
  buff.m_pClass = GetGsSkill()->GetBuffClass(kPlainBuff);
  struct Case {
    const char* what;
    std::function<void()> raise;
    const char* expression;
    const char* method;
  };
  const std::vector<Case> cases = {
      {"attribute change of nobody",
       [&] { Events()->BroadcastEvent2(&g_evCreShowAttribChanged, EvArg('p', nullptr), EvArg('c', 1)); }, "pGameCre",
       "CPresent::Event_CreShowAttribChanged"},
      {"blood refresh of id 0", [&] { Events()->BroadcastEvent1(&g_evPresentBloodRefresh, EvArg('d', 0u)); },
       "dwCreatureId", "CPresent::Event_PresentBloodRefresh"},
      {"death of nobody",
       [&] {
         Events()->BroadcastEvent3(&g_evCreDie, EvArg('p', nullptr), EvArg('p', npc), EvArg('c', 0));
       },
       "pGameCre", "CPresent::Event_CreatureDie"},
      {"revival of nobody",
       [&] {
         Events()->BroadcastEvent3(&g_evCreRevive, EvArg('p', nullptr), EvArg('p', nullptr), EvArg('c', 0));
       },
       "pGameCre", "CPresent::Event_CreatureRevive"},
      {"buff added to nobody",
       [&] {
         Events()->BroadcastEvent4(&g_evSkillBuffAdded, EvArg('p', nullptr), EvArg('p', &buff), EvArg('i', 0),
                                   EvArg('b', false));
       },
       "pGameCre", "CPresent::Event_SkillBuffAdded"},
      {"buff added without instance",
       [&] {
         Events()->BroadcastEvent4(&g_evSkillBuffAdded, EvArg('p', npc), EvArg('p', nullptr), EvArg('i', 0),
                                   EvArg('b', false));
       },
       "pEffectInstance", "CPresent::Event_SkillBuffAdded"},
      {"buff removed from nobody",
       [&] {
         Events()->BroadcastEvent2(&g_evSkillBuffRemoved, EvArg('p', nullptr), EvArg('d', kPlainBuff));
       },
       "pGameCre", "CPresent::Event_SkillBuffRemoved"},
      {"buff removed with id 0",
       [&] { Events()->BroadcastEvent2(&g_evSkillBuffRemoved, EvArg('p', npc), EvArg('d', 0u)); }, "dwEffectId",
       "CPresent::Event_SkillBuffRemoved"},
      {"target id 0", [&] { Events()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', 0u)); }, "dwCreatureId",
       "CPresent::Event_TargetCreature"},
      {"target without player", [&] { Events()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', Id(npc))); },
       "pUser", "CPresent::Event_TargetCreature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    presentLines.clear();
    c.raise();
    EXPECT_TRUE(PresentError(c.expression, c.method)) << PresentAll();
    EXPECT_EQ(PresentErrorCount(), 1) << PresentAll();
  }
}

TEST_F(PresentEventsTest, EventsForCreaturesNotShownChangeNothingAndLogNothing) {
  NewUser(0, 0);
  CGameCreature* npc = NewCreature(10, 10);
  CPresentCreature* bystander = Show(npc);
  ASSERT_NE(bystander, nullptr) << All();
  GiveHud(bystander);
  npc->m_data.m_maxHp.base = 100;
  npc->m_data.m_hp = 50;
  CGameCreature* unseen = Unshown();
  ASSERT_NE(unseen, nullptr);
  CBuffInstance buff;
  buff.m_pClass = GetGsSkill()->GetBuffClass(kPlainBuff);
  const size_t shownCount = shown->m_mapPresentCre.size();
  CallLog().clear();
  presentLines.clear();
  Events()->BroadcastEvent2(&g_evCreShowAttribChanged, EvArg('p', unseen), EvArg('c', 1));
  Events()->BroadcastEvent1(&g_evPresentBloodRefresh, EvArg('d', Id(unseen)));
  Events()->BroadcastEvent3(&g_evCreRevive, EvArg('p', unseen), EvArg('p', nullptr), EvArg('c', 0));
  Events()->BroadcastEvent1(&g_evCreModelChanged, EvArg('p', unseen));
  Events()->BroadcastEvent4(&g_evSkillBuffAdded, EvArg('p', unseen), EvArg('p', &buff), EvArg('i', 0),
                            EvArg('b', false));
  Events()->BroadcastEvent2(&g_evSkillBuffRemoved, EvArg('p', unseen), EvArg('d', kPlainBuff));
  Events()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', Id(unseen)));
  EXPECT_EQ(PresentErrorCount(), 0) << PresentAll();
  EXPECT_DOUBLE_EQ(Bar(bystander), 0.0) << "the shown creature's bar is not refreshed";
  EXPECT_EQ(shown->m_mapPresentCre.size(), shownCount);
  EXPECT_EQ(Find(unseen), nullptr);
  EXPECT_EQ(present_detail::g_dwTargetMark, 0u);
  EXPECT_EQ(bystander->GetEffect("eff", 0).pGraph, nullptr);
}

}  // namespace
}  // namespace presenttest
