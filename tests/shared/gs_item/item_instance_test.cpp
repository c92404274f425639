// The item record: its three forms byte for byte, what readers refuse, and
// the rules on one item (colour, trading, stacking, value, lock).
#include "item_test_support.h"

#include <limits>
#include <string>

#include "shared/gs_misc/gs_misc.h"
#include "base/core/ev_clock.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

namespace {

using namespace itemtest;
using ev_base::EvMemPacket;

class ItemRecordTest : public ItemTest {
 protected:
  // Writes the item in a form and reads it into a fresh record.
  std::string WriteNet(CItemInstance& item) {
    EvMemPacket p;
    p.BeginWrite();
    EXPECT_TRUE(item.Serialize(p));
    return WrittenBytes(p);
  }
  bool ReadNet(const std::string& bytes, CItemInstance& into) {
    EvMemPacket p(static_cast<int>(bytes.size()) + 1, 8);
    LoadForRead(p, bytes);
    return into.Serialize(p);
  }
  // Every optional field set, two parameters of each kind.
  static CItemInstance Full() {
    CItemInstance item;
    item.m_ItemId = 0x0102;
    item.m_Param = {-1, 7};
    item.m_BinParam.Append("ab", 2);
    item.m_BinParam.Append("xyz", 3);
    item.m_Bind = 2;
    item.m_ExpireTime = 0x11223344;
    item.m_AttribId = 9;
    item.m_AttribNum = 2;
    item.m_AttribDelta = -3;
    item.m_HoleCount = 3;
    item.m_EnchantAttrib = 0x0506;
    item.m_DbId = 0x0807060504030201ull;
    item.m_Serial = 0x0a0b0c0d;
    item.m_Count = 4;
    item.m_SmithLevel = 6;
    item.m_Gems[0] = {21, 1000};
    item.m_Gems[2] = {23, 3000};
    item.m_Locked = 1;
    item.m_Mark = 1;
    item.m_SmithingFailOnHistory = 2;
    item.m_UnlockRequestTime = 0x55667788;
    return item;
  }
  // The network form of Full(), built from the wire table.
  static std::string FullBytes(bool withSerial) {
    const uint32_t mask = 0x0001 | 0x0002 | 0x0004 | 0x0008 | 0x0010 | (withSerial ? 0x0020 : 0) | 0x0040 | 0x0080 |
                          0x0100 | 0x0400 | 0x0800 | 0x1000 | 0x2000 | 0x4000;
    Bytes b;
    b.u16(mask).u16(0x0102).u8(2).u32(0xffffffff).u32(7).u8(2).block("ab").block("xyz").u8(2);
    b.u32(0x11223344).u16(9).u8(2).u8(0xfd).u8(3).u16(0x0506).u64(0x0807060504030201ull);
    if (withSerial) b.u32(0x0a0b0c0d);
    b.u8(4).u8(6).u16(21).u32(1000).u16(23).u32(3000).u8(1).u8(1).u8(0).u8(2).u8(0).u32(0x55667788);
    return b.str();
  }
};

TEST_F(ItemRecordTest, AFreshRecordIsTwelveBytesWithMask4800) {
  CItemInstance item;
  item.m_ItemId = 0x1234;
  const std::string bytes = WriteNet(item);
  EXPECT_EQ(bytes, Bytes().u16(0x4800).u16(0x1234).u8(0).u8(0).u8(0).u8(0).u32(0).str());
  EXPECT_EQ(bytes.size(), 12u);
}

TEST_F(ItemRecordTest, EveryFieldTravelsInMaskOrderAndReadsBack) {
  CItemInstance item = Full();
  EXPECT_EQ(WriteNet(item), FullBytes(true));
  CItemInstance back;
  ASSERT_TRUE(ReadNet(FullBytes(true), back));
  EXPECT_TRUE(back.IsSame(&item));
  EXPECT_EQ(back.m_DbId, item.m_DbId);
  EXPECT_TRUE(back.m_BinParam == item.m_BinParam);
}

TEST_F(ItemRecordTest, FieldsThatMeanNothingWithoutTheirIdAreNotKeptSoARecordReadsBackAlike) {
  const struct {
    const char* what;
    std::string bytes;
    uint8_t num;
    int8_t delta;
    uint32_t gems[3];
  } cases[] = {
      {"attribute 0 with a number and a deviation",
       Bytes().u16(0x4802).u16(1).u8(0).u8(0).u8(0).u16(0).u8(5).u8(0xfd).u8(0).u32(0).str(), 0, 0, {0, 0, 0}},
      {"gem slots of attribute 0 with values",
       Bytes().u16(0x4d00).u16(1).u8(0).u8(0).u8(0).u16(0).u32(1234).u16(0).u32(99).u8(0).u32(0).str(), 0, 0,
       {0, 0, 0}},
      {"an attribute and a gem that are there keep theirs",
       Bytes().u16(0x4a02).u16(1).u8(0).u8(0).u8(0).u16(9).u8(5).u8(0xfd).u16(23).u32(99).u8(0).u32(0).str(), 5, -3,
       {0, 99, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CItemInstance read;
    ASSERT_TRUE(ReadNet(c.bytes, read));
    EXPECT_EQ(read.m_AttribNum, c.num);
    EXPECT_EQ(read.m_AttribDelta, c.delta);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read.m_Gems[i].value, c.gems[i]) << i;
    const std::string written = WriteNet(read);
    CItemInstance back;
    ASSERT_TRUE(ReadNet(written, back));
    EXPECT_TRUE(back.IsSame(&read));
    EXPECT_EQ(WriteNet(back), written);
  }
}

TEST_F(ItemRecordTest, TheDatabaseFormDropsTheSerialAndReadingDrawsAFreshOne) {
  CItemInstance item = Full();
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(item.SerializeDatabase(p));
  EXPECT_EQ(WrittenBytes(p), Bytes().u8(4).add(FullBytes(false)).str());
  const uint32_t next = GetGameWorld()->GetNextObjectId();
  std::vector<uint32_t> serials;
  for (int i = 0; i < 2; ++i) {
    p.BeginRead();
    CItemInstance back;
    ASSERT_TRUE(back.SerializeDatabase(p));
    EXPECT_EQ(back.m_Version, 4);
    EXPECT_EQ(back.m_DbId, item.m_DbId);
    serials.push_back(back.m_Serial);
  }
  EXPECT_EQ(serials, (std::vector<uint32_t>{next, next + 1}));
}

TEST_F(ItemRecordTest, DatabaseVersionsZeroToFourReadAlikeAndFiveIsRefusedBeforeTheMask) {
  for (uint32_t version = 0; version <= 5; ++version) {
    const std::string bytes = Bytes().u8(version).add(FullBytes(false)).str();
    EvMemPacket p(256, 8);
    LoadForRead(p, bytes);
    CItemInstance back;
    lines.clear();
    const bool ok = back.SerializeDatabase(p);
    EXPECT_EQ(ok, version <= 4) << version;
    if (version <= 4) {
      EXPECT_EQ(back.m_ItemId, 0x0102) << version;
      EXPECT_EQ(back.m_SmithLevel, 6) << version;
    } else {
      EXPECT_EQ(p.GetBytePosition(), 1) << "nothing past the version byte";
      EXPECT_EQ(back.m_ItemId, 0);
      EXPECT_TRUE(Logged("ERRO [CItemInstance::SerializeDatabase] Invalid Item Version!\n")) << All();
    }
  }
}

TEST_F(ItemRecordTest, AZeroLengthBlockIsSkippedAndAnUnknownIdReads) {
  const std::string bytes =
      Bytes().u16(0x4800).u16(777).u8(0).u8(3).block("").block("abc").block("").u8(0).u8(0).u32(0).str();
  CItemInstance back;
  ASSERT_TRUE(ReadNet(bytes, back));
  ASSERT_EQ(back.m_BinParam.Count(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.m_BinParam.Data(0)), 3), "abc");
  EXPECT_EQ(back.GetItemClass(), nullptr);
}

TEST_F(ItemRecordTest, ACountableRecordWithoutACountHoldsOne) {
  items.AddStackable(50, 1, 20);
  items.AddClass(51);
  for (uint16_t id : {50, 51}) {
    CItemInstance back;
    ASSERT_TRUE(ReadNet(Bytes().u16(0x4800).u16(id).u8(0).u8(0).u8(0).u8(0).u32(0).str(), back));
    EXPECT_EQ(back.m_Count, id == 50 ? 1 : 0) << id;
  }
}

TEST_F(ItemRecordTest, TheBriefFormIsTheIdAndSmithingLevel) {
  items.AddClass(60);
  CItemInstance item = Full();
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(item.SerializeBrief(p));
  EXPECT_EQ(WrittenBytes(p), Bytes().u16(0x0102).u8(6).str());
  EvMemPacket r(8, 8);
  LoadForRead(r, Bytes().u16(60).u8(3).str());
  CItemInstance back;
  ASSERT_TRUE(back.SerializeBrief(r));
  EXPECT_EQ(back.m_SmithLevel, 3);
  EXPECT_EQ(back.m_Serial, EvNowTick);
  EXPECT_EQ(back.GetItemClass(), items.system->FindItemClass(60));
}

// A record made the brief one in place holds exactly what the factory's
// brief read makes of the same two fields, whatever it held before (every
// field, long parameter lists, filled caches) and for a template that does
// not exist.
TEST_F(ItemRecordTest, ARecordMadeBriefInPlaceHoldsWhatTheBriefReadMakes) {
  items.AddClass(60);
  items.AddClass(0x0102);
  auto held = [](CItemInstance* item) {
    EvMemPacket p;
    p.BeginWrite();
    EXPECT_TRUE(item->SerializeDatabase(p));
    return WrittenBytes(p) + "|" + std::to_string(item->m_Serial) + "|" + std::to_string(item->m_Version) + "|" +
           std::to_string(item->m_BinParam.Count()) + "|" + std::to_string(item->m_Param.size()) + "|" +
           std::to_string(reinterpret_cast<uintptr_t>(item->GetItemClass())) + "|" +
           std::to_string(item->GetAttrib() != nullptr) + "|" + std::to_string(item->GetGemAttrib(1) != nullptr) +
           "|" + std::to_string(item->GetGemAttrib(3) != nullptr);
  };
  const uint32_t tick = EvNowTick;
  EvNowTick = 0x123456;
  struct Case {
    uint16_t id;
    uint8_t smith;
  } cases[] = {{60, 0}, {60, 9}, {0x0102, 6}, {999, 1}};
  for (const Case& c : cases) {
    EvMemPacket p(8, 8);
    LoadForRead(p, Bytes().u16(c.id).u8(c.smith).str());
    CItemInstance* read = items.system->CreateItemFromPacket(&p, true);
    ASSERT_NE(read, nullptr) << c.id;
    const std::string expected = held(read);
    CGsItem::DeleteItem(read);
    CItemInstance* given = new CItemInstance(Full());
    for (int i = 0; i < 9; ++i) given->m_Param.push_back(i);
    for (int i = 0; i < 9; ++i) given->m_BinParam.Append("0123456789", 10);
    given->m_Version = 3;
    given->GetItemClass();
    given->MakeBrief(c.id, c.smith, items.system);
    EXPECT_EQ(held(given), expected) << c.id;
    EXPECT_EQ(given->m_Serial, EvNowTick) << c.id;
    EXPECT_EQ(given->m_DbId, 0u) << c.id;
    delete given;
  }
  EvNowTick = tick;
}

// A record compared with the one a brief read would make answers as IsSame
// does against the record that read makes: every field IsSame compares,
// moved from a brief record one at a time, the read's two fields, another
// tick, and the fields IsSame leaves out.
TEST_F(ItemRecordTest, ARecordIsTheBriefReadsExactlyWhenItIsTheSameAsTheRecordThatReadMakes) {
  items.AddClass(60);
  items.AddClass(61);
  const uint32_t tick = EvNowTick;
  EvNowTick = 0x2345;
  auto made = [this](uint16_t id, uint8_t smith) {
    EvMemPacket p(8, 8);
    LoadForRead(p, Bytes().u16(id).u8(smith).str());
    CItemInstance* item = items.system->CreateItemFromPacket(&p, true);
    EXPECT_NE(item, nullptr) << id;
    return item;
  };
  struct Case {
    const char* what;
    void (*change)(CItemInstance*);
  } cases[] = {
      {"nothing", [](CItemInstance*) {}},
      {"serial", [](CItemInstance* i) { ++i->m_Serial; }},
      {"the next tick", [](CItemInstance*) { ++EvNowTick; }},
      {"item id", [](CItemInstance* i) { i->m_ItemId = 61; }},
      {"smithing level", [](CItemInstance* i) { i->m_SmithLevel = 5; }},
      {"gem 1", [](CItemInstance* i) { i->m_Gems[0].attrib = 3; }},
      {"gem 2 value", [](CItemInstance* i) { i->m_Gems[1].value = 3; }},
      {"gem 3", [](CItemInstance* i) { i->m_Gems[2] = {1, 1}; }},
      {"bind", [](CItemInstance* i) { i->m_Bind = 3; }},
      {"locked", [](CItemInstance* i) { i->m_Locked = 2; }},
      {"unlock request", [](CItemInstance* i) { i->m_UnlockRequestTime = 1; }},
      {"enchantment", [](CItemInstance* i) { i->m_EnchantAttrib = 1; }},
      {"attribute", [](CItemInstance* i) { i->m_AttribId = 1; }},
      {"attribute count", [](CItemInstance* i) { i->m_AttribNum = 2; }},
      {"attribute delta", [](CItemInstance* i) { i->m_AttribDelta = 1; }},
      {"holes", [](CItemInstance* i) { i->m_HoleCount = 3; }},
      {"mark", [](CItemInstance* i) { i->m_Mark = 1; }},
      {"count", [](CItemInstance* i) { i->m_Count = 1; }},
      {"expiry", [](CItemInstance* i) { i->m_ExpireTime = 9; }},
      {"a parameter", [](CItemInstance* i) { i->m_Param.push_back(0); }},
      {"smithing most", [](CItemInstance* i) { i->m_SmithingMax = 1; }},
      {"smithing failures", [](CItemInstance* i) { i->m_SmithingFailOnHistory = 1; }},
      {"smithing script", [](CItemInstance* i) { i->m_SmithingFailScript = 1; }},
      {"database id", [](CItemInstance* i) { i->m_DbId = 5; }},
      {"version", [](CItemInstance* i) { i->m_Version = 2; }},
      {"a binary parameter", [](CItemInstance* i) { i->m_BinParam.Append("a", 1); }},
  };
  struct Read {
    uint16_t id;
    uint8_t smith;
  } reads[] = {{60, 4}, {60, 5}, {61, 4}, {61, 0}};
  int same = 0, differ = 0;
  for (const Case& c : cases) {
    for (const Read& r : reads) {
      EvNowTick = 0x2345;
      CItemInstance* worn = made(60, 4);
      ASSERT_NE(worn, nullptr);
      c.change(worn);
      CItemInstance* read = made(r.id, r.smith);
      ASSERT_NE(read, nullptr);
      const bool expected = worn->IsSame(read);
      EXPECT_EQ(worn->IsSameAsBrief(r.id, r.smith), expected) << c.what << " " << r.id << "/" << int(r.smith);
      (expected ? same : differ) += 1;
      delete worn;
      delete read;
    }
  }
  // Both answers are among the cases.
  EXPECT_EQ(same, 6);
  EXPECT_GT(differ, 90);
  EvNowTick = tick;
}

// The comparison with a brief record reads the leading fields as words; the
// field-by-field comparison it stands for answers the same for records in
// which any field, several fields or none differ from a brief record's, at
// the tick and at another, whatever the padding bytes inside the gems hold.
TEST_F(ItemRecordTest, TheWordComparisonWithABriefRecordAnswersAsTheFieldComparison) {
  auto fieldwise = [](const CItemInstance& i, uint32_t tick, uint16_t id, uint8_t smith) {
    if (i.m_Serial != tick || i.m_ItemId != id || i.m_SmithLevel != smith) return false;
    for (const SItemGem& gem : i.m_Gems)
      if (gem.attrib != 0 || gem.value != 0) return false;
    return i.m_Bind == 0 && i.m_Locked == 0 && i.m_UnlockRequestTime == 0 && i.m_EnchantAttrib == 0 &&
           i.m_AttribId == 0 && i.m_AttribNum == 0 && i.m_AttribDelta == 0 && i.m_HoleCount == 0 && i.m_Mark == 0 &&
           i.m_Count == 0 && i.m_ExpireTime == 0 && i.m_Param.empty() && i.m_SmithingMax == 0 &&
           i.m_SmithingFailOnHistory == 0 && i.m_SmithingFailScript == 0;
  };
  // Each change sets one field to a value that differs in one byte of it,
  // the top one where a field has more than one.
  using Change = void (*)(CItemInstance&);
  const Change changes[] = {
      [](CItemInstance& i) { i.m_Serial ^= 0x01000000u; },
      [](CItemInstance& i) { i.m_ItemId ^= 0x0100; },
      [](CItemInstance& i) { i.m_SmithLevel ^= 0x80; },
      [](CItemInstance& i) { i.m_Locked = 1; },
      [](CItemInstance& i) { i.m_Gems[0].attrib = 0x8000; },
      [](CItemInstance& i) { i.m_Gems[1].value = 0x80000000u; },
      [](CItemInstance& i) { i.m_Gems[2].attrib = 1; },
      [](CItemInstance& i) { i.m_Gems[2].value = 1; },
      [](CItemInstance& i) { i.m_Bind = -1; },
      [](CItemInstance& i) { i.m_UnlockRequestTime = 0x01000000u; },
      [](CItemInstance& i) { i.m_ExpireTime = 1; },
      [](CItemInstance& i) { i.m_EnchantAttrib = 0x0100; },
      [](CItemInstance& i) { i.m_AttribId = 1; },
      [](CItemInstance& i) { i.m_AttribNum = 1; },
      [](CItemInstance& i) { i.m_AttribDelta = -1; },
      [](CItemInstance& i) { i.m_HoleCount = 1; },
      [](CItemInstance& i) { i.m_Mark = 1; },
      [](CItemInstance& i) { i.m_Count = 1; },
      [](CItemInstance& i) { i.m_SmithingMax = 1; },
      [](CItemInstance& i) { i.m_SmithingFailOnHistory = 1; },
      [](CItemInstance& i) { i.m_SmithingFailScript = 0x80; },
      [](CItemInstance& i) { i.m_Param.push_back(0); },
      // Fields neither comparison looks at.
      [](CItemInstance& i) { i.m_DbId = ~0ull; },
      [](CItemInstance& i) { i.m_Version = 4; },
      [](CItemInstance& i) { i.m_BinParam.Append("z", 1); },
  };
  const int kChanges = static_cast<int>(sizeof changes / sizeof changes[0]);
  const uint32_t tick = 0x89abcdefu;
  const uint16_t id = 0x1234;
  const uint8_t smith = 7;
  struct Read {
    uint32_t tick;
    uint16_t id;
    uint8_t smith;
  } reads[] = {{tick, id, smith}, {tick + 1, id, smith}, {tick, 0x1334, smith}, {tick, id, 0x87}, {0, 0, 0}};
  uint32_t x = 12345;
  auto next = [&x] { return x = x * 1103515245u + 12345u; };
  int same = 0, differ = 0;
  for (int round = 0; round < 600; ++round) {
    CItemInstance item;
    item.m_Serial = tick;
    item.m_ItemId = id;
    item.m_SmithLevel = smith;
    // One change, then up to two more in later rounds; the first rounds
    // change one field each, the round after none.
    const int count = round < kChanges ? 1 : round == kChanges ? 0 : static_cast<int>(next() >> 16) % 3;
    for (int k = 0; k < count; ++k)
      changes[round < kChanges ? round : static_cast<int>(next() >> 16) % kChanges](item);
    // The padding inside the gems holds whatever it will.
    for (SItemGem& gem : item.m_Gems) {
      const uint16_t junk = static_cast<uint16_t>(round % 2 ? next() >> 8 : 0);
      memcpy(reinterpret_cast<unsigned char*>(&gem) + sizeof gem.attrib, &junk, sizeof junk);
    }
    for (const Read& r : reads) {
      const bool expected = fieldwise(item, r.tick, r.id, r.smith);
      EXPECT_EQ(item.IsSameAsBriefAt(r.tick, r.id, r.smith), expected) << "round " << round;
      (expected ? same : differ) += 1;
    }
  }
  EXPECT_GT(same, 30);
  EXPECT_GT(differ, 1000);
}

// Reset clears the leading fields in one write and the rest one by one:
// after it every field holds what a new record's holds, whichever was set.
TEST_F(ItemRecordTest, AResetRecordHoldsWhatANewOneHoldsWhateverItHeldBefore) {
  items.AddClass(0x0102);
  auto held = [](CItemInstance& item) {
    EvMemPacket p;
    p.BeginWrite();
    EXPECT_TRUE(item.SerializeDatabase(p));
    return WrittenBytes(p) + "|" + std::to_string(item.m_Serial) + "|" + std::to_string(item.m_Version) + "|" +
           std::to_string(item.m_DbId) + "|" + std::to_string(item.m_BinParam.Count()) + "|" +
           std::to_string(item.m_Param.size()) + "|" + std::to_string(item.GetAttrib() != nullptr) + "|" +
           std::to_string(item.GetGemAttrib(1) != nullptr) + "|" + std::to_string(item.GetGemAttrib(3) != nullptr);
  };
  CItemInstance fresh;
  // A new record's fields, one by one.
  EXPECT_EQ(fresh.m_Serial | fresh.m_ItemId | fresh.m_SmithLevel | fresh.m_Locked | fresh.m_Bind |
                fresh.m_UnlockRequestTime | fresh.m_ExpireTime | fresh.m_EnchantAttrib | fresh.m_AttribId |
                fresh.m_AttribNum | fresh.m_AttribDelta | fresh.m_HoleCount | fresh.m_Mark | fresh.m_Count |
                fresh.m_SmithingMax | fresh.m_SmithingFailOnHistory | fresh.m_SmithingFailScript | fresh.m_Version,
            0u);
  for (const SItemGem& gem : fresh.m_Gems) EXPECT_EQ(gem.attrib | gem.value, 0u);
  EXPECT_EQ(fresh.m_DbId, 0u);
  EXPECT_TRUE(fresh.m_Param.empty());
  EXPECT_EQ(fresh.m_BinParam.Count(), 0);
  const std::string expected = held(fresh);
  for (int grown = 0; grown < 2; ++grown) {
    CItemInstance item = Full();
    item.m_Version = 3;
    item.m_SmithingMax = 9;
    item.m_SmithingFailScript = 1;
    item.m_Gems[1] = {22, 2000};
    // Lists past their inside room live on the heap; a reset keeps the room.
    for (int i = 0; grown && i < 9; ++i) item.m_Param.push_back(i);
    for (int i = 0; grown && i < 9; ++i) item.m_BinParam.Append("0123456789", 10);
    ASSERT_NE(item.GetItemClass(), nullptr);
    item.Reset();
    EXPECT_EQ(held(item), expected) << grown;
    EXPECT_EQ(item.m_Locked | item.m_Mark | item.m_SmithingMax | item.m_SmithingFailScript, 0) << grown;
    // The lists still take elements after the reset.
    item.m_Param.push_back(5);
    item.m_BinParam.Append("ab", 2);
    EXPECT_EQ(item.m_Param.size(), 1u);
    EXPECT_EQ(item.m_Param[0], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(item.m_BinParam.Data(0)), 2), "ab");
  }
}

