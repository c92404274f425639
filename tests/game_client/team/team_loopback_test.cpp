// The team's share end to end with the loopback server: at game entry the
// server sends the player's team of two, the loot mode, a join request and
// an invitation; the frames show the friend, the two boxes open, and the
// answers reach the server with their own players.
#include <cstring>
#include <string>
#include <vector>

#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "gs_team/gs_team_clt.h"
#include "team_finder/team_build_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_team/team_data.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"

namespace {

class TeamLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  // The client with the login session, sync and these "name = class"
  // systems, the server told each system's id, and the player in the world.
  bool StartAndEnter(const std::vector<std::pair<std::string, std::string>>& systems) {
    if (!StartServer()) return false;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    std::string ini = "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
                      "chat = \"CChatNoticeLogClt\"\n";
    for (const auto& system : systems) ini += system.first + " = \"" + system.second + "\"\n";
    clienttest::Put("client_game.ini", ini);
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load() || !server.GetClientData().Load("./")) return false;
    CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
    server.GetClientData().SetSystemId("sync", static_cast<int>(manager->FindByName("sync")->GetSystemId()));
    for (const auto& system : systems) {
      CGameSystemImp* made = manager->FindByName(system.first.c_str());
      if (!made) return false;
      server.GetClientData().SetSystemId(system.first, static_cast<int>(made->GetSystemId()));
    }
    CreateNetPacket();
    boxesBeforeEntry = g_pUiMain->GetMessageBoxCount();
    return EnterWorld();
  }
  size_t boxesBeforeEntry = 0;
  const LoopbackReceived* Received(const char* event) const {
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) return &r;
    return nullptr;
  }
};

TEST_F(TeamLoopbackTest, TheTeamArrivesAndTheBoxesAnswerTheirOwnPlayers) {
  ASSERT_TRUE(server.GetScenario().Set("team=1"));
  ASSERT_TRUE(StartAndEnter({{"team", "CGameSystemTeamCltTest"}})) << All();
  CGameSystemTeamClt* team = FindGsTeamClt();
  ASSERT_NE(team, nullptr) << All();
  const size_t boxes = boxesBeforeEntry;
  ASSERT_TRUE(Pump([&] {
    CTeamBase* t = team->GetUserTeam();
    return t && t->GetAttrib(TEAM_ATTRIB_DIVIDE_MODE) == 3 && g_pUiMain->GetMessageBoxCount() >= boxes + 2;
  })) << All();
  CTeamBase* mine = team->GetUserTeam();
  EXPECT_EQ(mine->MemberCount(), 2);
  EXPECT_EQ(team->GetUi().GetTeamFrame(1).name->getText(), std::string(kLoopbackTeamFriendName));
  EXPECT_TRUE(team->GetUi().GetTeamFrame(0).leader->getVisible()) << "the player leads";

  ui::SUiEvent requestBox(0), inviteBox(0);
  requestBox.Arg1 = reinterpret_cast<uintptr_t>(g_pUiMain->GetMessageBox(boxes));
  inviteBox.Arg1 = reinterpret_cast<uintptr_t>(g_pUiMain->GetMessageBox(boxes + 1));
  team->GetUi().OnInviteBoxOk(nullptr, &inviteBox);
  team->GetUi().OnInviteBoxCancel(nullptr, &requestBox);
  ASSERT_TRUE(Pump([&] { return Received("EV_TEAM_C2S_REFUSE_REQUEST") != nullptr; })) << All();
  const LoopbackReceived* agree = Received("ev_team_c2s_agree_invite");
  ASSERT_NE(agree, nullptr);
  ASSERT_EQ(agree->event.args.size(), 2u);
  EXPECT_EQ(agree->event.args[0].text, kLoopbackTeamStranger);
  EXPECT_EQ(agree->event.args[1].number, 42);
  const LoopbackReceived* refuse = Received("EV_TEAM_C2S_REFUSE_REQUEST");
  ASSERT_EQ(refuse->event.args.size(), 1u);
  EXPECT_EQ(refuse->event.args[0].text, kLoopbackTeamAsker);
}

// The server names a new captain: the team's master changes and the player
// is told.
TEST_F(TeamLoopbackTest, TheServersNewCaptainLeadsTheTeam) {
  ASSERT_TRUE(server.GetScenario().Set("team=1"));
  ASSERT_TRUE(StartAndEnter({{"team", "CGameSystemTeamCltTest"}})) << All();
  CGameSystemTeamClt* team = FindGsTeamClt();
  ASSERT_NE(team, nullptr) << All();
  ASSERT_TRUE(Pump([&] { return team->GetUserTeam() && team->GetUserTeam()->MemberCount() == 2; })) << All();
  ASSERT_TRUE(server.SendEvent("loopback", "ev_team_s2c_elevate_captain",
                               {LoopbackArg::Text('s', kLoopbackTeamFriendName)}, "team"));
  ASSERT_TRUE(Pump([&] { return team->GetUserTeam()->GetMasterRecord().GetName() == kLoopbackTeamFriendName; }))
      << All();
  EXPECT_FALSE(team->GetUi().GetTeamFrame(0).leader->getVisible()) << "the player leads no more";
}

