#include "cre_test_support.h"

#include "base/math/ev_math.h"
#include "shared/gs_creature/cre_events.h"

using cretest::Bytes;

namespace {

class CreSerializeTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    LoadAll();
    MakeWorld();
  }
  // A creature with every field the forms carry set to a known value.
  CGameCreature* Sample() {
    CGameCreature* cre = NewCreature(100.5f, 200.25f);
    cre->m_position.z = 3.0f;
    cre->m_direction = EvVector3(0, 1, 0);
    cre->m_bInBattle = 1;
    cre->m_title = 0x0102;
    cre->m_byteAfterModel = 7;
    cre->m_scale = 1.0f;
    SCreData& d = cre->GetData();
    d.m_name = "Ann";
    d.m_party = 3;  // the gauge party: short light form
    d.m_level = 5;
    d.m_hp = 60;
    d.m_maxHp = {70, 0, 100};
    d.m_energy = 40;
    cre->m_guildId = 0x0102030405060708ull;
    cre->m_guildName = "G";
    return cre;
  }
  static std::string LightGauge() {
    return Bytes().text("Ann").u8(0).u8(3).u8(0).u8(0).u8(0).u16(5).u32(60).value(70, 0, 100)
        .value(100, 0, 100).u16(0).u8(40).str();
  }
  uint8_t Dir(float x, float y) { return EvDirection16FromVector(EvVector3(x, y, 0)); }
};

TEST_F(CreSerializeTest, TheSyncFormWithFlagsZeroIsTheGuildOnly) {
  CGameCreature* cre = Sample();
  ev_base::EvMemPacket p(256, 64);
  p.BeginWrite();
  cre->SerializeSync(p, 0);
  EXPECT_EQ(cretest::WrittenBytes(p), Bytes().u64(0x0102030405060708ull).text("G").str());
  EXPECT_EQ(p.GetBitPosition(), 0);
}

TEST_F(CreSerializeTest, TheSyncFormOfTheFirstBlockMatchesAHandBuiltPacket) {
  CGameCreature* cre = Sample();
  cre->m_instanceId = 9;
  cre->m_instanceKind = 2;
  cre->m_instanceSide = 1;
  cre->m_orderMark = 66;
  cre->m_masterId = 0;
  cre->m_shownTargetId = 12;
  ev_base::EvMemPacket p(512, 64);
  p.BeginWrite();
  cre->SerializeSync(p, 1);
  const std::string expected = Bytes().f32(100.5f).f32(200.25f).u8(Dir(0, 1)).u8(1).u8(0).u16(0x0102).u8(7).str() +
                               LightGauge() + Bytes().u16(2).u32(9).u8(1).u8(128).u32(66).u32(0).text("")
                                                  .u32(12).u64(0x0102030405060708ull).text("G").str();
  EXPECT_EQ(cretest::WrittenBytes(p), expected);
  EXPECT_EQ(cretest::WrittenBits(p), "100");  // in instance, not flying, no locked pose

  // Read back into a fresh creature.
  CGameCreature* other = NewCreature(0, 0);
  other->m_airRouteId = 5;
  other->m_lockedPose = 4;
  cretest::LoadForRead(p, expected, "100");
  other->SerializeSync(p, 1);
  EXPECT_FALSE(p.IsError());
  EXPECT_FLOAT_EQ(other->m_position.y, 200.25f);
  EXPECT_EQ(other->GetData().m_name, "Ann");
  EXPECT_EQ(other->GetData().m_energy, 40);
  EXPECT_EQ(other->m_instanceId, 9);
  EXPECT_EQ(other->m_airRouteId, 0);  // a 0 flight bit clears the flight
  EXPECT_EQ(other->m_lockedPose, 0);
  EXPECT_EQ(other->m_orderMark, 66);
  EXPECT_EQ(other->m_shownTargetId, 12);
  EXPECT_EQ(other->m_guildName, "G");
}

