// The number rules as tables of levels against values computed here.
#include <cmath>

#include "cre_test_support.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/item_formulas.h"
#include "shared/gs_item/item_class.h"
#include "shared/misc/gs_localize.h"

namespace {

using namespace cretest;

int Dps(int l) { return (l + 5) * (l + 5) / 30 + l + 5; }
int Hp(int l) { return static_cast<int>(Dps(l) * 18 * 0.75); }

TEST(CreFormulas, BaseValuesFollowTheLevelCurves) {
  for (int l : {1, 2, 9, 10, 11, 30, 55, 60, 61, 90, 99}) {
    EXPECT_EQ(GetBaseDps(l), Dps(l)) << l;
    EXPECT_EQ(GetBaseHp(l), Hp(l)) << l;
    EXPECT_EQ(GetBaseMp(l), static_cast<int>(Hp(l) * 1.5)) << l;
    EXPECT_EQ(GetBaseArmor(l), l * 60 + 300) << l;
    EXPECT_EQ(GetBaseHit(l), static_cast<int>(Dps(l) * 2.5)) << l;
    EXPECT_EQ(GetBaseDodge(l), static_cast<int>(Dps(l) * 1.8 + 40)) << l;
    EXPECT_EQ(GetBaseParry(l), static_cast<int>(Dps(l) * 3 + 40)) << l;
  }
  // The values the integer steps give at level 1.
  EXPECT_EQ(GetBaseDps(1), 7);
  EXPECT_EQ(GetBaseHp(1), 94);
  EXPECT_EQ(GetBaseMp(1), 141);
  EXPECT_EQ(GetBaseHit(1), 17);
}

// A gain counts up to the maximum, a loss counts in full; the current HP
// ends between 0 and the maximum, which UpdateMaxHp applies.
TEST(CreFormulas, AddHpAnswersTheChangeThatCounts) {
  const struct {
    int32_t hp, max, delta;
    int32_t answer, after;
  } cases[] = {
      {980, 1000, 50, 20, 1000},
      {30, 1000, -50, -50, 0},
      {500, 1000, -200, -200, 300},
      {1200, 1000, -10, -10, 1000},  // above a lowered maximum
      {-5, 1000, 10, 10, 5},
      {-5, 1000, -1, -1, 0},
      {1000, 1000, INT32_MAX, 0, 1000},
      {1, 1000, INT32_MIN, INT32_MIN, 0},
  };
  for (const auto& c : cases) {
    SCreData d;
    d.m_maxHp.base = c.max;
    d.m_maxHp.bonus = 0;
    d.m_maxHp.percent = 100;
    d.m_hp = c.hp;
    EXPECT_EQ(d.AddHp(c.delta), c.answer) << c.hp << " " << c.delta;
    EXPECT_EQ(d.m_hp, c.after) << c.hp << " " << c.delta;
  }
}

TEST(CreFormulas, MonsterCurvesFollowTheirPieces) {
  const auto c = [](int l) {
    if (l <= 30) return 1.0;
    if (l <= 60) return 1 + (l - 30) * 0.25 / 30;
    if (l <= 90) return 1.25 + (l - 60) * 0.25 / 30;
    return 1.5;
  };
  for (int l : {1, 5, 10, 11, 30, 31, 60, 61, 90, 91, 99}) {
    const double a = l <= 10 ? 0.5 + (l - 1) * 0.3 / 9 : 0.8;
    const double b = l <= 10 ? 1 : l <= 60 ? 1 + (l - 10) * 0.01 : 1.5;
    EXPECT_NEAR(CreData_LevelCurve1(l), static_cast<int>(Hp(l) * a * b * c(l)), 1) << l;
    const double d = l <= 10 ? 0.5 + (l - 1) * 0.5 / 9 : l <= 30 ? 1 : c(l);
    EXPECT_EQ(CreData_LevelCurve2(l), static_cast<int>(Dps(l) * d / 3)) << l;
    const double e = l <= 10 ? (l - 1) * 0.25 / 9 : 0.25;
    EXPECT_EQ(CreData_LevelCurve3(l), static_cast<int>((l * 60 + 300) * e)) << l;
    EXPECT_EQ(GetMonsterExp(l), static_cast<int>((l / 10.0 + 1) * 50 + 5)) << l;
    EXPECT_EQ(GetMonsterNimbus(l), GetMonsterExp(l) / 12) << l;
    EXPECT_EQ(GetMonsterGold(l), l / 2 + 6) << l;
  }
}

TEST(CreFormulas, RatingsConvertBothWaysAndTruncateTowardZero) {
  for (int l : {1, 20, 50, 99}) {
    EXPECT_DOUBLE_EQ(HitToRate(GetBaseHit(l), l), GetBaseHitRate(l)) << l;
    EXPECT_DOUBLE_EQ(DodgeToRate(GetBaseDodge(l), l), GetBaseDodgeRate(l)) << l;
    EXPECT_EQ(RateToHit(GetBaseHitRate(l), l), GetBaseHit(l)) << l;
    EXPECT_LE(ArmorToRate(1e9, l), 0.85);
    EXPECT_EQ(RateToArmor(0.5, l), l * 60 + 300) << l;
  }
  EXPECT_EQ(RateDec(10, 0.05), 9);
  EXPECT_EQ(RateInc(10, 0.05), 10);
  EXPECT_EQ(RateDec(0, 0.05), 1) << "raised to 1";
  EXPECT_EQ(RateDec(-7, -1), -7) << "a negative rate leaves the value";
  EXPECT_EQ(ScaleByDodge(101, 2), 50);
  EXPECT_EQ(ScaleByDodge(101, 3), 25);
  EXPECT_EQ(ScaleByDodge(101, 1), 0);
  EXPECT_EQ(CalcBuffAttenuation(100, 60, 40, 0.01), static_cast<int>(100 * static_cast<double>(0.9f)));
  EXPECT_EQ(CalcBuffAttenuation(100, 60, 50, 0.1), 100) << "within ten levels";
  EXPECT_EQ(CalcBuffAttenuation(100, 60, 10, 0.1), 20) << "at least 0.2";
  EXPECT_EQ(CalcBuffAttenuation(0, 60, 10, 0.1), 0);
}

TEST(CreFormulas, LevelDifferencesAndColours) {
  struct Case {
    int mine, other;
    double factor;
  } cases[] = {{50, 47, 1}, {50, 40, 0.3}, {50, 50, 1}, {50, 60, 1}, {0, 5, 0}, {50, 30, 0}};
  for (const Case& c : cases) EXPECT_NEAR(GetLevelDiffFactor(c.mine, c.other), c.factor, 1e-9) << c.mine << "/" << c.other;
}

TEST(CreFormulas, ItemAttributesFollowColourTypeAndClass) {
  for (int q : {0, 1}) EXPECT_EQ(ItemColourA(q), 1.0);
  EXPECT_EQ(ItemGetAttr(ITEM_ATTR_ARMOR, 30, 2, 0, 1, 0), 0) << "type 1 has no armour";
  for (EItemAttr a : {ITEM_ATTR_MIN_DMG, ITEM_ATTR_MAX_DMG, ITEM_ATTR_MAX_HP})
    EXPECT_GE(ItemAttrBase(a, 1, 0, 6, 0), 1) << a;
  EXPECT_EQ(ItemGetAttr(ITEM_ATTR_HP_RECOVER, 30, 3, 0, 10, 0), static_cast<int>(static_cast<int>(1.5 * 30 / 10 * 1.8 + 1) * 0.6));
  EXPECT_EQ(ItemGetAttr(ITEM_ATTR_MAX_HP, 40, 2, 0, 1, 0),
            static_cast<int>(static_cast<int>(1.5 * Hp(40) * 0.1 * 1.25) * 0.5));
  ItemSmithLevels.clear();
  EXPECT_EQ(ItemGetMagicArmor(30, 2, 4, 0), 0) << "armour types need a smithing level";
}

TEST(CreFormulas, SmithingRowsAreTheItemSystemsLevelBonuses) {
  ItemSmithLevels.assign(2, SItemSmithLevel());
  ItemSmithLevels[1].ArmorRate = 1.5f;
  ItemSmithLevels[1].MagicArmorRate = 2.0f;
  ItemSmithLevels[1].DmgAbs = 7;
  EXPECT_DOUBLE_EQ(GetSmithingRow(1).armorRate, 1.5);
  EXPECT_DOUBLE_EQ(GetSmithingRow(1).dmgAbs, 7);
  EXPECT_DOUBLE_EQ(GetSmithingRow(2).armorRate, 1.0) << "beyond the levels: the neutral row 0";
  EXPECT_DOUBLE_EQ(GetSmithingRow(-1).magicArmorRate, 1.0);
  EXPECT_GT(ItemGetMagicArmor(30, 2, 4, 1), 0);
  EXPECT_EQ(ItemGetMagicArmor(30, 2, 4, 2), 0) << "no row of level 2";
  ItemSmithLevels.clear();
  EXPECT_EQ(ItemGetMagicArmor(30, 2, 4, 1), 0);
}

TEST(CreFormulas, InterpolationAndTilesOfMapUnits) {
  EXPECT_DOUBLE_EQ(CreData_Lerp(10, 100, 20, 200, 15), 150);
  EXPECT_DOUBLE_EQ(CreData_Lerp(10, 100, 20, 200, 30), 300) << "beyond the ends it goes on";
  EXPECT_DOUBLE_EQ(CreData_Lerp(0, 5, 4, -3, 1), 3);
  const struct {
    int32_t units, tiles;
  } tiles[] = {{0, 0}, {19, 0}, {20, 1}, {399, 19}, {400, 20}, {-20, -1}, {-19, 0}};
  for (const auto& t : tiles) EXPECT_EQ(CreData_UnitsToTiles(t.units), t.tiles) << t.units;
}

class CreGainsTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    LoadAll();
  }
};

