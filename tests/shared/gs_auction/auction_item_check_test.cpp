// The auction's item check: a creature that may operate items, with the
// item in its bags and tradable.
#include "shared/gs_auction/gs_auction.h"

#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_rules_support.h"

namespace {

// The shared system made concrete for the check.
class CAuctionCheckSystem : public CGameSystemAuction {
 public:
  void Exit() override {}
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};

class AuctionItemCheckTest : public rulestest::RulesTest {};

TEST_F(AuctionItemCheckTest, TheCreatureMustOperateItemsAndTheItemBeTradableInItsBags) {
  CAuctionCheckSystem auction;
  enum { TRADABLE = 61, KEPT = 62 };
  items.AddClass(TRADABLE).m_bCanTrade = true;
  items.AddClass(KEPT).m_bCanTrade = false;
  CItemInstance* tradable = Item(Put(TRADABLE));
  CItemInstance* kept = Item(Put(KEPT));
  ASSERT_TRUE(tradable && kept);
  CItemInstance* outside = items.system->CreateItem(TRADABLE, 0, 0, 0);
  ASSERT_NE(outside, nullptr);
  const struct {
    const char* why;
    CGameCreature* creature;
    CItemInstance* item;
    bool operate;
    int result;
  } cases[] = {
      {"a tradable item in the bags", user, tradable, true, 0},
      {"no creature", nullptr, tradable, true, -1},
      {"no item", user, nullptr, true, -1},
      {"the creature may not operate items", user, tradable, false, -1},
      {"an item that may not be traded", user, kept, true, 2},
      {"an item outside the bags", user, outside, true, 2},
  };
  for (const auto& c : cases) {
    if (c.operate != user->IsStateOn(SS_USE_ITEM)) user->ChangeSpecialState(SS_USE_ITEM, c.operate, false);
    EXPECT_EQ(auction.CheckAuctionItem(c.creature, c.item), c.result) << c.why;
  }
  CGsItem::DeleteItem(outside);
}

}  // namespace
