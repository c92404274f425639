#include "cre_test_support.h"

#include <cmath>

#include "script/ev_lua.h"

using cretest::Bytes;

namespace {

class CreDataTest : public cretest::CreTest {};

TEST_F(CreDataTest, AValueIsBasePlusBonusScaledByPercentAndTruncated) {
  struct Case {
    int32_t base, bonus;
    int16_t percent;
    int32_t expected;
  } cases[] = {
      {5, 2, 100, 7},        // exact at 100
      {5, 2, 150, 10},       // 10.5 truncated
      {-5, -2, 150, -10},    // toward zero
      {100, 0, 0, 0},
      {2000000000, 2000000000, 100, INT32_MAX},    // held at the int range
      {-2000000000, -2000000000, 100, INT32_MIN},
      {2000000000, 2000000000, 50, 2000000000},    // scaled from the whole sum
      {3, 0, 33, 0},         // 0.99
  };
  for (const Case& c : cases) {
    SCreValue v;
    v.base = c.base;
    v.bonus = c.bonus;
    v.percent = c.percent;
    EXPECT_EQ(CreValue_Calc(v), c.expected) << c.base << "+" << c.bonus << "@" << c.percent;
  }
}

TEST_F(CreDataTest, LevelCurvesTruncateTheirIntegerSteps) {
  EXPECT_EQ(GetBaseDps(1), 7);   // 36/30 + 6
  EXPECT_EQ(GetBaseHp(1), 94);   // 7 * 13.5 = 94.5
  EXPECT_EQ(GetBaseMp(1), 141);  // 94 * 1.5
  EXPECT_EQ(GetBaseDps(2), 8);   // 49/30 + 7
  EXPECT_EQ(GetBaseHp(2), 108);
}

TEST_F(CreDataTest, InitReadsTheConstantsAndTheOpenParties) {
  cretest::CreTest::PutFixtures();
  ASSERT_TRUE(CreData_Init()) << All();
  EXPECT_EQ(g_creDataConst.CON2HP, 10);
  EXPECT_EQ(g_creDataConst.SPR2REG, 20);
  EXPECT_EQ(g_creDataConst.DEX2DODGERATE, 200);
  EXPECT_DOUBLE_EQ(g_creDataConst.DPS_SKILL_RATE, 1.25);
  EXPECT_DOUBLE_EQ(g_creDataConst.ELEMENT_ARMOR_DRR_MAX, 0.5);
  const bool open[] = {true, true, false, true, false, false, true, false};
  for (int party = 0; party < 8; ++party) EXPECT_EQ(CreData_IsPartyOpen(party), open[party]) << party;
  EXPECT_FALSE(CreData_IsPartyOpen(-1));
}

TEST_F(CreDataTest, ConstantsBeforeTheScriptAreZeroExceptTheTwoDivisors) {
  EXPECT_EQ(g_creDataConst.CON2HP, 0);
  EXPECT_EQ(g_creDataConst.STR2PARRYRATE, 10000);
  EXPECT_EQ(g_creDataConst.DEX2DODGERATE, 10000);
  EXPECT_DOUBLE_EQ(g_creDataConst.HP_BASE_RATE, 0.0);
}

TEST_F(CreDataTest, InitFailuresAreSilentForAMissingFileAndLoggedOtherwise) {
  struct Case {
    const char* script;  // null: no file
    const char* line;    // expected error line, null for none
  } cases[] = {
      {nullptr, nullptr},
      {"CON2HP = = 3\n", "ERRO [CreData_Init] Load cre_data.lua ERROR!\n"},
      {"PartyOpen = { 1, 9 }\n", "ERRO [CreData_Init] party open data is wrong!\n"},
      {"PartyOpen = { -1 }\n", "ERRO [CreData_Init] party open data is wrong!\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("local/creature/cre_data.lua");
    if (c.script) Put("local/creature/cre_data.lua", c.script);
    lines.clear();
    EXPECT_FALSE(CreData_Init()) << (c.script ? c.script : "(none)");
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << All();
    } else {
      EXPECT_TRUE(lines.empty()) << All();
    }
    // Parties read before a bad entry stay open.
    if (c.script && std::string(c.script).find("{ 1, 9 }") != std::string::npos) {
      EXPECT_TRUE(CreData_IsPartyOpen(1));
    }
  }
}

TEST_F(CreDataTest, AMissingConstantReadsAsZero) {
  Put("local/creature/cre_data.lua", "CON2HP = 7\nPartyOpen = {}\n");
  ASSERT_TRUE(CreData_Init()) << All();
  EXPECT_EQ(g_creDataConst.CON2HP, 7);
  EXPECT_EQ(g_creDataConst.WIZ2MP, 0);
  EXPECT_EQ(g_creDataConst.DEX2DODGERATE, 0);
}

// Expected values below are worked by hand from the fixture tables:
// exp.csv gives at level L party p: str 10+p, dex 20+p, wit 30+p, con 40+p,
// spr 50+p, each +5 at level 2 and +10 at level 3; cre_data.lua gives
// CON2HP 10, WIZ2MP 8, MATTR2DMG 5, SPR2REG 20, DPS_BASE_RATE 1.5,
// HP_BASE_RATE 2.0, MP_BASE_RATE 1.5.
TEST_F(CreDataTest, SetLevelRecomputesTheLevelValuesOfTheParty) {
  LoadAll();
  struct Case {
    int party, level;
    int32_t dps, str, con, wit, spr, maxHp, maxMp, reg;
  } cases[] = {
      // B(2)=8, hp L=108-94=14, hpLevel=(28.5)*1.05=29.925; dps=trunc(1.35*8*1.5)=16;
      // maxHp=45+29+46*10; M=162-141=21, maxMp=45+36*8+trunc(31.5+0.5); reg=56/20+1
      {1, 2, 16, 16, 46, 36, 56, 534, 365, 3},
      // B(3)=10, L=135-94=41, hpLevel=82.5*1.5=123.75; dps=15; maxHp=45+123+500; no MP
      {0, 3, 15, 20, 50, 40, 60, 668, 0, 4},
      // party 6 at level 1: constitution from party 0 (40), the rest from the empty column
      // dps=trunc(0.75*7*1.5)=7; maxHp=45+trunc(0.5)+400; maxMp=45+0+trunc(0.5); reg=1
      {6, 1, 7, 0, 40, 0, 0, 445, 45, 1},
  };
  for (const Case& c : cases) {
    SCreData d;
    d.m_party = static_cast<uint8_t>(c.party);
    d.SetLevel(c.level);
    EXPECT_EQ(d.m_level, c.level);
    EXPECT_EQ(d.m_dps, c.dps) << c.party;
    EXPECT_EQ(d.m_str.base, c.str) << c.party;
    EXPECT_EQ(d.m_con.base, c.con) << c.party;
    EXPECT_EQ(d.m_wit.base, c.wit) << c.party;
    EXPECT_EQ(d.m_spr.base, c.spr) << c.party;
    EXPECT_EQ(d.m_maxHp.base, c.maxHp) << c.party;
    EXPECT_EQ(d.m_maxMp.base, c.maxMp) << c.party;
    EXPECT_EQ(d.m_hpReg.base, c.reg) << c.party;
    EXPECT_EQ(d.m_mpReg.base, c.reg) << c.party;
    EXPECT_EQ(d.m_hp, c.maxHp);
    EXPECT_EQ(d.m_mp, c.maxMp);
  }
}

TEST_F(CreDataTest, TheDpsTakesTheMainAttributeBeforeTheRowReplacesIt) {
  LoadAll();
  SCreData d;
  d.m_party = 1;
  d.m_wit.base = 52;  // wit / MATTR2DMG = 10.4 -> 10 more DPS
  d.SetLevel(2);
  EXPECT_EQ(d.m_dps, 16 + 10);
  EXPECT_EQ(d.m_wit.base, 36);
}

TEST_F(CreDataTest, LevelsOutsideTheTableAreIgnoredOrLeftUnchanged) {
  LoadAll();
  SCreData d;
  d.m_party = 1;
  d.SetLevel(2);
  const int32_t hp = d.m_maxHp.base;
  d.SetLevel(100);
  d.SetLevel(-1);
  EXPECT_EQ(d.m_level, 2);
  d.SetLevel(50);  // no row: stored, nothing recomputed
  EXPECT_EQ(d.m_level, 50);
  EXPECT_EQ(d.m_maxHp.base, hp);
  EXPECT_EQ(d.Recompute(), 0);
}

TEST_F(CreDataTest, ABrokenScriptWithoutDivisorsDoesNotStopTheRecomputation) {
  LoadAll();
  g_creDataConst.SPR2REG = 0;
  g_creDataConst.MATTR2DMG = 0;
  SCreData d;
  d.m_party = 1;
  d.m_wit.base = 100;
  d.SetLevel(2);
  EXPECT_EQ(d.m_hpReg.base, 1);
  EXPECT_EQ(d.m_dps, 16);
}

TEST_F(CreDataTest, HpAndMpFollowTheirMaximaAndTheGaugeItsFloor) {
  SCreData d;
  d.m_maxHp.base = 50;
  d.m_hp = 80;
  EXPECT_EQ(d.UpdateMaxHp(), 50);
  EXPECT_EQ(d.m_hp, 50);
  d.m_hp = -4;
  d.UpdateMaxHp();
  EXPECT_EQ(d.m_hp, 0);
  struct Case {
    uint8_t energy, stay, expected;
  } cases[] = {{120, 0, 100}, {5, 20, 20}, {50, 20, 50}, {100, 100, 100}};
  for (const Case& c : cases) {
    d.m_energy = c.energy;
    d.m_energyStay = c.stay;
    d.ClampClassGauge();
    EXPECT_EQ(d.m_energy, c.expected);
  }
}

TEST_F(CreDataTest, ResetKeepsTheTriplesButTheMoveSpeedBase) {
  SCreData d;
  d.m_str.base = 9;
  d.m_moveSpeed.base = 300;
  d.m_party = 2;
  d.m_level = 40;
  d.m_useMpRate = 3;
  d.Reset();
  EXPECT_EQ(d.m_str.base, 9);
  EXPECT_EQ(d.m_moveSpeed.base, 100);
  EXPECT_EQ(d.m_party, PARTY_NONE);
  EXPECT_EQ(d.m_level, 1);
  EXPECT_FLOAT_EQ(d.m_useMpRate, 1.0f);
}

SCreData SampleRecord(uint8_t party) {
  SCreData d;
  d.m_name = "Wolf";
  d.m_faction = 1;
  d.m_party = party;
  d.m_sex = 1;
  d.m_head = 2;
  d.m_hair = 3;
  d.m_level = 12;
  d.m_exp = 345;
  d.m_nimbus = 6;
  d.m_money = 7000;
  d.m_hp = 88;
  d.m_maxHp = {90, 5, 100};
  d.m_moveSpeed = {100, 20, 110};
  d.m_pk = -3;
  d.m_mp = 41;
  d.m_maxMp = {50, 1, 100};
  d.m_energy = 77;
  d.m_energyRegRate = 2;
  d.m_energyStay = 9;
  return d;
}

TEST_F(CreDataTest, TheLightFormCarriesMpOrTheGaugeByParty) {
  for (uint8_t party : {1, 0, 3}) {
    SCreData d = SampleRecord(party);
    ev_base::EvMemPacket p(256, 64);
    p.BeginWrite();
    d.SerializeLight(p);
    ASSERT_FALSE(p.IsError());
    Bytes expected;
    expected.text("Wolf").u8(1).u8(party).u8(1).u8(2).u8(3).u16(12).u32(88).value(90, 5, 100).value(100, 20, 110).u16(static_cast<uint16_t>(-3));
    if (party == 1)
      expected.u32(41).value(50, 1, 100);
    else
      expected.u8(77);
    EXPECT_EQ(cretest::WrittenBytes(p), expected.str()) << int(party);
    SCreData back;
    cretest::LoadForRead(p, expected.str());
    back.SerializeLight(p);
    EXPECT_FALSE(p.IsError());
    EXPECT_EQ(back.m_name, "Wolf");
    EXPECT_EQ(back.m_moveSpeed.percent, 110);
    if (party == 1)
      EXPECT_EQ(back.m_maxMp.bonus, 1);
    else
      EXPECT_EQ(back.m_energy, 77);
  }
}

TEST_F(CreDataTest, TheFullFormRoundTripsAndEndsWithTheGaugeBytesForGaugeParties) {
  SCreData d = SampleRecord(3);
  d.m_dmg[4] = {11, 12, 90};
  d.m_deltaDmg[2] = -7;
  d.m_absorbHpRate = 0.25f;
  ev_base::EvMemPacket p(1024, 64);
  p.BeginWrite();
  d.Serialize(p);
  ASSERT_FALSE(p.IsError());
  // name 7, 5 bytes, 2+4*4, 3 triples, pk 2, 10 triples, 5 floats, 7 bytes of dps,
  // 6 floats, 2 triples, 6 bytes, 5 x (2 triples + 3 floats + 2), 3 gauge bytes
  const int size = 7 + 5 + 18 + 30 + 2 + 100 + 20 + 7 + 24 + 20 + 6 + 5 * (20 + 12 + 2) + 3;
  EXPECT_EQ(p.GetBytePosition(), size);
  const std::string bytes = cretest::WrittenBytes(p);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\x4D\x02\x09", 3));
  SCreData back;
  cretest::LoadForRead(p, bytes);
  back.Serialize(p);
  EXPECT_FALSE(p.IsError());
  EXPECT_EQ(back.m_dmg[4].percent, 90);
  EXPECT_EQ(back.m_deltaDmg[2], -7);
  EXPECT_FLOAT_EQ(back.m_absorbHpRate, 0.25f);
  EXPECT_EQ(back.m_energyStay, 9);
  EXPECT_EQ(back.m_exp, 345);
}

TEST_F(CreDataTest, ATruncatedFullFormRaisesThePacketError) {
  SCreData d = SampleRecord(1);
  ev_base::EvMemPacket p(1024, 64);
  p.BeginWrite();
  d.Serialize(p);
  const std::string bytes = cretest::WrittenBytes(p);
  for (size_t cut : {size_t(0), size_t(1), size_t(6), bytes.size() / 2, bytes.size() - 1}) {
    SCreData back;
    cretest::LoadForRead(p, bytes.substr(0, cut));
    back.Serialize(p);
    EXPECT_TRUE(p.IsError()) << cut;
  }
}

TEST_F(CreDataTest, ADeltaAgainstAnIdenticalRecordIsOneZeroBitPerField) {
  SCreData d = SampleRecord(1);
  ev_base::EvMemPacket p(256, 512);
  p.BeginWrite();
  d.SerializeDelta(p, d);
  EXPECT_EQ(p.GetBytePosition(), 0);
  // 14 triples (42), 4 dps fields, 5 x (2 triples + 4), 5 rates, 13 of step 5, 7 of step 6
  EXPECT_EQ(cretest::WrittenBits(p), std::string(42 + 4 + 5 * 10 + 5 + 13 + 7, '0'));
}

TEST_F(CreDataTest, ADeltaCarriesOnlyTheChangedFieldsAndReadsTheRestFromThePrevious) {
  SCreData prev = SampleRecord(1);
  SCreData d = prev;
  d.m_str.bonus = 4;             // field 2
  d.m_level = 13;                // first of step 5: bit 42+4+50+5 = 101
  d.m_ultraTalentPoint = 9;      // last field
  d.m_useMpRate = std::nanf(""); // a NaN is a change
  ev_base::EvMemPacket p(256, 512);
  p.BeginWrite();
  d.SerializeDelta(p, prev);
  std::string bits(42 + 4 + 50 + 5 + 13 + 7, '0');
  bits[1] = '1';
  bits[42 + 4 + 50 + 3] = '1';
  bits[101] = '1';
  bits[bits.size() - 1] = '1';
  EXPECT_EQ(cretest::WrittenBits(p), bits);
  const std::string bytes = cretest::WrittenBytes(p);
  EXPECT_EQ(bytes.size(), 4u + 4 + 2 + 2);
  SCreData back = SampleRecord(2);  // its own values must not survive
  back.m_str.bonus = 0;
  cretest::LoadForRead(p, bytes, bits);
  back.SerializeDelta(p, prev);
  EXPECT_FALSE(p.IsError());
  EXPECT_EQ(back.m_str.bonus, 4);
  EXPECT_EQ(back.m_level, 13);
  EXPECT_EQ(back.m_ultraTalentPoint, 9);
  EXPECT_EQ(back.m_party, 1);  // copied from the previous record
  EXPECT_EQ(back.m_hp, prev.m_hp);
}

}  // namespace