// The sample experience table grows every attribute column by 5 a level.
TEST_F(CreGainsTest, ALevelsGainsAreTheStepsOfTheBaseCurvesAndTheTableColumns) {
  for (int party = 0; party < 6; ++party) {
    SCOPED_TRACE(party);
    const SLevelGains g = GetLevelGains(2, party);
    const double hp = PartyHpFactor(party) *
                      ((GetBaseHp(2) - GetBaseHp(1)) * g_creDataConst.HP_BASE_RATE + 0.5);
    EXPECT_EQ(g.hp, static_cast<int32_t>(hp));
    if (party == 0 || party == 3) {
      EXPECT_EQ(g.mp, 0) << "these classes have their own gauge";
    } else {
      EXPECT_EQ(g.mp, static_cast<int32_t>((GetBaseMp(2) - GetBaseMp(1)) * g_creDataConst.MP_BASE_RATE + 0.5));
    }
    EXPECT_EQ(g.str, 5);
    EXPECT_EQ(g.dex, 5);
    EXPECT_EQ(g.wit, 5);
    EXPECT_EQ(g.con, 5);
    EXPECT_EQ(g.spr, 5);
  }
  // Without the row of the level or of the one before, nothing is gained.
  for (int level : {1, 0, 500}) {
    const SLevelGains g = GetLevelGains(level, 1);
    EXPECT_EQ(g.hp + g.mp + g.str + g.dex + g.wit + g.con + g.spr, 0) << level;
  }
}