TEST_F(CreSerializeTest, ModelAndForceColourTravelUnderFlagEight) {
  CGameCreature* cre = Sample();
  ASSERT_TRUE(cre->SetModel(2));
  const float colour[3] = {0.5f, 0.25f, 1.0f};
  cre->SetForceColor(true, colour, false);
  ev_base::EvMemPacket p(256, 64);
  p.BeginWrite();
  cre->SerializeSync(p, 8);
  const std::string expected = Bytes().u16(2).f32(0.5f).f32(0.25f).f32(1.0f).u32(0).text("").u32(0)
                                   .u64(0x0102030405060708ull).text("G").str();
  EXPECT_EQ(cretest::WrittenBytes(p), expected);
  EXPECT_EQ(cretest::WrittenBits(p), "1");
  CGameCreature* other = NewCreature(0, 0);
  cretest::LoadForRead(p, expected, "1");
  other->SerializeSync(p, 8);
  EXPECT_EQ(other->GetModel()->id, 2);
  EXPECT_EQ(other->m_bForceColor, 1);
  EXPECT_FLOAT_EQ(other->m_forceColor[1], 0.25f);
}

TEST_F(CreSerializeTest, ScaleTravelsAsItsOneByteCode) {
  struct Case {
    float scale;
    uint8_t code;
  } cases[] = {{1.0f, 128}, {10.0f, 255}, {50.0f, 255}, {0.1f, 1}, {0.01f, 1}};
  for (const Case& c : cases) {
    CGameCreature* cre = Sample();
    cre->m_scale = c.scale;
    ev_base::EvMemPacket p(512, 64);
    p.BeginWrite();
    cre->Serialize(p, 1);
    const std::string bytes = cretest::WrittenBytes(p);
    // The scale follows the record, before the guild id (8) and name (2 + 2).
    EXPECT_EQ(static_cast<uint8_t>(bytes[bytes.size() - 13]), c.code) << c.scale;
    world->DestroyObject(cre, true);
  }
}

TEST_F(CreSerializeTest, TheFullFormAddsTheThirdBlockOnlyForFlags255) {
  CGameCreature* cre = Sample();
  ASSERT_TRUE(cre->SetModel(1));
  cre->m_defHome = "home";
  cre->m_bKilledByPlayer = 1;
  cre->m_instanceKind = 3;
  cre->m_instanceId = 4;
  cre->m_instanceSide = 5;
  cre->m_lockedPose = 6;
  ev_base::EvMemPacket p9(1024, 64), p255(1024, 64);
  p9.BeginWrite();
  cre->Serialize(p9, 9);
  p255.BeginWrite();
  cre->Serialize(p255, 255);
  ev_base::EvMemPacket record(1024, 64);
  record.BeginWrite();
  cre->GetData().Serialize(record);
  const std::string head = Bytes().f32(100.5f).f32(200.25f).f32(3.0f).u8(Dir(0, 1)).u8(1).u8(0).u16(0x0102).u8(7).str() +
                           cretest::WrittenBytes(record) + Bytes().u8(128).u16(1).str();
  const std::string tail = Bytes().u64(0x0102030405060708ull).text("G").str();
  EXPECT_EQ(cretest::WrittenBytes(p9), head + tail);
  EXPECT_EQ(p9.GetBitPosition(), 0);
  // The bags: two empty 5 x 6 bags, a normal and a task bag, and no cool-downs.
  const std::string bags = Bytes().u8(2).u8(0).u8(5).u8(6).u8(1).u8(5).u8(6).u16(0).str();
  // The equipment: 13 slots, all empty; the soul flash: none held, not in combat.
  const std::string worn = Bytes().u8(13).str() + std::string(13, '\0') + Bytes().u8(0).u8(0).str();
  const std::string third = Bytes().text("home").u8(1).u8(0).u8(0).u16(3).u32(4).u8(5).u16(6).u32(0).text("").str();
  // The skills: no learned skill, buff, modifier or cool-down.
  const std::string skills = Bytes().u16(0).u16(0).u16(0).u16(0).str();
  EXPECT_EQ(cretest::WrittenBytes(p255), head + skills + bags + worn + third + tail);
  // The four part flags, the bags' 60 empty slots between the second and third.
  EXPECT_EQ(cretest::WrittenBits(p255), "11" + std::string(60, '0') + "11");
}

