// Item use requests, the ground-point choice and the compose series the
// server's compose messages drive.
#include <algorithm>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "game_client/order/order_test_support.h"
#include "game_cursor.h"
#include "gs_item/item_operator_clt.h"
#include "item_client_fixture.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/game_expression.h"
#include "support/call_log.h"
#include "gs_item/gs_item_compose_ui.h"
#include "gs_item/gs_item_dialogs_ui.h"
#include "game_client/present/present_action_test_support.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"

namespace itemclt {
namespace {

class ItemRequestTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv",
                    "STRID,LAN\nmsg_teleport_error1,Not in an instance\nmsg_adjust_order_error,Adjusting\n");
    withOrders = true;
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    op = items->GetItemOperator();
    orders = static_cast<CGameSystemOrderCltTest*>(FindGsOrderClt());
    ASSERT_NE(orders, nullptr);
  }
  CItemOperator_Clt* op = nullptr;
  CGameSystemOrderCltTest* orders = nullptr;
};

}  // namespace

TEST_F(ItemRequestTest, UsesSendTheirPositionUnlessTheTargetKindOrTheRulesStopThem) {
  CItemClass& potion = classes->Add(POTION);
  CItemInstance* item = Give(POTION, 0, 1, 2, 3);
  ASSERT_NE(item, nullptr);
  struct {
    int32_t targetType;
    int32_t type;
    int32_t instance;
    bool adjusting;
    const char* sent;
    const char* notice;
  } cases[] = {
      {0, 30, 0, false, "cev_use_a_item", nullptr},
      {12, 30, 0, false, nullptr, nullptr},
      {99, 30, 0, false, nullptr, nullptr},
      {0, 23, 7, false, nullptr, "chat sysmsg 7 17 Not in an instance"},  // a teleport inside an instance
      {0, 23, 0, false, "cev_use_a_item", nullptr},
      {0, 30, 0, true, nullptr, "chat sysmsg 7 17 Adjusting"},
  };
  for (const auto& c : cases) {
    sender.sent.clear();
    CallLog().clear();
    potion.m_ReleaseParam.TargetType = c.targetType;
    potion.m_Type = c.type;
    user->SetInstance(c.instance);
    orders->SetPlacing(c.adjusting);
    op->RequestUseItem(item, STargetInfo(), false);
    if (c.sent) {
      ASSERT_EQ(SentNames(), std::vector<std::string>{c.sent}) << c.targetType;
      EXPECT_EQ(std::vector<uint8_t>(sender.sent[0].body.begin(), sender.sent[0].body.begin() + 3),
                (std::vector<uint8_t>{0, 1, 2}));
    } else {
      EXPECT_TRUE(sender.sent.empty()) << c.targetType << "/" << c.type;
    }
    EXPECT_EQ(Calls("chat sysmsg"), c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>())
        << c.targetType;
  }
}

TEST_F(ItemRequestTest, AGroundItemWaitsForAPointWithinItsExclusiveRange) {
  CItemClass& potion = classes->Add(POTION);
  CGameExpression* expressions = GetGameExpression();
  potion.m_ReleaseParam.TargetType = 2;
  potion.m_ReleaseParam.MinTargetRange = expressions->Compile("5");
  potion.m_ReleaseParam.MaxTargetRange = expressions->Compile("20");
  CItemInstance* item = Give(POTION, 0, 0, 0, 2);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(GetGameCursor()->Init(nullptr), 1);
  op->RequestUseItem(item, STargetInfo(), false);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(op->m_PendingGroundItem, item->m_Serial);
  EXPECT_EQ(GetGameCursor()->GetCurrentKind(), game_cursor_aoe_item);
  user->m_position = EvVector3(100, 100, 0);
  struct {
    float x;
    bool valid;
    int32_t cursor;
  } cases[] = {{105, true, game_cursor_cannotaoe},
               {106, true, game_cursor_aoe_item},
               {119, true, game_cursor_aoe_item},
               {120, true, game_cursor_cannotaoe},
               {110, false, game_cursor_cannotaoe}};
  for (const auto& c : cases) {
    const float point[3] = {c.x, 100, 0};
    EXPECT_EQ(op->GroundCursorFor(point, c.valid), c.cursor) << c.x;
  }
  // A right click forgets the pending item.
  items->OnMouse(4, 0, nullptr);
  EXPECT_EQ(op->m_PendingGroundItem, 0u);
  GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
  // A point target given by the caller goes out at once.
  STargetInfo point;
  point.kind = TARGET_POINT;
  op->RequestUseItem(item, point, false);
  EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_use_a_item"});

  // The left press completes a waiting use at the ground point or at the
  // picked creature's place; a press under the refusing cursor does nothing.
  auto bodyHolds = [&](float x, float y, float z) {
    STargetInfo expected;
    expected.kind = TARGET_POINT;
    expected.x = x;
    expected.y = y;
    expected.z = z;
    ev_base::EvMemPacket packet;
    packet.BeginWrite();
    EXPECT_TRUE(expected.Serialize(packet));
    const uint8_t* bytes = static_cast<const uint8_t*>(packet.GetByteBuffer());
    const std::vector<uint8_t> want(bytes, bytes + packet.GetBytePosition());
    const std::vector<uint8_t>& body = sender.sent.back().body;
    return std::search(body.begin(), body.end(), want.begin(), want.end()) != body.end();
  };
  auto* picked = static_cast<CGameCreature*>(GetGameWorld()->CreateObject(USER_CLASS_ID, 5151, 0, 0));
  ASSERT_NE(picked, nullptr);
  picked->m_position = EvVector3(108, 99, 3);
  const EvVector3 ground(110, 101, 7);
  struct {
    int32_t cursor, pickKind;
    bool sent;
    float x, y, z;
  } clicks[] = {{game_cursor_cannotaoe, 2, false, 0, 0, 0},
                {game_cursor_aoe_item, 2, true, 110, 101, 7},
                {game_cursor_aoe_item, 1, true, 108, 99, 3}};
  for (const auto& c : clicks) {
    sender.sent.clear();
    op->RequestUseItem(item, STargetInfo(), false);
    ASSERT_EQ(op->m_PendingGroundItem, item->m_Serial);
    GetGameCursor()->SetCursor(static_cast<uint32_t>(c.cursor), nullptr, 0);
    items->OnMouse(1, c.pickKind, c.pickKind == 1 ? static_cast<void*>(picked) : const_cast<EvVector3*>(&ground));
    EXPECT_EQ(op->m_PendingGroundItem, c.sent ? 0u : item->m_Serial) << c.pickKind;
    if (!c.sent) {
      EXPECT_TRUE(sender.sent.empty());
      continue;
    }
    ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_use_a_item"});
    EXPECT_TRUE(bodyHolds(c.x, c.y, c.z)) << c.pickKind;
  }
  GetGameWorld()->DestroyObject(picked, true);
  GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
}

