// The pet record's packet form section by section, the list packets, the
// slot rules of the pet list, and records that are cut short or claim more
// than the packet holds.
#include <string>

#include "base/core/ev_mem_packet.h"
#include "npc_test_support.h"
#include "shared/gs_npc/pet_info.h"
#include "shared/packet_bytes.h"

namespace {

using ev_base::EvMemPacket;
using npctest::NpcTest;

class PetInfoTest : public NpcTest {
 protected:
  static SPetInfo Sample() {
    SPetInfo r;
    r.petKind = 2;
    r.freePoints = 3;
    r.valueA = 11;
    r.valueB = 12;
    r.itemDbId = 0x1122334455667788ull;
    r.npcId = 201;
    r.state = 1;
    r.nameByte = 0;
    r.dead = 1;
    r.valueC = 5;
    r.enjoyRate = 77;
    r.closeRate = 300;
    r.hp = -4;
    r.valueD = 9;
    r.skills.resize(2);
    r.skills[0].id = 300;
    r.skills[0].level = 2;
    r.skills[0].autoUse = 1;
    r.skills[0].cdEnd = 5000;
    r.skills[1].id = 301;
    r.skills[1].studied = 0;
    r.data.m_name = "Fluffy";
    r.data.m_level = 7;
    r.data.m_exp = 123456;
    r.data.m_str.base = 4;
    r.data.m_dex.bonus = 5;
    r.data.m_con.percent = 90;
    r.data.m_wit.base = 6;
    r.data.m_spr.base = 8;
    return r;
  }
  static std::string Write(SPetInfo& r, uint32_t mask) {
    EvMemPacket p(4096, 0);
    p.BeginWrite();
    EXPECT_TRUE(r.Serialize(p, mask));
    return gstest::WrittenBytes(p);
  }
  static bool Read(SPetInfo& r, const std::string& bytes) {
    EvMemPacket p(4096, 0);
    p.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    return r.Serialize(p, 0);
  }
};

// Each section alone: its bytes after the version and the mask, and the
// fields it carries back.
struct SectionCase {
  uint32_t bit;
  int bytes;
};

const SectionCase kSections[] = {
    {0x1, 1},      {0x10000, 4}, {0x4, 4},    {0x8, 8},     {0x10, 4},          {0x20, 1},
    {0x40, 2 + 7 + 1}, {0x80, 1}, {0x100, 1}, {0x200, 4},   {0x400, 2},         {0x800, 1 + 2 * 11},
    {0x8000, 2},   {0x4000, 1},  {0x2000, 2}, {0x1000, 4 + 2 + 2 + 5 * 10}, {0x20000, 4}, {0x40000, 2},
};

TEST_F(PetInfoTest, EachSectionCarriesItsFieldsAndNothingElse) {
  for (const SectionCase& c : kSections) {
    SPetInfo sent = Sample();
    const std::string bytes = Write(sent, c.bit);
    ASSERT_EQ(static_cast<int>(bytes.size()), 5 + c.bytes) << std::hex << c.bit;
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 2);
    SPetInfo got;
    ASSERT_TRUE(Read(got, bytes)) << std::hex << c.bit << All();
    EXPECT_EQ(got.mask, c.bit);
    SPetInfo fresh;
    // The one section moved; every field outside it kept its value.
    EXPECT_EQ(got.petKind, c.bit == 0x1 ? 2 : fresh.petKind) << std::hex << c.bit;
    EXPECT_EQ(got.valueA, c.bit == 0x10000 ? 11 : 0);
    EXPECT_EQ(got.itemDbId, c.bit == 0x8 ? sent.itemDbId : 0u);
    EXPECT_EQ(got.npcId, c.bit == 0x10 ? 201 : 0);
    EXPECT_EQ(got.data.m_name, c.bit == 0x40 ? "Fluffy" : "");
    EXPECT_EQ(got.enjoyRate, c.bit == 0x200 ? 77 : 0);
    EXPECT_EQ(got.skills.size(), c.bit == 0x800 ? 2u : 0u);
    EXPECT_EQ(got.data.m_level, c.bit == 0x8000 || c.bit == 0x1000 ? 7 : fresh.data.m_level) << std::hex << c.bit;
    EXPECT_EQ(got.data.m_exp, c.bit == 0x20000 || c.bit == 0x1000 ? 123456 : fresh.data.m_exp);
    EXPECT_EQ(got.freePoints, c.bit == 0x2000 || c.bit == 0x1000 ? 3 : 0);
    EXPECT_EQ(got.hp, c.bit == 0x40000 ? -4 : got.hp);
    if (c.bit == 0x40000) {
      EXPECT_EQ(got.data.m_hp, -4);
    }
  }
}

