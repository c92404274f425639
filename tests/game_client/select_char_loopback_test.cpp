// The login road end to end with the loopback server on 127.0.0.1: login
// through "gs_start", the world list, the world choice, the redirect to the
// game server (its dropped login session is no lost connection), the tokens,
// the role list and the role standing on "Box01" of the sample login scene;
// a PIN request; and a world refused for maintenance.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "client_events.h"
#include "client_test_support.h"
#include "loopback_client_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "gs_loginsession/game_stage_start.h"
#include "gs_loginsession/get_gate_list.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/game_system.h"
#include "support/call_log.h"
#include "support/graph/call_log_graph_device.h"
#include "support/loopback/loopback_server.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace {

using clienttest::Put;
using clienttest::Read;

std::vector<std::string>& SelectSeen() {
  static std::vector<std::string> seen;
  return seen;
}

void OnEvent(const char* name) { SelectSeen().push_back(name); }
void OnRedirection(uintptr_t, uintptr_t) { OnEvent("Redirection"); }
void OnDisconnect(uintptr_t, uintptr_t) { OnEvent("DisconnectServer"); }
void OnConnect(uintptr_t, uintptr_t) { OnEvent("ConnectServer"); }
void OnReceivePP(uintptr_t kind, uintptr_t) { SelectSeen().push_back("ReceivePP " + std::to_string(EvWordToInt(kind))); }

class SelectCharLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void SetUp() override {
    LoopbackClientTest::SetUp();
    SelectSeen().clear();
  }
  // The client over a small client folder: the sample creature tables, the
  // selection scene and its actors, the box templates.
  bool Start() {
    if (!StartServer()) return false;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa"});
    Put("local/chs/language/message.csv", "STRID,LAN\nserver_maintenance,in maintenance\n");
    UseOwnUiFolder();
    clienttest::PutBoxesUi();
    if (symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme") != 0) return false;
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !StartDesktopAt("ui/start.xml") || !CreTables_Load()) return false;
    CreateNetPacket();
    ev_base::EvEventBroadcast* b = GetEventBroadcast();
    b->SubscribeFunction(&g_evRedirection, OnRedirection);
    b->SubscribeFunction(&g_evDisconnectServer, OnDisconnect);
    b->SubscribeFunction(&g_evConnectServer, OnConnect);
    b->SubscribeFunction(&g_evReceivePP, OnReceivePP);
    return FindLoginStages();
  }
  // Logs in as "loopback" and waits for the world list.
  bool Login() {
    if (!SubmitLogin()) return false;
    return Pump([&] { return client->GetCurrentStage() == select; });
  }
  std::vector<std::string> Boxes() const { return clienttest::VisibleBoxTexts(); }
  // Logged in, the world chosen and the role list read: the first role
  // stands on the selection screen.
  bool EnterSelection() {
    return Login() && select->SelectServer(0) &&
           Pump([&] {
             return client->IsConnected() && select->GetRedirPort() != 0 &&
                    std::count(SelectSeen().begin(), SelectSeen().end(), "ConnectServer") == 2;
           }) &&
           select->LoginGameServer() &&
           Pump([&] { return select->GetShowcaseRole(0).pRole != nullptr; });
  }

};

