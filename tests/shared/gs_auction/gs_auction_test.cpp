// The auction's shared rules and records: deposits and commission, the
// level and price limits, the lot and storage forms, and a player's data
// read by kind, with counts that lie refused and the lists kept.
#include "shared/gs_auction/gs_auction.h"

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/shared_test_support.h"

class CGameSystemAuctionTest : public CGameSystemAuction {
  EV_OBJECT_DECLARE(CGameSystemAuctionTest)

 public:
  void Exit() override {}
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};
EV_OBJECT_IMPLEMENT(CGameSystemAuctionTest, CGameSystemAuction, 0, nullptr)

namespace {

class AuctionTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    gstest::SharedTest::SetUp();
    ASSERT_TRUE(items.Start());
    items.AddClass(SWORD).m_Value = 1000;
    lines.clear();
  }
  void TearDown() override {
    items.Stop();
    gstest::SharedTest::TearDown();
  }
  SAuctionItem Lot(uint64_t id) {
    SAuctionItem lot(items.system->CreateItem(SWORD, 0, 0, 0));
    lot.id = id;
    lot.ownerName = "ann";
    lot.basePrice = 100;
    return lot;
  }
  static std::string Saved(ev_base::EvMemPacket& p) {
    std::string s(static_cast<size_t>(p.GetSaveSize()), '\0');
    int size = static_cast<int>(s.size());
    EXPECT_TRUE(p.SaveToBuffer(&s[0], &size));
    s.resize(static_cast<size_t>(size));
    return s;
  }
  enum { SWORD = 41 };
  SItemTestSystem items;
};

TEST_F(AuctionTest, DepositsByPriceAndHours) {
  struct Case {
    uint32_t price;
    int hours;
    uint32_t deposit;
  } cases[] = {{100, 8, 16}, {10, 24, 360}, {10, 2, 30}, {10000, 12, 400}, {100000, 24, 48000}};
  for (const Case& c : cases)
    EXPECT_EQ(CGameSystemAuction::GetAuctionDeposit(c.price, c.hours), c.deposit) << c.price << " " << c.hours;
  CItemInstance* sword = items.system->CreateItem(SWORD, 0, 0, 0);
  EXPECT_EQ(CGameSystemAuction::GetItemAuctionDeposit(sword, 8), 48u) << "300 x 0.04 x 4";
  CGameCreature buyer;
  buyer.SetMoney(47);
  EXPECT_FALSE(CGameSystemAuction::CanPayItemAuctionDeposit(&buyer, sword, 8));
  buyer.SetMoney(48);
  EXPECT_TRUE(CGameSystemAuction::CanPayItemAuctionDeposit(&buyer, sword, 8));
  EXPECT_FALSE(CGameSystemAuction::CanPayAuctionDeposit(nullptr, 1, 8));
  CGsItem::DeleteItem(sword);
  CGameSystemAuctionTest auction;
  auction.m_commissionRate = 0.05f;
  EXPECT_EQ(auction.GetAfterCommission(1000), 950u);
  EXPECT_EQ(auction.GetAfterCommission(15), 14u) << "14.25 + 0.5 truncated";
}

TEST_F(AuctionTest, LimitsOfLevelAndPriceAndTheBuyOutOfZero) {
  CGameSystemAuctionTest auction;
  ASSERT_TRUE(auction.Init(nullptr));
  auction.m_itemMinPrice = 50;
  auction.m_itemMaxPrice = 500;
  auction.m_itemAucLevel = 10;
  CGameCreature c;
  c.GetData().m_level = 9;
  EXPECT_FALSE(auction.CanAuctionItem(&c));
  c.GetData().m_level = 10;
  EXPECT_TRUE(auction.CanAuctionItem(&c));
  EXPECT_FALSE(auction.CanBidItem(nullptr));
  EXPECT_TRUE(auction.IsAboveItemMinPrice(50, 0)) << "a buy-out of 0 passes";
  EXPECT_TRUE(auction.IsBelowItemMaxPrice(500, 0));
  EXPECT_FALSE(auction.IsAboveItemMinPrice(50, 49));
  EXPECT_FALSE(auction.IsBelowItemMaxPrice(500, 501));
  EXPECT_FALSE(auction.IsAboveItemMinPrice(49, 0));
  EXPECT_TRUE(auction.IsAbovePointMinPrice(0, 0));
  EXPECT_TRUE(auction.IsBelowPointMaxPrice(2000000000, 0));
  EXPECT_TRUE(CGameSystemAuction::IsBidEnough(10, 10));
  EXPECT_FALSE(CGameSystemAuction::IsBidEnough(9, 10));
}

