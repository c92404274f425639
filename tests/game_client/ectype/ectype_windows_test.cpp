// The instance client over the sample world layout: the ready box answers
// with the enter value or the instance id (a box whose time ran out answers
// nothing), the message frame shows the draw, win and fail texts and keeps
// its state while a second message changes the content, the camp filters
// empty or fill the participant list, and the join question refuses inside
// an instance, keeps "chkTeam" off for a player without a team and submits
// the item's instance alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_ectype/gs_ectype_clt.h"
#include "gs_ectype/ui_ectype.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/packet_bytes.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_ectype/ectype_events.h"
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_team/team_test_support.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_listbox.h"

namespace {

constexpr uint16_t kEntryItem = 1077;

class EctypeWindowsTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv",
                    "STRID,LAN\nmsg_can_enter_campaign,ready: %s\nserver_list_msg_leave,Leave\n"
                    "msg_ectype_limits,%dh %dm\nmsg_dungeon_deuce,Draw\nmsg_dungeon_win,Win\nmsg_dungeon_fail,Fail\n"
                    "msg_npcnearby_ectype_forbid,Not here\n");
    moreSystems = "team = CGameSystemTeamTest\n";  // where a creature keeps its team
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    clienttest::Put(GetCommonDir() + "ectype/ectype.csv",
                    std::string(ectypetest::kEctypeHeader) + ectypetest::EctypeRow(1, 26, 1) +
                        ectypetest::EctypeRow(2, 27, 1));
    system = new CGsEctypeClt();
    ASSERT_TRUE(system->Init(static_cast<ev_base::EvIni*>(nullptr))) << All();
    system->m_pRemoteSender = &sender;
    CItemClass& entry = classes->Add(kEntryItem);
    entry.m_ID = kEntryItem;
    entry.m_InitValue = "27";
    entry.m_Name = "Key";
    entry.m_bCanDelete = true;
  }
  void TearDown() override {
    if (system) {
      system->Exit();
      delete system;
    }
    ItemClientTest::TearDown();
    ResetTeamSystemSlot();
  }
  ui::EvUiMessageBox* LastBox() const {
    const size_t n = g_pUiMain->GetMessageBoxCount();
    return n ? g_pUiMain->GetMessageBox(n - 1) : nullptr;
  }
  static std::string Text(ui::EvUiWidget* w) { return w ? w->getText() : std::string(); }
  static void Check(ui::EvUiWidget* w, bool on) { dynamic_cast<ui::EvUiCheckButton*>(w)->SetChecked(on); }
  // The server's "entered an instance" message: the instance id (2 bytes),
  // the server's own 4-byte value and the side.
  void EnterThroughServer(uint16_t kind, int32_t value, uint8_t side) {
    CGameSystemSyncClt sync;
    ASSERT_TRUE(sync.Init(static_cast<ev_base::EvIni*>(nullptr)));
    ev_base::EvMemPacket packet;
    gstest::LoadForRead(packet, gstest::Bytes().u16(kind).u32(static_cast<uint32_t>(value)).u8(side).str());
    for (const SCmdEntry& e : sync.GetChannel().GetEntries())
      if (e.m_iCmd == 117) {
        ASSERT_EQ(e.Call(&packet), 0);
        return;
      }
    FAIL() << "no command 117";
  }

  CGsEctypeClt* system = nullptr;
};

TEST_F(EctypeWindowsTest, TheReadyBoxAnswersWithItsOwnValuesAndAnExpiredBoxAnswersNothing) {
  system->OnReady(26, 4242, 30);
  ui::EvUiMessageBox* box = LastBox();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->IsFormVisible());
  EXPECT_EQ(Text(box->GetMessage()), "ready: e26");
  // The box does not hold the screen for its 30 seconds.
  EXPECT_FALSE(ui::EvUiGetDesktop().FindModalWidget(box->GetForm()->getId()));
  EXPECT_EQ(Text(box->GetCancelButton()), LanFind("server_list_msg_leave"));
  box->ConfirmOk();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"ev_ectype_c2s_enter"});
  const uint32_t value = 4242;
  EXPECT_EQ(sender.sent[0].body, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&value),
                                                      reinterpret_cast<const uint8_t*>(&value) + 4));
  // The second button leaves the queue of that instance.
  sender.sent.clear();
  system->OnReady(27, 1, 30);
  LastBox()->HideForm();
  EXPECT_EQ(SentNames(), std::vector<std::string>{"ev_ectype_c2s_leave"});
  // A box whose time has run out hides without an answer.
  sender.sent.clear();
  system->OnReady(27, 1, 0);
  ui::EvUiMessageBox* expired = LastBox();
  expired->OnTimer(ui::EvUiMessageBox::CHECK_TIMER);
  EXPECT_FALSE(expired->IsFormVisible());
  EXPECT_TRUE(sender.sent.empty());
  // An unknown instance shows no box.
  const size_t boxes = g_pUiMain->GetMessageBoxCount();
  system->OnReady(99, 1, 30);
  EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), boxes);
}