TEST_F(PetInfoTest, AllSectionsReadBackAsTheyWereWritten) {
  SPetInfo sent = Sample();
  const std::string bytes = Write(sent, PET_SEC_ALL);
  SPetInfo got;
  ASSERT_TRUE(Read(got, bytes)) << All();
  EXPECT_EQ(got.mask, 0xffffffffu);
  EXPECT_EQ(got.itemDbId, sent.itemDbId);
  EXPECT_EQ(got.closeRate, 300);
  EXPECT_EQ(got.dead, 1);
  EXPECT_EQ(got.valueC, 5);
  EXPECT_EQ(got.valueD, 9);
  ASSERT_EQ(got.skills.size(), 2u);
  EXPECT_EQ(got.skills[0].cdEnd, 5000u);
  EXPECT_EQ(got.skills[0].autoUse, 1);
  EXPECT_EQ(got.skills[1].studied, 0);
  EXPECT_EQ(got.data.m_str.base, 4);
  EXPECT_EQ(got.data.m_dex.bonus, 5);
  EXPECT_EQ(got.data.m_con.percent, 90);
  EXPECT_EQ(got.data.m_wit.base, 6);
  EXPECT_EQ(got.data.m_spr.base, 8);
  EXPECT_EQ(got.data.m_hp, -4);
  // Written again it gives the same bytes.
  EXPECT_EQ(Write(got, PET_SEC_ALL), bytes);
}

TEST_F(PetInfoTest, EnjoyRateGoesBeforeExperience) {
  SPetInfo sent = Sample();
  const std::string bytes = Write(sent, 0x20200);
  EXPECT_EQ(bytes, gstest::Bytes().u8(2).u32(0x20200).u32(77).u32(123456).str());
}

TEST_F(PetInfoTest, AFirstVersionRecordCarriesNoHitPoints) {
  const std::string bytes = gstest::Bytes().u8(1).u32(0x40000 | 0x200).u32(40).u16(9).str();
  SPetInfo got;
  got.data.m_hp = 55;
  ASSERT_TRUE(Read(got, bytes));
  EXPECT_EQ(got.enjoyRate, 40);
  EXPECT_EQ(got.data.m_hp, 55);
  EXPECT_EQ(got.version, 2);
}

struct BadRecord {
  const char* what;
  std::string bytes;
};

TEST_F(PetInfoTest, ACutOrBoastingRecordIsRefusedAndLeavesTheRecordAlone) {
  const BadRecord kBad[] = {
      {"no mask", gstest::Bytes().u8(2).u16(0).str()},
      {"a cut name", gstest::Bytes().u8(2).u32(0x40).u16(20).str() + "abc"},
      {"more skills than bytes", gstest::Bytes().u8(2).u32(0x800).u8(200).u32(1).str()},
      {"a cut attribute block", gstest::Bytes().u8(2).u32(0x1000).u32(5).u16(2).str()},
      {"a cut enjoy rate after a whole kind", gstest::Bytes().u8(2).u32(0x201).u8(2).u16(1).str()},
  };
  for (const BadRecord& c : kBad) {
    SPetInfo got = Sample();
    lines.clear();
    EXPECT_FALSE(Read(got, c.bytes)) << c.what;
    EXPECT_TRUE(LoggedPart("pet record refused")) << c.what << All();
    EXPECT_EQ(got.petKind, 2) << c.what;
    EXPECT_EQ(got.enjoyRate, 77) << c.what;
    EXPECT_EQ(got.skills.size(), 2u) << c.what;
    EXPECT_EQ(got.data.m_name, "Fluffy") << c.what;
  }
}

TEST_F(PetInfoTest, MergeTakesOverOnlyTheOthersSections) {
  SPetInfo mine = Sample();
  SPetInfo other;
  other.enjoyRate = 12;
  other.npcId = 999;
  other.mask = PET_SEC_ENJOY;
  mine.Merge(other);
  EXPECT_EQ(mine.enjoyRate, 12);
  EXPECT_EQ(mine.npcId, 201);
  EXPECT_EQ(mine.data.m_name, "Fluffy");
}

