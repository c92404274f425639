// The order, calendar and achievement share end to end with the loopback
// server: after game entry the orders the server reports stay in view (the
// removed one goes, the refreshed one carries its new value) and its code
// reaches the chat; the server's zone arrives with the tip; opening the
// calendar asks for it and the month view shows the sample activity today,
// running; the sample theme shows one member in each of the album's icon
// boxes; taking a reward in the album brings the theme's state back whole.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_achieve/gs_achieve_clt.h"
#include "gs_calendar/gs_calendar_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_order/gs_order_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_achievement/gs_achievement.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "support/call_log.h"
#include "support/loopback/loopback_ordcal.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"
#include "shared/gs_item/gs_item.h"

namespace {

class OrderCalendarLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  int Received(const char* name) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived()) n += r.event.def && r.event.def->name == name;
    return n;
  }
  // With `shop`, the server's shop share runs as well, as in a play; a
  // world without the share (`ordcal` false) still has its zone.
  bool Start(bool shop = false, bool ordcal = true) {
    if (!StartServer() || (ordcal && !server.GetScenario().Set("ordcal=1"))) return false;
    if (shop && !server.GetScenario().Set("shop=1")) return false;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    for (const char* file : {"local/common/order/orders.csv", "local/common/order/order_wedge.csv",
                             "local/common/order/orders.lua", "local/chs/calendar/activity.csv",
                             "local/common/achieve/achieve.csv", "local/common/achieve/require.csv",
                             "local/common/achieve/reward.csv", "local/chs/language/items_desc.csv",
                             "local/chs/language/itemsuits_desc.csv", "local/chs/language/message.csv"})
      clienttest::Put(file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
    // The item system the album's reward and wanted items are made by.
    for (const char* file : {"items.csv", "item.lua", "item_attribs.csv", "item_compose.csv", "item_decompose.csv",
                             "item_eggs.csv", "item_smithing.csv", "item_suits.csv", "data_itemsmith.csv"})
      clienttest::Put(std::string("local/common/item/") + file,
                      clienttest::Read(std::string(EV_CLIENT_DIR "/local/common/item/") + file));
    clienttest::Put("client_game.ini",
                    "[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemClt\"\n"
                    "sync = \"CGameSystemSyncClt\"\norder = \"CGameSystemOrderClt\"\ncalendar = \"CGameSystemCalClt\"\nachieve = \"CGsAchieveClt\"\nchat = \"CChatNoticeLogClt\"\n");
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return false;
    orders = FindGsOrderClt();
    calendar = FindGsCalendarClt();
    achieve = FindGsAchieveClt();
    if (!orders || !calendar || !achieve || !server.GetClientData().Load("./")) return false;
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    for (CGameSystemImp* s : {static_cast<CGameSystemImp*>(orders), static_cast<CGameSystemImp*>(calendar),
                              static_cast<CGameSystemImp*>(achieve)})
      server.GetClientData().SetSystemId(s->GetSystemName().c_str(), static_cast<int>(s->GetSystemId()));
    CreateNetPacket();
    return EnterWorld();
  }

  CGameSystemOrderClt* orders = nullptr;
  CGameSystemCalClt* calendar = nullptr;
  CGsAchieveClt* achieve = nullptr;
};

TEST_F(OrderCalendarLoopbackTest, OrdersInViewFollowTheServer) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(Pump([&] {
    COrder* kept = orders->FindOrderInstance(LOOPBACK_ORDER_KEPT);
    return kept && kept->m_state == LOOPBACK_ORDER_VALUE && !orders->FindOrderInstance(LOOPBACK_ORDER_GONE) &&
           !Calls("chat sysmsg 7 17").empty();
  })) << All();
  COrder* kept = orders->FindOrderInstance(LOOPBACK_ORDER_KEPT);
  EXPECT_EQ(orders->CountOrders(), 1u);
  EXPECT_EQ(kept->m_pTemplate->FindNode(1)->occupant, static_cast<uint32_t>(LOOPBACK_SCENE_OBJECT_ID));
  EXPECT_EQ(Calls("chat sysmsg 7 17").size(), 1u);
}

TEST_F(OrderCalendarLoopbackTest, TheMonthViewShowsTheServersActivityToday) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_TRUE(Pump([&] { return calendar->GetServerZoneText() == std::string("TZ=") + kLoopbackServerZone; }))
      << All();
  ui::EvUiWidget* tip = clienttest::FindUiWidget("layWorld.btnCalendarTip");
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->TestFlag(ui::UIFLAG_SHOW, false));
  calendar->ToggleCalendar();
  ASSERT_TRUE(Pump([&] { return calendar->GetShownMonth().GetSeconds() != 0; })) << All();
  EXPECT_EQ(Received("EV_CALENDAR_C2S_REQUEST"), 1);
  // Today in the server's zone: the activity's icon shows and flickers (running).
  calendar->EnterServerTimeZone();
  const EvTime now(calendar->m_serverTime(), 0);
  const int day = now.GetDay();
  calendar->LeaveServerTimeZone();
  const std::vector<SCalDayEntry>* today = calendar->GetDay(day);
  ASSERT_NE(today, nullptr);
  ASSERT_EQ(today->size(), 1u);
  EXPECT_EQ((*today)[0].eventId, static_cast<uint32_t>(LOOPBACK_CAL_EVENT));
  const SCalDayCell& cell = calendar->GetCell(calendar->GetFirstCellOffset() + day - 1);
  ASSERT_NE(cell.icons[0], nullptr);
  EXPECT_TRUE(cell.icons[0]->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_TRUE(cell.icons[0]->IsFlickerShown());
}

