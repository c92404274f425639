// The chat protocol's definitions: names, formats, directions and sets, the
// module's anchor, and the item list of a message.
#include "chat_test_support.h"

#include "shared/gs_item/item_test_system.h"
#include "base/core/ev_clock.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_misc/gs_misc.h"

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

// ---- the server's send rules ----

// A limited world speaker talks freely up to 100000 lines; past them only
// with a horn (an item of type 66), which each further line uses up one of.
TEST_F(ItemListPlayerTest, PastTheFreeLinesALimitedWorldSpeakerNeedsAHornAndUsesItUp) {
  SPrivCfg* row = GetPrivCfg(0);
  const SPrivCfg saved = *row;
  row->worldChatLimit = true;
  user->SetPrivLevel(0);
  items.AddStackable(66, 2, 10, CHAT_HORN_ITEM_TYPE);
  struct Case {
    int32_t count;
    bool horn;
    bool allowed;
    int32_t after;
    bool consumed;
  } cases[] = {
      {0, false, true, 1, false},
      {CHAT_WORLD_FREE_LINES - 1, false, true, CHAT_WORLD_FREE_LINES, false},
      {CHAT_WORLD_FREE_LINES, false, false, CHAT_WORLD_FREE_LINES, false},
      {CHAT_WORLD_FREE_LINES, true, true, CHAT_WORLD_FREE_LINES + 1, true},  // over the line once counted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    user->GetBag()->RemoveAllItems(true, true);
    if (c.horn) {
      CItemInstance* horn = items.system->CreateItem(66, 0, 0, 0);
      ASSERT_TRUE(user->GetBag()->AddItem(horn, false, 0));
    }
    user->m_worldChatCount = c.count;
    EXPECT_EQ(CheckChannelSpeak(user, CHAT_WORLD_CHANNEL), c.allowed);
    EXPECT_EQ(user->m_worldChatCount, c.after);
    bool consumed = !c.consumed;
    EXPECT_TRUE(ConsumeWorldChatItem(user, CHAT_WORLD_CHANNEL, &consumed));
    EXPECT_EQ(consumed, c.consumed);
    if (c.horn) {
      CItemInstance* left = user->GetBag()->FindItemByResId(66);
      ASSERT_NE(left, nullptr);
      EXPECT_EQ(left->m_Count, 1) << "one of the two horns is used";
    }
  }
  // Without the limit, and on other channels, every line goes out uncounted.
  row->worldChatLimit = false;
  user->m_worldChatCount = CHAT_WORLD_FREE_LINES + 5;
  EXPECT_TRUE(CheckChannelSpeak(user, CHAT_WORLD_CHANNEL));
  EXPECT_TRUE(CheckChannelSpeak(user, 3));
  EXPECT_EQ(user->m_worldChatCount, CHAT_WORLD_FREE_LINES + 5);
  *row = saved;
  user->SetPrivLevel(0);
}

// A player without privileges speaks on the guild channel once per
// interval; a refusal is told on the system channel with the interval.
TEST_F(ItemListPlayerTest, TheGuildChannelTakesOneLineAnIntervalFromAPlayerWithoutPrivileges) {
  ScopedChatRecorder chat;
  const uint32_t savedNow = EvNowTime;
  const int32_t interval = GetGameSwitches().factionChatLimitTime;
  user->SetPrivLevel(0);
  EvNowTime = 100000;
  user->m_lastFactionChatTime = 0;
  EXPECT_TRUE(CheckChannelSpeak(user, CHAT_FACTION_CHANNEL));
  EXPECT_EQ(user->m_lastFactionChatTime, 100000u);
  EvNowTime += static_cast<uint32_t>(interval);
  EXPECT_FALSE(CheckChannelSpeak(user, CHAT_FACTION_CHANNEL)) << "exactly the interval is not past it";
  ASSERT_EQ(chat.Calls().size(), 1u);
  EXPECT_EQ(chat.Calls()[0].channel, CHANNEL_SYSTEM);
  EXPECT_EQ(chat.Calls()[0].flags, CHAT_MSG_WINDOW);
  EXPECT_EQ(chat.Calls()[0].target, static_cast<CGameCreature*>(user));
  EXPECT_EQ(user->m_lastFactionChatTime, 100000u);
  EvNowTime += 1;
  EXPECT_TRUE(CheckChannelSpeak(user, CHAT_FACTION_CHANNEL));
  // A privileged player is never held back.
  user->SetPrivLevel(1);
  EXPECT_TRUE(CheckChannelSpeak(user, CHAT_FACTION_CHANNEL));
  EXPECT_EQ(chat.Calls().size(), 1u);
  user->SetPrivLevel(0);
  EvNowTime = savedNow;
}

}  // namespace
