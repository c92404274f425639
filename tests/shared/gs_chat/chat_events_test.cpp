// The chat protocol's definitions: names, formats, directions and sets, the
// module's anchor, and the item list of a message.
#include "chat_test_support.h"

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

class ItemListPlayerTest : public ChatTest {};

TEST_F(ItemListPlayerTest, AnItemTheBagsAndEquipmentDoNotHoldIsNotAdded) {
  LoadAll();
  MakeWorld();
  CGameUser* user = world->CreateUser();
  CItemInstance sword;
  sword.serial = 77;
  user->GetBag()->AddItem(sword);
  EXPECT_EQ(ChatFindPlayerItem(user, 77)->serial, 77u);
  EXPECT_EQ(ChatFindPlayerItem(user, 78), nullptr);
  EXPECT_EQ(ChatFindPlayerItem(nullptr, 77), nullptr);
  ItemListPacket list;
  EXPECT_FALSE(list.AddItemBySerial(user, 78));
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
