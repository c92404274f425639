// The shared contact list: limits, how kinds combine, the oldest enemy
// making room, removal, kill counters, and the record and list formats.
#include "shared/gs_friend/gs_friend.h"

#include <gtest/gtest.h>

#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_friend/contact_events.h"
#include "shared/shared_test_support.h"
#include "support/fixed_server_time.h"

using ev_base::EvMemPacket;

namespace {

class ContactTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    gstest::SharedTest::SetUp();
    SetServerTime(1000);
    list.m_ownerRoleId = 1;
    list.m_ownerFaction = 2;
  }
  static SContact Entry(uint64_t role, const std::string& name, uint32_t kind, uint8_t faction = 2) {
    SContact c;
    c.mask = CONTACT_FIELD_ALL;
    c.roleId = role;
    c.name = name;
    c.kind = kind;
    c.faction = faction;
    return c;
  }
  CContactList list;
};

TEST_F(ContactTest, LimitsPerKind) {
  const struct {
    uint32_t kind;
    int limit;
  } limits[] = {{1, 50}, {2, 20}, {4, 50}, {3, 0}, {8, 0}, {0, 0}};
  for (const auto& l : limits) EXPECT_EQ(GetContactLimit(l.kind), l.limit) << l.kind;
  EXPECT_TRUE(list.IsFull(8)) << "a kind without a limit is always full";
}

TEST_F(ContactTest, TheOwnerChecksRefuseSelfAndAFriendOfAnotherFaction) {
  EXPECT_EQ(list.Add(Entry(1, "me", CONTACT_FRIEND), true), CONTACT_ERR_SELF);
  EXPECT_EQ(list.Add(Entry(2, "other", CONTACT_FRIEND, 3), true), CONTACT_ERR_FACTION);
  EXPECT_EQ(list.Add(Entry(2, "other", CONTACT_ENEMY, 3), true), CONTACT_OK) << "only friends share a faction";
  EXPECT_EQ(list.Add(Entry(1, "me", CONTACT_FRIEND), false), CONTACT_OK) << "the check is off";
  EXPECT_EQ(list.At(0).time, 1000u) << "stamped with the server time";
}

TEST_F(ContactTest, AFullBlockListRefusesAndAFullFriendListToo) {
  for (int i = 0; i < 20; ++i) ASSERT_EQ(list.Add(Entry(10 + i, "b" + std::to_string(i), CONTACT_BLOCK), true), 0);
  EXPECT_EQ(list.Add(Entry(99, "late", CONTACT_BLOCK), true), CONTACT_ERR_LIST_FULL);
  EXPECT_EQ(list.CountByKind(CONTACT_BLOCK), 20);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(list.Add(Entry(100 + i, "f" + std::to_string(i), CONTACT_FRIEND), true), 0);
  EXPECT_EQ(list.Add(Entry(99, "late", CONTACT_FRIEND), true), CONTACT_ERR_LIST_FULL);
}

TEST_F(ContactTest, AFiftyFirstEnemyReplacesTheOldestEnemyOnly) {
  // The oldest enemy is also blocked: it is never the one removed.
  SetServerTime(10);
  ASSERT_EQ(list.Add(Entry(5, "both", CONTACT_BLOCK), true), 0);
  ASSERT_EQ(list.Add(Entry(5, "both", CONTACT_ENEMY), true), 0);
  for (int i = 0; i < 49; ++i) {
    SetServerTime(100 + static_cast<uint32_t>((i * 7) % 49));  // stamps out of order
    ASSERT_EQ(list.Add(Entry(20 + i, "e" + std::to_string(i), CONTACT_ENEMY), true), 0);
  }
  ASSERT_TRUE(list.IsFull(CONTACT_ENEMY));
  SetServerTime(500);
  EXPECT_EQ(list.Add(Entry(90, "new", CONTACT_ENEMY), true), CONTACT_OK);
  EXPECT_EQ(list.CountByKind(CONTACT_ENEMY), 50);
  EXPECT_EQ(list.GetKindByName("both"), 6u);
  EXPECT_EQ(list.GetKindByName("e0"), 0u) << "stamped 100, the oldest enemy-only entry";
  EXPECT_EQ(list.GetKindByName("e7"), 4u);
  EXPECT_EQ(list.GetKindByName("new"), 4u);
}