// The factory may make a record from one given back just before: whatever
// that one held (fields, parameters grown past their inside room, caches),
// the record made holds exactly what a record made from nothing holds.
TEST_F(ItemRecordTest, ARecordMadeAfterOneWasGivenBackHoldsNothingOfIt) {
  items.AddClass(60);
  items.AddClass(0x0102);
  // The forms each factory reads, and the record a fresh one makes of them.
  auto form = [](int kind) {
    EvMemPacket p;
    p.BeginWrite();
    CItemInstance item;
    item.m_ItemId = 60;
    item.m_SmithLevel = 2;
    item.m_Count = 1;
    const bool written =
        kind == 0 ? item.SerializeBrief(p) : kind == 1 ? item.Serialize(p) : item.SerializeDatabase(p);
    EXPECT_TRUE(written) << kind;
    return WrittenBytes(p);
  };
  auto make = [this](int kind, const std::string& bytes) -> CItemInstance* {
    if (kind == 3) return items.system->CreateItem(60, 0, 0, 0);
    EvMemPacket p(static_cast<int>(bytes.size()) + 1, 8);
    LoadForRead(p, bytes);
    return kind == 2 ? items.system->CreateItemFromDatabasePacket(&p)
                     : items.system->CreateItemFromPacket(&p, kind == 0);
  };
  // Everything a record holds, in the database form, with the fields that
  // form leaves out.
  auto held = [](CItemInstance* item) {
    EvMemPacket p;
    p.BeginWrite();
    EXPECT_TRUE(item->SerializeDatabase(p));
    return WrittenBytes(p) + "|" + std::to_string(item->m_Version) + "|" +
           std::to_string(item->m_BinParam.Count()) + "|" + std::to_string(item->GetItemClass() != nullptr) +
           "|" + std::to_string(item->GetAttrib() != nullptr) + "|" + std::to_string(item->GetGemAttrib(1) != nullptr);
  };
  const char* names[] = {"brief", "network", "database", "new item"};
  for (int kind = 0; kind < 4; ++kind) {
    const std::string bytes = kind == 3 ? std::string() : form(kind);
    CItemInstance* fresh = make(kind, bytes);
    ASSERT_NE(fresh, nullptr) << names[kind];
    const std::string expected = held(fresh);
    const uint32_t freshSerial = fresh->m_Serial;
    const uint64_t freshDbId = fresh->m_DbId;
    // A record the factory makes first takes whatever was given back before.
    CItemInstance* before = items.system->CreateItem(60, 0, 0, 0);
    // A full record with long parameter lists and its caches filled.
    CItemInstance* given = new CItemInstance(Full());
    for (int i = 0; i < 9; ++i) given->m_Param.push_back(i);
    for (int i = 0; i < 9; ++i) given->m_BinParam.Append("0123456789", 10);
    given->m_Version = 3;
    ASSERT_NE(given->GetItemClass(), nullptr);
    CGsItem::DeleteItem(given);
    EXPECT_EQ(given, nullptr);
    CItemInstance* made = make(kind, bytes);
    ASSERT_NE(made, nullptr) << names[kind];
    // A new item draws its own database id.
    if (kind == 3) made->m_DbId = freshDbId;
    EXPECT_EQ(held(made), expected) << names[kind];
    EXPECT_EQ(made->m_Param.size(), 0u) << names[kind];
    // The brief form numbers by the tick, the network form keeps the sent
    // one; the database form and a new item draw a serial (the one after
    // the record made in between).
    EXPECT_EQ(made->m_Serial, kind < 2 ? freshSerial : freshSerial + 2) << names[kind];
    CGsItem::DeleteItem(made);
    CGsItem::DeleteItem(before);
    CGsItem::DeleteItem(fresh);
  }
}

