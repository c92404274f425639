// Shortcut records and the stored block: each version converted to records
// and back byte for byte, the size limit, bad sizes, versions and
// checksums refused, and the record list in packets.
#include "shared/misc/game_shortcut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include <zlib.h>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_user.h"
#include "shared/shared_test_support.h"

namespace {

class ShortcutTest : public gstest::SharedTest {};

// A bag of three items: serial -> (database id, item id).
class Bag : public IShortcutItems {
 public:
  struct Item {
    uint32_t serial;
    uint64_t dbId;
    uint16_t itemId;
  };
  std::vector<Item> items = {{11, 0x8000000100000002ull, 500}, {12, 0x0000000300000004ull, 501}, {13, 0, 501}};
  bool FindBySerial(uint32_t serial, uint64_t* dbId, uint16_t* itemId) override {
    for (const Item& i : items)
      if (i.serial == serial) {
        *dbId = i.dbId;
        *itemId = i.itemId;
        return true;
      }
    return false;
  }
  bool FindByDbId(uint64_t dbId, uint32_t* serial) override {
    for (const Item& i : items)
      if (i.dbId == dbId) return (*serial = i.serial), true;
    return false;
  }
  bool FindByItemId(uint16_t itemId, uint32_t* serial) override {
    for (const Item& i : items)
      if (i.itemId == itemId) return (*serial = i.serial), true;
    return false;
  }
};

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// A stored block written by hand from the layout: the three sections in the
// version's entry sizes, the header and zlib's CRC-32.
std::vector<uint8_t> HandBlock(int version, const std::vector<std::vector<uint8_t>>& sections) {
  std::vector<uint8_t> b(1024, 0);
  size_t at = 32;
  for (int i = 0; i < 3; ++i) {
    Put16(b, 8 + 2 * i, static_cast<uint32_t>(at));
    const size_t entry = version == 1 ? (i == 1 ? 16 : 8) : (i == 1 ? 16 : (i == 0 && version == 3 ? 6 : 4));
    Put16(b, at, static_cast<uint32_t>(sections[i].size() / entry));
    if (!sections[i].empty()) std::memcpy(&b[at + 2], sections[i].data(), sections[i].size());
    at += 2 + sections[i].size();
  }
  Put16(b, 14, static_cast<uint32_t>(at));
  const uint32_t size = static_cast<uint32_t>(at + 2);
  Put16(b, 0, size);
  Put16(b, 2, static_cast<uint32_t>(version));
  Put32(b, 4, static_cast<uint32_t>(crc32(0, &b[8], size - 8)));
  return b;
}


SShortcut Rec(uint16_t slot, uint16_t kind, uint32_t value, uint32_t extra = 0, uint8_t flag = 0) {
  SShortcut r;
  r.slot = slot;
  r.kind = kind;
  r.value = value;
  r.extra = extra;
  r.flag = flag;
  return r;
}

bool Same(const SShortcut& a, const SShortcut& b) {
  return a.slot == b.slot && a.kind == b.kind && a.value == b.value && a.extra == b.extra && a.flag == b.flag;
}

TEST_F(ShortcutTest, EachVersionReadsToRecordsAndVersionThreeWritesBackByteForByte) {
  Bag bag;
  // One skill (slot 1, skill 70000 or its low half, flag 9), one item by
  // database id (serial 11), one item by item id (501 -> serial 12), one action 5.
  const std::vector<uint8_t> itemByDb = {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0x80, 0xf4, 0x01, 0, 0};
  const std::vector<uint8_t> itemById = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf5, 0x01, 0, 0};
  std::vector<uint8_t> items = itemByDb;
  items.insert(items.end(), itemById.begin(), itemById.end());
  struct Version {
    int version;
    std::vector<uint8_t> skills, actions;
    uint32_t skillValue;
    uint8_t flag;
  } versions[] = {
      {1, {1, 0, 0, 0, 0x70, 0x11, 0x01, 0}, {4, 0, 0, 0, 5, 0, 0, 0}, 70000, 0},
      {2, {1, 0, 0x70, 0x11}, {4, 0, 5, 0}, 0x1170, 0},
      {3, {1, 0, 0x70, 0x11, 9, 0}, {4, 0, 5, 0}, 0x1170, 9},
  };
  for (const Version& v : versions) {
    SCOPED_TRACE(v.version);
    const std::vector<uint8_t> block = HandBlock(v.version, {v.skills, items, v.actions});
    std::vector<SShortcut> list;
    ASSERT_TRUE(ReadShortcutBlock(list, block.data(), &bag));
    const std::vector<SShortcut> expected = {Rec(1, 1, v.skillValue, 0, v.flag), Rec(2, 2, 11, 500),
                                             Rec(3, 2, 12, 501), Rec(4, 4, 5)};
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(Same(list[i], expected[i])) << i;
    // Stored again, every version becomes version 3 with the skill's low half.
    std::vector<uint8_t> stored(1024, 0);
    ASSERT_TRUE(WriteShortcutBlock(list, &bag, stored.data()));
    std::vector<uint8_t> v3 = HandBlock(3, {{1, 0, 0x70, 0x11, v.flag, 0}, items, {4, 0, 5, 0}});
    // Item 12 is found by its serial now, so it is stored with its database id.
    const std::vector<uint8_t> item12 = {3, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 0xf5, 0x01, 0, 0};
    std::vector<uint8_t> items3 = itemByDb;
    items3.insert(items3.end(), item12.begin(), item12.end());
    v3 = HandBlock(3, {{1, 0, 0x70, 0x11, v.flag, 0}, items3, {4, 0, 5, 0}});
    EXPECT_EQ(stored, v3);
  }
}

