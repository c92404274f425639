// The dungeon share of the loopback server against a client listing the
// dungeon system: the team with its join and leave, the rank lists, the
// running dungeon, the message form, the score list, the team window, the
// room and invitation boxes answered, and the requests the server keeps.
#include <gtest/gtest.h>

#include <string>

#include "dungeon_clt_fixture.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_dungeon/dungeon_team_clt.h"
#include "gs_dungeon/gs_dungeon_clt.h"
#include "gs_dungeon/ui_dungeons.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "support/call_log.h"
#include "support/loopback/loopback_dungeon.h"
#include "support/loopback/loopback_server.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_listbox.h"

namespace {

class DungeonLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  const LoopbackReceived* Find(const std::string& name) const {
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == name) return &r;
    return nullptr;
  }
  std::string ReceivedNames() const {
    std::string names;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def) names += r.event.def->name + " ";
    return names;
  }
  ui::EvUiMessageBox* BoxSaying(const std::string& text) const {
    for (size_t i = 0; g_pUiMain && i < g_pUiMain->GetMessageBoxCount(); ++i) {
      ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(i);
      if (box->IsFormVisible() && box->GetMessage()->getText() == text) return box;
    }
    return nullptr;
  }
  static std::vector<std::string> Column(ui::EvUiListBox* list, int32_t col) {
    std::vector<std::string> out;
    for (int32_t r = 0; list && r < list->getLineCount(); ++r) out.push_back(list->GetItemText(r, col));
    return out;
  }
};

