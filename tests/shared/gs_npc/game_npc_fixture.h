// Shared by the NPC creature tests: the item, skill, chat and pet systems,
// NPC rows the test fills by id, a world with one scene, NPCs made by the
// world registry from their type id and users placed in the same scene; the
// engine clock is the test's.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "npc_test_support.h"
#include "shared/gs_chat/chat_test_support.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "tests/support/walk_grid_fixture.h"
#include "support/fixed_server_time.h"
#include "shared/gs_battle/gs_battle.h"

namespace npctest {

// The experience table with rows the test adds by level.
class CTestExpTable : public CGameResTableExp {
 public:
  SExpInfo& Add(int32_t level, int32_t exp) {
    SExpInfo*& slot = m_idIndex[level];
    if (!slot) slot = new SExpInfo();
    slot->id = slot->lev = level;
    slot->exp = exp;
    return *slot;
  }
};

class GameNpcTest : public NpcTest {
 protected:
  void SetUp() override {
    NpcTest::SetUp();
    if (sample)
      ASSERT_EQ(symlink(EV_CLIENT_DIR "/local", "local"), 0);
    else
      PutLanguage(messages);
    ASSERT_TRUE(StartLocalize());
    evtest::ResetFixedServerTime();
    GetBattleSettings() = SBattleSettings();
    DeleteDeadPunishTable();
    EvNowTime = 100000;
    g_bHealthyPlay = false;
    items.moreSystems = "chat = ChatRecordingSystem\npet = CGameSystemPetTest\n";
    if (sample) items.moreSystems += "npc = CGsNpcTest\n";
    items.moreSystems += moreSystems;
    ASSERT_TRUE(items.Start(false)) << All();
    pets = static_cast<CGameSystemPetTest*>(GetGameSystemPet());
    chattest::ChatTestSystem::Calls().clear();
    world = new CGameWorld();
    ASSERT_TRUE(world->Init(nullptr));
    world->SetClient(true);
    grid = new CWalkGrid(40, 40);
    scene = new CGameScene();
    scene->SetWalkGrid(grid);
    scene->SetupGridBlocks(2, 2, 0, 0, 400);
    if (!sample) {
      rows = new CTestResTable<SNpc>();
      SetNpcTable(rows);
    }
  }
  void TearDown() override {
    g_pfnNpcCityInWar = nullptr;
    world->CompletePendingDestructions();
    for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) world->DestroyObject(c, true);
    delete scene;
    delete world;
    delete grid;
    if (g_creTables.pExp == exp) g_creTables.pExp = nullptr;
    delete exp;
    SetPetTypeTable(nullptr);
    items.Stop();
    NpcTest::TearDown();
  }

  // A row of that id with a name, so that it may talk.
  SNpc& Row(int32_t id) {
    SNpc& r = rows->Add(id);
    r.ID = static_cast<uint16_t>(id);
    if (r.Name.empty()) r.Name = "npc" + std::to_string(id);
    return r;
  }
  CGameNpc* Spawn(int32_t id, float x = 100, float y = 100, uint32_t objectId = 0) {
    CGameObject* object = world->CreateObject(NPC_CLASS_ID, objectId, id, 0);
    if (!object) return nullptr;
    CGameNpc* npc = static_cast<CGameNpc*>(object);
    npc->OnEnterWorld();
    npc->EnterScene(scene, x, y, 0);
    return npc;
  }
  CGameUser* User(float x = 120, float y = 100, int64_t dbid = 0, int faction = 0) {
    CGameUser* user = static_cast<CGameUser*>(world->CreateObject(USER_CLASS_ID, 0, 0, 0));
    user->m_dbid = dbid ? dbid : 5000 + user->GetObjectId();
    user->GetData().m_faction = static_cast<uint8_t>(faction);
    user->GetData().m_name = "user" + std::to_string(user->GetObjectId());
    user->OnEnterWorld();
    user->EnterScene(scene, x, y, 0);
    return user;
  }
  void UseExpTable() {
    exp = new CTestExpTable();
    g_creTables.pExp = exp;
  }

  // The sample client's data and NPC tables instead of rows of the test.
  bool sample = false;
  // More "name = class" lines of the game-system list.
  std::string moreSystems;
  std::string messages =
      "msg_pet_active_skill,on %s\nmsg_pet_disactive_skill,off %s\nmsg_pet_enjoyrate_zero_info,%s is hungry 100%%\n"
      "MSG_ITEM_SINGLE,only one of these\n";
  SItemTestSystem items;
  CGameSystemPetTest* pets = nullptr;
  CTestResTable<SNpc>* rows = nullptr;
  CTestExpTable* exp = nullptr;
  CGameWorld* world = nullptr;
  CGameScene* scene = nullptr;
  CWalkGrid* grid = nullptr;
};

}  // namespace npctest
