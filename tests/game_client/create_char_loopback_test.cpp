// The road from the selection through the creation screen into the game,
// end to end with the loopback server on 127.0.0.1 and the sample screens:
// the selection's create button opens the creation stage, the faction page
// leads to the role page, a role with a typed name is requested (1104), the
// server accepts it (1106) and lists it, the client is back on the selection
// with the new role, and entering with it makes "gs_game" current and raises
// "user_enter_game". A taken name stays on the creation screen with its box.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "client_events.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_create_char.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "gs_loginsession/game_stage_start.h"
#include "gs_loginsession/get_gate_list.h"
#include "loopback_client_support.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_misc/gs_misc.h"
#include "support/loopback/loopback_server.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_create_character.h"
#include "ui/ui_layer_select_character.h"
#include "ui/ui_main.h"

namespace create_char_loopback_test {

namespace {

using clienttest::Put;
using clienttest::Read;

std::vector<std::string>& Seen() {
  static std::vector<std::string> seen;
  return seen;
}
void OnConnect(uintptr_t, uintptr_t) { Seen().push_back("ConnectServer"); }
void OnCreateRole(uintptr_t code, uintptr_t) { Seen().push_back("CreateRole " + std::to_string(EvWordToInt(code))); }
void OnEnterGame(uintptr_t packet, uintptr_t) {
  Seen().push_back(std::string("user_enter_game") + (packet ? " with its packet" : ""));
}

ui::EvUiWidget* W(const std::string& path) { return clienttest::FindUiWidget(path); }
void Click(const std::string& path) { clienttest::ClickUiWidget(path); }

const char kMessages[] =
    "STRID,LAN\nmsg_login5,TAKEN\nmsg_login6,FAILED\nmsg_login7,BADLENGTH\nserver_disconnect,LOST\n"
    "msg_name_can_contain,ONLY \nmsg_name_digit,DIGITS\nmsg_name_letter,LETTERS\nmsg_name_mulbytes,WIDE\n";

class CreateCharLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void SetUp() override {
    LoopbackClientTest::SetUp();
    Seen().clear();
  }
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  // The client over the sample screens and a small client folder: the
  // sample creature tables, both login scenes and their actors; the server
  // allows the parties the client's switches open.
  // `systems` adds lines to [game system]; `special` to game_special.ini.
  bool Start(const std::string& systems = "", const std::string& special = "") {
    if (!StartServer()) return false;
    for (const char* script : {"select_role.lua", "create_role.lua"}) clienttest::PutSampleLoginScript(script);
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    Put("local/chs/language/message.csv", kMessages);
    Put("local/chs/game_special.ini",
        "[game]\nname = \"test game\"\n[create_party]\nxiuluo_nan = 1\nxingjun_nan = 1\nxingjun_nv = 1\n" + special);
    Put("client_game.ini", "[game system]\nloginsession = \"CGsLoginSessionClt\"\n" + systems);
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return false;
    if (!server.GetClientData().Load("./")) return false;
    CreateNetPacket();
    ev_base::EvEventBroadcast* b = GetEventBroadcast();
    b->SubscribeFunction(&g_evConnectServer, OnConnect);
    b->SubscribeFunction(&g_evCreateRole, OnCreateRole);
    b->SubscribeFunction(&g_evUserEnterGame, OnEnterGame);
    create = dynamic_cast<CGameStageCreateChar*>(client->FindStage("gs_create_char"));
    screen = dynamic_cast<UiLayerCreateCharacter*>(g_pUiMain->GetLayer(UiMain::LAYER_CREATE));
    return FindLoginStages() && create && screen;
  }
  // Logs in as "loopback", chooses the world and waits for its role list.
  bool ToRoleList() {
    if (!SubmitLogin()) return false;
    if (!Pump([&] { return Current("gs_select_char") && !select->GetServerList().empty(); })) return false;
    if (!select->SelectServer(0)) return false;
    // The selection screen logs in to the game server once the redirect
    // has connected.
    return Pump([&] { return !client->GetRoleList().empty(); });
  }
  // On the creation screen: faction 0 (the account's), party 1, the name.
  void RequestRole(const std::string& name) {
    Click("laySelectChar.btCreateRole");
    ASSERT_TRUE(Current("gs_create_char")) << All();
    ASSERT_TRUE(screen->IsShown());
    Click("layCreateChar.chkFactionXian");
    ASSERT_EQ(screen->GetPage(), 1u);
    Click("layCreateChar.Lbkaiguan.btnJob1");
    ASSERT_NE(create->GetSelectedRole(), nullptr);
    W("layCreateChar.frNewChar.edbCharName")->SetText(name.c_str());
    Click("layCreateChar.btAccept");
    ASSERT_FALSE(screen->GetAcceptButton()->getEnable()) << "the request went: " << All();
  }
  std::vector<std::string> RoleNames() const {
    std::vector<std::string> names;
    for (const SRoleRecord& role : client->GetRoleList()) names.push_back(role.m_strText);
    return names;
  }