TEST_F(ItemRecordTest, TruncatedRecordsAndLyingCountsAreRefusedWithoutHarm) {
  const std::string full = FullBytes(true);
  for (size_t cut = 0; cut < full.size(); ++cut) {
    CItemInstance back;
    EXPECT_FALSE(ReadNet(full.substr(0, cut), back)) << cut;
  }
  struct Case {
    const char* what;
    std::string bytes;
    bool binLine;
  } cases[] = {
      {"255 integers announced, one there", Bytes().u16(0x4800).u16(1).u8(255).u32(1).str(), false},
      {"a block longer than the packet", Bytes().u16(0x4800).u16(1).u8(0).u8(1).u16(900).add("abc").str(), true},
      {"more blocks than there are", Bytes().u16(0x4800).u16(1).u8(0).u8(9).block("a").str(), true},
      // One more byte than an entry's one-byte length can keep: refused, not cut.
      {"a block of 256 bytes", Bytes().u16(0x4800).u16(1).u8(0).u8(1).block(std::string(256, 'x')).u8(0).u8(0).u32(0).str(), true},
  };
  for (const Case& c : cases) {
    lines.clear();
    CItemInstance back;
    EXPECT_FALSE(ReadNet(c.bytes, back)) << c.what;
    EXPECT_EQ(Logged("ERRO [CItemInstance::Serialize] Read Bin Param Error!\n"), c.binLine) << c.what << All();
  }
}