// The team finder against the server's: a search brings the server's list
// into the window, a post reaches the server with its three pairs and the
// server's end of the post opens the post page again.
TEST_F(TeamLoopbackTest, TheFinderSearchesAndPostsAgainstTheServer) {
  ASSERT_TRUE(StartAndEnter({{"teambuild", "CGameSystemTeamBuildClt"}})) << All();
  CGameSystemTeamBuildClt* finder = FindGsTeamBuildClt();
  ASSERT_NE(finder, nullptr) << All();
  uint32_t now = 5000;
  finder->m_now = [&now] { return now; };
  // A target of our own: the sample client has no instance for the role's level.
  ui::EvUiComboBox* type = finder->GetSearchType();
  ui::EvUiComboBox* target = finder->GetSearchTarget();
  type->Select(0);
  target->AddItemString("Yard", reinterpret_cast<void*>(static_cast<intptr_t>(7)));
  target->Select(0);
  ui::SUiEvent click(0);
  finder->OnSearch(nullptr, &click);
  ASSERT_TRUE(Pump([&] { return finder->GetEntries().size() == 1; })) << All();
  EXPECT_EQ(finder->GetEntries()[0].name, kLoopbackTeamFriendName);
  EXPECT_EQ(finder->GetResultList()->GetItemText(0, 1), "12");

  finder->GetWishType(2)->Select(1);
  finder->GetWishTarget(2)->AddItemString("Wolves", reinterpret_cast<void*>(static_cast<intptr_t>(9)));
  finder->GetWishTarget(2)->Select(0);
  finder->OnPost(nullptr, &click);
  EXPECT_FALSE(finder->GetPostButton()->getEnable());
  ASSERT_TRUE(Pump([&] { return finder->GetPostButton()->getEnable(); })) << All();
  const LoopbackReceived* post = nullptr;
  for (const LoopbackReceived& r : server.GetReceived())
    if (r.systemName == "teambuild" && r.command == CGameSystemTeamBuildClt::REQ_POST) post = &r;
  ASSERT_NE(post, nullptr);
  ASSERT_EQ(post->body.size(), 24u);
  uint32_t pairs[6];
  memcpy(pairs, post->body.data(), sizeof pairs);
  EXPECT_EQ(std::vector<uint32_t>(pairs, pairs + 6), (std::vector<uint32_t>{0, 0, 0, 0, 2, 9}));

  // The post is found by the next search for the same task.
  type->Select(1);
  target->RemoveAllItems();
  target->AddItemString("Wolves", reinterpret_cast<void*>(static_cast<intptr_t>(9)));
  target->Select(0);
  now += 2;
  finder->OnSearch(nullptr, &click);
  ASSERT_TRUE(Pump([&] { return finder->GetEntries().size() == 2; })) << All();
  ASSERT_NE(GetUser(), nullptr);
  EXPECT_EQ(finder->GetEntries()[0].name, GetUser()->GetData().m_name) << "the post under the player's name";
  EXPECT_EQ(finder->GetEntries()[1].name, kLoopbackTeamFriendName);
}

// The raid against the server's: the raid arrives in four teams, the leader
// drops the other member on an empty place of the third team, the server
// takes the swap and tells it back, and the raid panel shows him there.
TEST_F(TeamLoopbackTest, ARaidSwapGoesToTheServerAndComesBackIntoThePanel) {
  ASSERT_TRUE(server.GetScenario().Set("raid=1"));
  ASSERT_TRUE(StartAndEnter({{"team", "CGameSystemTeamCltTest"}})) << All();
  CGameSystemTeamClt* team = FindGsTeamClt();
  ASSERT_NE(team, nullptr) << All();
  ASSERT_TRUE(Pump([&] { return dynamic_cast<CRaid*>(team->GetUserTeam()) != nullptr; })) << All();
  CRaid* raid = static_cast<CRaid*>(team->GetUserTeam());
  ASSERT_EQ(raid->TeamCount(), 4);
  CTeamUi& ui = team->GetUi();
  EXPECT_EQ(ui.GetRaidFrame(1).name->getText(), std::string(kLoopbackTeamFriendName));
  ui.OnRaidDragOut(ui.GetRaidFrame(1).form, nullptr);
  ui.OnRaidDragIn(ui.GetRaidFrame(12).form, nullptr);
  ASSERT_TRUE(Pump([&] { return ui.GetRaidFrame(10).name->getText() == std::string(kLoopbackTeamFriendName); }))
      << All();
  EXPECT_NE(Received("ev_team_c2s_swap_mbr"), nullptr);
  EXPECT_EQ(ui.GetRaidFrame(1).form->getParam1(), 0u) << "the first team's second place is empty now";
}

}  // namespace
