// The value-statistics window over the sample layout: the cells of its
// figures, the team tables sorted by amount, the pages and types, and the
// commands it sends ("user_damage_stat"); and the system menu's refusal to
// leave a fight, shown in the chat.
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "game_client/gs_chat/chat_sink.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_widget.h"
#include "ui/ui_damage_stat.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_system_menu.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"

namespace {

// The events sent: the name and the bytes after the event id.
class StatSender : public ev_base::EvEventRemoteSender {
 public:
  StatSender() : ev_base::EvEventRemoteSender(GetServerClientEventSet()) {}
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override {
    const int size = packet->GetBytePosition();
    packet->BeginRead();
    std::string bytes(static_cast<size_t>(size), '\0');
    packet->ReadBytes(&bytes[0], size);
    sent.push_back(std::string(ev->GetName()) + Ints(bytes.substr(2)));
    return true;
  }
  // " a b c" of the little-endian 32-bit numbers of a body.
  static std::string Ints(const std::string& body) {
    std::string text;
    for (size_t i = 0; i + 4 <= body.size(); i += 4) {
      int32_t v = 0;
      std::memcpy(&v, body.data() + i, 4);
      text += " " + std::to_string(v);
    }
    return text;
  }
  std::vector<std::string> sent;

 private:
  ev_base::EvMemPacket m_packet;
};

class DamageStatTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    clienttest::UseChatSink();
    ASSERT_TRUE(StartClient()) << All();
    world = GetUiLayerWorld();
    ASSERT_NE(world, nullptr);
    world->Show();
    user = GetGameWorld()->CreateUser();
    SetUser(user);
    client->m_pRemoteSender = &sender;
    ASSERT_NE(g_uiDamageStat.GetForm(), nullptr);
  }
  void TearDown() override {
    if (client) client->m_pRemoteSender = nullptr;
    SetUser(nullptr);
    ClientTest::TearDown();
  }
  static void Click(CUiDamageStat::Widget w) {
    ui::EvUiWidget* widget = g_uiDamageStat.GetWidget(w);
    widget->m_OnLClick.Fire(widget, nullptr);
  }
  // The rows of the list, cells joined with "|".
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    ui::EvUiListBox* list = g_uiDamageStat.GetListBox();
    for (int32_t r = 0; r < list->getLineCount(); ++r) {
      std::string row;
      for (int32_t c = 0; c < list->GetColumnCount(); ++c) row += (c ? "|" : "") + list->GetItemText(r, c);
      rows.push_back(row);
    }
    return rows;
  }
  void SetTable(int table, const std::vector<std::pair<std::string, int32_t>>& members) {
    std::vector<STeamStatEntry>& entries = user->GetTeamStat(table);
    entries.clear();
    uint64_t id = 1;
    for (const auto& m : members) {
      STeamStatEntry e;
      e.dbid = id++;
      e.name = m.first;
      e.total = m.second;
      entries.push_back(e);
    }
  }

  UiLayerWorld* world = nullptr;
  CGameUser* user = nullptr;
  StatSender sender;
};

TEST(DamageStatCells, AmountsUpTo999AreFiveWideAndAboveAreThousands) {
  const struct {
    int32_t amount;
    const char* text;
  } cases[] = {{0, "    0"}, {7, "    7"}, {999, "  999"}, {1000, "1.00k"}, {12345, "12.35k"}, {-5, "   -5"}};
  for (const auto& c : cases) EXPECT_EQ(CUiDamageStat::AmountText(c.amount), c.text) << c.amount;
  EXPECT_EQ(CUiDamageStat::ShareText(1, 3), "33.33%");
  EXPECT_EQ(CUiDamageStat::ShareText(0, 1), "0.00%");
  EXPECT_EQ(CUiDamageStat::ShareText(3, 3), "100.00%");
}

TEST_F(DamageStatTest, TheTeamTableIsSortedByAmountWithSharesOfTheTotal) {
  SetTable(STAT_HEAL_DEALT, {{"ann", 1000}, {"bob", 999}, {"cid", 3001}});
  Click(CUiDamageStat::W_VALUE);
  EXPECT_EQ(g_uiDamageStat.GetPage(), CUiDamageStat::PAGE_VALUE);
  EXPECT_EQ(g_uiDamageStat.GetStatType(), CUiDamageStat::STAT_PERSONAL);
  EXPECT_TRUE(g_uiDamageStat.GetListBox()->getVisible());
  EXPECT_FALSE(g_uiDamageStat.GetGameInfoBox()->getVisible());
  // Personal figures: the four headers, no skill rows without skills.
  EXPECT_EQ(g_uiDamageStat.GetListBox()->GetColumnCount(), 4);
  EXPECT_TRUE(Rows().empty());

  Click(CUiDamageStat::W_TYPE_TEAM);
  g_uiDamageStat.GetTableCombo()->Select(1);
  g_uiDamageStat.Refresh();
  const std::vector<std::string> rows = {"cid|3.00k|60.02%", "ann|1.00k|20.00%", "bob|  999|19.98%"};
  EXPECT_EQ(Rows(), rows);
  // All zero: every share against 1.
  SetTable(STAT_HEAL_DEALT, {{"ann", 0}, {"bob", 0}});
  g_uiDamageStat.Refresh();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"ann|    0|0.00%", "bob|    0|0.00%"}));
  // Reporting with the team type sends the table selected now.
  Click(CUiDamageStat::W_CHANNEL_GUILD);
  EXPECT_EQ(sender.sent, std::vector<std::string>{"user_damage_stat 4 2 2"});
  // The value page again starts on the personal figures.
  Click(CUiDamageStat::W_SYSTEM);
  Click(CUiDamageStat::W_VALUE);
  EXPECT_EQ(g_uiDamageStat.GetStatType(), CUiDamageStat::STAT_PERSONAL);
}

