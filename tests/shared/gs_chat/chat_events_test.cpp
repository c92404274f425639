// The chat protocol's definitions: names, formats, directions and sets, the
// module's anchor, and the item list of a message.
#include "chat_test_support.h"

#include "shared/gs_item/item_test_system.h"

namespace {

using namespace chattest;

TEST(ChatEvents, EachEventHasItsFormatDirectionAndSet) {
  struct Case {
    const EvEvent* event;
    const char* name;
    const char* format;
    uint32_t flags;
    bool network;
  } cases[] = {
      {&g_evC2SChat, "c2s_chat", "isS", 0x100, true},
      {&g_evC2SChatWithItem, "c2s_chat_with_item", "isSim", 0x100, true},
      {&g_evS2CChat, "s2c_chat", "ccdsS", 0x200, true},
      {&g_evS2CChatWithItem, "s2c_chat_with_item", "ccdsSim", 0x200, true},
      {&g_evS2CSystemChat, "s2c_system_chat", "cS", 0x200, true},
      {&g_evS2CSystemChatWithItem, "s2c_system_chat_with_item", "cSim", 0x200, true},
      {&g_evS2CSystemChatCenter, "s2c_system_chat_center", "cS", 0x200, true},
      {&g_evS2CNextMsgIsGm, "s2c_next_msg_is_gm", "", 0x200, true},
      {&g_evS2CListenChat, "s2c_listen_chat", "ccssS", 0x200, true},
      {&g_evGmLogin, "gm_login", "Ibss", 0, false},
      {&g_evDisplayItemInChat, "cev_display_item_in_chat", "p", 0, false},
      {&g_evItemAddToChat, "item_add_to_chat", "dss", 0, false},
  };
  int network = 0;
  for (const Case& c : cases) {
    EXPECT_STREQ(c.event->GetName(), c.name);
    EXPECT_STREQ(c.event->GetFormat(), c.format) << c.name;
    EXPECT_EQ(c.event->GetFlags(), c.flags) << c.name;
    EXPECT_EQ(c.event->IsNetwork(), c.network) << c.name;
    EXPECT_EQ(EvEvent::Find(c.name), c.event) << c.name << ": one definition";
    network += c.network;
  }
  EXPECT_EQ(GetChatNetEventCount(), network);
  EXPECT_FALSE(EvEvent::HasDefinitionError()) << EvEvent::GetDefinitionError();
}

TEST(ItemListPacketTest, StartsEmptyAndResetsToEmpty) {
  ItemListPacket list;
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetPacket().GetBytePosition(), 0);
  list.GetPacket().WriteBytes("abcd", 4);
  list.count = 2;
  list.Reset();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetPacket().GetBytePosition(), 0);
  EXPECT_FALSE(list.AddItem(nullptr));
  EXPECT_EQ(list.GetCount(), 0);
}

class ItemListPlayerTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    LoadAll();
    MakeWorld();
    ASSERT_TRUE(items.Start());
    items.AddClass(5, 5);
    user = world->CreateUser();
    ASSERT_NE(user, nullptr);
  }
  void TearDown() override {
    for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) world->DestroyObject(c, true);
    items.Stop();
    ChatTest::TearDown();
  }
  SItemTestSystem items;
  CGameUser* user = nullptr;
};

TEST_F(ItemListPlayerTest, AnItemTheBagsAndEquipmentDoNotHoldIsNotAdded) {
  CItemInstance* sword = items.system->CreateItem(5, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  const uint32_t serial = sword->m_Serial;
  ASSERT_TRUE(user->GetBag()->AddItem(sword, false, 0));
  EXPECT_EQ(ChatFindPlayerItem(user, serial), sword);
  EXPECT_EQ(ChatFindPlayerItem(user, serial + 1), nullptr);
  EXPECT_EQ(ChatFindPlayerItem(nullptr, serial), nullptr);
  ItemListPacket list;
  EXPECT_FALSE(list.AddItemBySerial(user, serial + 1));
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetPacket().GetBytePosition(), 0);
}

// The list holds each item's network record, as the item itself writes it;
// a worn item is found as well as a carried one.
TEST_F(ItemListPlayerTest, ItemsFromTheBagsAndTheEquipmentAreWrittenInTheirNetworkForm) {
  CItemInstance* carried = items.system->CreateItem(5, 0, 0, 0);
  CItemInstance* worn = items.system->CreateItem(5, 0, 0, 0);
  ASSERT_TRUE(carried && worn);
  const uint32_t carriedSerial = carried->m_Serial, wornSerial = worn->m_Serial;
  ASSERT_TRUE(user->GetBag()->AddItem(carried, false, 0));
  ASSERT_TRUE(user->GetEquipments()->EquipAt(worn, 3, false, 0));
  ItemListPacket list;
  ASSERT_TRUE(list.AddItemBySerial(user, carriedSerial));
  ASSERT_TRUE(list.AddItemBySerial(user, wornSerial));
  EXPECT_EQ(list.GetCount(), 2);
  ev_base::EvMemPacket expected;
  expected.BeginWrite();
  ASSERT_TRUE(carried->Serialize(expected));
  ASSERT_TRUE(worn->Serialize(expected));
  EXPECT_EQ(cretest::WrittenBytes(list.GetPacket()), cretest::WrittenBytes(expected));
}

TEST_F(ItemListPlayerTest, AnItemLinkIsNamedAfterTheItem) {
  items.classes->Add(5).m_Name = "Sword";
  CItemInstance* sword = items.system->CreateItem(5, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  std::string name;
  ASSERT_TRUE(ChatItemName(sword, &name));
  EXPECT_EQ(name, "Sword");
  EXPECT_FALSE(ChatItemName(nullptr, &name));
  CGsItem::DeleteItem(sword);
}

}  // namespace