TEST_F(ContactTest, AFullEnemyListOfBlockedEnemiesHasNoRoom) {
  // Build 50 block+enemy entries through the list format (the block limit
  // would refuse them one by one).
  CContactList source;
  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  p.BeginWrite();
  uint8_t format = 2;
  int32_t count = 50;
  p.SerializeValue(format);
  p.SerializeValue(count);
  for (int i = 0; i < 50; ++i) Entry(10 + i, "x" + std::to_string(i), 6).Write(p, CONTACT_FIELD_ALL);
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), nullptr, 0);
  ASSERT_TRUE(source.Read(in));
  EXPECT_EQ(source.Add(Entry(99, "new", CONTACT_ENEMY), false), CONTACT_ERR_NO_ROOM);
  EXPECT_EQ(source.Count(), 50);
}

TEST_F(ContactTest, KindsMergeExceptWithAFriend) {
  const struct {
    uint32_t first, second;
    int32_t result;
    uint32_t kinds;
  } cases[] = {
      {CONTACT_BLOCK, CONTACT_ENEMY, CONTACT_OK, 6},
      {CONTACT_ENEMY, CONTACT_BLOCK, CONTACT_OK, 6},
      {CONTACT_BLOCK, CONTACT_FRIEND, CONTACT_ERR_ALREADY, 2},
      {CONTACT_FRIEND, CONTACT_ENEMY, CONTACT_ERR_ALREADY, 1},
      {CONTACT_ENEMY, CONTACT_ENEMY, CONTACT_ERR_ALREADY, 4},
  };
  for (const auto& c : cases) {
    CContactList l;
    SetServerTime(10);
    ASSERT_EQ(l.Add(Entry(5, "x", c.first), false), 0);
    SetServerTime(20);
    SContact second = Entry(5, "x", c.second);
    second.killCount = 3;
    second.killedCount = 4;
    EXPECT_EQ(l.Add(second, false), c.result) << c.first << "+" << c.second;
    EXPECT_EQ(l.GetKindByRoleId(5), c.kinds) << c.first << "+" << c.second;
    EXPECT_EQ(l.Count(), 1);
    if (c.result == CONTACT_OK && (c.second & CONTACT_ENEMY)) {
      EXPECT_EQ(l.At(0).killCount, 3);
      EXPECT_EQ(l.At(0).killedCount, 4);
      EXPECT_EQ(l.At(0).time, 20u) << "the merge updates the stamp";
    }
  }
}

TEST_F(ContactTest, RemovingTheEnemyKindKeepsABlockedEntryWithClearedCounters) {
  ASSERT_EQ(list.Add(Entry(5, "x", CONTACT_BLOCK), true), 0);
  SContact enemy = Entry(5, "x", CONTACT_ENEMY);
  enemy.killCount = 7;
  ASSERT_EQ(list.Add(enemy, true), 0);
  EXPECT_EQ(list.Remove(Entry(0, "x", CONTACT_ENEMY)), CONTACT_OK);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.At(0).kind, 2u);
  EXPECT_EQ(list.At(0).killCount, 0);
  EXPECT_EQ(list.Remove(Entry(0, "x", CONTACT_BLOCK)), CONTACT_OK);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Remove(Entry(0, "x", CONTACT_BLOCK)), CONTACT_ERR_NOT_EXIST);
}

TEST_F(ContactTest, KillCountersStopAtTenThousand) {
  SContact e = Entry(5, "x", CONTACT_ENEMY);
  e.killCount = 9999;
  e.killedCount = 10000;
  ASSERT_EQ(list.Add(e, true), 0);
  list.AddKillCount(5);
  list.AddKillCount(5);
  list.AddKilledCount(5);
  list.AddKillCount(77);
  EXPECT_EQ(list.At(0).killCount, 10000);
  EXPECT_EQ(list.At(0).killedCount, 10000);
}

TEST_F(ContactTest, LookUpsCopyTheFirstMatchingEntry) {
  ASSERT_EQ(list.Add(Entry(5, "abc", CONTACT_BLOCK), true), 0);
  SContact out;
  out.kind = 99;
  EXPECT_FALSE(list.FindByName("abc", &out, CONTACT_FRIEND));
  EXPECT_EQ(out.kind, 0u) << "cleared first";
  EXPECT_TRUE(list.FindByName("abc", &out, CONTACT_BLOCK | CONTACT_ENEMY));
  EXPECT_EQ(out.roleId, 5u);
  EXPECT_FALSE(list.FindByName("ab", &out, 7)) << "equal length";
  EXPECT_TRUE(list.FindByRoleId(5, &out, 7));
  EXPECT_EQ(list.GetKindByName("abcd"), 0u);
  std::vector<SContact> blocked;
  list.List(CONTACT_BLOCK, &blocked);
  EXPECT_EQ(blocked.size(), 1u);
}