TEST_F(SelectCharLoopbackTest, LoginWorldChoiceRedirectAndTheRoleStandingInTheScene) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(Login()) << All();
  ASSERT_EQ(select->GetServerList().size(), 1u);
  ASSERT_TRUE(select->SelectServer(0)) << All();
  EXPECT_EQ(client->GetSessionText(CGameClient::SESSION_SERVER_NAME), "环回");
  ASSERT_TRUE(Pump([&] { return client->IsConnected() && select->GetRedirPort() != 0 &&
                                std::count(SelectSeen().begin(), SelectSeen().end(), "ConnectServer") == 2; }))
      << All();
  EXPECT_EQ(select->GetRedirPort(), server.GetGamePort());
  uint32_t t1 = 0, t2 = 0;
  uint64_t t3 = 0;
  server.GetLastTokens(&t1, &t2, &t3);
  EXPECT_EQ(select->GetRedirToken1(), t1);
  EXPECT_EQ(select->GetRedirToken3(), t3);
  // The login session the client dropped is not reported as lost.
  EXPECT_EQ(std::count(SelectSeen().begin(), SelectSeen().end(), "DisconnectServer"), 0) << All();
  ASSERT_TRUE(select->LoginGameServer());
  ASSERT_TRUE(Pump([&] { return !client->GetRoleList().empty(); })) << All();
  EXPECT_EQ(client->GetRoleList().front().m_strText, "环回剑客");
  // Folder names are stored in UTF-8 on disk.
  EXPECT_TRUE(clienttest::Exists(u8"misc/account/loopback/环回/环回剑客"));
  SSelectRole& role = select->GetShowcaseRole(0);
  ASSERT_NE(role.pRole, nullptr) << All();
  EXPECT_EQ(role.pRole->GetParent(), select->GetRender().m_pLoginActor);
  EXPECT_EQ(role.pRole->GetLinkName(), "Box01");
  // Drawn with the stage, the standing role reaches the device with its
  // materials, besides the stage's own actor.
  CCallLogGraphDevice device;
  CallLog().clear();
  select->Render(&device);
  const size_t withRole = Calls("Device::BeginRenderParam").size();
  ASSERT_NE(select->GetSelectedRoleInfo(), nullptr);
  EXPECT_EQ(select->GetSelectedRoleInfo()->llDbid, 1001);
  // Deleting the selected role: the server's text in a box, then the list
  // again, now empty, and no selection.
  ASSERT_TRUE(select->DeleteRole());
  ASSERT_TRUE(Pump([&] { return client->GetRoleList().empty() && !Boxes().empty(); })) << All();
  EXPECT_EQ(select->GetSelectedRole(), nullptr);
  EXPECT_EQ(select->GetShowcaseRole(0).pRole, nullptr);
  CallLog().clear();
  select->Render(&device);
  EXPECT_GT(withRole, Calls("Device::BeginRenderParam").size()) << All();
  EXPECT_FALSE(select->DeleteRole());
  EXPECT_FALSE(select->EnterGame());
}

TEST_F(SelectCharLoopbackTest, TheRoleStandsInTheEquipmentOfItsSavedRecord) {
  // The data file dresses the role in the sample robe (slot 3); here it also
  // holds a sword of two models (slot 0) and wears a helmet (slot 1).
  LoopbackAccount* account = server.GetData().FindAccount("loopback");
  ASSERT_NE(account, nullptr);
  LoopbackRole* saved = account->FindRole(1001);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->equipment.count(3), 1u);
  saved->equipment[0].itemId = 900;
  saved->equipment[1].itemId = 901;
  // The client makes its item system at start, as the sample client does;
  // its templates come from the test.
  Put("client_game.ini", "[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemTest\"\n");
  ASSERT_TRUE(Start()) << All();
  clienttest::PutSampleActors({"robe1.kos", "sword.koa", "eff_point.koa"});
  CGameSystemImp* found = CGameSystemMgr::GetCurrent()->FindByName("item");
  ASSERT_TRUE(found && found->IsKindOf(&CGsItemTest::ms_classType));
  CGsItemTest* items = static_cast<CGsItemTest*>(found);
  auto* classes = new CTestResTable<CItemClass>();
  items->SetItemTable(classes);
  items->UseAttribTable()->SetTable(new CTestResTable<SAttribAddtion>());
  items->UseComposeTable()->SetTable(new CTestResTable<SItemCompose>());
  const struct {
    uint16_t id;
    int type;
    const char* model;
  } templates[] = {{900, 1, "sword;sword"}, {901, 2, "[1;0;nothing;hat;1;0][0;0;eff_point;hat;1.5;1]"},
                   {saved->equipment[3].itemId, 4, "[0;1;hero][0;0;robe1]"}};
  for (const auto& t : templates) {
    CItemClass& c = classes->Add(t.id);
    c.m_ID = t.id;
    c.m_Type = t.type;
    c.m_Models[0] = t.model;
    c.m_WeaponLink = "hand";
  }

  ASSERT_TRUE(EnterSelection()) << All();
  SSelectRole& role = select->GetShowcaseRole(0);
  // The robe's skin for this wearer (party 0, sex 0), on the body.
  EXPECT_NE(role.pRole->FindSkin("robe1"), nullptr);
  // The sword's first model, held in the hand (its list has two entries).
  ASSERT_NE(role.apPart[0], nullptr);
  EXPECT_EQ(role.apPart[0]->GetParent(), role.pRole);
  EXPECT_EQ(role.apPart[0]->GetLinkName(), "hand");
  EXPECT_EQ(role.apPart[1], nullptr);
  // The helmet's effect of this wearer, on the hat, tagged and scaled.
  ASSERT_EQ(role.mapEffects.count("eff_point"), 1u);
  const SEffectData& helmet = role.mapEffects.find("eff_point")->second;
  EXPECT_EQ(helmet.strTag, "armet");
  ASSERT_NE(helmet.pGraph, nullptr);
  EXPECT_EQ(helmet.pGraph->GetLinkName(), "hat");
  EXPECT_FLOAT_EQ(helmet.pGraph->GetWorldScale().x, 1.5f);
  // The stand-in wearer gave its items and bags back before it went.
  EXPECT_EQ(Count("ERRO [CCreatureEquipments"), 0) << All();
  EXPECT_EQ(Count("ERRO [CItemContainer"), 0) << All();

  // Drawn, the dressed role reaches the device with more than the same
  // role in its bare model.
  CCallLogGraphDevice device;
  CallLog().clear();
  select->Render(&device);
  const size_t dressed = Calls("Device::BeginRenderParam").size();
  SRoleInfo bare = role.RoleInfo;
  bare.Equipment.Clear();
  select->ClearRoles();
  ASSERT_TRUE(select->_AddRole(bare));
  EXPECT_EQ(select->GetShowcaseRole(0).pRole->FindSkin("robe1"), nullptr);
  EXPECT_EQ(select->GetShowcaseRole(0).apPart[0], nullptr);
  CallLog().clear();
  select->Render(&device);
  EXPECT_GT(dressed, Calls("Device::BeginRenderParam").size()) << All();

  // A record cut short: the line of the read, and the role stands without
  // the items read so far.
  SRoleInfo cut = bare;
  const void* bytes = nullptr;
  int size = 0;
  ev_base::EvDict full;
  saved->ToDict(full);
  ASSERT_TRUE(full.Find("equipment")->GetBuffer(&bytes, &size));
  cut.Equipment.SetBufferBytes(bytes, size - 4);
  select->ClearRoles();
  ASSERT_TRUE(select->_AddRole(cut));
  EXPECT_EQ(select->GetShowcaseRole(0).pRole->FindSkin("robe1"), nullptr);
  EXPECT_EQ(select->GetShowcaseRole(0).apPart[0], nullptr);
  EXPECT_EQ(Count("ERRO [CCreatureEquipments::Load] Serialize Error!"), 1) << All();
  EXPECT_EQ(Count("ERRO [CItemContainer"), 0) << All();
}

