// The dungeon team side of the client: the team kept from the server's team
// events with their chat lines, invitations as boxes or reminders, the team
// window's texts, member list and buttons by office, the kick, leave and
// create checks, the ranking window's lists and queries, and the selection
// window's entry rule; hostile team packets give a line and change nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "dungeon_clt_fixture.h"
#include "gs_misc/gs_misc_clt.h"
#include "shared/gs_creature/game_user.h"
#include "support/call_log.h"
#include "ui/evui_widget.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_listbox.h"

using namespace dungeonclt;

namespace {

const int64_t TEAM = 0x500000001LL;

class DungeonTeamTest : public DungeonCltTest {
 protected:
  // The player's team: the player with that office, a leader (unless the
  // player leads), a sub-leader and a member.
  void JoinTeam(uint8_t office, uint8_t joinState = 0) {
    std::vector<SMember> members = {{100, "Me", office, 1, 40, joinState}};
    if (office != DUNGEON_OFFICIAL_LEADER) members.push_back({200, "Lea", 20, 1, 50, 0});
    members.push_back({300, "Sub", 10, 0, 45, 0});
    members.push_back({400, "Mem", 0, 1, 30, 0});
    SendTeam(TEAM, "Wolves", office == DUNGEON_OFFICIAL_LEADER ? 100 : 200, members);
  }
  CUiDungeonTeam* Window() { return op->GetTeamWindow(); }
  void Select(const std::string& name) {
    ui::EvUiListBox* list = Window()->m_pList;
    for (int32_t r = 0; r < list->getLineCount(); ++r)
      if (list->GetItemText(r, 0) == name) list->SelectRow(r);
  }
  std::vector<std::string> Column(ui::EvUiListBox* list, int32_t col) {
    std::vector<std::string> out;
    for (int32_t r = 0; r < list->getLineCount(); ++r) out.push_back(list->GetItemText(r, col));
    return out;
  }
  void SendMember(void (CGsDungeonClt::*handler)(ev_base::EvMemPacket*), const SMember& m, int drop = 0) {
    ev_base::EvMemPacket p(1024, 0);
    p.BeginWrite();
    WriteMember(p, m);
    ev_base::EvMemPacket in = Exact(p, drop);
    (dungeon->*handler)(&in);
  }
  int64_t SentRole(size_t i) const {
    int64_t id = 0;
    if (sender.sent.size() > i && sender.sent[i].body.size() >= 8) memcpy(&id, sender.sent[i].body.data(), 8);
    return id;
  }
};

}  // namespace

TEST_F(DungeonTeamTest, TeamDataSetsThePlayersTeamOnlyWhenHeHasNone) {
  ASSERT_TRUE(StartDungeon()) << All();
  JoinTeam(0);
  EXPECT_EQ(me->m_dungeonTeam, TEAM);
  CDungeonTeam* team = dungeon->FindTeam(TEAM);
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(team->GetMemberCount(), 4);
  // Data of another team that also lists the player leaves his id.
  SendTeam(TEAM + 1, "Bears", 100, {{100, "Me", 20, 1, 40, 0}});
  EXPECT_EQ(me->m_dungeonTeam, TEAM);
  EXPECT_NE(dungeon->FindTeam(TEAM + 1), nullptr);
  // The same team twice is one record.
  JoinTeam(0);
  EXPECT_EQ(dungeon->FindTeam(TEAM), team);
  // Destroy clears the player's id even when it names the other team.
  const int64_t other = TEAM + 1;
  dungeon->Event_TeamDestroy(&other);
  EXPECT_EQ(me->m_dungeonTeam, 0);
  EXPECT_EQ(dungeon->FindTeam(TEAM + 1), nullptr);
  EXPECT_EQ(dungeon->FindTeam(TEAM), team);
}