TEST_F(ItemRecordTest, ParameterListsPastWhatTheCountsTellAreRefusedAndPastTwentyLogged) {
  struct Case {
    size_t params, blocks;
    bool written;
    std::vector<std::string> logged;
  } cases[] = {
      {20, 20, true, {}},
      {21, 0, true, {"ERRO [CItemInstance::Serialize] m_Param Size Error!\n"}},
      {0, 21, true, {"ERRO [CItemInstance::Serialize] m_BinParam Size Error!\n"}},
      {256, 0, false, {"ERRO [CItemInstance::Serialize] m_Param Size Error!\n"}},
      {0, 256, false, {"ERRO [CItemInstance::Serialize] m_BinParam Size Error!\n"}},
  };
  for (const Case& c : cases) {
    CItemInstance item;
    item.m_ItemId = 3;
    item.m_Param.assign(c.params, 5);
    for (size_t i = 0; i < c.blocks; ++i) item.m_BinParam.Append("q", 1);
    lines.clear();
    EvMemPacket p(4096, 8);
    p.BeginWrite();
    EXPECT_EQ(item.Serialize(p), c.written) << c.params << "/" << c.blocks;
    EXPECT_EQ(p.IsError(), !c.written);
    EXPECT_EQ(lines, c.logged) << All();
    if (!c.written) {
      EXPECT_EQ(p.GetBytePosition(), 0) << "nothing written";
      continue;
    }
    p.BeginRead();
    CItemInstance back;
    ASSERT_TRUE(back.Serialize(p));
    EXPECT_EQ(back.m_Param.size(), c.params);
    EXPECT_EQ(back.m_BinParam.Count(), static_cast<int>(c.blocks));
  }
  CItemInstance item;
  EXPECT_FALSE(item.m_BinParam.Append(std::string(256, 'x').data(), 256));
  EXPECT_FALSE(item.m_BinParam.Append("", 0));
  EXPECT_EQ(item.m_BinParam.Count(), 0);
}

