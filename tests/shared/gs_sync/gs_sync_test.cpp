// The shared sync system: abstract by name, found as "sync" through a
// subclass, its cache forgotten when the system goes; and the sync events
// with their formats, directions and set.
#include "shared/gs_sync/gs_sync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/data/ev_ini.h"
#include "shared/gs_sync/sync_events.h"
#include "shared/shared_test_support.h"

namespace {

class TestSyncSystem : public CGameSystemSync {
 public:
  using CGameSystemSync::Init;
  bool Init(ev_base::EvIni*) override { return true; }
  void Update(int32_t) override {}
  void Exit() override {}
  int32_t Query(int32_t, int32_t) override { return 0; }
  EV_OBJECT_DECLARE(TestSyncSystem)
};
EV_OBJECT_IMPLEMENT(TestSyncSystem, CGameSystemSync, 0, nullptr)

class GsSyncTest : public gstest::SharedTest {};

TEST_F(GsSyncTest, TheSharedClassRefusesToBeMadeByName) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGameSystemSync"), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot instanciate abstract class CGameSystemSync.")) << All();
  EXPECT_TRUE(CGameSystemSync::ms_classType.IsDerivedFrom(&CGameSystemImp::ms_classType));
}

TEST_F(GsSyncTest, TheSystemNamedSyncIsFoundOnceAndForgottenWhenItGoes) {
  CGameSystemMgr* manager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(manager);
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[game system]\nother = \"TestSyncSystem\"\nsync = \"TestSyncSystem\"\n"));
  ASSERT_TRUE(manager->Init(&ini));
  CGameSystemImp* named = manager->FindByName("sync");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(GetGsSync(), named);
  EXPECT_EQ(GetGsSync(), named);
  manager->Exit();
  delete manager;
  // A new manager's system is found anew, not the freed one.
  manager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(manager);
  ASSERT_TRUE(manager->Init(&ini));
  EXPECT_EQ(GetGsSync(), manager->FindByName("sync"));
  manager->Exit();
  delete manager;
}

TEST_F(GsSyncTest, TheSyncEventsCarryTheirFormatsDirectionsAndSet) {
  struct Case {
    const EvEvent* ev;
    const char* name;
    const char* format;
    uint32_t flags;
  };
  const std::vector<Case> cases = {
      {&g_evCreLeaveView, "cre_leave_view", "d", ED_SERVER_TO_CLIENT},
      {&g_evActionMoveTo, "action_move_to", "dffffc", ED_SERVER_TO_CLIENT},
      {&g_evAction, "action", "dffm", ED_SERVER_TO_CLIENT},
      {&g_evRevive, "revive", "dcffd", ED_SERVER_TO_CLIENT},
      {&g_evLevelUp, "level_up", "dc", ED_SERVER_TO_CLIENT},
      {&g_evGodLevelUp, "god_level_up", "dc", ED_SERVER_TO_CLIENT},
      {&g_evWeaponLevelUp, "weapon_level_up", "dd", ED_SERVER_TO_CLIENT},
      {&g_evNpcBeTamedShow, "EV_NpcBeTamedShow", "dd", ED_SERVER_TO_CLIENT},
      {&g_evFirstEnterWorld, "EV_FirstEnterWorld", "", ED_SERVER_TO_CLIENT},
      {&g_evSevCreDie, "sev_cre_die", "ddciibbb", ED_SERVER_TO_CLIENT},
      {&g_evSevCreEnterBattle, "sev_cre_enter_battle", "d", ED_SERVER_TO_CLIENT},
      {&g_evSevCreLeaveBattle, "sev_cre_leave_battle", "d", ED_SERVER_TO_CLIENT},
      {&g_evSevCreSpecialStateChanged, "sev_cre_special_state_changed", "w", ED_SERVER_TO_CLIENT},
      {&g_evSevAddCreatureEffect, "sev_add_creature_effect", "dss", ED_SERVER_TO_CLIENT},
      {&g_evSevAddSceneEffect, "sev_add_scene_effect", "dsff", ED_SERVER_TO_CLIENT},
  };
  EXPECT_EQ(GetSyncNetEventCount(), static_cast<int>(cases.size()));
  for (const Case& k : cases) {
    EXPECT_STREQ(k.ev->GetName(), k.name);
    EXPECT_STREQ(k.ev->GetFormat(), k.format) << k.name;
    EXPECT_EQ(k.ev->GetFlags() & ED_BOTH_WAYS, k.flags) << k.name;
    EXPECT_EQ(k.ev->GetEventSet(), GetServerClientEventSet()) << k.name;
    EXPECT_GE(k.ev->GetIndex(), 0) << k.name;
    // The one definition of the name is this one.
    EXPECT_EQ(EvEvent::Find(k.name), k.ev) << k.name;
  }
  EXPECT_STREQ(g_evCevCreNotFind.GetFormat(), "d");
  EXPECT_FALSE(g_evCevCreNotFind.IsNetwork());
  EXPECT_EQ(EvEvent::Find("cev_cre_not_find"), &g_evCevCreNotFind);
}

}  // namespace