// A click on today's icon lists the sample activity with its name and shows
// what it is, both in the client's language (no Latin letters).
TEST_F(OrderCalendarLoopbackTest, TodaysActivityTellsItsNameAndWhatItIsInTheClientsLanguage) {
  ASSERT_TRUE(Start()) << All();
  calendar->ToggleCalendar();
  ASSERT_TRUE(Pump([&] { return calendar->GetShownMonth().GetSeconds() != 0; })) << All();
  calendar->EnterServerTimeZone();
  const int day = EvTime(calendar->m_serverTime(), 0).GetDay();
  calendar->LeaveServerTimeZone();
  const std::string cell =
      "layWorld.frmCalendar.lbxDate.lbDate" + std::to_string(calendar->GetFirstCellOffset() + day - 1);
  clienttest::ClickUiWidget(cell + ".campaign0");
  ui::EvUiWidget* content = clienttest::FindUiWidget("layWorld.frmCalendar.frmContent");
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(content->TestFlag(ui::UIFLAG_SHOW, false));
  auto* list = dynamic_cast<ui::EvUiListBox*>(clienttest::FindUiWidget("layWorld.frmCalendar.frmContent.lbxMenu"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->getLineCount(), 1);
  ui::SUiListCell* row = list->GetItem(0, 0);
  ASSERT_TRUE(row && row->pWidget);
  ui::EvUiWidget* about = clienttest::FindUiWidget("layWorld.frmCalendar.frmContent.message2");
  ASSERT_NE(about, nullptr);
  const auto chinese = [](const std::string& text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
  };
  EXPECT_TRUE(chinese(row->pWidget->getText())) << row->pWidget->getText();
  EXPECT_TRUE(chinese(about->getText())) << about->getText();
}

// The shop share takes the trade requests only: the calendar's request
// still reaches its share, and the month view shows its month and each
// day's number.
TEST_F(OrderCalendarLoopbackTest, WithTheShopShareOnTheCalendarStillGetsItsMonth) {
  ASSERT_TRUE(Start(true)) << All();
  calendar->ToggleCalendar();
  ASSERT_TRUE(Pump([&] { return calendar->GetShownMonth().GetSeconds() != 0; })) << All();
  EXPECT_EQ(Received("EV_CALENDAR_C2S_REQUEST"), 1);
  ui::EvUiWidget* month = clienttest::FindUiWidget("layWorld.frmCalendar.lbMonth");
  ASSERT_NE(month, nullptr);
  EXPECT_FALSE(std::string(month->getText()).empty());
  const SCalDayCell& first = calendar->GetCell(calendar->GetFirstCellOffset());
  ASSERT_NE(first.dateNum, nullptr);
  EXPECT_EQ(std::string(first.dateNum->getText()), "1");
  ASSERT_NE(first.more, nullptr);
  EXPECT_FALSE(first.more->TestFlag(ui::UIFLAG_SHOW, false));
}

TEST_F(OrderCalendarLoopbackTest, TheSampleThemeShowsOneMemberInEachIconBox) {
  ASSERT_TRUE(Start()) << All();
  if (!achieve->PlayerRecord()) achieve->OnCreEnterWorld(GetUser());
  CAchieveUi& album = achieve->GetAlbum();
  // The entry's update holds the theme and its two members; the sample
  // table puts one member in each box.
  const auto ids = [&](int which) {
    std::vector<std::string> out;
    auto* box = dynamic_cast<ui::EvUiEditBox*>(album.GetIconBox(which));
    if (!box) return out;
    for (int32_t l = 0; l < box->GetLineCount(); ++l)
      for (const ui::SUiRichTextItem& item : box->GetLine(l)->items)
        if (item.kind == ui::SUiRichTextItem::IMAGE && item.image) out.push_back(item.strParam);
    return out;
  };
  ASSERT_TRUE(Pump([&] {
    return achieve->PlayerRecord() && achieve->PlayerRecord()->Find(LOOPBACK_ACHIEVE_MEMBER_SECOND) &&
           !ids(1).empty();
  })) << All();
  EXPECT_EQ(ids(0), std::vector<std::string>{std::to_string(LOOPBACK_ACHIEVE_MEMBER_FIRST)});
  EXPECT_EQ(ids(1), std::vector<std::string>{std::to_string(LOOPBACK_ACHIEVE_MEMBER_SECOND)});
  // Their pictures are among the sample pictures the build makes.
  for (int32_t id : {int32_t(LOOPBACK_ACHIEVE_MEMBER_FIRST), int32_t(LOOPBACK_ACHIEVE_MEMBER_SECOND)}) {
    const SAchieveInfo* info = GetAchieveInfo(id);
    ASSERT_NE(info, nullptr) << id;
    EXPECT_FALSE(info->mainflag.empty()) << id;
    const std::string picture = std::string(EV_CLIENT_DIR "/packed/texture/") + info->mainflag;
    EXPECT_EQ(access(picture.c_str(), R_OK), 0) << picture;
  }
  // The reward list names the items the theme's steps pay, the member list
  // the items its members ask for: each a name of the sample item table.
  const auto names = [](const char* path, int column) {
    std::vector<std::string> out;
    auto* list = dynamic_cast<ui::EvUiListBox*>(clienttest::FindUiWidget(path));
    if (!list) return out;
    for (int32_t row = 0; row < list->getLineCount(); ++row)
      if (ui::SUiListCell* cell = list->GetItem(row, column))
        if (cell->pWidget && !cell->pWidget->getText().empty()) out.push_back(cell->pWidget->getText());
    return out;
  };
  const auto item = [](uint32_t id) -> std::string {
    CItemClass* c = GetGsItem()->FindItemClass(id);
    return c ? std::string(c->m_Name) : std::string("<no item ") + std::to_string(id) + ">";
  };
  EXPECT_EQ(names("layWorld.frmPhilately.1544", 2), (std::vector<std::string>{item(2001), item(1202)}));
  EXPECT_EQ(names("layWorld.frmPhilately.lbProgress.4001", 1), (std::vector<std::string>{item(4001), item(7001)}));
}

TEST_F(OrderCalendarLoopbackTest, TakingARewardBringsTheThemeBackWhole) {
  ASSERT_TRUE(Start()) << All();
  // The record is made at the player's entry; the entry update may come first.
  if (!achieve->PlayerRecord()) achieve->OnCreEnterWorld(GetUser());
  ASSERT_NE(achieve->PlayerRecord(), nullptr);
  ASSERT_NE(achieve->GetAlbum().SelectedTheme(), nullptr) << All();
  EXPECT_EQ(achieve->GetAlbum().SelectedTheme()->id, LOOPBACK_ACHIEVE_THEME);
  achieve->GetAlbum().OnTakeReward(nullptr, nullptr);
  ASSERT_TRUE(Pump([&] {
    const SUserAchieve* theme = achieve->PlayerRecord()->Find(LOOPBACK_ACHIEVE_THEME);
    return Received("EV_C2S_GETREWARD") == 1 && theme && theme->progress == 1.0f;
  })) << All();
  ui::EvUiWidget* percent = clienttest::FindUiWidget("layWorld.frmPhilately.lbWhole.lbPcnt");
  ASSERT_NE(percent, nullptr);
  EXPECT_EQ(percent->getText(), "100.00%");
}

// Whatever shares the server runs, the minimap's clock shows the server's
// time in the server's zone from the entry on, not only once its minute
// timer comes round; the tip shows with the share only.
void ExpectTheServersClockAtEntry(ui::EvUiWidget* clock, ui::EvUiWidget* tip, time_t before, bool tipShown) {
  ASSERT_NE(clock, nullptr);
  ASSERT_NE(tip, nullptr);
  // The server's zone is eight hours east of UTC.
  auto serverClock = [](time_t at) {
    const time_t east = at + 8 * 3600;
    struct tm parts;
    gmtime_r(&east, &parts);
    char text[8];
    snprintf(text, sizeof text, "%02d:%02d", parts.tm_hour, parts.tm_min);
    return std::string(text);
  };
  const std::string shown = clock->getText();
  EXPECT_TRUE(shown == serverClock(before) || shown == serverClock(time(nullptr)))
      << "the clock reads '" << shown << "'";
  EXPECT_EQ(tip->TestFlag(ui::UIFLAG_SHOW, false), tipShown);
}

TEST_F(OrderCalendarLoopbackTest, TheMinimapClockShowsTheServersTimeFromTheEntry) {
  const time_t before = time(nullptr);
  ASSERT_TRUE(Start()) << All();
  ui::EvUiWidget* clock = clienttest::FindUiWidget("layWorld.frmMiniMap.lbTime");
  ASSERT_NE(clock, nullptr);
  ASSERT_TRUE(Pump([&] { return !calendar->GetServerZoneText().empty(); })) << All();
  ExpectTheServersClockAtEntry(clock, clienttest::FindUiWidget("layWorld.btnCalendarTip"), before, true);
}

TEST_F(OrderCalendarLoopbackTest, WithoutTheShareTheMinimapClockStillShowsTheServersTimeFromTheEntry) {
  const time_t before = time(nullptr);
  ASSERT_TRUE(Start(false, false)) << All();
  ui::EvUiWidget* clock = clienttest::FindUiWidget("layWorld.frmMiniMap.lbTime");
  ASSERT_NE(clock, nullptr);
  Pump([&] { return !calendar->GetServerZoneText().empty(); });
  ExpectTheServersClockAtEntry(clock, clienttest::FindUiWidget("layWorld.btnCalendarTip"), before, false);
}

}  // namespace
