// The inspection window end to end with the loopback server: after game
// entry the server's opening answer shows the window with the instance's
// objects; picking an object asks for its users and the answer lists them,
// and so does picking a row in the queue mode.
#include <string>

#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_ectype/gs_ectype_clt.h"
#include "gs_ectype/ui_ectype_info.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "support/loopback/loopback_server.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"

namespace {

class EctypeInfoLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    ResetGsEctypeCltCache();
    LoopbackClientTest::TearDown();
  }
  int Received(const char* name, int64_t kind) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      n += r.event.def && r.event.def->name == name && !r.event.args.empty() && r.event.args[0].number == kind;
    return n;
  }
  static std::vector<std::string> Rows(ui::EvUiListBox* list) {
    std::vector<std::string> rows;
    for (int32_t i = 0; list && i < list->getLineCount(); ++i) rows.push_back(list->GetItemText(i, 0));
    return rows;
  }
  bool Start() {
    if (!StartServer() || !server.GetScenario().Set("ectype=1")) return false;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    for (const char* file : {"local/common/ectype/ectype.csv", "local/common/ectype/ectype_tower.lua"})
      clienttest::Put(file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
    clienttest::Put("client_game.ini",
                    "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
                    "ectype = \"CGsEctypeClt\"\n");
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return false;
    ResetGsEctypeCltCache();
    ectype = GetGsEctypeClt();
    if (!ectype || !ectype->GetInfoWindow() || !server.GetClientData().Load("./")) return false;
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    server.GetClientData().SetSystemId("ectype", static_cast<int>(ectype->GetSystemId()));
    CreateNetPacket();
    return EnterWorld();
  }

  CGsEctypeClt* ectype = nullptr;
};

TEST_F(EctypeInfoLoopbackTest, TheWindowListsTheServersObjectsThenTheUsersOfOne) {
  ASSERT_TRUE(Start()) << All();
  CUiEctypeInfo* view = ectype->GetInfoWindow();
  const std::vector<std::string> objects = {std::to_string(LOOPBACK_ECTYPE_OBJECT),
                                            std::to_string(LOOPBACK_ECTYPE_OBJECT + 1)};
  ASSERT_TRUE(Pump([&] { return view->IsVisible() && Rows(view->m_pRows) == objects; })) << All();
  // The second object's users.
  view->m_pRows->SelectRow(1);
  ASSERT_TRUE(Pump([&] { return Rows(view->m_pUsers) == std::vector<std::string>{kLoopbackEctypeNames[0], kLoopbackEctypeNames[1]}; })) << All();
  EXPECT_EQ(Received("EV_ECTYPE_S2C_QUERY_INFO", 3), 1);
  // In the queue mode a row names a weight: its users are asked for under
  // the instance picked (none here: the sample's ids lie above the list's).
  view->m_pMode->Select(1);
  view->m_pUsers->RemoveAllRows(false);
  view->m_pRows->SelectRow(0);
  ASSERT_TRUE(Pump([&] { return Rows(view->m_pUsers) == std::vector<std::string>{kLoopbackEctypeNames[0], kLoopbackEctypeNames[1]}; })) << All();
  EXPECT_EQ(Received("EV_ECTYPE_S2C_QUERY_INFO", 4), 1);
  EXPECT_EQ(All().find("cut short"), std::string::npos) << All();
}

}  // namespace