TEST_F(EctypeWindowsTest, TheMessageFrameShowsTheResultAgainstThePlayersCamp) {
  CEctypeUi* panel = system->GetEctypeUi();
  ASSERT_NE(panel, nullptr);
  EnterThroughServer(26, 26, 1);
  system->OnMemberEnter(1, static_cast<uint32_t>(user->GetObjectId()), 1, "Me");
  struct {
    int32_t result;
    const char* key;
  } cases[] = {{0, "msg_dungeon_deuce"}, {1, "msg_dungeon_win"}, {2, "msg_dungeon_fail"}};
  for (const auto& c : cases) {
    panel->m_pMsgFrame->Hide();
    system->OnMsgShow(0, "over", false, true, c.result);
    EXPECT_TRUE(panel->m_pMsgFrame->getVisible()) << c.key;
    EXPECT_EQ(Text(panel->m_pMsgState), LanFind(c.key)) << c.key;
    EXPECT_EQ(Text(panel->m_pMsgName), "e26");
    EXPECT_TRUE(panel->m_pMsgQuit->getVisible());
  }
  // A second message while the frame shows changes only the content.
  system->OnMsgShow(0, "again", false, false, 0);
  EXPECT_EQ(Text(panel->m_pMsgState), LanFind("msg_dungeon_fail"));
  EXPECT_TRUE(panel->m_pMsgQuit->getVisible());
  // Outside every instance the next tick hides it.
  user->SetInstance(0);
  system->OnTimer(ECTYPE_CLT_TIMER);
  EXPECT_FALSE(panel->m_pMsgFrame->getVisible());
}

TEST_F(EctypeWindowsTest, TheServersEnterMessageShowsTheCampBattleButtonTheResultAndQuitsWithTheInstanceId) {
  CEctypeUi* panel = system->GetEctypeUi();
  ASSERT_NE(panel, nullptr);
  // The server's 4-byte value is not the instance id.
  EnterThroughServer(26, 90077, 1);
  ASSERT_TRUE(user->IsInEctype());
  panel->m_pBtn3C->Hide();
  panel->OnTimer(0);
  EXPECT_TRUE(panel->m_pBtn3C->getVisible());
  system->OnMemberEnter(1, static_cast<uint32_t>(user->GetObjectId()), 1, "Me");
  panel->m_pMsgFrame->Hide();
  system->OnMsgShow(0, "over", false, true, 1);
  EXPECT_EQ(Text(panel->m_pMsgName), "e26");
  EXPECT_TRUE(panel->m_pMsgState->getVisible());
  EXPECT_EQ(Text(panel->m_pMsgState), LanFind("msg_dungeon_win"));
  sender.sent.clear();
  CEctypeUi::s_lastQuitClick = 0;
  panel->OnQuitClick(nullptr, nullptr);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"ev_ectype_c2s_leave"});
  const uint32_t id = 26;
  EXPECT_EQ(sender.sent[0].body,
            std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4));
  // Another instance shows no camp-battle button.
  EnterThroughServer(27, 26, 1);
  panel->m_pBtn3C->Hide();
  panel->OnTimer(0);
  EXPECT_FALSE(panel->m_pBtn3C->getVisible());
}

TEST_F(EctypeWindowsTest, ThePlayersCampIsFoundByNameWhenTheServerNumbersMembersItsOwnWay) {
  CEctypeUi* panel = system->GetEctypeUi();
  EnterThroughServer(26, 26, 1);
  // Members under the server's own ids, none under the player's object id.
  system->OnMemberEnter(6, 9001, 2, "Rival");
  system->OnMemberEnter(6, 9002, 2, user->GetData().m_name.c_str());
  system->OnMemberEnter(6, 9003, 1, "Other");
  EXPECT_EQ(system->GetUserCamp(), 2);
  system->OnMsgShow(0, "over", false, true, 2);
  EXPECT_EQ(Text(panel->m_pMsgState), LanFind("msg_dungeon_win"));
  // Only the own camp: the player and the rival.
  Check(panel->m_pChkSelf, true);
  Check(panel->m_pChkOther, false);
  panel->RefreshScore();
  ui::EvUiListBox* list = dynamic_cast<ui::EvUiListBox*>(panel->m_pInfoList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getLineCount(), 2);
}