TEST_F(ShortcutTest, AVersionThreeBlockHasTheSizesAndOffsetsOfItsLayout) {
  std::vector<uint8_t> block(1024, 0);
  Bag bag;
  ASSERT_TRUE(WriteShortcutBlock({Rec(0, 1, 10), Rec(1, 2, 11), Rec(2, 4, 3), Rec(3, 3, 1), Rec(4, 5, 1)}, &bag,
                                 block.data()));
  auto u16 = [&](int at) { return block[at] | (block[at + 1] << 8); };
  EXPECT_EQ(u16(0), 66);
  EXPECT_EQ(u16(2), 3);
  EXPECT_EQ(u16(8), 32);
  EXPECT_EQ(u16(10), 40);
  EXPECT_EQ(u16(12), 58);
  EXPECT_EQ(u16(14), 64);
}

TEST_F(ShortcutTest, SixtyOneItemsFitAndSixtyTwoAreRefusedLeavingTheOldBlock) {
  Bag bag;
  std::vector<uint8_t> block(1024, 0x5a);
  std::vector<SShortcut> list(61, Rec(0, 2, 99, 7));
  ASSERT_TRUE(WriteShortcutBlock(list, &bag, block.data()));
  EXPECT_EQ(block[0] | (block[1] << 8), 1016);
  const std::vector<uint8_t> before = block;
  list.push_back(Rec(0, 2, 99, 7));
  EXPECT_FALSE(WriteShortcutBlock(list, &bag, block.data()));
  EXPECT_EQ(block, before);
  EXPECT_TRUE(Logged("ERRO [Shortcut] 1032 bytes do not fit the stored block\n")) << All();
  // An unknown item keeps its item id and database id 0.
  std::vector<SShortcut> back;
  ASSERT_TRUE(ReadShortcutBlockV3(back, block.data(), &bag));
  ASSERT_EQ(back.size(), 61u);
  EXPECT_TRUE(Same(back[0], Rec(0, 2, 0, 7)));
}

