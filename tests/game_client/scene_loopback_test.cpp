// Map entry end to end with the loopback server on 127.0.0.1 and the scene
// system in the client's [game system]: right after the player's 1103 the
// server sends "scene" command 101 with the first row of the client's scene
// table, and the player stands in that scene at the server's place; a
// creature the server lists enters the view, stays 3 s after it leaves the
// view, and the player's leave unloads the scene.
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "client_events.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_npc/gs_npc_clt.h"
#include "gs_scene/gs_scene_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "loopback_client_support.h"
#include "scene/tslb_scene.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/game_system.h"
#include "shared/packet_bytes.h"
#include "support/loopback/loopback_user.h"

namespace scene_loopback_test {

namespace {

using clienttest::Put;

std::vector<std::string> g_opened;
void* OpenDoc(const char* file, bool, bool) {
  g_opened.push_back(file);
  return new TslScene();
}
void CloseDoc(void* doc) { delete static_cast<TslScene*>(doc); }

class SceneLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void SetUp() override {
    LoopbackClientTest::SetUp();
    g_opened.clear();
  }
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
    CGameScene::SetDocLoader(nullptr, nullptr);
  }
};

TEST_F(SceneLoopbackTest, ThePlayerEntersTheFirstSceneAndSeesACreatureComeAndGo) {
  ASSERT_TRUE(StartServer());
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  Put("client_game.ini",
      "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
      "scene = \"CGsSceneClt\"\n");
  Put("local/common/scene/scenes.csv", "ID,Name,File\n4,yard,scene\\yard\\yard.scn\n5,cave,scene\\cave.scn\n");
  // The sample client's settings, with this test's world scene.
  Put("local/common/scene/scene_config.lua",
      clienttest::Read(EV_CLIENT_DIR "/local/common/scene/scene_config.lua") + "WorldSceneId = 4\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGsSceneClt* system = GetGsSceneClt();
  ASSERT_NE(system, nullptr) << All();
  CGameScene::SetDocLoader(&OpenDoc, &CloseDoc);
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  EXPECT_EQ(server.GetClientData().GetSceneId(), 4);
  // The process numbers its systems on from the earlier tests' ones.
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  server.GetClientData().SetSystemId("scene", static_cast<int>(system->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(FindLoginStages());
  ASSERT_TRUE(SubmitLogin());
  ASSERT_TRUE(Pump([&] { return Current("gs_select_char") && !select->GetServerList().empty(); })) << All();
  ASSERT_TRUE(select->SelectServer(0)) << All();
  ASSERT_TRUE(Pump([&] { return !client->GetRoleList().empty(); })) << All();
  ASSERT_TRUE(select->EnterGame()) << All();
  ASSERT_TRUE(Pump([&] { return GetUser() && GetUser()->GetScene(); })) << All();

  CGameUser* user = GetUser();
  CGameScene* scene = system->GetGameScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(user->GetScene(), scene);
  EXPECT_EQ(static_cast<uint32_t>(scene->GetObjectId()), static_cast<uint32_t>(LOOPBACK_SCENE_OBJECT_ID));
  EXPECT_EQ(scene->GetSceneId(), 4);
  EXPECT_EQ(system->GetWorldSceneId(), 4u);
  EXPECT_EQ(g_opened, std::vector<std::string>{"scene\\yard\\yard.scn"});
  EXPECT_FLOAT_EQ(user->m_position.x, kLoopbackSceneX);
  EXPECT_FLOAT_EQ(user->m_position.y, kLoopbackSceneY);

  // A creature enters the view: a grid record with no sync data or action.
  const std::string record = gstest::Bytes().u16(1004).u32(8001).u8(0).u64(0).text("").u8(0).str();
  ASSERT_TRUE(server.SendSystemCommand("loopback", "scene", 102, record, "00000"));
  ASSERT_TRUE(Pump([&] { return GetGameWorld()->FindCreature(8001) != nullptr; })) << All();
  CGameCreature* creature = GetGameWorld()->FindCreature(8001);
  EXPECT_EQ(creature->GetScene(), scene);

  // It leaves the view and is kept while its 3 s run.
  ASSERT_TRUE(server.SendSystemCommand("loopback", "scene", 104, gstest::Bytes().u8(1).u32(8001).str()));
  ASSERT_TRUE(Pump([&] { return system->GetWaitDelete().count(8001) == 1; })) << All();
  const uint32_t left = system->GetWaitDelete().at(8001);
  system->Update(0);
  EXPECT_EQ(GetGameWorld()->FindCreature(8001), creature);
  const uint32_t now = EvNowTick;
  EvNowTick = left + SCENE_LEAVE_VIEW_KEEP_MS + 1;
  system->Update(0);
  EvNowTick = now;
  ASSERT_TRUE(Pump([&] { return GetGameWorld()->FindCreature(8001) == nullptr; })) << All();

  // The player leaves the scene.
  ASSERT_TRUE(server.SendSystemCommand("loopback", "scene", 105,
                                       gstest::Bytes().u32(static_cast<uint32_t>(user->GetObjectId())).str()));
  ASSERT_TRUE(Pump([&] { return system->GetGameScene() == nullptr; })) << All();
  EXPECT_EQ(user->GetScene(), nullptr);
  // Nothing of the scene's road went wrong (the stage script of this bare
  // client folder has lines of its own, and without graphics the present
  // has no shown scene to put creatures in).
  for (const std::string& line : lines) {
    if (line.find("ERRO") == std::string::npos || line.find("CPresent::") != std::string::npos) continue;
    for (const char* part : {"Scene", "scene", "s2c_", "Creature", "script var"})
      EXPECT_EQ(line.find(part), std::string::npos) << line;
  }
}


// With the NPC system listed, the sample NPC of the client's table enters the
// view right after the scene.
TEST_F(SceneLoopbackTest, TheSampleNpcStandsNearThePlayerAfterTheEntry) {
  ASSERT_TRUE(StartServer());
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  Put("client_game.ini",
      "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
      "npc = \"CGsNpcClt\"\nscene = \"CGsSceneClt\"\n");
  Put("local/common/scene/scenes.csv", "ID,Name,File\n4,yard,scene\\yard\\yard.scn\n");
  Put("local/common/scene/scene_config.lua",
      clienttest::Read(EV_CLIENT_DIR "/local/common/scene/scene_config.lua") + "WorldSceneId = 4\n");
  for (const char* table : {"local/chs/npc/item_drop_bag.csv", "local/chs/npc/item_drop_color.csv",
                            "local/chs/npc/world_drop.csv", "local/common/npc/npc.csv", "local/chs/npc/force.csv",
                            "local/chs/npc/small_pet.csv", "local/common/npc/pet.csv"})
    Put(table, clienttest::Read(std::string(EV_CLIENT_DIR "/") + table));
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGsSceneClt* system = GetGsSceneClt();
  ASSERT_NE(system, nullptr) << All();
  CGameSystemImp* npcs = CGameSystemMgr::GetCurrent()->FindByName("npc");
  ASSERT_NE(npcs, nullptr) << All();
  EXPECT_EQ(npcs->GetClassType(), &CGsNpcClt::ms_classType);
  CGameScene::SetDocLoader(&OpenDoc, &CloseDoc);
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  server.GetClientData().SetSystemId("scene", static_cast<int>(system->GetSystemId()));
  server.GetClientData().SetSystemId("npc", static_cast<int>(npcs->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(FindLoginStages());
  ASSERT_TRUE(SubmitLogin());
  ASSERT_TRUE(Pump([&] { return Current("gs_select_char") && !select->GetServerList().empty(); })) << All();
  ASSERT_TRUE(select->SelectServer(0)) << All();
  ASSERT_TRUE(Pump([&] { return !client->GetRoleList().empty(); })) << All();
  ASSERT_TRUE(select->EnterGame()) << All();
  ASSERT_TRUE(Pump([&] { return GetGameWorld()->FindCreature(LOOPBACK_SAMPLE_NPC_OBJECT_ID) != nullptr; })) << All();
  CGameCreature* npc = GetGameWorld()->FindCreature(LOOPBACK_SAMPLE_NPC_OBJECT_ID);
  EXPECT_TRUE(npc->IsNpc());
  EXPECT_EQ(npc->GetNpcResId(), LOOPBACK_SAMPLE_NPC_ID);
  EXPECT_EQ(npc->GetScene(), system->GetGameScene());
  EXPECT_FLOAT_EQ(npc->m_position.x, kLoopbackSampleNpcX);
  EXPECT_FLOAT_EQ(npc->m_position.y, kLoopbackSampleNpcY);
  EXPECT_EQ(system->GetGameScene()->FindNpcByResId(LOOPBACK_SAMPLE_NPC_ID), npc);
  // The name comes with the sync form, as the server's NPC row gives it.
  EXPECT_EQ(npc->GetData().m_name, "陈长老");
  EXPECT_NE(All().find("CGsSceneClt: 陈长老"), std::string::npos) << All();
}

}  // namespace

}  // namespace scene_loopback_test