TEST_F(ItemRequestTest, TheComposeListKeepsTheSkillsRecipesAndTheSeriesEndsWithItsCount) {
  auto* recipes = new CTestResTable<SItemCompose>();
  items->UseComposeTable()->SetTable(recipes);
  for (int id : {11, 12, 13}) {
    SItemCompose& r = recipes->Add(id);
    r.ID = id;
    r.Product = POTION;
    r.NeedSkill = id == 12 ? 4 : 3;  // 12 belongs to another life skill
    r.Materials = {POTION};
    r.MaterialNums = {1};
  }
  // The life skill, learned, and five potions: up to five composes.
  presenttest::TestSkillTable()->Add(3).ID = 3;
  auto* lifeSkill = new CSkillInstance();
  lifeSkill->SetResId(3);
  lifeSkill->SetLevel(1);
  ASSERT_EQ(user->GetSkills()->AddSkill(lifeSkill), lifeSkill);
  ASSERT_NE(Give(POTION, 0, 0, 0, 5), nullptr);
  user->ChangeSpecialState(SS_USE_ITEM, true, false);
  user->m_bCooldownSwitch = 0;
  ev_base::EvMemPacket record;
  record.BeginWrite();
  const uint16_t list[] = {4, 13, 12, 11, 99};
  for (uint16_t v : list) record.WriteBytes(&v, 2);
  const uint16_t cds = 1, cdId = 11;
  const uint32_t left = 5000;
  record.WriteBytes(&cds, 2);
  record.WriteBytes(&cdId, 2);
  record.WriteBytes(&left, 4);
  ev_base::EvMemPacket in;
  ASSERT_TRUE(in.LoadRaw(record.GetByteBuffer(), record.GetBytePosition(), nullptr, 0));
  items->Event_ItemComposeList(3, &in);
  CUiItemCompose* dialog = items->GetUiItemCompose();
  std::vector<int32_t> listed;
  for (const SItemCompose* r : dialog->m_Recipes) listed.push_back(r->ID);
  EXPECT_EQ(listed, (std::vector<int32_t>{11, 13}));
  EXPECT_EQ(dialog->m_nLifeSkill, 3);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_NE(user->GetSkills()->GetComposingCdEndTime(11), 0u);
  // A series of two: the first end sends the next request, the second ends it.
  items->Event_ItemComposeBegin(11);
  EXPECT_EQ(dialog->m_wComposingRecipe, 11);
  ASSERT_EQ(dialog->GetSelectedRecipe(), dialog->m_Recipes[0]);
  EXPECT_EQ(dialog->GetMaxComposeCount(), 5);
  dialog->m_nRepeatCount = 2;
  items->Event_ItemComposeEnd(11, 1, 0);
  EXPECT_EQ(dialog->m_nRepeatCount, 1);
  EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_item_compose"});
  EXPECT_EQ(dialog->m_wComposingRecipe, 0);
  items->Event_ItemComposeEnd(11, 1, 0);
  EXPECT_EQ(dialog->m_nRepeatCount, 0);
  EXPECT_EQ(sender.sent.size(), 1u);
  // A failed compose leaves the count.
  dialog->m_nRepeatCount = 3;
  items->Event_ItemComposeEnd(11, 0, 0);
  EXPECT_EQ(dialog->m_nRepeatCount, 3);
  ASSERT_NE(FindGsSkillClt(), nullptr);
  EXPECT_TRUE(FindGsSkillClt()->GetCastBar()->IsFailed()) << "the cast bar shows the failed compose";
}

}  // namespace itemclt