// A record read over one that held an attribute number, a deviation, gem
// values and found attribute records ends as a fresh record's read of the
// same bytes: what means nothing without its id is dropped, the caches of
// what is kept are found anew.
TEST_F(ItemRecordTest, ARecordReadOverAnotherHoldsWhatAFreshReadHolds) {
  items.AddClass(1);
  for (uint16_t a : {9, 23, 24, 25}) items.AddAttrib(a, 3);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no attribute, no gems", Bytes().u16(0x4800).u16(1).u8(0).u8(0).u8(0).u8(0).u32(0).str()},
      {"attribute 0 with a number and gems of attribute 0 with values",
       Bytes().u16(0x4f02).u16(1).u8(0).u8(0).u8(0).u16(0).u8(5).u8(0xfd).u16(0).u32(1).u16(0).u32(2).u16(0).u32(3).u8(0).u32(0).str()},
      {"an attribute and the middle gem",
       Bytes().u16(0x4a02).u16(1).u8(0).u8(0).u8(0).u16(9).u8(5).u8(0xfd).u16(23).u32(99).u8(0).u32(0).str()},
      {"every gem", Bytes().u16(0x4f00).u16(1).u8(0).u8(0).u8(0).u16(23).u32(7).u16(24).u32(8).u16(25).u32(9).u8(0).u32(0).str()},
  };
  auto held = [](const CItemInstance& i) {
    std::string s = std::to_string(i.m_AttribId) + "/" + std::to_string(i.m_AttribNum) + "/" +
                    std::to_string(i.m_AttribDelta) + "/" + std::to_string(i.GetAttrib() ? i.GetAttrib()->ID : 0);
    for (int g = 0; g < 3; ++g)
      s += "|" + std::to_string(i.m_Gems[g].attrib) + ":" + std::to_string(i.m_Gems[g].value) + ":" +
           std::to_string(i.GetGemAttrib(g + 1) ? i.GetGemAttrib(g + 1)->ID : 0);
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CItemInstance fresh;
    ASSERT_TRUE(ReadNet(c.bytes, fresh));
    // The record before: stale numbers and values behind ids of 0, and
    // caches pointing at records of other ids.
    CItemInstance reused;
    reused.m_ItemId = 1;
    reused.m_AttribId = 24;
    reused.m_Gems[0].attrib = 9, reused.m_Gems[1].attrib = 24, reused.m_Gems[2].attrib = 9;
    ASSERT_NE(reused.GetAttrib(), nullptr);
    for (int g = 1; g <= 3; ++g) ASSERT_NE(reused.GetGemAttrib(g), nullptr);
    reused.m_AttribId = 0, reused.m_AttribNum = 4, reused.m_AttribDelta = 2;
    for (SItemGem& gem : reused.m_Gems) gem.attrib = 0, gem.value = 77;
    ASSERT_TRUE(ReadNet(c.bytes, reused));
    EXPECT_EQ(held(reused), held(fresh));
    EXPECT_EQ(WriteNet(reused), WriteNet(fresh));
  }
}

TEST_F(ItemRecordTest, TheAttributeCacheIsClearedWhenTheIdGoes) {
  items.AddClass(70);
  items.AddAttrib(9, 3);
  CItemInstance item;
  item.m_ItemId = 70;
  item.m_AttribId = 9;
  ASSERT_NE(item.GetAttrib(), nullptr);
  EXPECT_EQ(item.GetAttrib()->ID, 9);
  item.m_AttribId = 0;
  EXPECT_EQ(item.GetAttrib(), nullptr);
  EXPECT_EQ(item.GetColor(), 0);
}

// ---- rules ----

// A soul-flash record in its stored form: a saved packet of 17 bytes.
std::string SoulFlashBlock(uint8_t version, uint16_t attrib, uint8_t party, uint8_t level) {
  return Bytes().u16(17).u8(version).u8(1).u16(attrib).u8(1).u8(party).u8(0).u8(1).u8(level).u32(0).u32(0).u16(0).str();
}

