// The client's order system over the sample world layout: the use codes and
// their notices, the scale slider's clamp, placing with the preview (OK sends,
// Cancel does not, item uses are refused meanwhile), the server's order
// updates and responses, and the timer pass that drops orders whose holders
// left; short and lying bodies change nothing.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "game_client/order/order_test_support.h"
#include "gs_item/item_operator_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_team/team_test_support.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_slider.h"

namespace order_clt_test {
namespace {

using itemclt::POTION;
using itemclt::SWORD;

enum { ORDER_ITEM = 800, RAID_ITEM = 801, HIGH_ITEM = 802, BROKEN_ITEM = 803 };

const char kMessages[] =
    "STRID,LAN\nmsg_adjust_order_error,Adjusting\nmsg_order_err_unknown,E1\nmsg_order_err_notfound,E2\n"
    "msg_order_err_levellow,E3\nmsg_order_err_noteam,E4\nmsg_order_err_noraid,E5\nmsg_order_err_invalidpos,E6\n"
    "msg_order_err_create_multi,E7\n";

// A message as the server writes it, left for reading.
class Msg {
 public:
  Msg() : m_out(4096, 16) { m_out.BeginWrite(); }
  template <class T>
  Msg& Put(T value) {
    m_out.WriteBytes(&value, static_cast<int>(sizeof value));
    return *this;
  }
  // An order body: id, value, template, then per node holder, position, facing.
  Msg& Body(int32_t id, int32_t value, int32_t templateId, const std::vector<uint32_t>& holders) {
    Put(id).Put(value).Put(templateId);
    float x = 0;
    for (uint32_t holder : holders) {
      Put(holder).Put(x).Put(2.0f).Put(3.0f).Put(1.0f).Put(0.0f).Put(0.0f);
      x += 10;
    }
    return *this;
  }
  ev_base::EvMemPacket* In(size_t cut = 0) {
    m_bytes.assign(m_out.GetByteBuffer(), m_out.GetByteBuffer() + m_out.GetBytePosition());
    if (cut) m_bytes.resize(m_bytes.size() - cut);
    m_in.reset(new ev_base::EvMemPacket(4096, 16));
    m_in->LoadForRead(m_bytes.data(), static_cast<int>(m_bytes.size()), nullptr, 0);
    return m_in.get();
  }