// ---- the list ----

TEST_F(PetInfoTest, TheListKeysItsFiveSlotsAndFindsTheActivePet) {
  CPetList list;
  ASSERT_EQ(list.Size(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetRecord(i)->key, i);
  EXPECT_EQ(list.GetSlot(-1), nullptr);
  EXPECT_EQ(list.GetSlot(5), nullptr);
  EXPECT_EQ(list.GetSlot(0), nullptr) << "empty";
  list.GetRecord(0)->npcId = 5;
  list.GetRecord(2)->npcId = 6;
  list.GetRecord(2)->state = 2;
  list.GetRecord(3)->npcId = 7;
  list.GetRecord(3)->state = 1;
  EXPECT_EQ(list.GetActivePet(), list.GetRecord(2));
  EXPECT_EQ(list.CountCombatPets(), 2);
  EXPECT_EQ(list.CountCombatPetsNotActive1(), 2);
  EXPECT_EQ(list.FindByKey(2), 2);
  EXPECT_EQ(list.FindByKey(1), 5);
  // Setting an empty slot active changes nothing.
  EXPECT_EQ(list.SetActive(1), nullptr);
  EXPECT_EQ(list.GetRecord(2)->state, 2);
  EXPECT_EQ(list.SetActive(0), list.GetRecord(2));
  EXPECT_EQ(list.GetRecord(2)->state, 0);
  EXPECT_EQ(list.GetRecord(0)->state, 1);
  EXPECT_EQ(list.ClearActive(), list.GetRecord(0));
  EXPECT_EQ(list.GetActivePet(), nullptr);
  list.ReleaseCombatPet(2);
  EXPECT_EQ(list.GetSlot(2), nullptr);
  EXPECT_ANY_THROW(list.ReleaseCombatPet(3));
  EXPECT_ANY_THROW(list.ReleaseCombatPet(-1));
}

TEST_F(PetInfoTest, TheSpecialSlotIsSetWholeAndOnlyWhenEmpty) {
  CPetList list;
  SPetInfo puppet;
  puppet.npcId = 40;
  puppet.itemDbId = 99;
  ASSERT_EQ(list.SetSpecialPet(puppet), list.GetRecord(3));
  EXPECT_EQ(list.GetSpecialPet()->itemDbId, 99u);
  puppet.itemDbId = 100;
  EXPECT_EQ(list.SetSpecialPet(puppet), nullptr);
  EXPECT_EQ(list.GetSpecialPet()->itemDbId, 99u);
  list.ClearSpecialPet();
  EXPECT_EQ(list.GetSpecialPet(), nullptr);
  // Written empty it is four zero bytes; read back it leaves slot 3 alone.
  EvMemPacket p(256, 0);
  p.BeginWrite();
  ASSERT_TRUE(list.WriteSpecialPet(p));
  const std::string written = gstest::WrittenBytes(p);
  EXPECT_EQ(written, std::string(4, '\0'));
  CPetList other;
  other.GetRecord(3)->npcId = 8;
  EvMemPacket in(256, 0);
  in.LoadForRead(written.data(), static_cast<int>(written.size()), nullptr, 0);
  ASSERT_TRUE(other.ReadSpecialPet(in));
  EXPECT_EQ(other.GetRecord(3)->npcId, 8);
}

// The whole record as the section table lays it out, for the bytes of the
// list packets.
std::string SampleRecordBytes() {
  return gstest::Bytes()
      .u8(2)
      .u32(0xffffffffu)
      .u8(2)                     // 0x1 pet kind
      .u32(11)                   // 0x10000 value A
      .u32(12)                   // 0x4 value B
      .u64(0x1122334455667788ull)  // 0x8 source item
      .u32(201)                  // 0x10 NPC id
      .u8(1)                     // 0x20 state
      .text("Fluffy")
      .u8(0)                     // 0x40 name, name byte
      .u8(1)                     // 0x80 dead
      .u8(5)                     // 0x100 value C
      .u32(77)                   // 0x200 enjoy rate
      .u16(300)                  // 0x400 close rate
      .u8(2)
      .u32(300).u8(2).u8(1).u8(1).u32(5000)
      .u32(301).u8(1).u8(0).u8(0).u32(0)  // 0x800 skills
      .u16(7)                    // 0x8000 level
      .u8(9)                     // 0x4000 value D
      .u16(3)                    // 0x2000 free points
      .u32(123456).u16(7).u16(3)
      .value(4, 0, 100).value(0, 5, 100).value(0, 0, 90).value(6, 0, 100).value(8, 0, 100)  // 0x1000: str dex con wit spr (percent 100 unless set)
      .u32(123456)               // 0x20000 experience
      .u16(static_cast<uint16_t>(-4))  // 0x40000 current HP
      .str();
}

TEST_F(PetInfoTest, TheListPacketsLayOutEachSlotKeyAndRecordAsTheTableSays) {
  CPetList list;
  *list.GetRecord(1) = Sample();
  list.GetRecord(1)->key = 1;
  *list.GetRecord(3) = Sample();
  list.GetRecord(3)->key = 3;
  EvMemPacket p(8192, 0);
  p.BeginWrite();
  ASSERT_TRUE(list.WriteCombatPets(p));
  // Slots 0, 1 and 2 in order, each its key and its record with every
  // section; an empty slot is its default record.
  SPetInfo empty;
  const std::string emptyRecord = Write(empty, PET_SEC_ALL);
  EXPECT_EQ(gstest::WrittenBytes(p), gstest::Bytes()
                                         .u32(0).add(emptyRecord)
                                         .u32(1).add(SampleRecordBytes())
                                         .u32(2).add(emptyRecord)
                                         .str());
  EvMemPacket q(8192, 0);
  q.BeginWrite();
  ASSERT_TRUE(list.WriteSpecialPet(q));
  EXPECT_EQ(gstest::WrittenBytes(q), gstest::Bytes().u32(3).add(SampleRecordBytes()).str());
}

// A record set into the special slot (its own key 0, as a fresh record has)
// is written behind the slot's key, so it reads back.
TEST_F(PetInfoTest, ASpecialPetSetFromAFreshRecordIsWrittenBehindTheSlotsKeyAndReadsBack) {
  CPetList list;
  SPetInfo doll = Sample();
  doll.key = 0;
  ASSERT_NE(list.SetSpecialPet(doll), nullptr);
  EXPECT_EQ(list.GetRecord(3)->key, 3);
  EvMemPacket p(8192, 0);
  p.BeginWrite();
  ASSERT_TRUE(list.WriteSpecialPet(p));
  uint32_t after = 0xabcdef;
  p.SerializeValue(after);
  const std::string written = gstest::WrittenBytes(p);
  EXPECT_EQ(written, gstest::Bytes().u32(3).add(SampleRecordBytes()).u32(0xabcdef).str());
  EvMemPacket in(8192, 0);
  in.LoadForRead(written.data(), static_cast<int>(written.size()), nullptr, 0);
  CPetList got;
  ASSERT_TRUE(got.ReadSpecialPet(in));
  ASSERT_NE(got.GetSpecialPet(), nullptr);
  EXPECT_EQ(got.GetSpecialPet()->data.m_name, "Fluffy");
  uint32_t next = 0;
  in.SerializeValue(next);
  EXPECT_EQ(next, 0xabcdefu) << "what follows the slot reads in its place";
}

TEST_F(PetInfoTest, CombatSlotsTravelWithTheirKeys) {
  CPetList list;
  list.GetRecord(0)->npcId = 5;
  list.GetRecord(1)->npcId = 6;
  list.GetRecord(1)->enjoyRate = 30;
  EvMemPacket p(4096, 0);
  p.BeginWrite();
  ASSERT_TRUE(list.WriteCombatPets(p));
  const std::string written = gstest::WrittenBytes(p);
  EvMemPacket in(4096, 0);
  in.LoadForRead(written.data(), static_cast<int>(written.size()), nullptr, 0);
  CPetList got;
  ASSERT_TRUE(got.ReadCombatPets(in)) << All();
  EXPECT_EQ(got.GetRecord(0)->npcId, 5);
  EXPECT_EQ(got.GetRecord(1)->enjoyRate, 30);
  // A slot number outside the list is refused.
  const std::string bad = gstest::Bytes().u32(7).u8(2).u32(0).str();
  EvMemPacket q(256, 0);
  q.LoadForRead(bad.data(), static_cast<int>(bad.size()), nullptr, 0);
  lines.clear();
  EXPECT_FALSE(got.ReadCombatPets(q));
  EXPECT_TRUE(Logged("ERRO pet list refused: slot 7\n")) << All();
}

}  // namespace