TEST_F(DungeonLoopbackTest, TheDungeonAndTheTeamArriveAndTheWindowsShowAndAnswerThem) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("dungeon=1"));
  dungeonclt::PutDungeonLoopbackClient();
  ASSERT_TRUE(dungeonclt::MakeDungeonUi());
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGsDungeonClt* dungeon = GetGsDungeonClt();
  ASSERT_NE(dungeon, nullptr) << All();
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  server.GetClientData().SetSystemId("dungeon", static_cast<int>(dungeon->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  ASSERT_NE(GetUiLayerWorld(), nullptr);
  GetUiLayerWorld()->Show();
  CUiDungeons* panels = dungeon->GetPanels();
  CDungeonTeamOperator_Clt* op = dungeon->GetOperator();

  // Entry: the team with its join and leave, the lists, the dungeon, the
  // message, the room request, the bulletin and the invitation.
  ASSERT_TRUE(Pump([&] {
    return dungeon->FindTeam(LOOPBACK_DUNGEON_TEAM) && dungeon->FindDungeon(LOOPBACK_DUNGEON_ID) &&
           BoxSaying(std::string(kLoopbackDungeonInviter) + " invites you (" + kLoopbackDungeonInviterTeam + ")") && !panels->GetBulletin().empty();
  })) << All();
  CGameUser* me = GetUser();
  CDungeonTeam* team = dungeon->FindTeam(LOOPBACK_DUNGEON_TEAM);
  EXPECT_EQ(me->m_dungeonTeam, LOOPBACK_DUNGEON_TEAM);
  EXPECT_EQ(team->GetMemberCount(), 3);
  EXPECT_NE(team->FindMember(LOOPBACK_DUNGEON_NEWBIE), nullptr);
  EXPECT_EQ(team->FindMember(LOOPBACK_DUNGEON_ROOKIE), nullptr);
  EXPECT_EQ(dungeon->GetRankList(0).size(), 2u);
  EXPECT_EQ(dungeon->GetRankList(1).size(), 1u);
  EXPECT_EQ(op->m_pairState, 1);
  EXPECT_TRUE(panels->m_pMsgForm->getVisible());
  EXPECT_NE(panels->m_pMsgContent->getText().find("竞技场开放了。"), std::string::npos);
  EXPECT_TRUE(panels->m_pMsgQuit->getVisible());
  bool joinedLine = false, leftLine = false;
  for (const std::string& c : CallLog()) {
    joinedLine = joinedLine || c == std::string("chat sysmsg 7 18 ") + kLoopbackDungeonNewbie + " joined";
    leftLine = leftLine || c == std::string("chat sysmsg 7 18 ") + kLoopbackDungeonRookie + " left";
  }
  EXPECT_TRUE(joinedLine && leftLine) << All();

  // The player stands in the dungeon; the matching query brings the
  // dictionary updates and the message again, now with the dungeon's name.
  me->m_curDungeon = LOOPBACK_DUNGEON_ID;
  CDungeon* running = dungeon->FindDungeon(LOOPBACK_DUNGEON_ID);
  ASSERT_TRUE(dungeon->SendPairQuery());
  ASSERT_TRUE(Pump([&] {
    SDungeonActor* self = running->FindActor(me->GetObjectId());
    return self && self->GetDataInt("k") == LOOPBACK_DUNGEON_KILLS && running->GetDataInt("round") == 2 &&
           panels->m_pMsgName->getText() == "dungeon_arena";
  })) << All();
  EXPECT_FALSE(panels->m_pMsgState->getVisible());
  EXPECT_EQ(panels->m_pProtectInfo->getText(), kLoopbackDungeonBulletin);

  // The score list: both sides, more kills first.
  panels->m_pScoreButton->Show();
  panels->m_pScoreForm->Show();
  EXPECT_EQ(Column(panels->m_pScoreList, 0),
            (std::vector<std::string>{"OWN", kLoopbackTeamFriendName, me->GetData().m_name, "OTHER", kLoopbackDungeonRival}));
  EXPECT_EQ(Column(panels->m_pScoreList, 1)[2], std::to_string(LOOPBACK_DUNGEON_KILLS));

  // The team window of the leader.
  CUiDungeonTeam* window = op->GetTeamWindow();
  window->Show();
  EXPECT_EQ(window->m_pTeamName->getText(), kLoopbackDungeonTeamName);
  EXPECT_EQ(Column(window->m_pList, 0), (std::vector<std::string>{me->GetData().m_name, kLoopbackTeamFriendName, kLoopbackDungeonNewbie}));
  EXPECT_TRUE(window->m_pSubLeaderButton->getEnable());
  EXPECT_TRUE(window->m_pNewTeamButton->getEnable());
  EXPECT_EQ(window->m_pPvpLevel->getText(), "3");  // 2100

  // The boxes answered; the ranking window queries both lists; the quit.
  ui::EvUiMessageBox* room = BoxSaying("room of dungeon_arena ready");
  ASSERT_NE(room, nullptr);
  room->ConfirmOk();
  BoxSaying(std::string(kLoopbackDungeonInviter) + " invites you (" + kLoopbackDungeonInviterTeam + ")")->ConfirmOk();
  op->GetRankWindow()->Show();
  panels->OnMsgQuitClick(nullptr, nullptr);
  ASSERT_TRUE(Pump([&] {
    return Find("cev_dungeon_room_response") && Find("cev_dungeon_team_response") &&
           Find("cev_dungeon_team_rank_query") && Find("cev_dungeon_quit");
  })) << ReceivedNames() << All();
  const LoopbackReceived* answer = Find("cev_dungeon_room_response");
  ASSERT_EQ(answer->event.args.size(), 2u);
  EXPECT_EQ(answer->event.args[0].number, LOOPBACK_DUNGEON_ROOM);
  EXPECT_EQ(answer->event.args[1].number, 1);
  const LoopbackReceived* response = Find("cev_dungeon_team_response");
  ASSERT_EQ(response->event.args.size(), 2u);
  EXPECT_EQ(response->event.args[0].text, kLoopbackDungeonInviter);
  EXPECT_EQ(response->event.args[1].number, 1);
  EXPECT_EQ(Find("cev_dungeon_quit")->systemName, "dungeon");
  EXPECT_NE(Find("cev_dungeon_pair_query"), nullptr);
}

}  // namespace