 private:
  ev_base::EvMemPacket m_out;
  std::vector<uint8_t> m_bytes;
  std::unique_ptr<ev_base::EvMemPacket> m_in;
};

class OrderCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv", kMessages);
    withOrders = true;
    moreSystems = "team = CGameSystemTeamTest\n";
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    user->GetData().m_name = "Me";
    user->GetData().m_level = 20;
    // Team look-ups go by role id through the world's users.
    user->m_dbid = 4242;
    GetGameWorld()->AddUser(user);
    user->m_position = EvVector3(100, 100, 0);
    user->m_direction = EvVector3(0, 1, 0);
    orders = static_cast<CGameSystemOrderCltTest*>(FindGsOrderClt());
    ASSERT_NE(orders, nullptr);
    ordertest::AddTemplate(orders, 1, ORDER_ITEM, 10, 0, {{1, 7, 7, {2}}, {2, 7, 8, {3}}, {3, 8, 8, {}}});
    ordertest::AddTemplate(orders, 2, RAID_ITEM, 10, 1, {{1, 7, 7, {}}, {2, 7, 8, {}}});
    ordertest::AddTemplate(orders, 3, HIGH_ITEM, 30, 0, {{1, 7, 7, {}}});
    // No node 1: nobody can lead it.
    ordertest::AddTemplate(orders, 4, BROKEN_ITEM, 1, 0, {{2, 7, 8, {}}});
    for (int id : {int(ORDER_ITEM), int(RAID_ITEM), int(HIGH_ITEM), int(BROKEN_ITEM), 804}) {
      CItemClass& c = classes->Add(static_cast<uint16_t>(id));
      c.m_ID = id;
      c.m_Type = CItemOperator_Clt::TYPE_ORDER;
      c.m_Name = "Order";
    }
    CallLog().clear();
  }
  void TearDown() override {
    LeaveTeam();
    if (user) GetGameWorld()->RemoveUser(user);
    ItemClientTest::TearDown();
    ResetTeamSystemSlot();
  }
  void JoinTeam(int kind) {
    LeaveTeam();
    CTeamMbr me = CTeamMbr::CTeamMbr_FromCreature(user);
    group = kind == TEAM_KIND_RAID ? static_cast<CTeamBase*>(new CRaid()) : static_cast<CTeamBase*>(new CTeam());
    group->AddMember(me);
    me.SetCreatureTeam(group);
  }
  void LeaveTeam() {
    if (!group) return;
    CTeamMbr::CTeamMbr_FromCreature(user).SetCreatureTeam(nullptr);
    delete group;
    group = nullptr;
  }
  std::vector<std::string> Chat() const {
    std::vector<std::string> lines;
    for (const std::string& line : CallLog())
      if (line.rfind("chat sysmsg", 0) == 0) lines.push_back(line);
    return lines;
  }
  CItemInstance* OrderItem(int id) {
    CItemInstance* item = NewItem(static_cast<uint16_t>(id));
    if (item) item->m_Serial = 4321;
    kept.emplace_back(item);
    return item;
  }
  ui::EvUiWidget* Form() {
    ui::EvUiWidget* w = nullptr;
    return UiFindWidget("layWorld.OrderRelease", &w) ? (w->Release(), w) : nullptr;
  }
  int32_t Update(Msg& m, size_t cut = 0) { return orders->OnMsgOrderUpdate(m.In(cut)); }

  CGameSystemOrderCltTest* orders = nullptr;
  CTeamBase* group = nullptr;
  std::vector<std::unique_ptr<CItemInstance>> kept;
};

}  // namespace

TEST_F(OrderCltTest, UseCodesTwoToFiveShowTheirNoticesAndStartNothing) {
  struct {
    int item;
    int team;
    const char* notice;
  } cases[] = {
      {804, TEAM_KIND_TEAM, "chat sysmsg 7 17 E2"},             // no template of that item
      {HIGH_ITEM, TEAM_KIND_TEAM, "chat sysmsg 7 17 E3"},       // level 20 below 30
      {ORDER_ITEM, TEAM_KIND_NONE, "chat sysmsg 7 17 E4"},      // no team
      {RAID_ITEM, TEAM_KIND_TEAM, "chat sysmsg 7 17 E5"},       // a raid order in a team
  };
  for (const auto& c : cases) {
    if (c.team == TEAM_KIND_NONE)
      LeaveTeam();
    else
      JoinTeam(c.team);
    CallLog().clear();
    orders->OnUseItemOrder(OrderItem(c.item), 0);
    EXPECT_EQ(Chat(), std::vector<std::string>{c.notice}) << c.item;
    EXPECT_TRUE(orders->releases.empty()) << c.item;
    EXPECT_FALSE(orders->IsPlacing()) << c.item;
  }
  // In a raid the raid order goes straight out: mode 0, the serial, the facing.
  JoinTeam(TEAM_KIND_RAID);
  CallLog().clear();
  orders->OnUseItemOrder(OrderItem(RAID_ITEM), 0);
  EXPECT_TRUE(Chat().empty());
  ASSERT_EQ(orders->releases.size(), 1u);
  EXPECT_EQ(orders->releases[0].mode, 0);
  EXPECT_EQ(orders->releases[0].serial, 4321u);
  EXPECT_FLOAT_EQ(orders->releases[0].facing.y, 1.0f);
  EXPECT_FLOAT_EQ(orders->releases[0].scale, 1.0f);
}