TEST_F(DamageStatTest, EachFrameKeepsTheRowsItCanAndWritesEveryCellAgain) {
  SetTable(STAT_HEAL_DEALT, {{"ann", 5}, {"bob", 15}});
  Click(CUiDamageStat::W_VALUE);
  Click(CUiDamageStat::W_TYPE_TEAM);
  g_uiDamageStat.GetTableCombo()->Select(1);
  g_uiDamageStat.Refresh();
  ui::EvUiListBox* list = g_uiDamageStat.GetListBox();
  ASSERT_EQ(list->getLineCount(), 2);
  const void* firstCell = list->GetItem(0, 0)->pWidget;
  list->SelectRow(1);
  // A third member: the two rows stay, one is added, the order is new.
  SetTable(STAT_HEAL_DEALT, {{"ann", 5}, {"bob", 15}, {"cid", 80}});
  g_uiDamageStat.Refresh();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"cid|   80|80.00%", "bob|   15|15.00%", "ann|    5|5.00%"}));
  EXPECT_EQ(static_cast<const void*>(list->GetItem(0, 0)->pWidget), firstCell) << "the row was kept";
  EXPECT_TRUE(list->GetSelection().empty());
  // The personal figures bring their own four columns, the team's three back.
  Click(CUiDamageStat::W_TYPE_PERSONAL);
  EXPECT_EQ(list->GetColumnCount(), 4);
  EXPECT_TRUE(Rows().empty());
  Click(CUiDamageStat::W_TYPE_TEAM);
  g_uiDamageStat.GetTableCombo()->Select(1);
  g_uiDamageStat.Refresh();
  EXPECT_EQ(list->GetColumnCount(), 3);
  EXPECT_EQ(Rows().size(), 3u);
  SetTable(STAT_HEAL_DEALT, {});
  g_uiDamageStat.Refresh();
  EXPECT_TRUE(Rows().empty());
  // The window is the process's: back to the first table and the personal figures.
  g_uiDamageStat.GetTableCombo()->Select(0);
  Click(CUiDamageStat::W_SYSTEM);
  Click(CUiDamageStat::W_VALUE);
  Click(CUiDamageStat::W_SYSTEM);
}

TEST_F(DamageStatTest, TheToggleAndTheCommandsSendThreeNumbers) {
  ui::EvUiWidget* form = g_uiDamageStat.GetForm();
  ASSERT_TRUE(form->getVisible());
  Click(CUiDamageStat::W_STAT_BUTTON);
  EXPECT_FALSE(form->getVisible());
  Click(CUiDamageStat::W_STAT_BUTTON);
  EXPECT_TRUE(form->getVisible());
  Click(CUiDamageStat::W_CHANNEL_TEAM);
  const std::vector<std::string> sent = {"user_damage_stat 1 0 0", "user_damage_stat 0 0 0",
                                         "user_damage_stat 3 1 0"};
  EXPECT_EQ(sender.sent, sent);
  // Clearing asks first; only the confirmation sends.
  sender.sent.clear();
  Click(CUiDamageStat::W_CLEAR);
  EXPECT_TRUE(sender.sent.empty());
  ASSERT_GT(g_pUiMain->GetMessageBoxCount(), 0u);
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  box->GetOkButton()->m_OnLClick.Fire(box->GetOkButton(), nullptr);
  EXPECT_EQ(sender.sent, std::vector<std::string>{"user_damage_stat 2 0 0"});
}

TEST_F(DamageStatTest, AStatTypeChosenOnTheSystemPageOnlyLogsALine) {
  lines.clear();
  ui::EvUiWidget* panel = g_uiDamageStat.GetWidget(CUiDamageStat::W_TYPE_PANEL);
  Click(CUiDamageStat::W_COUNT_CHANGE);
  EXPECT_TRUE(panel->getVisible());
  Click(CUiDamageStat::W_TYPE_TEAM);
  EXPECT_EQ(g_uiDamageStat.GetStatType(), CUiDamageStat::STAT_PERSONAL);
  EXPECT_FALSE(panel->getVisible());
  EXPECT_TRUE(Logged("INFO error: damage stat SetStat\n")) << All();
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(DamageStatTest, TheMenuRefusesToLeaveAFightInTheChat) {
  CUiSystemMenu& menu = world->GetSystemMenu();
  menu.GetForm()->Show();
  user->m_bInBattle = 1;
  clienttest::ClickUiWidget("layWorld.frmSystemMenu.btReturnSelectCharacter");
  std::vector<std::string> shown;
  if (clienttest::CChatSinkClt* chat = clienttest::GetChatSink())
    for (const clienttest::SShownChat& s : chat->shown) shown.push_back(s.text);
  EXPECT_EQ(shown, std::vector<std::string>{LanFind("msg_exit_game_err1")});
  EXPECT_TRUE(menu.GetForm()->getVisible());
}

}  // namespace
