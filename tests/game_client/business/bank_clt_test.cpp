// The warehouse client's handling of the server's records: a warehouse that
// does not read is reset, never half-filled; items that do not read or name
// a slot the warehouse lacks are dropped; the balance keeps its cap. And the
// shop client's answer to an NPC without a shop.
#include "gs_bank/gs_bank_clt.h"

#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_business/gs_business_clt.h"
#include "shared/gs_bank/item_bank.h"
#include "shared/gs_creature/game_user.h"

namespace {

class BankCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr);
    MakeLocalUser();
    ASSERT_TRUE(bank.Init(nullptr)) << All();
  }
  static std::string Saved(ev_base::EvMemPacket& p) {
    std::string s(static_cast<size_t>(p.GetSaveSize()), '\0');
    int size = static_cast<int>(s.size());
    EXPECT_TRUE(p.SaveToBuffer(&s[0], &size));
    s.resize(static_cast<size_t>(size));
    return s;
  }
  CGsBankClt bank;
};

TEST_F(BankCltTest, AWarehouseThatDoesNotReadIsResetAndTheWindowStillOpens) {
  CItemBank* mine = user->m_pBank;
  ASSERT_TRUE(mine->PutItemAt(NewItem(itemclt::SWORD), 0, 0, 0, 0));
  mine->SetMoney(50);
  // Three bags announced, none follows.
  ev_base::EvMemPacket p(256, 16);
  p.BeginWrite();
  uint8_t three = 3;
  p.SerializeValue(three);
  const std::string cut = Saved(p);
  ev_base::EvMemPacket in(cut.data(), static_cast<int>(cut.size()));
  bank.Event_BankData(&in, 1);
  EXPECT_TRUE(bank.IsShown());
  ASSERT_EQ(mine->GetBagCount(), 1);
  EXPECT_EQ(mine->GetItem(0, 0, 0), nullptr);
  EXPECT_EQ(mine->GetMoney(), 0u);
  bank.Event_BankData(nullptr, 1);
}

TEST_F(BankCltTest, ItemsThatDoNotReadOrFitAreDroppedAndTheBalanceKeepsItsCap) {
  CItemBank* mine = user->m_pBank;
  ev_base::EvMemPacket record(4096, 256);
  CItemInstance* sword = NewItem(itemclt::SWORD);
  Record(sword, record);
  bank.Event_BankItemAdded(0, 9, 9, &record);
  EXPECT_EQ(mine->GetItem(0, 0, 0), nullptr) << "no such slot";
  Record(sword, record);
  bank.Event_BankItemAdded(0, 3, 5, &record);
  ASSERT_NE(mine->GetItem(0, 3, 5), nullptr);
  EXPECT_EQ(mine->GetItem(0, 3, 5)->m_ItemId, itemclt::SWORD);
  ev_base::EvMemPacket junk(16, 4);
  junk.BeginWrite();
  junk.BeginRead();
  bank.Event_BankItemUpdate(0, 3, 5, &junk);
  EXPECT_NE(mine->GetItem(0, 3, 5), nullptr) << "a record that does not read changes nothing";
  bank.Event_BankItemExchangeGrid(0, 3, 5, 0, 0, 0);
  EXPECT_NE(mine->GetItem(0, 0, 0), nullptr);
  bank.Event_BankItemRemoved(0, 0, 0);
  EXPECT_EQ(mine->GetItem(0, 0, 0), nullptr);
  bank.Event_BankMoneyUpdated(2000000000);
  bank.Event_BankMoneyUpdated(2000000001);
  EXPECT_EQ(mine->GetMoney(), 2000000000u);
  CGsItem::DeleteItem(sword);
}

// The shop client without a shop table.
class CShopCltWithoutTable : public CGameSystemBusinessClt {
 public:
  bool InitShared(ev_base::EvIni*) override { return true; }
};

TEST_F(BankCltTest, AnNpcWithoutAShopOpensNothing) {
  CShopCltWithoutTable business;
  ASSERT_TRUE(business.Init(nullptr)) << All();
  business.Event_OpenNpcShop(999, 5, nullptr);
  ASSERT_NE(business.GetUiNpcShop(), nullptr);
  EXPECT_FALSE(business.GetUiNpcShop()->IsVisible());
  EXPECT_FALSE(business.IsSelling());
  EXPECT_EQ(business.GetSellPrice(nullptr), 0u);
}

}  // namespace
