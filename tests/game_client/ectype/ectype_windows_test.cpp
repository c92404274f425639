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
#include "shared/gs_creature/game_user.h"
#include "shared/gs_ectype/ectype_test_support.h"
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
  }
  ui::EvUiMessageBox* LastBox() const {
    const size_t n = g_pUiMain->GetMessageBoxCount();
    return n ? g_pUiMain->GetMessageBox(n - 1) : nullptr;
  }
  static std::string Text(ui::EvUiWidget* w) { return w ? w->getText() : std::string(); }
  static void Check(ui::EvUiWidget* w, bool on) { dynamic_cast<ui::EvUiCheckButton*>(w)->SetChecked(on); }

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
  user->SetInstance(26);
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

TEST_F(EctypeWindowsTest, ThePlayersCampIsFoundByNameWhenTheServerNumbersMembersItsOwnWay) {
  CEctypeUi* panel = system->GetEctypeUi();
  user->SetInstance(26);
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

}  // namespace
