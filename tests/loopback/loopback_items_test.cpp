// The test server's item writer against the client's readers: an item with
// every field, bag lists and a container written by the server read back
// alike, and the starting inventory written the same by both ends.
#include "support/loopback/loopback_items.h"

#include <gtest/gtest.h>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/shared_test_support.h"

namespace {

using ev_base::EvMemPacket;

class LoopbackItemsTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    SharedTest::SetUp();
    ASSERT_TRUE(items.Start());
    items.AddClass(10, 5);
    items.AddStackable(11, 1, 20);
    items.AddStackable(12, 1, 20).m_bTaskItem = true;
  }
  void TearDown() override {
    items.Stop();
    SharedTest::TearDown();
  }
  static LoopbackItem Rich() {
    LoopbackItem i;
    i.itemId = 10;
    i.params = {5, -6, 7};
    i.binParams = {"one", std::string(255, 'z')};
    i.bind = 3;
    i.expireTime = 1900000000u;
    i.attribId = 44;
    i.attribNum = 2;
    i.attribDelta = -7;
    i.holes = 2;
    i.enchant = 301;
    i.dbId = 0x0102030405060708ull;
    i.serial = 4242;
    i.count = 0;
    i.smithLevel = 9;
    i.gemAttrib[1] = 55;
    i.gemValue[1] = 0xdeadbeef;
    i.locked = 1;
    i.mark = 1;
    i.smithingFailScript = 6;
    i.unlockRequestTime = 77;
    return i;
  }
  static void ExpectAlike(const LoopbackItem& w, const CItemInstance& r) {
    EXPECT_EQ(r.m_ItemId, w.itemId);
    EXPECT_EQ(std::vector<int32_t>(r.m_Param.begin(), r.m_Param.end()), w.params);
    ASSERT_EQ(r.m_BinParam.Count(), static_cast<int>(w.binParams.size()));
    for (int i = 0; i < r.m_BinParam.Count(); ++i)
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.m_BinParam.Data(i)), r.m_BinParam.Size(i)),
                w.binParams[static_cast<size_t>(i)]);
    EXPECT_EQ(r.m_Bind, w.bind);
    EXPECT_EQ(r.m_ExpireTime, w.expireTime);
    EXPECT_EQ(r.m_AttribId, w.attribId);
    EXPECT_EQ(r.m_AttribNum, w.attribNum);
    EXPECT_EQ(r.m_AttribDelta, w.attribDelta);
    EXPECT_EQ(r.m_HoleCount, w.holes);
    EXPECT_EQ(r.m_EnchantAttrib, w.enchant);
    EXPECT_EQ(r.m_DbId, w.dbId);
    EXPECT_EQ(r.m_Serial, w.serial);
    EXPECT_EQ(r.m_SmithLevel, w.smithLevel);
    for (int g = 0; g < 3; ++g) {
      EXPECT_EQ(r.m_Gems[g].attrib, w.gemAttrib[g]);
      EXPECT_EQ(r.m_Gems[g].value, w.gemValue[g]);
    }
    EXPECT_EQ(r.m_Locked, w.locked);
    EXPECT_EQ(r.m_Mark, w.mark);
    EXPECT_EQ(r.m_SmithingMax, w.smithingMax);
    EXPECT_EQ(r.m_SmithingFailOnHistory, w.smithingFailOnHistory);
    EXPECT_EQ(r.m_SmithingFailScript, w.smithingFailScript);
    EXPECT_EQ(r.m_UnlockRequestTime, w.unlockRequestTime);
  }
  SItemTestSystem items;
};

TEST_F(LoopbackItemsTest, AnItemFromTheServerReadsBackFieldForFieldAndBothWritersAgree) {
  const LoopbackItem sent = Rich();
  EvMemPacket p(2048, 8);
  p.BeginWrite();
  LoopbackWriteItem(p, sent);
  ASSERT_FALSE(p.IsError());
  const std::string server(reinterpret_cast<const char*>(p.GetByteBuffer()), p.GetBytePosition());
  p.BeginRead();
  CItemInstance got;
  ASSERT_TRUE(got.Serialize(p));
  EXPECT_EQ(p.GetBytePosition(), static_cast<int>(server.size())) << "every byte read";
  ExpectAlike(sent, got);
  EXPECT_EQ(got.ComputeMask(true), LoopbackItemMask(sent));
  EvMemPacket again(2048, 8);
  again.BeginWrite();
  ASSERT_TRUE(got.Serialize(again));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetByteBuffer()), again.GetBytePosition()), server);
  // A bare item is the client's fresh twelve-byte record.
  LoopbackItem bare;
  bare.itemId = 11;
  p.BeginWrite();
  LoopbackWriteItem(p, bare);
  EXPECT_EQ(p.GetBytePosition(), 12);
  p.BeginRead();
  CItemInstance one;
  ASSERT_TRUE(one.Serialize(p));
  EXPECT_EQ(one.m_Count, 1) << "a countable item without count holds one";
}

TEST_F(LoopbackItemsTest, AContainerFromTheServerFillsTheClientsBagsAndCooldowns) {
  std::vector<LoopbackBag> bags = LoopbackStartingBags();
  bags[0].items[{1, 4}] = Rich();
  LoopbackItem potion;
  potion.itemId = 11;
  potion.count = 7;
  potion.serial = 5;
  bags[0].items[{0, 0}] = potion;
  LoopbackItem quest;
  quest.itemId = 12;
  quest.serial = 6;
  bags[1].items[{4, 5}] = quest;
  LoopbackBag big;
  big.rows = big.columns = 6;
  bags.push_back(big);
  EvMemPacket p(8192, 512);
  p.BeginWrite();
  LoopbackWriteContainer(p, bags, {{11, 2500}, {900, 0}});
  ASSERT_FALSE(p.IsError());
  const int written = p.GetBytePosition();
  EvNowTick = 70000;
  p.BeginRead();
  CItemContainer got;
  got.Serialize(p, 0);
  ASSERT_FALSE(p.IsError());
  EXPECT_EQ(p.GetBytePosition(), written) << "every byte read";
  ASSERT_EQ(got.GetBagCount(), 3);
  EXPECT_TRUE(got.GetBag(1)->IsTaskBag());
  EXPECT_EQ(got.GetBag(2)->GetRows(), 6);
  ExpectAlike(bags[0].items[{1, 4}], *got.GetItem(0, 1, 4));
  EXPECT_EQ(got.GetItem(0, 0, 0)->m_Count, 7);
  EXPECT_EQ(got.GetItemBySerial(6), got.GetItem(1, 4, 5));
  EXPECT_EQ(got.GetUsedSlotCount(true, true), 3);
  EXPECT_EQ(got.GetItemCds().at(11), 72500u);
  EXPECT_EQ(got.GetItemCds().at(900), 70000u);
  got.Destroy();
}

TEST_F(LoopbackItemsTest, ANewCharactersInventoryIsTheSameBytesFromBothEnds) {
  EvMemPacket server(256, 128), client(256, 128);
  server.BeginWrite();
  LoopbackWriteContainer(server, LoopbackStartingBags(), {});
  CItemContainer carried(nullptr);
  client.BeginWrite();
  carried.Serialize(client, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(server.GetByteBuffer()), server.GetBytePosition()),
            std::string(reinterpret_cast<const char*>(client.GetByteBuffer()), client.GetBytePosition()));
  EXPECT_EQ(server.GetBitPosition(), 60);
  EXPECT_EQ(client.GetBitPosition(), 60);
  carried.Destroy();
}

}  // namespace