  CGameStageCreateChar* create = nullptr;
  UiLayerCreateCharacter* screen = nullptr;
};

TEST_F(CreateCharLoopbackTest, ACreatedRoleIsListedOnTheSelectionAndEntersTheGame) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(ToRoleList()) << All();
  ASSERT_EQ(RoleNames(), std::vector<std::string>{"环回剑客"});
  RequestRole("新的角色");
  ASSERT_TRUE(Pump([&] { return Current("gs_select_char") && client->GetRoleList().size() == 2; })) << All();
  EXPECT_EQ(std::count(Seen().begin(), Seen().end(), "CreateRole 0"), 1);
  EXPECT_FALSE(screen->IsShown());
  EXPECT_EQ(RoleNames(), (std::vector<std::string>{"环回剑客", "新的角色"}));
  const LoopbackAccount* account = server.GetData().FindAccount("loopback");
  ASSERT_NE(account, nullptr);
  ASSERT_EQ(account->roles.size(), 2u);
  const LoopbackRole& made = account->roles.back();
  EXPECT_EQ(made.name, "新的角色");
  EXPECT_EQ(made.faction, 0);
  EXPECT_EQ(made.party, 1);

  // Into the game with the new role.
  ASSERT_TRUE(select->SelectRole(1)) << All();
  ASSERT_NE(select->GetSelectedRoleInfo(), nullptr);
  ASSERT_EQ(select->GetSelectedRoleInfo()->llDbid, made.dbid);
  ASSERT_TRUE(select->EnterGame()) << All();
  ASSERT_TRUE(Pump([&] { return Current("gs_game"); })) << All();
  EXPECT_EQ(std::count(Seen().begin(), Seen().end(), "user_enter_game with its packet"), 1) << All();
  EXPECT_EQ(account->lastRoleId, made.dbid);
}

TEST_F(CreateCharLoopbackTest, ATakenNameStaysOnTheCreationScreenWithItsBox) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(ToRoleList()) << All();
  RequestRole("环回剑客");
  ASSERT_TRUE(Pump([&] { return std::count(Seen().begin(), Seen().end(), "CreateRole 1") == 1; })) << All();
  EXPECT_TRUE(Current("gs_create_char"));
  EXPECT_EQ(clienttest::VisibleBoxTexts(), std::vector<std::string>{"TAKEN"});
  EXPECT_EQ(W("layCreateChar.frNewChar.edbCharName")->getText(), "环回剑客");
  EXPECT_EQ(client->GetRoleList().size(), 1u);
  EXPECT_EQ(server.GetData().FindAccount("loopback")->roles.size(), 1u);
}

// The misc client's configured rule (letters and wide characters, no
// digits) refuses a name with a space or a digit on the screen itself: the
// hint names what a name may hold and nothing reaches the server.
TEST_F(CreateCharLoopbackTest, TheNameRuleRefusesASpaceOnTheScreen) {
  // The rule is the process's: the next tests get the default back.
  struct ResetRule {
    ~ResetRule() { GetNameCheck()->Reset(); }
  } resetRule;
  Put("local/chs/language/static_talk.csv", "ID,Content\n");
  Put("local/common/misc/default_bar.csv", "ID,Class,Bar\n");
  ASSERT_TRUE(Start("misc = \"CGameSystemMiscClt\"\n",
                    "[namecheck]\nAllowLetter = true\nAllowDigit = false\nAllowMulBytes = true\n"))
      << All();
  ASSERT_TRUE(ToRoleList()) << All();
  Click("laySelectChar.btCreateRole");
  ASSERT_TRUE(Current("gs_create_char")) << All();
  Click("layCreateChar.chkFactionXian");
  Click("layCreateChar.Lbkaiguan.btnJob1");
  ASSERT_NE(create->GetSelectedRole(), nullptr);
  for (const char* name : {"a b", "ab1"}) {
    SCOPED_TRACE(name);
    g_pUiMain->CloseMessageBoxes();
    W("layCreateChar.frNewChar.edbCharName")->SetText(name);
    Click("layCreateChar.btAccept");
    EXPECT_TRUE(screen->GetAcceptButton()->getEnable()) << "nothing was sent";
    EXPECT_EQ(clienttest::VisibleBoxTexts(), std::vector<std::string>{"ONLY LETTERS,WIDE"});
    EXPECT_TRUE(Current("gs_create_char"));
  }
  // A few rounds for anything sent to arrive.
  int rounds = 0;
  Pump([&] { return ++rounds == 300; });
  EXPECT_EQ(std::count(Seen().begin(), Seen().end(), "CreateRole 0"), 0);
  EXPECT_EQ(server.GetData().FindAccount("loopback")->roles.size(), 1u);
}

}  // namespace

}  // namespace create_char_loopback_test
