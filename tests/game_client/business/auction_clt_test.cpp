// The client's auction limits from section "auction": the two maxima capped,
// missing keys keeping the built-in values.
#include "gs_auction/gs_auction_clt.h"

#include <gtest/gtest.h>

#include "base/data/ev_ini.h"

namespace {

TEST(AuctionCltTest, TheLimitsComeFromTheAuctionSectionWithTheMaximaCapped) {
  struct Case {
    const char* what;
    const char* text;
    uint32_t itemMin, itemMax, pointMax;
    int32_t itemLevel;
  } cases[] = {
      {"no section", "[other]\nItemMaxPrice = 5\n", 0, 2000000000u, 2000000000u, 0},
      {"values", "[auction]\nItemMinPrice = 10\nItemMaxPrice = 5000\nPointMaxPrice = 300\nItemMinAucLevel = 20\n",
       10, 5000, 300, 20},
      {"maxima above the cap", "[auction]\nItemMaxPrice = 2100000000\nPointMaxPrice = 2000000001\n", 0,
       2000000000u, 2000000000u, 0},
  };
  for (const Case& c : cases) {
    ev_base::EvIni ini;
    ASSERT_TRUE(ini.LoadString(c.text)) << c.what;
    CGameSystemAuction_Clt auction;
    ASSERT_TRUE(auction.Init(&ini)) << c.what;
    EXPECT_EQ(auction.m_itemMinPrice, c.itemMin) << c.what;
    EXPECT_EQ(auction.m_itemMaxPrice, c.itemMax) << c.what;
    EXPECT_EQ(auction.m_pointMaxPrice, c.pointMax) << c.what;
    EXPECT_EQ(auction.m_itemAucLevel, c.itemLevel) << c.what;
  }
  CGameSystemAuction_Clt auction;
  EXPECT_FALSE(auction.OnUpdateAuction(nullptr));
}

}  // namespace

// ---- the auction window ----

#include <cstring>

#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "shared/gs_auction/auction_events.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_listbox.h"

namespace auction_window_test {

class AuctionWindowTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    moreSystems = "auction = CGameSystemAuction_Clt\n";
    ASSERT_NE(StartItems(), nullptr) << All();
    auction = FindGsAuctionClt();
    ASSERT_NE(auction, nullptr) << All();
    auction->m_pRemoteSender = &sender;
    MakeLocalUser();
  }
  void TearDown() override {
    if (auction) auction->m_pRemoteSender = &auction->m_Sender;
    itemclt::ItemClientTest::TearDown();
  }
  int32_t Command(ev_base::EvMemPacket& packet) {
    for (const SCmdEntry& e : auction->GetChannel().GetEntries())
      if (e.m_strName == "s2c_update_auc") return e.Call(&packet);
    ADD_FAILURE() << "no s2c_update_auc";
    return -1;
  }
  CGameSystemAuction_Clt* auction = nullptr;
};

TEST_F(AuctionWindowTest, TheServerOpensTheWindowWhoseStorageIsTakenAndWhoseBrowseSendsTheCondition) {
  CUiAuction* window = auction->GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsVisible());
  auction->ProcessEvent1(&g_evS2CUserViewStorageItem, EvArg('d', 5u));
  ASSERT_TRUE(window->IsVisible());
  EXPECT_EQ(window->GetList(), CUiAuction::LIST_STORAGE);
  EXPECT_EQ(window->GetLotList()->getLineCount(), 0);
  // The player's storage comes in the system's command: one money entry.
  CUserAuction data;
  SAuctionStorageItem money;
  money.id = 77;
  money.type = SAuctionStorageItem::TYPE_MONEY;
  money.money = 1234;
  money.description = "sold";
  data.storage.push_back(money);
  ev_base::EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(data.Serialize(&p, 4));
  p.BeginRead();
  EXPECT_EQ(Command(p), 0);
  ui::EvUiListBox* list = window->GetLotList();
  ASSERT_EQ(list->getLineCount(), 1);
  EXPECT_EQ(list->GetItemText(0, 0), "1234");
  EXPECT_EQ(list->GetItemText(0, 1), "sold");
  list->SelectRow(0);
  clienttest::ClickUiWidget("layWorld.frmAuction.btnGet");
  ASSERT_EQ(SentNames(), std::vector<std::string>{"EV_C2S_UserGetAucItem"});
  const std::vector<uint8_t>& body = sender.sent.back().body;
  // The packet argument carries the storage id's eight bytes.
  const uint64_t id = 77;
  const std::string idBytes(reinterpret_cast<const char*>(&id), 8);
  EXPECT_NE(std::string(body.begin(), body.end()).find(idBytes), std::string::npos);
  // A level that is no number sends no condition; the pages go forth and back.
  window->Field("edtName")->SetTextString("sword");
  window->Field("edtMinLevel")->SetTextString("1x");
  clienttest::ClickUiWidget("layWorld.frmAuction.btnBrowse");
  EXPECT_EQ(SentNames().size(), 1u);
  window->Field("edtMinLevel")->SetTextString("10");
  clienttest::ClickUiWidget("layWorld.frmAuction.btnBrowse");
  clienttest::ClickUiWidget("layWorld.frmAuction.btnNext");
  EXPECT_EQ(window->GetPage(), 1);
  clienttest::ClickUiWidget("layWorld.frmAuction.btnPrev");
  clienttest::ClickUiWidget("layWorld.frmAuction.btnPrev");
  EXPECT_EQ(window->GetPage(), 0);
  EXPECT_EQ(SentNames().size(), 4u) << "no page before the first";
  // The condition carries the name typed.
  const std::vector<uint8_t>& last = sender.sent.back().body;
  EXPECT_NE(std::string(last.begin(), last.end()).find("sword"), std::string::npos);
}

}  // namespace auction_window_test