TEST_F(SelectCharLoopbackTest, WithoutAnItemSystemTheSavedRecordIsLeftAndTheRoleStands) {
  ASSERT_TRUE(Start()) << All();
  clienttest::PutSampleActors({"robe1.kos"});
  ASSERT_TRUE(EnterSelection()) << All();
  EXPECT_EQ(select->GetShowcaseRole(0).pRole->FindSkin("robe1"), nullptr);
  EXPECT_TRUE(Logged("INFO The role 环回剑客 stands without its equipment: no item system reads it.")) << All();
}

TEST_F(SelectCharLoopbackTest, AnItemOfATemplateTheClientLacksIsDroppedAndTheRoleStands) {
  Put("client_game.ini", "[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemTest\"\n");
  ASSERT_TRUE(Start()) << All();
  CGsItemTest* items = static_cast<CGsItemTest*>(CGameSystemMgr::GetCurrent()->FindByName("item"));
  ASSERT_NE(items, nullptr);
  items->SetItemTable(new CTestResTable<CItemClass>());
  items->UseAttribTable()->SetTable(new CTestResTable<SAttribAddtion>());
  items->UseComposeTable()->SetTable(new CTestResTable<SItemCompose>());
  clienttest::PutSampleActors({"robe1.kos"});
  ASSERT_TRUE(EnterSelection()) << All();
  SSelectRole& role = select->GetShowcaseRole(0);
  EXPECT_EQ(role.pRole->GetLinkName(), "Box01");
  EXPECT_EQ(role.pRole->FindSkin("robe1"), nullptr);
  EXPECT_EQ(Count("ERRO [CItemContainer"), 0) << All();
}

TEST_F(SelectCharLoopbackTest, APinRequestReachesTheScreens) {
  server.GetScenario().pinKind = 1;
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(Login()) << All();
  EXPECT_EQ(SelectSeen(), (std::vector<std::string>{"ConnectServer", "ReceivePP 1"}));
  EXPECT_TRUE(select->GetServerList().empty());
}

TEST_F(SelectCharLoopbackTest, AWorldInMaintenanceIsRefusedWithItsBox) {
  server.GetScenario().maintenance = 2;
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(Login()) << All();
  ASSERT_TRUE(select->SelectServer(0));
  ASSERT_TRUE(Pump([&] { return !Boxes().empty(); })) << All();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"in maintenance"});
  EXPECT_EQ(select->GetRedirPort(), 0);
}

}  // namespace