TEST_F(AuctionTest, ReadingBidsReplacesThemAndKeepsTheOtherLists) {
  CUserAuction mine;
  mine.UpdateSale(Lot(1));
  mine.UpdateBid(Lot(2));
  SAuctionStorageItem money;
  money.id = 3;
  money.type = SAuctionStorageItem::TYPE_MONEY;
  money.money = 70;
  mine.UpdateStorage(money);
  // The server's bids: two lots.
  CUserAuction server;
  server.UpdateBid(Lot(7));
  server.UpdateBid(Lot(8));
  ev_base::EvMemPacket out(8192, 512);
  out.BeginWrite();
  ASSERT_TRUE(server.Serialize(&out, CUserAuction::KIND_BIDS));
  const std::string saved = Saved(out);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  ASSERT_TRUE(mine.Read(&in));
  ASSERT_EQ(mine.bids.size(), 2u);
  EXPECT_EQ(mine.bids[0].id, 7u);
  EXPECT_EQ(mine.bids[1].ownerName, "ann");
  ASSERT_NE(mine.bids[1].item, nullptr);
  EXPECT_EQ(mine.bids[1].item->m_ItemId, SWORD);
  ASSERT_EQ(mine.sales.size(), 1u);
  EXPECT_EQ(mine.sales[0].id, 1u);
  ASSERT_EQ(mine.storage.size(), 1u);
  EXPECT_EQ(mine.storage[0].money, 70);
  EXPECT_TRUE(mine.RemoveBid(7));
  EXPECT_FALSE(mine.RemoveBid(7));
  EXPECT_FALSE(mine.ReplaceSale(Lot(99)));
}

TEST_F(AuctionTest, ALyingCountOrABadEntryLeavesTheListsAsTheyWere) {
  CUserAuction mine;
  mine.UpdateSale(Lot(1));
  CUserAuction server;
  server.UpdateSale(Lot(5));
  ev_base::EvMemPacket out(8192, 512);
  out.BeginWrite();
  uint8_t kind = CUserAuction::KIND_SALES;
  out.SerializeValue(kind);
  uint32_t three = 3;  // one lot follows
  out.SerializeValue(three);
  ASSERT_TRUE(server.sales[0].Serialize(&out));
  const std::string saved = Saved(out);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  EXPECT_FALSE(mine.Read(&in));
  ASSERT_EQ(mine.sales.size(), 1u);
  EXPECT_EQ(mine.sales[0].id, 1u);

  SAuctionStorageItem none;
  none.type = SAuctionStorageItem::TYPE_NONE;
  ev_base::EvMemPacket p(1024, 64);
  p.BeginWrite();
  EXPECT_FALSE(none.Serialize(&p)) << "an entry of type 0 fails";
}

TEST_F(AuctionTest, TheBrowseConditionKeepsItsFieldsAndDefaults) {
  SAuctionCondition c;
  EXPECT_EQ(c.maxLevel, 999);
  EXPECT_EQ(c.party, 6);
  EXPECT_EQ(c.type, 1026);
  c.name = "sword";
  c.page = 3;
  ev_base::EvMemPacket out(1024, 64);
  out.BeginWrite();
  ASSERT_TRUE(c.Serialize(&out));
  const std::string saved = Saved(out);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  SAuctionCondition back;
  ASSERT_TRUE(back.Serialize(&in));
  EXPECT_EQ(back.name, "sword");
  EXPECT_EQ(back.page, 3);
  EXPECT_EQ(back.subType, 1026);
  ev_base::EvMemPacket cut(saved.data(), 3);
  EXPECT_FALSE(back.Serialize(&cut));
}

TEST_F(AuctionTest, TheSharedSystemIsAbstract) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGameSystemAuction"), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot instanciate abstract class CGameSystemAuction.")) << All();
  EXPECT_EQ(GetGsAuction(), nullptr);
}

}  // namespace