TEST_F(ShortcutTest, BadSizesVersionsAndChecksumsReadAsAnEmptyBar) {
  Bag bag;
  const std::vector<uint8_t> good = HandBlock(3, {{1, 0, 2, 0, 0, 0}, {}, {}});
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  } cases[] = {{"checksum", 4, 0}, {"data under the checksum", 34, 9}, {"size 32", 0, 32},
               {"size 1024", 1, 4}, {"version 4", 2, 4}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    if (c.at == 1) bad[0] = 0;
    std::vector<SShortcut> list;
    EXPECT_FALSE(ReadShortcutBlock(list, bad.data(), &bag)) << c.name;
    EXPECT_TRUE(list.empty()) << c.name;
  }
  // The reader of another version refuses it too.
  std::vector<SShortcut> list;
  EXPECT_FALSE(ReadShortcutBlockV2(list, good.data(), &bag));
  EXPECT_TRUE(ReadShortcutBlockV3(list, good.data(), &bag));
  // A count past the block's end stops at offset 1024.
  std::vector<uint8_t> huge = HandBlock(3, {{}, {}, {}});
  Put16(huge, 32, 0xffff);
  Put32(huge, 4, static_cast<uint32_t>(crc32(0, &huge[8], (huge[0] | (huge[1] << 8)) - 8)));
  list.clear();
  EXPECT_TRUE(ReadShortcutBlockV3(list, huge.data(), &bag));
  EXPECT_EQ(list.size(), (1024u - 34u) / 6u);
}

TEST_F(ShortcutTest, ThePacketListSavesIntoTheUserAndLoadsBack) {
  Bag bag;
  CGameUser user;
  std::memset(user.m_shortcut, 0, sizeof user.m_shortcut);
  ev_base::EvMemPacket packet;
  // Never saved: a zero count and false.
  packet.BeginWrite();
  EXPECT_FALSE(LoadShortcutBlock(&packet, &user, &bag));
  packet.BeginRead();
  std::vector<SShortcut> read;
  bool empty = false;
  ASSERT_TRUE(ReadShortcutRecords(packet, read, &empty));
  EXPECT_TRUE(empty);
  // An empty list leaves the block and succeeds.
  packet.BeginWrite();
  WriteShortcutRecords(packet, {});
  packet.BeginRead();
  EXPECT_TRUE(SaveShortcutBlock(&packet, &user, &bag));
  EXPECT_EQ(user.m_shortcut[0], 0);
  const std::vector<SShortcut> list = {Rec(1, 1, 77, 0, 3), Rec(2, 2, 11, 500), Rec(3, 4, 8)};
  packet.BeginWrite();
  WriteShortcutRecords(packet, list);
  packet.BeginRead();
  EXPECT_TRUE(SaveShortcutBlock(&packet, &user, &bag));
  packet.BeginWrite();
  EXPECT_TRUE(LoadShortcutBlock(&packet, &user, &bag));
  packet.BeginRead();
  read.clear();
  ASSERT_TRUE(ReadShortcutRecords(packet, read, &empty));
  ASSERT_EQ(read.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(Same(read[i], list[i])) << i;
  EXPECT_FALSE(SaveShortcutBlock(nullptr, &user, &bag));
  EXPECT_FALSE(LoadShortcutBlock(nullptr, &user, &bag));
}

TEST_F(ShortcutTest, ATruncatedRecordListKeepsTheWholeRecordsOnly) {
  std::vector<uint8_t> bytes(2 + 16 + 7, 0);
  bytes[0] = 5;  // five announced, one whole record present
  bytes[2] = 9;
  bytes[4] = 4;
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  packet.WriteBlock(bytes.data(), static_cast<int>(bytes.size()));
  packet.WriteBlock(bytes.data(), 1);
  packet.BeginRead();
  std::vector<SShortcut> read;
  bool empty = false;
  ASSERT_TRUE(ReadShortcutRecords(packet, read, &empty));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(Same(read[0], Rec(9, 4, 0)));
  EXPECT_FALSE(ReadShortcutRecords(packet, read, &empty));  // a block of one byte
  EXPECT_FALSE(ReadShortcutRecords(packet, read, &empty));  // nothing left
}

}  // namespace