TEST_F(OrderCltTest, TheScaleFollowsTheSliderWithinHalfAndOneAndAHalf) {
  ui::EvUiWidget* widget = nullptr;
  ASSERT_TRUE(UiFindWidget("layWorld.OrderRelease.Scale", &widget));
  auto* slider = dynamic_cast<ui::EvUiSliderV*>(widget);
  ASSERT_NE(slider, nullptr);
  // Init put the slider at 100 of 0..200.
  EXPECT_EQ(slider->GetMinimum(), 0);
  EXPECT_EQ(slider->GetMaximum(), 200);
  EXPECT_FLOAT_EQ(orders->GetScale(), 1.0f);
  struct {
    int32_t value;
    float scale;
  } cases[] = {{0, 0.5f}, {20, 0.5f}, {50, 0.5f}, {75, 0.75f}, {100, 1.0f}, {150, 1.5f}, {200, 1.5f}};
  for (const auto& c : cases) {
    slider->SetValue(c.value);
    EXPECT_FLOAT_EQ(orders->GetScale(), c.scale) << c.value;
  }
  const float odd[] = {-3.0f, 0.0f, 9.0f, std::nanf("")};
  const float clamped[] = {0.5f, 0.5f, 1.5f, 0.5f};
  for (int i = 0; i < 4; ++i) {
    orders->SetScale(odd[i]);
    EXPECT_FLOAT_EQ(orders->GetScale(), clamped[i]) << i;
  }
  widget->Release();
}

TEST_F(OrderCltTest, APreviewPlacesTheNodesAroundThePlayerAndOkSendsTheRelease) {
  JoinTeam(TEAM_KIND_TEAM);
  ASSERT_NE(Form(), nullptr);
  EXPECT_FALSE(Form()->getVisible());
  orders->OnUseItemOrder(OrderItem(ORDER_ITEM), 1);
  ASSERT_TRUE(orders->IsPlacing());
  EXPECT_TRUE(IsOrderPlacing());
  EXPECT_TRUE(Form()->getVisible());
  EXPECT_TRUE(orders->releases.empty());
  COrder* preview = orders->GetPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(orders->GetPlacingTemplate(), 1);
  // Node 1 is the player's; the others lie a step (10 units) off along the grid.
  OrderNode* first = preview->m_pTemplate->FindNode(1);
  OrderNode* second = preview->m_pTemplate->FindNode(2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->occupant, static_cast<uint32_t>(user->GetObjectId()));
  EXPECT_FLOAT_EQ(first->position.x, 100.0f);
  const float dx = second->position.x - 100.0f, dy = second->position.y - 100.0f;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 10.0f, 0.01f);
  // The preview follows the player.
  user->m_position = EvVector3(200, 100, 0);
  orders->Update(16);
  EXPECT_FLOAT_EQ(first->position.x, 200.0f);
  // Every item use is refused while placing, this order too.
  CallLog().clear();
  orders->OnUseItemOrder(OrderItem(ORDER_ITEM), 1);
  CItemInstance* potion = Give(POTION, 0, 0, 0, 1);
  ASSERT_NE(potion, nullptr);
  sender.sent.clear();
  items->GetItemOperator()->RequestUseItem(potion, STargetInfo(), false);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(Chat(), (std::vector<std::string>{"chat sysmsg 7 17 Adjusting", "chat sysmsg 7 17 Adjusting"}));
  // OK: mode 1 with the remembered serial and the scale; placing ends.
  orders->SetScale(1.25f);
  orders->ConfirmPlacement();
  ASSERT_EQ(orders->releases.size(), 1u);
  EXPECT_EQ(orders->releases[0].mode, 1);
  EXPECT_EQ(orders->releases[0].serial, 4321u);
  EXPECT_FLOAT_EQ(orders->releases[0].scale, 1.25f);
  EXPECT_FALSE(orders->IsPlacing());
  EXPECT_EQ(orders->GetPreview(), nullptr);
  EXPECT_EQ(orders->GetPlacingTemplate(), 0);
  EXPECT_FALSE(Form()->getVisible());
}