TEST_F(DungeonTeamTest, LeavesAnnounceByReasonAndTheOwnLeaveDropsTheTeam) {
  ASSERT_TRUE(StartDungeon()) << All();
  JoinTeam(0);
  const struct {
    int64_t role;
    uint8_t reason;
    const char* line;
  } cases[] = {{400, 0, "Mem left"}, {300, 2, nullptr}, {999, 0, nullptr}};
  for (const auto& c : cases) {
    CallLog().clear();
    dungeon->Event_TeamUserLeft(&c.role, c.reason);
    EXPECT_EQ(dungeon->FindTeam(TEAM)->FindMember(c.role), nullptr) << c.role;
    EXPECT_EQ(Lines(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.role;
  }
  EXPECT_EQ(dungeon->FindTeam(TEAM)->GetMemberCount(), 2);
  CallLog().clear();
  const int64_t self = 100;
  dungeon->Event_TeamUserLeft(&self, 1);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Me was kicked"});
  EXPECT_EQ(me->m_dungeonTeam, 0);
  EXPECT_EQ(dungeon->FindTeam(TEAM), nullptr);
}

TEST_F(DungeonTeamTest, JoinsAndDataChangesUpdateKnownMembersOnly) {
  ASSERT_TRUE(StartDungeon()) << All();
  // Without a team nothing is read.
  SendMember(&CGsDungeonClt::Event_TeamUserJoined, {500, "New", 0, 1, 20, 0});
  EXPECT_TRUE(Lines().empty());
  JoinTeam(0);
  CallLog().clear();
  SendMember(&CGsDungeonClt::Event_TeamUserJoined, {500, "New", 0, 1, 20, 0});
  EXPECT_EQ(Lines(), std::vector<std::string>{"New joined"});
  CDungeonTeam* team = dungeon->FindTeam(TEAM);
  ASSERT_NE(team->FindMember(500), nullptr);
  EXPECT_EQ(team->FindMember(500)->team, team);
  // Database id 0: not added, nothing shown.
  CallLog().clear();
  SendMember(&CGsDungeonClt::Event_TeamUserJoined, {0, "Ghost", 0, 1, 20, 0});
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(team->GetMemberCount(), 5);
  // Cut short: a line, no member.
  lines.clear();
  SendMember(&CGsDungeonClt::Event_TeamUserJoined, {600, "Half", 0, 1, 20, 0}, 3);
  EXPECT_EQ(team->FindMember(600), nullptr);
  EXPECT_TRUE(LoggedPart("a joined member was cut short")) << All();
  // A data change takes every value and keeps the team link.
  SendMember(&CGsDungeonClt::Event_TeamUserDataChange, {500, "New", 10, 0, 33, 1});
  EXPECT_EQ(team->FindMember(500)->official, 10);
  EXPECT_EQ(team->FindMember(500)->level, 33);
  EXPECT_EQ(team->FindMember(500)->team, team);
  lines.clear();
  SendMember(&CGsDungeonClt::Event_TeamUserDataChange, {777, "Nobody", 10, 0, 33, 1});
  EXPECT_EQ(team->FindMember(777), nullptr);
  EXPECT_TRUE(LoggedPart("member 777 is not in the team")) << All();
}

TEST_F(DungeonTeamTest, StatisticsForAnUnknownTeamAreNotRead) {
  ASSERT_TRUE(StartDungeon()) << All();
  JoinTeam(0);
  ev_base::EvMemPacket p(256, 0);
  p.BeginWrite();
  int64_t key = TEAM;
  p.SerializeValue(key);
  int32_t stats[6] = {10, 20, 3000, 4000, 1, 2};
  for (int32_t& s : stats) p.SerializeValue(s);
  ev_base::EvMemPacket in = Exact(p);
  dungeon->Event_TeamAttribData(&in);
  CDungeonTeam* team = dungeon->FindTeam(TEAM);
  EXPECT_EQ(team->m_pvpScore, 3000);
  EXPECT_EQ(team->m_pveRank, 2);
  key = TEAM + 7;
  ev_base::EvMemPacket q(256, 0);
  q.BeginWrite();
  q.SerializeValue(key);
  ev_base::EvMemPacket unknown = Exact(q);
  dungeon->Event_TeamAttribData(&unknown);
  ev_base::EvMemPacket cut = Exact(p, 10);
  dungeon->Event_TeamAttribData(&cut);
  EXPECT_EQ(team->m_pvpCount, 10);
}

TEST_F(DungeonTeamTest, ATeamRecordWithAnotherIdThanItsKeyIsKeptUnderItsOwnId) {
  ASSERT_TRUE(StartDungeon()) << All();
  JoinTeam(0);
  CDungeonTeam* team = dungeon->FindTeam(TEAM);
  ev_base::EvMemPacket p(1024, 0);
  p.BeginWrite();
  int64_t key = TEAM, id = TEAM + 5, leader = 100;
  p.SerializeValue(key);
  p.SerializeValue(id);
  std::string name = "Moved";
  p.SerializeStdString(name);
  p.SerializeValue(leader);
  int32_t stats[6] = {};
  for (int32_t& s : stats) p.SerializeValue(s);
  uint16_t count = 0;
  p.SerializeValue(count);
  ev_base::EvMemPacket in = Exact(p);
  dungeon->Event_TeamData(&in);
  EXPECT_EQ(dungeon->FindTeam(TEAM), nullptr);
  EXPECT_EQ(dungeon->FindTeam(TEAM + 5), team);
  const int64_t gone = TEAM + 5;
  dungeon->Event_TeamDestroy(&gone);
  EXPECT_EQ(dungeon->FindTeam(TEAM + 5), nullptr);
}

TEST_F(DungeonTeamTest, InvitationsAsBoxOrReminderAnswerWithTheFirstText) {
  ASSERT_TRUE(StartDungeon()) << All();
  const struct {
    int small;
    int answer;  // 1 OK, 0 Cancel, -1 closed
    int sent;    // the flag sent, -1 none
  } cases[] = {{0, 1, 1}, {0, 0, 0}, {0, -1, -1}, {1, 1, 1}};
  for (const auto& c : cases) {
    sender.sent.clear();
    CGameSystemMiscClt* misc = GetGameSystemMiscClt();
    ASSERT_NE(misc, nullptr);
    misc->ClearReminders();
    settings.SetInt("interface.advanced.messagebox", "DungeonTeamSmall", c.small, true);
    const size_t boxes = g_pUiMain->GetMessageBoxCount();
    dungeon->Event_TeamInvite("Ann", "Wolves");
    if (c.small) {
      EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), boxes);
      ASSERT_EQ(misc->GetReminders().size(), 1u);
      EXPECT_TRUE(misc->OpenReminder(0));
    }
    ASSERT_EQ(g_pUiMain->GetMessageBoxCount(), boxes + 1) << c.small;
    ui::EvUiMessageBox* box = LastBox();
    EXPECT_EQ(box->GetMessage()->getText(), "Ann invites you (Wolves)");
    if (c.answer == 1) {
      box->ConfirmOk();
    } else if (c.answer == 0) {
      ui::SUiEvent click(0);
      click.Arg1 = ui::UIMB_LEFT;
      box->GetCancelButton()->OnClick(&click);
    } else {
      box->Close();
    }
    if (c.sent < 0) {
      EXPECT_TRUE(sender.sent.empty());
      continue;
    }
    ASSERT_EQ(sender.sent.size(), 1u) << c.answer;
    EXPECT_EQ(sender.sent[0].name, "cev_dungeon_team_response");
    const std::vector<uint8_t>& body = sender.sent[0].body;
    ASSERT_GE(body.size(), 7u);
    EXPECT_EQ(std::string(body.begin() + 2, body.begin() + 5), "Ann");
    EXPECT_EQ(body.back(), c.sent);
  }
}