namespace {

TEST_F(AuctionTest, TheStoredLotKeepsItsFieldsAndItsItem) {
  SAuctionItem lot = Lot(7);
  lot.ownerId = 0x100000002ull;
  lot.ownerAccountId = 3;
  lot.buyerId = 4;
  lot.buyerAccountId = 5;
  lot.buyerName = "bob";
  lot.saleType = 2;
  lot.uniquePrice = 900;
  lot.bidPrice = 150;
  lot.passTime = 60;
  lot.duration = 24;
  lot.operationId = 99;
  lot.item->m_Count = 1;
  for (bool full : {true, false}) {
    ev_base::EvDict record;
    ASSERT_TRUE(lot.Save(record, full));
    EXPECT_EQ(record.Find("auctionitemid"), nullptr) << "the database assigns it";
    EXPECT_EQ(record.Find("opid") != nullptr, full);
    ASSERT_NE(record.Find("ownerid"), nullptr);
    EXPECT_EQ(record.Find("ownerid")->m_iType, ev_base::EVDICT_INT64);
    EXPECT_EQ(record.Find("baseprice")->m_iType, ev_base::EVDICT_INT);
    ev_base::EvDictValue* id = record.GetOrAdd("auctionitemid");
    id->m_iType = ev_base::EVDICT_INT64;
    id->m_data.i64 = 0x700000001ll;
    SAuctionItem read;
    ASSERT_TRUE(read.Load(record));
    ASSERT_NE(read.item, nullptr);
    EXPECT_EQ(read.item->m_ItemId, SWORD);
    EXPECT_NE(read.item, lot.item) << "a new item";
    EXPECT_EQ(read.id, 0x700000001ull);
    EXPECT_EQ(read.ownerId, lot.ownerId);
    EXPECT_EQ(read.ownerAccountId, 3u);
    EXPECT_EQ(read.ownerName, "ann");
    EXPECT_EQ(read.buyerId, 4u);
    EXPECT_EQ(read.buyerAccountId, 5u);
    EXPECT_EQ(read.buyerName, "bob");
    EXPECT_EQ(read.saleType, 2);
    EXPECT_EQ(read.basePrice, 100);
    EXPECT_EQ(read.uniquePrice, 900);
    EXPECT_EQ(read.bidPrice, 150);
    EXPECT_EQ(read.passTime, 60);
    EXPECT_EQ(read.duration, 24);
    EXPECT_EQ(read.operationId, full ? 99 : 0);
    read.Release();
  }
  // Without an item nothing is saved; a record without a usable instance
  // does not load.
  SAuctionItem empty;
  ev_base::EvDict none;
  EXPECT_FALSE(empty.Save(none, true));
  ev_base::EvDict record;
  ASSERT_TRUE(lot.Save(record, true));
  for (int bad = 0; bad < 3; ++bad) {
    ev_base::EvDict broken = record;
    if (bad == 0) broken.Remove("instance");
    if (bad == 1) broken.GetOrAdd("instance")->SetBufferBytes("", 0);
    if (bad == 2) broken.GetOrAdd("instance")->SetBufferBytes("\x03\x00\xff\xff\xff\x00\x00", 7);
    SAuctionItem read;
    EXPECT_FALSE(read.Load(broken)) << bad;
    EXPECT_EQ(read.item, nullptr) << bad;
  }
  lot.Release();
}

TEST_F(AuctionTest, TheStoredStorageEntryByType) {
  SAuctionStorageItem money;
  money.type = SAuctionStorageItem::TYPE_MONEY;
  money.roleId = 12;
  money.description = "sold";
  money.limitTime = 5000;
  money.reason = 3;
  money.money = 250;
  ev_base::EvDict record;
  ASSERT_TRUE(money.Save(record));
  ASSERT_NE(record.Find("instance"), nullptr) << "an empty string in packet form";
  SAuctionStorageItem read;
  ASSERT_TRUE(read.Load(record));
  EXPECT_EQ(read.type, SAuctionStorageItem::TYPE_MONEY);
  EXPECT_EQ(read.roleId, 12u);
  EXPECT_EQ(read.description, "sold");
  EXPECT_EQ(read.limitTime, 5000u);
  EXPECT_EQ(read.reason, 3);
  EXPECT_EQ(read.money, 250);
  EXPECT_EQ(read.item, nullptr);

  SAuctionStorageItem won;
  won.type = SAuctionStorageItem::TYPE_ITEM;
  won.item = items.system->CreateItem(SWORD, 0, 0, 0);
  ev_base::EvDict itemRecord;
  ASSERT_TRUE(won.Save(itemRecord));
  SAuctionStorageItem readItem;
  ASSERT_TRUE(readItem.Load(itemRecord));
  ASSERT_NE(readItem.item, nullptr);
  EXPECT_EQ(readItem.item->m_ItemId, SWORD);
  readItem.Release();
  itemRecord.Remove("instance");
  SAuctionStorageItem noItem;
  EXPECT_FALSE(noItem.Load(itemRecord)) << "an item entry needs its instance";
  won.Release();

  // Type 0 (and a type no entry has) neither saves nor loads.
  SAuctionStorageItem nothing;
  ev_base::EvDict unused;
  EXPECT_FALSE(nothing.Save(unused));
  for (int type : {0, 5}) {
    ev_base::EvDict typed = record;
    typed.GetOrAdd("bytetype")->m_data.i = type;
    SAuctionStorageItem r;
    EXPECT_FALSE(r.Load(typed)) << type;
  }
}

}  // namespace