TEST_F(CreSerializeTest, AMasterThatIsNotACreatureKeepsOnlyItsId) {
  CGameObject* plain = world->CreateObject(1001, 0, 0, 0);
  CGameCreature* master = NewCreature(5, 5);
  for (CGameObject* m : {plain, static_cast<CGameObject*>(master)}) {
    const std::string bytes = Bytes().f32(0).f32(0).f32(0).u8(0).u8(0).u8(0).u16(0).u8(0).str();
    CGameCreature* cre = Sample();
    ev_base::EvMemPacket rec(1024, 64);
    rec.BeginWrite();
    cre->GetData().Serialize(rec);
    const std::string all = bytes + cretest::WrittenBytes(rec) + Bytes().u8(128).u16(0).text("").u8(0).u8(0).u8(0)
                                .u16(0).u32(0).u8(0).u16(0).u32(static_cast<uint32_t>(m->GetObjectId())).text("Boss")
                                .u64(0).text("").str();
    ev_base::EvMemPacket p(1024, 64);
    cretest::LoadForRead(p, all, "0000");
    CGameCreature* other = NewCreature(0, 0);
    other->Serialize(p, 255);
    EXPECT_FALSE(p.IsError());
    EXPECT_EQ(other->m_masterId, m->GetObjectId());
    EXPECT_EQ(other->m_masterName, "Boss");
    EXPECT_EQ(other->m_pMaster, m == plain ? nullptr : master);
  }
}

TEST_F(CreSerializeTest, TheRecordIsSentOnlyWhenAComparedFieldChanged) {
  CGameCreature* cre = Sample();
  ev_base::EvMemPacket p(1024, 512);
  p.BeginWrite();
  EXPECT_TRUE(cre->SerializeCreData(p));  // the sent copy is still the reset record
  p.BeginWrite();
  EXPECT_FALSE(cre->SerializeCreData(p));
  EXPECT_EQ(cretest::WrittenBits(p), "0");
  cre->GetData().m_faction = 1;  // not compared
  p.BeginWrite();
  EXPECT_FALSE(cre->SerializeCreData(p));
  cre->GetData().m_hp = 61;
  p.BeginWrite();
  EXPECT_TRUE(cre->SerializeCreData(p));
  EXPECT_EQ(cretest::WrittenBytes(p), Bytes().u32(61).str());
  const std::string bits = cretest::WrittenBits(p);
  EXPECT_EQ(bits[0], '1');
  // The reader applies the delta against its own sent copy.
  CGameCreature* other = NewCreature(0, 0);
  other->GetData() = cre->GetData();
  other->GetData().m_hp = 60;
  other->m_sentData = other->GetData();
  cretest::LoadForRead(p, Bytes().u32(61).str(), bits);
  EXPECT_TRUE(other->SerializeCreData(p));
  EXPECT_EQ(other->GetData().m_hp, 61);
  EXPECT_EQ(other->m_sentData.m_hp, 61);
}