TEST_F(OrderCltTest, CancelEndsPlacingWithoutARequestAndABrokenTemplateLeavesNoPreview) {
  JoinTeam(TEAM_KIND_TEAM);
  orders->OnUseItemOrder(OrderItem(ORDER_ITEM), 1);
  ASSERT_TRUE(orders->IsPlacing());
  orders->CancelPlacement();
  EXPECT_FALSE(orders->IsPlacing());
  EXPECT_EQ(orders->GetPreview(), nullptr);
  EXPECT_TRUE(orders->releases.empty());
  EXPECT_FALSE(Form()->getVisible());
  // A template without a node 1 cannot be led: code 1 is shown and nothing
  // of the attempt stays behind.
  CallLog().clear();
  orders->OnUseItemOrder(OrderItem(BROKEN_ITEM), 1);
  EXPECT_EQ(Chat(), std::vector<std::string>{"chat sysmsg 7 17 E1"});
  EXPECT_FALSE(orders->IsPlacing());
  EXPECT_EQ(orders->GetPreview(), nullptr);
  EXPECT_EQ(orders->GetPlacingTemplate(), 0);
  // Without a player nothing happens at all.
  SetUser(nullptr);
  orders->m_player = []() { return static_cast<CGameUser*>(nullptr); };
  CallLog().clear();
  orders->OnUseItemOrder(OrderItem(ORDER_ITEM), 1);
  orders->OnTimer(CGameSystemOrderClt::ORDER_TIMER);
  EXPECT_TRUE(Chat().empty());
  EXPECT_FALSE(orders->IsPlacing());
}

TEST_F(OrderCltTest, UpdatesAddRefreshAndRemoveOrdersAndBadBodiesChangeNothing) {
  const uint32_t me = static_cast<uint32_t>(user->GetObjectId());
  Msg add;
  add.Put<uint8_t>(1).Put<int32_t>(1).Put<int32_t>(77).Body(77, 5, 1, {me, 0, 0});
  Update(add);
  COrder* order = orders->FindOrderInstance(77);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->m_state, 5);
  EXPECT_EQ(order->m_pTemplate->FindNode(1)->occupant, me);
  EXPECT_FLOAT_EQ(order->m_pTemplate->FindNode(2)->position.x, 10.0f);
  // Kind 1 again reads into the order in view.
  Msg again;
  again.Put<uint8_t>(1).Put<int32_t>(1).Put<int32_t>(77).Body(77, 6, 1, {me, 0, 0});
  Update(again);
  EXPECT_EQ(orders->FindOrderInstance(77), order);
  EXPECT_EQ(order->m_state, 6);
  CallLog().clear();
  lines.clear();
  // Bad bodies: cut short, naming another order, naming another template,
  // an unknown template, a kind-3 refresh of an order not in view.
  Msg shortBody;
  shortBody.Put<uint8_t>(3).Put<int32_t>(77).Body(77, 9, 1, {me, 0, 0});
  Update(shortBody, 6);
  Msg otherId;
  otherId.Put<uint8_t>(3).Put<int32_t>(77).Body(78, 9, 1, {me, 0, 0});
  Update(otherId);
  Msg otherTemplate;
  otherTemplate.Put<uint8_t>(1).Put<int32_t>(1).Put<int32_t>(77).Body(77, 9, 2, {me, 0, 0});
  Update(otherTemplate);
  Msg unknown;
  unknown.Put<uint8_t>(1).Put<int32_t>(99).Put<int32_t>(90).Body(90, 9, 99, {me});
  Update(unknown);
  Msg notInView;
  notInView.Put<uint8_t>(3).Put<int32_t>(91).Body(91, 9, 1, {me, 0, 0});
  Update(notInView);
  Msg newShort;
  newShort.Put<uint8_t>(1).Put<int32_t>(1).Put<int32_t>(92).Body(92, 9, 1, {me, 0, 0});
  Update(newShort, 1);
  Msg oddKind;
  oddKind.Put<uint8_t>(9).Put<int32_t>(77);
  Update(oddKind);
  Msg empty;
  Update(empty);
  EXPECT_EQ(order->m_state, 6);
  EXPECT_EQ(order->m_orderId, 77);
  EXPECT_EQ(order->m_pTemplate->id, 1);
  EXPECT_FLOAT_EQ(order->m_pTemplate->FindNode(2)->position.x, 10.0f);
  EXPECT_EQ(orders->CountOrders(), 1u);
  EXPECT_EQ(orders->FindOrderInstance(90), nullptr);
  EXPECT_EQ(orders->FindOrderInstance(92), nullptr);
  const std::string log = All();
  EXPECT_NE(log.find("order body of 77 is cut short"), std::string::npos) << log;
  EXPECT_NE(log.find("order body of 77 names order 78"), std::string::npos) << log;
  EXPECT_NE(log.find("order 90 of unknown template 99"), std::string::npos) << log;
  // Kind 3 of an order in view reads it.
  Msg refresh;
  refresh.Put<uint8_t>(3).Put<int32_t>(77).Body(77, 8, 1, {me, me + 1000, 0});
  Update(refresh);
  EXPECT_EQ(order->m_state, 8);
  EXPECT_EQ(order->m_pTemplate->FindNode(2)->occupant, me + 1000);
  // Kind 2 removes it; again changes nothing.
  Msg gone;
  gone.Put<uint8_t>(2).Put<int32_t>(77);
  Update(gone);
  EXPECT_EQ(orders->FindOrderInstance(77), nullptr);
  Update(gone);
  EXPECT_EQ(orders->CountOrders(), 0u);
}