TEST_F(ItemRecordTest, TheColourComesFromTheSoulFlashTheRecipeTheAttributeOrTheWorstColour) {
  items.AddAttrib(4, 4);
  items.AddAttrib(5, 5);
  items.AddClass(80, ITEM_TYPE_SOULFLASH).m_WorstColor = 1;
  CItemClass& recipe = items.AddClass(81, ITEM_TYPE_RECIPE);
  recipe.m_InitValue = "900";
  recipe.m_WorstColor = 2;
  items.AddClass(82, ITEM_TYPE_RECIPE).m_InitValue = "901";
  items.AddClass(83, ITEM_TYPE_RECIPE).m_InitValue = "999";
  items.AddClass(84, 5).m_WorstColor = 3;
  items.AddRecipe(900).AttribId = 5;
  items.AddRecipe(901).AttribId = 77;
  struct Case {
    const char* what;
    uint16_t id;
    uint16_t attrib;
    std::string block;
    int colour;
  } cases[] = {
      {"soul flash: its record's attribute", 80, 0, SoulFlashBlock(1, 4, 6, 1), 4},
      {"soul flash: a record without attribute", 80, 5, SoulFlashBlock(1, 0, 6, 1), 0},
      {"soul flash: a record of another version", 80, 5, SoulFlashBlock(2, 4, 6, 1), 0},
      {"soul flash without a record: its own attribute", 80, 5, "", 5},
      {"recipe: its product's attribute", 81, 4, "", 5},
      {"recipe whose attribute is unknown: the worst colour", 82, 4, "", 0},
      {"unknown recipe: the item's attribute", 83, 4, "", 4},
      {"plain item with an attribute", 84, 5, "", 5},
      {"plain item without: the worst colour", 84, 0, "", 3},
      {"no template", 999, 5, "", 0},
  };
  for (const Case& c : cases) {
    CItemInstance item;
    item.m_ItemId = c.id;
    item.m_AttribId = c.attrib;
    if (!c.block.empty()) item.m_BinParam.Append(c.block.data(), static_cast<int>(c.block.size()));
    EXPECT_EQ(item.GetColor(), c.colour) << c.what;
  }
  // The recipe whose attribute is unknown falls back on a positive worst colour.
  items.system->FindItemClass(82)->m_WorstColor = 2;
  CItemInstance item;
  item.m_ItemId = 82;
  EXPECT_EQ(item.GetColor(), 2);
}

TEST_F(ItemRecordTest, ASoulFlashRecordThatDoesNotReadIsLoggedAndTheTemplateAnswers) {
  CItemClass& flash = items.AddClass(80, ITEM_TYPE_SOULFLASH);
  flash.m_MinLevel = 30;
  flash.m_Party = 2;
  struct Case {
    std::string block;
    const char* line;
    int level, party;
  } cases[] = {
      {"", "ERRO Load SoulFalsh Error 1!\n", 30, 2},
      {SoulFlashBlock(1, 0, 4, 12).substr(0, 20), "ERRO Load SoulFalsh Error 2!\n", 30, 2},
      {Bytes().u16(3).u8(1).u8(1).u8(1).u16(0).str(), "ERRO Load SoulFalsh Error 3!\n", 30, 2},
      {SoulFlashBlock(1, 0, 4, 12), nullptr, 12, 4},
  };
  for (const Case& c : cases) {
    CItemInstance item;
    item.m_ItemId = 80;
    if (!c.block.empty()) item.m_BinParam.Append(c.block.data(), static_cast<int>(c.block.size()));
    lines.clear();
    EXPECT_EQ(item.GetNeedLevel(), c.level);
    EXPECT_EQ(item.GetParty(), c.party);
    if (c.line) EXPECT_TRUE(Logged(c.line)) << All();
    else EXPECT_TRUE(lines.empty()) << All();
  }
}

TEST_F(ItemRecordTest, TradingNeedsEveryConditionToHold) {
  CItemClass& sword = items.AddClass(90, 1);
  sword.m_bCanTrade = true;
  CItemClass& stone = items.AddClass(91, ITEM_TYPE_SOULSTONE);
  stone.m_bCanTrade = true;
  stone.m_MinLevel = 25;  // soul-stone level 2
  items.AddClass(92, 1).m_bCanTrade = false;
  CItemClass& task = items.AddClass(93, 1);
  task.m_bCanTrade = true;
  task.m_bTaskItem = true;
  SetCanTradeAfterSoulBindRemoved(600);
  struct Case {
    const char* what;
    uint16_t id;
    int bind;
    uint32_t expire;
    bool gem;
    uint8_t locked;
    uint32_t unlockAsked;
    int needStoneLevel;
    bool trade;
  } cases[] = {
      {"plain", 90, 0, 0, false, 0, 0, 99, true},
      {"bind kind 2", 90, 2, 0, false, 0, 0, 99, true},
      {"bound", 90, 1, 0, false, 0, 0, 99, false},
      {"expires now", 90, 0, kNow, false, 0, 0, 99, true},
      {"expired", 90, 0, kNow - 1, false, 0, 0, 99, false},
      {"a gem set", 90, 0, 0, true, 0, 0, 99, false},
      {"locked", 90, 0, 0, false, 1, 0, 99, false},
      {"unlock asked and waiting", 90, 0, 0, false, 0, kNow - 599, 99, false},
      {"unlock asked and waited", 90, 0, 0, false, 0, kNow - 600, 99, true},
      {"stone below the trade level", 91, 0, 0, false, 0, 0, 99, false},
      {"stone at the trade level", 91, 0, 0, false, 0, 0, 2, true},
      {"template forbids", 92, 0, 0, false, 0, 0, 99, false},
      {"task item", 93, 0, 0, false, 0, 0, 99, false},
      {"no template", 94, 0, 0, false, 0, 0, 99, false},
  };
  for (const Case& c : cases) {
    CItemInstance item;
    item.m_ItemId = c.id;
    item.m_Bind = c.bind;
    item.m_ExpireTime = c.expire;
    if (c.gem) item.SetGemAttrib2(5);
    item.m_Locked = c.locked;
    item.m_UnlockRequestTime = c.unlockAsked;
    items.system->m_SoulStone_TradeNeedLev = c.needStoneLevel;
    EXPECT_EQ(item.CanTrade(), c.trade) << c.what;
  }
}

TEST_F(ItemRecordTest, TheLockWaitsOutTheUnlockRequestAndBlocksSaleAndDeletion) {
  CItemClass& c = items.AddClass(95);
  c.m_bCanShop = true;
  c.m_bCanDelete = true;
  SetCanTradeAfterSoulBindRemoved(30 * 60);
  struct Case {
    uint8_t locked;
    uint32_t asked;
    int state;
  } cases[] = {{1, 0, 1}, {1, kNow - 3600, 1}, {0, 0, 0}, {0, kNow - 10 * 60, 2}, {0, kNow - 31 * 60, 0}};
  for (const Case& k : cases) {
    CItemInstance item;
    item.m_ItemId = 95;
    item.m_Locked = k.locked;
    item.m_UnlockRequestTime = k.asked;
    EXPECT_EQ(item.IsLocked(), k.state) << int(k.locked) << " " << k.asked;
    EXPECT_EQ(item.CanSell(), k.state == 0);
    EXPECT_EQ(item.CanDelete(), k.state == 0);
  }
}

TEST_F(ItemRecordTest, ExpiryIsPassedOnlyAfterItsSecond) {
  CItemInstance item;
  EXPECT_FALSE(IsItemExpired(&item));
  item.m_ExpireTime = kNow;
  EXPECT_FALSE(IsItemExpired(&item));
  items.system->m_now = kNow + 1;
  EXPECT_TRUE(IsItemExpired(&item));
  EXPECT_FALSE(IsItemExpired(nullptr));
}