TEST_F(ContactTest, UpdateTakesTheFieldsOfTheMaskAndStampsTheTime) {
  ASSERT_EQ(list.Add(Entry(5, "x", CONTACT_FRIEND), true), 0);
  SetServerTime(2000);
  SContact u;
  u.mask = CONTACT_FIELD_ONLINE | CONTACT_FIELD_NUMBER;
  u.roleId = 5;
  u.online = 1;
  u.number = 33;
  u.name = "ignored";
  EXPECT_EQ(list.Update(u), 0);
  EXPECT_EQ(list.At(0).online, 1);
  EXPECT_EQ(list.At(0).number, 33);
  EXPECT_EQ(list.At(0).name, "x");
  EXPECT_EQ(list.At(0).time, 1000u) << "no time bit";
  u.roleId = 6;
  EXPECT_EQ(list.Update(u), -1);
}

TEST_F(ContactTest, TheRecordCarriesOnlyTheCallersMask) {
  SContact c = Entry(0x1122334455667788ull, "Bo", 4);
  c.time = 0x01020304;
  c.killCount = 2;
  c.killedCount = 3;
  c.online = 1;
  c.party = 9;
  c.text = "hi";
  c.number = 40;
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(c.Write(p, CONTACT_FIELD_KILLS | CONTACT_FIELD_NAME));
  const std::string bytes(reinterpret_cast<const char*>(p.GetByteBuffer()), p.GetBytePosition());
  const std::string expected("\x24\x00\x00\x00\x88\x77\x66\x55\x44\x33\x22\x11\x02\x00\x03\x00\x03\x00"
                             "Bo\x00",
                             21);
  EXPECT_EQ(bytes, expected);
  p.BeginWrite();
  ASSERT_TRUE(c.Write(p, CONTACT_FIELD_ALL));
  EvMemPacket in;
  in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), nullptr, 0);
  SContact back;
  ASSERT_TRUE(back.Read(in));
  EXPECT_EQ(back.roleId, c.roleId);
  EXPECT_EQ(back.time, c.time);
  EXPECT_EQ(back.killedCount, 3);
  EXPECT_EQ(back.kind, 4u);
  EXPECT_EQ(back.online, 1);
  EXPECT_EQ(back.name, "Bo");
  EXPECT_EQ(back.text, "hi");
  EXPECT_EQ(back.number, 40);
  EXPECT_EQ(back.party, 9);
  EXPECT_EQ(in.GetBytePosition(), p.GetBytePosition());
}

TEST_F(ContactTest, ListBlocksOfAnotherFormatOrWithLyingCountsLeaveTheListEmpty) {
  ASSERT_EQ(list.Add(Entry(5, "x", CONTACT_FRIEND), true), 0);
  ASSERT_EQ(list.Add(Entry(6, "y", CONTACT_ENEMY), true), 0);
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(list.Write(p, CONTACT_FIELD_ALL));
  const std::string whole(reinterpret_cast<const char*>(p.GetByteBuffer()), p.GetBytePosition());
  std::string format1 = whole;
  format1[0] = 1;
  std::string lying = whole;
  lying[1] = 9;
  std::string negative = whole;
  negative[4] = '\x80';
  const struct {
    const char* what;
    std::string bytes;
    bool ok;
    int count;
  } cases[] = {
      {"whole", whole, true, 2},
      {"format 1", format1, false, 0},
      {"lying count", lying, false, 0},
      {"negative count", negative, false, 0},
      {"ends mid-entry", whole.substr(0, whole.size() - 2), false, 0},
      {"empty", std::string(), false, 0},
  };
  for (const auto& c : cases) {
    CContactList l;
    ASSERT_EQ(l.Add(Entry(9, "old", CONTACT_BLOCK), false), 0);
    EvMemPacket in;
    in.LoadRaw(c.bytes.data(), static_cast<int>(c.bytes.size()), nullptr, 0);
    EXPECT_EQ(l.Read(in), c.ok) << c.what;
    EXPECT_EQ(l.Count(), c.count) << c.what;
  }
}

TEST_F(ContactTest, TheSharedClassIsAbstractAndTheEventsAreDeclared) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CContactInfo"), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot instanciate abstract class CContactInfo.")) << All();
  EXPECT_EQ(GetContactNetEventCount(), 3);
  EXPECT_STREQ(g_evNotifyMonitor.GetFormat(), "Iim");
  EXPECT_EQ(GetContactListOf(nullptr), nullptr);
}

}  // namespace