TEST_F(EctypeWindowsTest, TheCampFiltersChooseTheParticipantRows) {
  CEctypeUi* panel = system->GetEctypeUi();
  system->OnMemberEnter(6, static_cast<uint32_t>(user->GetObjectId()), 1, "Me");
  system->OnMemberEnter(6, 2, 1, "Ally");
  system->OnMemberEnter(6, 3, 2, "Rival");
  ui::EvUiListBox* list = dynamic_cast<ui::EvUiListBox*>(panel->m_pInfoList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetColumnCount(), 3);
  struct {
    bool self, other;
    int rows;
  } cases[] = {{true, true, 3}, {true, false, 2}, {false, true, 1}, {false, false, 0}};
  for (const auto& c : cases) {
    Check(panel->m_pChkSelf, c.self);
    Check(panel->m_pChkOther, c.other);
    panel->RefreshScore();
    EXPECT_EQ(list->getLineCount(), c.rows) << c.self << c.other;
  }
  // 3 725 seconds are one hour and two minutes.
  struct {
    uint32_t seconds;
    const char* text;
  } times[] = {{0, "0h 0m"}, {59, "0h 0m"}, {3725, "1h 2m"}, {3725 + 54, "1h 2m"}, {3725 + 55, "1h 3m"}, {90000, "25h 0m"}};
  for (const auto& t : times) EXPECT_EQ(EctypeElapsedText(t.seconds), t.text) << t.seconds;
}

TEST_F(EctypeWindowsTest, TheJoinQuestionRefusesInsideAnInstanceAndSubmitsAlone) {
  CUiEctypeJoinAsk* ask = system->GetJoinAskWindow();
  ASSERT_NE(ask, nullptr);
  CItemInstance* key = Give(kEntryItem, 0, 1, 1);
  ASSERT_NE(key, nullptr);
  // Inside an instance: the refusal, no window.
  user->SetInstance(26);
  CallLog().clear();
  EctypeJoinAskShow(true, key->m_Serial);
  EXPECT_FALSE(ask->IsVisible());
  user->SetInstance(0);
  // Outside: the window, alone checked, the team choice off without a team.
  EctypeJoinAskShow(true, key->m_Serial);
  ASSERT_TRUE(ask->IsVisible());
  EXPECT_TRUE(dynamic_cast<ui::EvUiCheckButton*>(ask->m_pChkSingle)->GetChecked());
  EXPECT_FALSE(ask->m_pChkTeam->getEnable());
  // The team choice without a team keeps the window open and sends nothing.
  ask->OnCheckClick(ask->m_pChkTeam, nullptr);
  EXPECT_FALSE(dynamic_cast<ui::EvUiCheckButton*>(ask->m_pChkSingle)->GetChecked());
  ask->OnOkClick(nullptr, nullptr);
  EXPECT_TRUE(ask->IsVisible());
  EXPECT_TRUE(sender.sent.empty());
  // Alone: the item's instance (27) with the single flag, then it hides.
  ask->OnCheckClick(ask->m_pChkSingle, nullptr);
  ask->OnOkClick(nullptr, nullptr);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"ev_ectype_c2s_join_submit"});
  EXPECT_EQ(sender.sent[0].body, (std::vector<uint8_t>{27, 0, 1}));
  EXPECT_FALSE(ask->IsVisible());
  EXPECT_EQ(ask->GetItemSerial(), 0u);
  // The item of the instance whose join window is open shows that window.
  ev_base::EvMemPacket p(64, 0);
  p.BeginWrite();
  uint8_t open = 1;
  uint16_t id = 27;
  p.SerializeValue(open);
  p.SerializeValue(id);
  const std::string bytes(reinterpret_cast<const char*>(p.GetByteBuffer()), 3);
  p.LoadRaw(bytes.data(), 3, nullptr, 0);
  system->OnJoinRefresh(&p);
  // Without a team the join window does not stay, and hiding forgets the instance.
  EXPECT_FALSE(system->GetJoinWindow()->IsVisible());
  EXPECT_EQ(system->GetJoinWindow()->GetJoinState().m_value, 0);
  // Dropping something other than an item onto a slot sends nothing.
  sender.sent.clear();
  SDragSlot skill;
  skill.kind = 1;
  SetDragSlot(skill, nullptr);
  system->GetJoinWindow()->OnItemDrop(nullptr, nullptr);
  EXPECT_TRUE(sender.sent.empty());
}