TEST_F(ItemRecordTest, StacksNeedTheSameKindColourExpiryRoomAndAFittingBind) {
  items.AddStackable(100, 1, 10);
  items.AddClass(101);
  items.AddStackable(102, 1, 10);
  items.AddAttrib(3, 3);
  struct Case {
    const char* what;
    uint16_t idA, idB;
    int bindA, bindB;
    uint8_t countA, countB;
    uint16_t attribB;
    uint32_t expireB;
    bool check, stack;
  } cases[] = {
      {"equal", 100, 100, 0, 0, 4, 6, 0, 0, true, true},
      {"past the largest stack", 100, 100, 0, 0, 5, 6, 0, 0, true, false},
      {"past it, without the count check", 100, 100, 0, 0, 5, 6, 0, 0, false, true},
      {"binds 1 and 2", 100, 100, 1, 2, 1, 1, 0, 0, true, true},
      {"binds 2 and 1", 100, 100, 2, 1, 1, 1, 0, 0, true, true},
      {"binds 0 and 1", 100, 100, 0, 1, 1, 1, 0, 0, true, false},
      {"other colour", 100, 100, 0, 0, 1, 1, 3, 0, true, false},
      {"other expiry", 100, 100, 0, 0, 1, 1, 0, 5, true, false},
      {"other id", 100, 102, 0, 0, 1, 1, 0, 0, true, false},
      {"not countable", 101, 101, 0, 0, 1, 1, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    CItemInstance a, b;
    a.m_ItemId = c.idA;
    b.m_ItemId = c.idB;
    a.m_Bind = c.bindA;
    b.m_Bind = c.bindB;
    a.m_Count = c.countA;
    b.m_Count = c.countB;
    b.m_AttribId = c.attribB;
    b.m_ExpireTime = c.expireB;
    EXPECT_EQ(CanStackItems(&a, &b, c.check), c.stack) << c.what;
  }
  CItemInstance a;
  EXPECT_FALSE(CanStackItems(&a, nullptr, false));
  EXPECT_FALSE(CanStackItems(nullptr, &a, false));
}

TEST_F(ItemRecordTest, TheValueFollowsTheAttributeTheSmithingAndTheStackShare) {
  items.AddClass(110).m_Value = 100;
  CItemClass& potion = items.AddStackable(111, 2, 20);
  potion.m_Value = 30;
  items.AddAttrib(6, 2, {}, {}, 1.5);
  struct Case {
    const char* what;
    uint16_t id;
    uint16_t attrib;
    uint8_t smith;
    uint8_t count;
    uint32_t value;
  } cases[] = {
      {"plain", 110, 0, 0, 0, 100},
      {"rate 1.5", 110, 6, 0, 0, 150},
      {"smithing 5 doubles", 110, 0, 5, 0, 200},
      {"smithing 3: 100 x 1.6", 110, 0, 3, 0, 160},
      {"rate then smithing", 110, 6, 5, 0, 300},
      {"the initial stack", 111, 0, 0, 2, 30},
      {"five of a stack of two", 111, 0, 0, 5, 75},
      {"one of a stack of two", 111, 0, 0, 1, 15},
      {"no template", 112, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CItemInstance item;
    item.m_ItemId = c.id;
    item.m_AttribId = c.attrib;
    item.m_SmithLevel = c.smith;
    item.m_Count = c.count;
    EXPECT_EQ(GetItemValue(&item), c.value) << c.what;
  }
}

// An attribute rate of the table, or a smithing level, that gives no price
// (no number, below nothing, past 2^32) leaves the value as it was before
// it, with a line.
TEST_F(ItemRecordTest, AFactorThatGivesNoPriceLeavesTheValueWithALine) {
  items.AddClass(110).m_Value = 100;
  items.AddClass(113).m_Value = 2000000000;
  items.AddAttrib(7, 2, {}, {}, 1e30);
  items.AddAttrib(8, 2, {}, {}, std::numeric_limits<double>::quiet_NaN());
  items.AddAttrib(9, 2, {}, {}, -5.0);
  items.AddAttrib(10, 2, {}, {}, -0.005);
  items.AddAttrib(11, 2, {}, {}, 2.0);
  struct Case {
    const char* what;
    uint16_t id, attrib;
    uint8_t smith;
    uint32_t value;
    bool logged;
  } cases[] = {
      {"rate 1e30", 110, 7, 0, 100, true},
      {"rate NaN", 110, 8, 0, 100, true},
      {"rate -5", 110, 9, 0, 100, true},
      {"rate -0.005: -0.5 truncates to nothing", 110, 10, 0, 0, false},
      {"rate 2 of 2e9 is 4e9", 113, 11, 0, 4000000000u, false},
      {"smithing 5 of 2e9 is 4e9", 113, 0, 5, 4000000000u, false},
      {"smithing 10 of 2e9 passes 2^32", 113, 0, 10, 2000000000u, true},
      {"rate 2 then smithing 5 passes 2^32", 113, 11, 5, 4000000000u, true},
      {"rate 1e30, then smithing 5", 110, 7, 5, 200, true},
  };
  for (const Case& c : cases) {
    CItemInstance item;
    item.m_ItemId = c.id;
    item.m_AttribId = c.attrib;
    item.m_SmithLevel = c.smith;
    lines.clear();
    EXPECT_EQ(GetItemValue(&item), c.value) << c.what;
    EXPECT_EQ(All().find("gives no price") != std::string::npos, c.logged) << c.what << All();
  }
}

TEST_F(ItemRecordTest, HolesAreClampedToWhatTheTypeAndColourAllow) {
  items.AddClass(120, 5);
  items.AddClass(121, 2);
  items.AddClass(122, ITEM_TYPE_SOULFLASH);
  items.AddAttrib(2, 2);
  struct Case {
    uint16_t id, attrib;
    int asked, kept;
  } cases[] = {{120, 2, 3, 2}, {120, 2, -1, 0}, {120, 0, 1, 0}, {121, 2, 3, 0}, {122, 0, 3, 3}, {123, 0, 2, 0}};
  for (const Case& c : cases) {
    CItemInstance item;
    item.m_ItemId = c.id;
    item.m_AttribId = c.attrib;
    EXPECT_EQ(item.SetHoleCount(c.asked), c.kept) << c.id << " " << c.asked;
    EXPECT_EQ(item.m_HoleCount, c.kept);
  }
}

TEST_F(ItemRecordTest, TheIdChangesOnlyWithinTheSameTypeAndParty) {
  items.AddClass(130, 5, 1);
  items.AddClass(131, 5, 1);
  items.AddClass(132, 5, 2);
  items.AddClass(133, 6, 1);
  CItemInstance item;
  item.m_ItemId = 130;
  ASSERT_NE(item.GetItemClass(), nullptr);
  EXPECT_FALSE(item.ChangeItemId(132));
  EXPECT_FALSE(item.ChangeItemId(133));
  EXPECT_FALSE(item.ChangeItemId(999));
  EXPECT_EQ(item.m_ItemId, 130);
  EXPECT_TRUE(item.ChangeItemId(131));
  EXPECT_EQ(item.GetItemClass(), items.system->FindItemClass(131));
}

TEST_F(ItemRecordTest, SameMeansEverythingButTheDatabaseIdAndBinaryParameters) {
  CItemInstance a = Full();
  CItemInstance b = Full();
  b.m_DbId = 1;
  b.m_BinParam.Clear();
  EXPECT_TRUE(a.IsSame(&b));
  b.m_Param.push_back(1);
  EXPECT_FALSE(a.IsSame(&b));
  b = Full();
  b.SetGemValue3(1);
  EXPECT_FALSE(a.IsSame(&b));
  EXPECT_FALSE(a.IsSame(nullptr));
}

TEST_F(ItemRecordTest, NamedItemsCarryTheirOwnNameAndIcon) {
  CItemClass& named = items.AddClass(140, ITEM_TYPE_NAMED);
  named.m_Name = "Letter";
  named.m_Icon = "ic_letter";
  CItemInstance item;
  item.m_ItemId = 140;
  item.m_BinParam.Append("x", 1);
  item.m_BinParam.Append("Mine\0", 5);
  EXPECT_EQ(item.GetName(), "Letter") << "two parameters: the template's";
  EXPECT_EQ(item.GetIconName(), "ic_letter");
  item.m_BinParam.Append("ic_mine\0", 8);
  EXPECT_EQ(item.GetName(), "Mine");
  EXPECT_EQ(item.GetIconName(), "ic_mine");
  EXPECT_EQ(std::string(item.GetClassName()), "CItemInstance");
}

TEST_F(ItemRecordTest, SoulStonesAndRecipesComposeTheirDisplayNames) {
  CItemClass& stone = items.AddClass(150, ITEM_TYPE_SOULSTONE);
  stone.m_Name = "Ruby";
  stone.m_MinLevel = 35;
  CItemClass& recipe = items.AddClass(151, ITEM_TYPE_RECIPE);
  recipe.m_InitValue = "900";
  items.AddClass(152).m_Name = "Blade";
  items.AddRecipe(900).Product = 152;
  items.AddClass(153, ITEM_TYPE_RECIPE).m_InitValue = "5";
  EXPECT_EQ(stone.GetName(), "Ruby lv3");
  EXPECT_EQ(recipe.GetName(), "recipe: Blade");
  EXPECT_EQ(items.system->FindItemClass(153)->GetName(), "recipe: ");
  // The stone's level: (minimum level - 15) / 10 + 1, at least 1.
  const struct {
    int minLevel;
    const char* name;
  } levels[] = {{0, "Ruby lv1"}, {5, "Ruby lv1"}, {15, "Ruby lv1"}, {24, "Ruby lv1"}, {25, "Ruby lv2"}, {74, "Ruby lv6"}};
  for (const auto& c : levels) {
    stone.m_MinLevel = static_cast<decltype(stone.m_MinLevel)>(c.minLevel);
    EXPECT_EQ(stone.GetName(), c.name) << c.minLevel;
  }
}

TEST_F(ItemRecordTest, TemplatesAndAttributesStartWithTheirDefaults) {
  CItemClass c;
  c.m_Type = 5;
  c.m_Name = "x";
  c.m_ReleaseParam.TypeCDId = 3;
  c.Reset();
  EXPECT_EQ(c.m_Type, 0);
  EXPECT_EQ(c.m_MinLevel, 0);
  EXPECT_EQ(c.m_MaxLevel, 99);
  EXPECT_TRUE(c.m_bCanBank);
  EXPECT_TRUE(c.m_bCanSmithing);
  EXPECT_TRUE(c.m_bNeedLog);
  EXPECT_FALSE(c.m_bCanTrade);
  EXPECT_FALSE(c.m_bCountable);
  EXPECT_TRUE(c.m_Name.empty());
  EXPECT_EQ(c.m_ReleaseParam.TypeCDId, 0);
  SAttribAddtion a;
  EXPECT_DOUBLE_EQ(a.ValueRate, 1.0);
  EXPECT_EQ(a.GetAttribCount(), 0);
  // Any non-null pointer marks a compiled column here; none is evaluated.
  a.m_pExprs[0] = reinterpret_cast<ItemExpr*>(&a);
  a.m_pExprs[SAttribAddtion::EXPR_COUNT - 1] = reinterpret_cast<ItemExpr*>(&a);
  EXPECT_EQ(a.GetAttribCount(), 2);
  EXPECT_STREQ(SAttribAddtion::kExprColumns[0], "pPhyArmor");
  EXPECT_STREQ(SAttribAddtion::kExprColumns[SAttribAddtion::EXPR_COUNT - 1], "pResistNoMove");
}

TEST_F(ItemRecordTest, TheRatingWeighsGemsAndAttributeByLevelAndSmithing) {
  items.AddClass(160, 5).m_MinLevel = 20;
  items.AddClass(161, 30);
  items.AddAttrib(7, 2, {}, {}, 1.5);
  items.AddAttrib(8, 3, {}, {}, 0.25);
  struct Case {
    uint16_t id, attrib, gem;
    uint8_t smith;
    int rating;
  } cases[] = {{160, 0, 0, 0, 20},  {160, 7, 0, 0, 30}, {160, 7, 8, 1, 70},
               {160, 0, 8, 2, 75}, {161, 7, 0, 0, -1}, {162, 0, 0, 0, -1}};
  for (const Case& c : cases) {
    CItemInstance item;
    item.m_ItemId = c.id;
    item.m_AttribId = c.attrib;
    item.SetGemAttrib2(c.gem);
    item.m_SmithLevel = c.smith;
    EXPECT_EQ(item.GetRating(), c.rating) << c.id << " " << c.attrib << " " << c.gem;
  }
}

}  // namespace

TEST_F(ItemRecordTest, BlocksOfEverySizeTravelAsLengthAndBytesWhetherTheRecordFitsOrNot) {
  CItemInstance item;
  item.m_ItemId = 5;
  // A block the record keeps inside, one that needs the heap, the longest.
  const std::string blocks[] = {"q", std::string(23, 'a'), std::string(40, 'b'), std::string(255, 'c')};
  Bytes expected;
  expected.u16(0x4800).u16(5).u8(0).u8(4);
  for (const std::string& b : blocks) {
    ASSERT_TRUE(item.m_BinParam.Append(b.data(), static_cast<int>(b.size())));
    expected.block(b);
  }
  expected.u8(0).u8(0).u32(0);
  const std::string bytes = WriteNet(item);
  EXPECT_EQ(bytes, expected.str());
  CItemInstance back;
  ASSERT_TRUE(ReadNet(bytes, back));
  ASSERT_EQ(back.m_BinParam.Count(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.m_BinParam.Data(i)), back.m_BinParam.Size(i)),
              blocks[i]);
  // Written into less room than the record takes: refused at every size,
  // never a record cut short that reads as a whole one.
  for (int room = 0; room < static_cast<int>(bytes.size()); ++room) {
    EvMemPacket p(room, 8);
    p.BeginWrite();
    EXPECT_FALSE(item.Serialize(p)) << room;
    EXPECT_TRUE(p.IsError()) << room;
  }
}
