// Placing an order end to end with the loopback server: in the team the
// server sends at entry, the item-use order event of an order item starts
// the placing preview at the player's place with the release window; a
// second use meanwhile is refused; OK sends "EV_C2S_RealeaseOrder" with the
// placing mode and the item's serial, and the server's answer code reaches
// the chat.
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_item/item_operator_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_order/gs_order_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "gs_team/gs_team_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "support/call_log.h"
#include "support/loopback/loopback_ordcal.h"
#include "ui/evui_widget.h"

namespace {

// The sample order's item (client/local/common/order/orders.csv).
constexpr uint16_t kOrderItem = 52001;
constexpr uint32_t kSerial = 777;

class OrderLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  const LoopbackReceived* Received(const char* name) const {
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == name) return &r;
    return nullptr;
  }
  bool Start() {
    if (!StartServer() || !server.GetScenario().Set("ordcal=1") || !server.GetScenario().Set("team=1")) return false;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    for (const char* file :
         {"local/common/order/orders.csv", "local/common/order/order_wedge.csv", "local/common/order/orders.lua"})
      clienttest::Put(file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
    clienttest::Put("client_game.ini",
                    "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
                    "team = \"CGameSystemTeamCltTest\"\norder = \"CGameSystemOrderClt\"\nchat = \"CChatNoticeLogClt\"\n");
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return false;
    orders = FindGsOrderClt();
    team = FindGsTeamClt();
    if (!orders || !team || !server.GetClientData().Load("./")) return false;
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    server.GetClientData().SetSystemId("team", static_cast<int>(team->GetSystemId()));
    server.GetClientData().SetSystemId("order", static_cast<int>(orders->GetSystemId()));
    CreateNetPacket();
    return EnterWorld() && Pump([&] { return team->GetUserTeam() != nullptr; });
  }
  void UseItem() {
    GetEventBroadcast()->BroadcastEvent2(&g_evUseItemOrder, EvArg('p', static_cast<const void*>(&item)),
                                         EvArg('i', 1));
  }

  CGameSystemOrderClt* orders = nullptr;
  CGameSystemTeamClt* team = nullptr;
  CItemClass itemClass;
  CItemInstance item;
};

TEST_F(OrderLoopbackTest, TheItemUseShowsThePreviewAndOkReleasesTheOrder) {
  ASSERT_TRUE(Start()) << All();
  CGameUser* user = GetUser();
  ASSERT_NE(user, nullptr);
  user->GetData().m_level = 20;
  itemClass.m_ID = kOrderItem;
  itemClass.m_Type = CItemOperator_Clt::TYPE_ORDER;
  item.m_ItemId = kOrderItem;
  item.m_Serial = kSerial;
  item.SetClassCache(&itemClass);
  UseItem();
  ASSERT_TRUE(orders->IsPlacing()) << All();
  COrder* preview = orders->GetPreview();
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(preview->m_pTemplate, nullptr);
  // The preview's first node stands where the player does.
  const OrderNode* first = preview->m_pTemplate->FindNode(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->occupant, static_cast<uint32_t>(user->GetObjectId()));
  EXPECT_FLOAT_EQ(first->position.x, user->m_position.x);
  EXPECT_FLOAT_EQ(first->position.y, user->m_position.y);
  ui::EvUiWidget* form = clienttest::FindUiWidget("layWorld.OrderRelease");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->TestFlag(ui::UIFLAG_SHOW, false));
  // A second use while placing is refused with the notice.
  const size_t notices = Calls("chat sysmsg 7 17").size();
  UseItem();
  EXPECT_EQ(Calls("chat sysmsg 7 17").size(), notices + 1);
  EXPECT_TRUE(orders->IsPlacing());
  // OK: the release with the placing mode and the item's serial; the
  // server's code comes back to the chat.
  orders->OnClickOk(nullptr, nullptr);
  EXPECT_FALSE(orders->IsPlacing());
  EXPECT_EQ(orders->GetPreview(), nullptr);
  ASSERT_TRUE(Pump([&] {
    return Received("EV_C2S_RealeaseOrder") != nullptr && Calls("chat sysmsg 7 17").size() == notices + 2;
  })) << All();
  const LoopbackReceived* release = Received("EV_C2S_RealeaseOrder");
  ASSERT_EQ(release->event.args.size(), 1u);
  ev_base::EvMemPacket body;
  ASSERT_TRUE(body.LoadFromBuffer(release->event.args[0].text.data(), static_cast<int>(release->event.args[0].text.size())));
  body.BeginRead();
  uint8_t mode = 0;
  uint32_t serial = 0;
  body.SerializeValue(mode);
  body.SerializeValue(serial);
  EXPECT_FALSE(body.IsError());
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(serial, kSerial);
}

}  // namespace