// The join window as the server opens it for a raid: the names in their
// slots, the submit button enabled for the master only once every member is
// online with the entry item pushed, the second entry item showing the open
// window, and a shorter team leaving the slots after it empty.
TEST_F(EctypeWindowsTest, TheJoinWindowListsTheTeamAndWaitsForEveryMember) {
  CUiEctypeJoin* join = system->GetJoinWindow();
  CUiEctypeJoinAsk* ask = system->GetJoinAskWindow();
  ASSERT_TRUE(join && ask);
  user->m_dbid = 500;
  GetGameWorld()->AddUser(user);  // found by its role id from here on
  CRaid* raid = new CRaid();
  CTeamMbr me = CTeamMbr::CTeamMbr_FromCreature(user);
  me.SetInstanceFlag(true);
  me.m_bOnline = true;
  ASSERT_EQ(raid->AddMember(me), static_cast<uint32_t>(TEAM_RESULT_OK));
  for (int i = 1; i < CUiEctypeJoin::SLOTS; ++i) {
    CTeamMbr m;
    m.m_roleId = 500 + static_cast<uint64_t>(i);
    m.m_objectId = 9000 + static_cast<uint32_t>(i);  // members match by object id too
    m.SetName("M" + std::to_string(i));
    m.SetInstanceFlag(true);
    ASSERT_EQ(raid->AddMember(m), static_cast<uint32_t>(TEAM_RESULT_OK)) << i;
  }
  ASSERT_EQ(raid->ChangeMaster("Me"), "Me");
  auto refresh = [&](uint8_t open, uint16_t id) {
    ev_base::EvMemPacket p(64, 0);
    p.BeginWrite();
    p.SerializeValue(open);
    p.SerializeValue(id);
    const std::string bytes(reinterpret_cast<const char*>(p.GetByteBuffer()), 3);
    p.LoadRaw(bytes.data(), 3, nullptr, 0);
    system->ProcessEvent1(&g_evEctypeS2CJoinRefresh, EvArg('m', static_cast<const void*>(&p)));
  };
  refresh(1, 27);
  ASSERT_TRUE(join->IsVisible()) << All();
  for (int i = 0; i < CUiEctypeJoin::SLOTS; ++i)
    EXPECT_EQ(Text(join->m_pNames[i]), i == 0 ? std::string("Me") : "M" + std::to_string(i)) << i;
  EXPECT_TRUE(join->m_pBtnJoin->getVisible());
  EXPECT_TRUE(join->m_pBtnJoin->getEnable()) << "all twenty online and ready";
  // One member without the item pushed, then one offline: no submit.
  std::vector<CTeamMbr*> members;
  raid->GetMembers(members, false);
  ASSERT_EQ(members.size(), static_cast<size_t>(CUiEctypeJoin::SLOTS));
  members[5]->SetInstanceFlag(false);
  join->Refresh();
  EXPECT_FALSE(join->m_pBtnJoin->getEnable());
  members[5]->SetInstanceFlag(true);
  members[7]->m_bOnline = false;
  join->Refresh();
  EXPECT_FALSE(join->m_pBtnJoin->getEnable());
  members[7]->m_bOnline = true;
  join->Refresh();
  EXPECT_TRUE(join->m_pBtnJoin->getEnable());
  // The submit carries the instance and the team flag.
  sender.sent.clear();
  join->OnJoinClick(nullptr, nullptr);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"ev_ectype_c2s_join_submit"});
  EXPECT_EQ(sender.sent[0].body, (std::vector<uint8_t>{27, 0, 0}));
  // A second entry item of the open instance shows the join window again.
  CItemInstance* key = Give(kEntryItem, 0, 1, 1);
  ASSERT_NE(key, nullptr);
  join->Hide();
  refresh(1, 27);
  EctypeJoinAskShow(true, key->m_Serial);
  EXPECT_FALSE(ask->IsVisible()) << "the join window, not the question";
  EXPECT_TRUE(join->IsVisible());
  // Not the master: no submit button.
  ASSERT_EQ(raid->ChangeMaster("M1"), "M1");
  join->Refresh();
  EXPECT_FALSE(join->m_pBtnJoin->getVisible());
  // A team of three leaves the other slots empty.
  CTeamMbr::CTeamMbr_FromCreature(user).SetCreatureTeam(nullptr);
  delete raid;
  CTeam* team = new CTeam();
  ASSERT_EQ(team->AddMember(me), static_cast<uint32_t>(TEAM_RESULT_OK));
  for (int i = 1; i < 3; ++i) {
    CTeamMbr m;
    m.m_roleId = 600 + static_cast<uint64_t>(i);
    m.m_objectId = 9100 + static_cast<uint32_t>(i);
    m.SetName("T" + std::to_string(i));
    ASSERT_EQ(team->AddMember(m), static_cast<uint32_t>(TEAM_RESULT_OK)) << i;
  }
  team->ChangeMaster("Me");
  join->Refresh();
  ASSERT_TRUE(join->IsVisible());
  EXPECT_EQ(Text(join->m_pNames[2]), "T2");
  for (int i = 3; i < CUiEctypeJoin::SLOTS; ++i) EXPECT_EQ(Text(join->m_pNames[i]), "") << i;
  EXPECT_FALSE(join->m_pBtnJoin->getEnable()) << "the two others have pushed nothing";
  CTeamMbr::CTeamMbr_FromCreature(user).SetCreatureTeam(nullptr);
  delete team;
}

}  // namespace