TEST_F(DungeonTeamTest, ButtonsFollowThePlayersOffice) {
  ASSERT_TRUE(StartDungeon()) << All();
  const struct {
    int office;  // -1: no team
    bool match, invite, kick, join, train, away, sub, create;
  } cases[] = {
      {-1, false, false, false, false, true, false, false, true},
      {0, false, false, false, false, false, true, false, false},
      {10, true, true, true, true, true, true, false, false},
      {20, true, true, true, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    if (c.office >= 0) JoinTeam(static_cast<uint8_t>(c.office));
    Window()->Show();
    CUiDungeonTeam* w = Window();
    EXPECT_EQ(w->m_pMatchButton->getEnable(), c.match) << c.office;
    EXPECT_EQ(w->m_pInviteButton->getEnable(), c.invite) << c.office;
    EXPECT_EQ(w->m_pKickButton->getEnable(), c.kick) << c.office;
    EXPECT_EQ(w->m_pJoinButton->getEnable(), c.join) << c.office;
    EXPECT_EQ(w->m_pTrainButton->getEnable(), c.train) << c.office;
    EXPECT_EQ(w->m_pLeaveButton->getEnable(), c.away) << c.office;
    EXPECT_EQ(w->m_pSubLeaderButton->getEnable(), c.sub) << c.office;
    EXPECT_EQ(w->m_pNewTeamButton->getEnable(), c.create) << c.office;
    EXPECT_EQ(w->m_pNewTeamButton->getText(), c.office < 0 ? "Create" : "Dismiss") << c.office;
  }
}

TEST_F(DungeonTeamTest, TheTeamWindowShowsNamesLevelsAndTheSortedMembers) {
  ASSERT_TRUE(StartDungeon()) << All();
  SendTeam(TEAM, "badWolves", 200,
           {{100, "Me", 0, 1, 40, 1}, {200, "Lea", 20, 1, 50, 0}, {300, "Sub", 10, 0, 45, 0},
            {400, "Mem", 0, 1, 30, 0}, {401, "Old", 0, 0, 60, 0}, {402, "Twin", 0, 1, 40, 0}});
  Window()->Show();
  CUiDungeonTeam* w = Window();
  EXPECT_EQ(w->m_pTeamName->getText(), "***Wolves");
  EXPECT_EQ(w->m_pPvpTop->getText(), "4");
  EXPECT_EQ(w->m_pPveTop->getText(), "9");
  EXPECT_EQ(w->m_pPvpLevel->getText(), "4");  // 2600: 1 + 1600 / 500
  EXPECT_EQ(w->m_pPveLevel->getText(), "1");
  EXPECT_EQ(Column(w->m_pList, 0), (std::vector<std::string>{"Lea", "Sub", "Me", "Twin", "Mem", "Old"}));
  EXPECT_EQ(Column(w->m_pList, 1)[0], "leader");
  EXPECT_EQ(Column(w->m_pList, 6)[2], "50");  // 2 of 4 battles
  EXPECT_EQ(Column(w->m_pList, 7)[2], "yes");
  EXPECT_EQ(Column(w->m_pList, 7)[3], "");
  // The selected row stays across a refresh while it exists.
  w->m_pList->SelectRow(3);
  w->Refresh();
  ASSERT_FALSE(w->m_pList->GetSelection().empty());
  EXPECT_EQ(w->m_pList->GetSelection().front(), 3);
  const int64_t gone = 401, gone2 = 402, gone3 = 400;
  for (const int64_t* id : {&gone, &gone2, &gone3}) dungeon->Event_TeamUserLeft(id, 2);
  EXPECT_TRUE(w->m_pList->GetSelection().empty());
}

TEST_F(DungeonTeamTest, PairStateTexts) {
  ASSERT_TRUE(StartDungeon()) << All();
  Window()->Show();
  const struct {
    uint8_t state;
    int32_t cls;
    uint8_t mode;
    const char* text;
  } cases[] = {{0, 0, 0, "idle"},
               {1, 1, 1, "queued Arena training"},
               {1, 1, 0, "queued Arena normal"},
               {1, 77, 0, ""},
               {2, 0, 0, "found"},
               {3, 0, 0, ""}};
  for (const auto& c : cases) {
    ev_base::EvMemPacket p(16, 0);
    p.BeginWrite();
    uint8_t s = c.state, m = c.mode;
    int32_t k = c.cls;
    p.SerializeValue(s);
    p.SerializeValue(k);
    p.SerializeValue(m);
    ev_base::EvMemPacket in = Exact(p);
    dungeon->Event_PairUpdate(&in);
    EXPECT_EQ(Window()->m_pPairState->getText(), c.text) << int(c.state) << " " << c.cls;
  }
  // Inside a known dungeon the dungeon's own line wins.
  SendDungeon(7, 1, {}, {});
  Enter(7);
  Window()->Refresh();
  EXPECT_EQ(Window()->m_pPairState->getText(), "in Arena training");
  // A cut-short update keeps the state.
  ev_base::EvMemPacket p(16, 0);
  p.BeginWrite();
  uint8_t s = 2;
  p.SerializeValue(s);
  ev_base::EvMemPacket cut = Exact(p);
  dungeon->Event_PairUpdate(&cut);
  EXPECT_EQ(op->m_pairState, 3);
}

TEST_F(DungeonTeamTest, KickFollowsTheOfficeRulesAndAsksFirst) {
  ASSERT_TRUE(StartDungeon()) << All();
  JoinTeam(10);
  Window()->Show();
  const struct {
    const char* target;
    bool allowed;
  } cases[] = {{"Sub", true}, {"Mem", true}, {"Lea", false}, {"Me", false}};
  for (const auto& c : cases) {
    CallLog().clear();
    sender.sent.clear();
    const size_t boxes = g_pUiMain->GetMessageBoxCount();
    Select(c.target);
    Window()->OnKickClick(nullptr, nullptr);
    if (!c.allowed) {
      EXPECT_EQ(Notices(), std::vector<std::string>{"no right"}) << c.target;
      EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), boxes) << c.target;
      continue;
    }
    ASSERT_EQ(g_pUiMain->GetMessageBoxCount(), boxes + 1) << c.target;
    EXPECT_EQ(LastBox()->GetMessage()->getText(), std::string("kick ") + c.target + "?");
    LastBox()->ConfirmOk();
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].name, "cev_dungeon_team_kick");
    EXPECT_EQ(SentRole(0), std::string(c.target) == "Sub" ? 300 : 400);
  }
  // A member who left before the OK is not kicked.
  sender.sent.clear();
  Select("Sub");
  Window()->OnKickClick(nullptr, nullptr);
  const int64_t sub = 300;
  dungeon->Event_TeamUserLeft(&sub, 2);
  LastBox()->ConfirmOk();
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(DungeonTeamTest, TheLeaderCannotLeaveAndOthersConfirm) {
  ASSERT_TRUE(StartDungeon()) << All();
  JoinTeam(20);
  Window()->Show();
  const size_t boxes = g_pUiMain->GetMessageBoxCount();
  Window()->OnLeaveClick(nullptr, nullptr);
  EXPECT_EQ(Notices(), std::vector<std::string>{"dismiss first"});
  EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), boxes);
  // The leader names a sub-leader; a member may not.
  Select("Mem");
  Window()->OnSubLeaderClick(nullptr, nullptr);
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].name, "cev_dungeon_team_set_official");
  EXPECT_EQ(SentRole(0), 400);
  Select("Sub");
  Window()->OnJoinStateClick(nullptr, nullptr);
  ASSERT_EQ(sender.sent.size(), 2u);
  EXPECT_EQ(sender.sent[1].name, "cev_dungeon_team_set_joinstate");
  EXPECT_EQ(sender.sent[1].body.back(), 0);  // the state 1, a 32-bit word: last byte of four
  EXPECT_EQ(sender.sent[1].body[8], 1);

  const int64_t self = 100;
  dungeon->Event_TeamUserLeft(&self, 0);
  JoinTeam(0);
  Window()->OnLeaveClick(nullptr, nullptr);
  ASSERT_EQ(g_pUiMain->GetMessageBoxCount(), boxes + 1);
  LastBox()->ConfirmOk();
  EXPECT_EQ(sender.sent.back().name, "cev_dungeon_team_leave");
}