TEST_F(OrderCltTest, ResponsesShowCodesOneToSevenOnly) {
  for (int32_t code = -1; code <= 9; ++code) {
    CallLog().clear();
    Msg m;
    m.Put(code);
    orders->OnMsgOrderResponse(m.In());
    const std::vector<std::string> expected =
        code >= 1 && code <= 7 ? std::vector<std::string>{"chat sysmsg 7 17 E" + std::to_string(code)}
                               : std::vector<std::string>();
    EXPECT_EQ(Chat(), expected) << code;
  }
  Msg cut;
  cut.Put<uint16_t>(3);
  CallLog().clear();
  orders->OnMsgOrderResponse(cut.In());
  EXPECT_TRUE(Chat().empty());
}

TEST_F(OrderCltTest, TheTimerDropsOrdersWhoseHoldersLeftUnlessThePlayerHoldsANode) {
  const uint32_t me = static_cast<uint32_t>(user->GetObjectId());
  const uint32_t absent = me + 5000;
  Msg mine;
  mine.Put<uint8_t>(1).Put<int32_t>(1).Put<int32_t>(10).Body(10, 0, 1, {absent, me, 0});
  Update(mine);
  Msg theirs;
  theirs.Put<uint8_t>(1).Put<int32_t>(1).Put<int32_t>(11).Body(11, 0, 1, {absent, 0, 0});
  Update(theirs);
  Msg free;
  free.Put<uint8_t>(1).Put<int32_t>(1).Put<int32_t>(12).Body(12, 0, 1, {0, 0, 0});
  Update(free);
  ASSERT_EQ(orders->CountOrders(), 3u);
  orders->OnTimer(CGameSystemOrderClt::ORDER_TIMER);
  EXPECT_NE(orders->FindOrderInstance(10), nullptr);
  EXPECT_EQ(orders->FindOrderInstance(11), nullptr);
  EXPECT_NE(orders->FindOrderInstance(12), nullptr);
  // Drawing links without present creatures makes no actor and no crash.
  orders->RenderLinks(nullptr, 3);
  const auto* links = orders->GetLinkActors(10);
  ASSERT_NE(links, nullptr);
  EXPECT_TRUE(links->empty());
}

}  // namespace order_clt_test