TEST_F(CreSerializeTest, TheSmallPetSummaryRoundTripsAndAnnouncesItself) {
  cretest::CEventRecorder events;
  events.Listen<&g_evSmallPetChanged>();
  CGameCreature* cre = Sample();
  cre->m_smallPetPutAway = 1;
  cre->m_smallPetNpcId = 300;
  cre->m_smallPetObjectId = 301;
  cre->m_smallPetLevel = 4;
  cre->m_smallPetName = "Pup";
  cre->m_smallPetValue = 5;
  cre->m_smallPetTargetId = 6;
  cre->m_smallPetValues[0] = 7;
  cre->m_smallPetValues[1] = 8;
  ev_base::EvMemPacket p(256, 64);
  p.BeginWrite();
  EXPECT_TRUE(cre->SerializeSmallPet(p));
  const std::string expected = Bytes().u8(1).u32(300).u32(301).u8(4).text("Pup").u32(5).u32(6).u32(7).u32(8).str();
  EXPECT_EQ(cretest::WrittenBytes(p), expected);
  EXPECT_EQ(events.Fired("EV_SmallPetChanged"), 0);
  CGameCreature* other = NewCreature(0, 0);
  cretest::LoadForRead(p, expected);
  EXPECT_TRUE(other->SerializeSmallPet(p));
  EXPECT_EQ(other->m_smallPetName, "Pup");
  EXPECT_EQ(other->m_smallPetValues[1], 8u);
  EXPECT_EQ(events.Fired("EV_SmallPetChanged"), 1);
  cretest::LoadForRead(p, expected.substr(0, 12));
  EXPECT_FALSE(other->SerializeSmallPet(p));
}

TEST_F(CreSerializeTest, OnlyChangedSkillEntriesAreSentAndUnknownOnesDropped) {
  CGameCreature* cre = Sample();
  CSkillInstance* a = cretest::Learn(cre, 10);
  const int32_t values[SKILL_STAT_VALUES] = {1, 2, 3, 4, 5, 6};
  a->m_stats.SetValues(values);
  a->m_stats.flag = 1;
  cretest::Learn(cre, 11);
  ev_base::EvMemPacket p(256, 64);
  p.BeginWrite();
  EXPECT_TRUE(cre->SerializeSkills(p));
  const std::string expected = Bytes().u8(1).u8(1).u16(1).u32(10).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).str();
  EXPECT_EQ(cretest::WrittenBytes(p), expected);
  EXPECT_EQ(a->m_stats.flag, 0) << "sent entries are no longer marked";
  cre->m_bSkillSync = 0;
  p.BeginWrite();
  cre->SerializeSkills(p);
  EXPECT_EQ(cretest::WrittenBytes(p), Bytes().u8(0).str());

  CGameCreature* other = NewCreature(0, 0);
  cretest::Learn(other, 10);
  const std::string two = Bytes().u8(1).u8(1).u16(2).u32(99).u32(9).u32(9).u32(9).u32(9).u32(9).u32(9)
                              .u32(10).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).str();
  cretest::LoadForRead(p, two);
  EXPECT_TRUE(other->SerializeSkills(p));
  int32_t read[SKILL_STAT_VALUES];
  other->GetSkills()->FindSkill(10)->m_stats.GetValues(read);
  EXPECT_EQ(read[0], 1);
  EXPECT_EQ(read[5], 6);
  EXPECT_EQ(other->GetSkills()->FindSkill(99), nullptr);
  // A count that promises more than the packet holds fails without a crash.
  cretest::LoadForRead(p, Bytes().u8(1).u8(1).u16(65535).u32(10).str());
  EXPECT_FALSE(other->SerializeSkills(p));
}

TEST_F(CreSerializeTest, TruncatedFormsOnlyRaiseThePacketError) {
  CGameCreature* cre = Sample();
  for (uint32_t flags : {1u, 9u, 15u, 255u}) {
    ev_base::EvMemPacket p(2048, 64);
    p.BeginWrite();
    cre->Serialize(p, flags);
    const std::string bytes = cretest::WrittenBytes(p);
    const std::string bits = cretest::WrittenBits(p);
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
      CGameCreature* other = NewCreature(0, 0);
      cretest::LoadForRead(p, bytes.substr(0, cut), bits);
      other->Serialize(p, flags);
      EXPECT_TRUE(p.IsError()) << flags << " cut " << cut;
      // The others' view of the same bytes reads what it can and stops.
      cretest::LoadForRead(p, bytes.substr(0, cut), bits);
      other->SerializeSync(p, flags);
      world->DestroyObject(other, true);
    }
  }
}

}  // namespace