TEST_F(DungeonTeamTest, TeamNamesAreCheckedBeforeAnythingIsSent) {
  ASSERT_TRUE(StartDungeon()) << All();
  const struct {
    std::string name;
    const char* notice;  // null: sent
  } cases[] = {{"abcdefghijklmnopq", "bad name"}, {"a b", "bad name"}, {"a-b", "bad name"},
               {"badgers", "banned word"},        {"Good_1", nullptr}, {"", ""}};
  for (const auto& c : cases) {
    CallLog().clear();
    sender.sent.clear();
    Window()->CreateTeamNamed(c.name);
    if (!c.notice) {
      ASSERT_EQ(sender.sent.size(), 1u) << c.name;
      EXPECT_EQ(sender.sent[0].name, "cev_dungeon_team_create");
      continue;
    }
    EXPECT_TRUE(sender.sent.empty()) << c.name;
    EXPECT_EQ(Notices(), *c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{}) << c.name;
  }
  // A player already in a team, or too low, is refused with the check's text.
  me->GetData().m_level = 10;
  CallLog().clear();
  Window()->CreateTeamNamed("Good_2");
  EXPECT_EQ(Notices(), std::vector<std::string>{"needs level 30"});
}

TEST_F(DungeonTeamTest, TheSelectionWindowListsShownDungeonsAndChecksTheCount) {
  ASSERT_TRUE(StartDungeon()) << All();
  CUiDungeonSelect* select = op->GetSelectWindow();
  select->SetMode(0);
  select->Show();
  EXPECT_EQ(select->m_pTitle->getText(), "normal");
  EXPECT_EQ(Column(select->m_pList, 0), (std::vector<std::string>{"Arena", "Escort"}));
  EXPECT_EQ(Column(select->m_pList, 1), (std::vector<std::string>{"PvP", "PvE"}));
  EXPECT_EQ(Column(select->m_pList, 2), (std::vector<std::string>{"2-5", "1-1"}));

  CallLog().clear();
  select->OnEnterClick(nullptr, nullptr);
  EXPECT_EQ(Notices(), std::vector<std::string>{"pick one"});
  // Without a team: training sends, the normal match does nothing.
  select->m_pList->SelectRow(0);
  select->OnEnterClick(nullptr, nullptr);
  EXPECT_TRUE(sender.sent.empty());
  select->SetMode(1);
  select->OnEnterClick(nullptr, nullptr);
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].name, "cev_dungeon_enter");
  EXPECT_EQ(sender.sent[0].body, (std::vector<uint8_t>{1, 0, 0, 0, 1}));
  // A closed dungeon and a player in battle.
  CallLog().clear();
  select->m_pList->SelectRow(1);
  select->OnEnterClick(nullptr, nullptr);
  EXPECT_EQ(Notices(), std::vector<std::string>{"closed"});
  CallLog().clear();
  me->m_bInBattle = 1;
  select->OnEnterClick(nullptr, nullptr);
  EXPECT_EQ(Notices(), std::vector<std::string>{"in battle"});
  me->m_bInBattle = 0;

  // In a team: between 2 and 5 members with the join state set may enter.
  select->m_pList->SelectRow(0);
  for (int ready : {1, 3, 6}) {
    std::vector<SMember> members;
    for (int i = 0; i < 6; ++i)
      members.push_back({100 + i, i == 0 ? "Me" : "M" + std::to_string(i), uint8_t(i == 0 ? 20 : 0), 1, 40,
                         uint8_t(i < ready ? 1 : 0)});
    SendTeam(TEAM, "Wolves", 100, members);
    sender.sent.clear();
    CallLog().clear();
    select->OnEnterClick(nullptr, nullptr);
    if (ready == 3) {
      ASSERT_EQ(sender.sent.size(), 1u);
      EXPECT_EQ(sender.sent[0].name, "cev_dungeon_enter");
    } else {
      EXPECT_TRUE(sender.sent.empty()) << ready;
      EXPECT_EQ(Notices(), std::vector<std::string>{"Arena needs 2-5"}) << ready;
    }
  }
}