TEST_F(CreGainsTest, AHitRollBeyondCertaintyAlwaysHitsAndBelowNothingNeverDoes) {
  MakeWorld();
  CGameCreature* a = static_cast<CGameCreature*>(world->CreateObject(1004, 0, 0, 0));
  CGameCreature* t = static_cast<CGameCreature*>(world->CreateObject(1004, 0, 0, 0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(t, nullptr);
  a->GetData().m_level = 30;
  t->GetData().m_level = 30;
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(RollHit(2.0, a, t));
    EXPECT_FALSE(RollHit(-3.0, a, t));
  }
  // A target far above a creature's level takes the level penalty off.
  t->GetData().m_level = 200;
  int hits = 0;
  for (int i = 0; i < 50; ++i) hits += RollHit(-0.39, a, t);
  EXPECT_EQ(hits, 0) << "1.05 - 0.39 less the whole 0.75 penalty leaves no chance";
}

class CreNameTest : public CreTest {};

TEST_F(CreNameTest, NamesOutsideTheirRangesAreEmptyOrTheErrorText) {
  EXPECT_STREQ(GetPartyName(6), "");
  EXPECT_STREQ(GetFactionName(2), "");
  EXPECT_STREQ(GetSexName(3), "");
  EXPECT_STREQ(GetDamageTypeName(5), LanFind("MSG_ITEM_TYPE_ERROR"));
}

}  // namespace