TEST_F(DungeonTeamTest, RankingsQueryOnceInThirtySecondsAndShowTheirKind) {
  ASSERT_TRUE(StartDungeon()) << All();
  CUiDungeonRank* rank = op->GetRankWindow();
  g_frameSeconds = 1000;
  rank->Show();
  rank->Hide();
  g_frameSeconds = 1020;
  rank->Show();
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"cev_dungeon_team_rank_query", "cev_dungeon_team_rank_query"}));
  g_frameSeconds = 1031;
  rank->Show();
  EXPECT_EQ(sender.sent.size(), 4u);

  auto send = [this](int32_t kind, uint16_t count, int entries) {
    ev_base::EvMemPacket p(1024, 0);
    p.BeginWrite();
    p.SerializeValue(count);
    for (int i = 0; i < entries; ++i) {
      SDungeonTeamRankEntry e;
      e.teamName = "T" + std::to_string(i);
      e.leaderName = "L" + std::to_string(i);
      e.score = 1000 + 500 * i;
      e.averageLevel = static_cast<uint8_t>(40 + i);
      e.Serialize(p);
    }
    ev_base::EvMemPacket in = Exact(p);
    dungeon->Event_TeamRankData(kind, &in);
  };
  send(0, 2, 2);
  EXPECT_EQ(Column(rank->m_pList, 1), (std::vector<std::string>{"T0", "T1"}));
  EXPECT_EQ(Column(rank->m_pList, 0), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(rank->m_pList, 3), (std::vector<std::string>{"1", "2"}));
  // Kind 2 changes no list but still redraws; a lying count keeps what read.
  send(2, 1, 1);
  EXPECT_EQ(dungeon->GetRankList(0).size(), 2u);
  EXPECT_TRUE(dungeon->GetRankList(1).empty());
  send(1, 40, 1);
  EXPECT_EQ(dungeon->GetRankList(1).size(), 1u);
  rank->OnKindCheck(rank->m_pPve, nullptr);
  EXPECT_EQ(rank->GetKind(), 1);
  EXPECT_EQ(Column(rank->m_pList, 1), std::vector<std::string>{"T0"});
  EXPECT_TRUE(dynamic_cast<ui::EvUiCheckButton*>(rank->m_pPve)->GetChecked());
  EXPECT_FALSE(dynamic_cast<ui::EvUiCheckButton*>(rank->m_pPvp)->GetChecked());
}

TEST_F(DungeonTeamTest, CreateAndResponseLines) {
  ASSERT_TRUE(StartDungeon()) << All();
  dungeon->Event_TeamCreate(true, "ignored");
  dungeon->Event_TeamCreate(false, "the server says no");
  dungeon->Event_TeamCreate(false, "");
  dungeon->Event_TeamResponse(true, "Ann");
  dungeon->Event_TeamResponse(false, "Bob");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"created", "the server says no", "Ann agreed", "Bob declined"}));
}
