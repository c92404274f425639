#include "shared/gs_creature/item_formulas.h"

#include <algorithm>
#include <climits>
#include <map>

#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_item/item_class.h"

namespace {
int32_t Trunc(double v) { return static_cast<int32_t>(v); }
double Colour(int q, const double (&t)[5]) { return q >= 2 && q <= 6 ? t[q - 2] : 1.0; }
double ArmourRate(int p) {
  static const double k[] = {0.45, 0.2, 0.3, 0.22, 0.25, 0.35};
  return p >= 0 && p < 6 ? k[p] : 0;
}
double SpiritRate(int p) { return p == 0 ? 0.0035 : p == 5 ? 0.006 : 0.004; }
// RateToArmor of the rate a smithing bonus raises the rate r to,
// 1 - (1 - r) / bonus; false when that is no armour of 32 bits: a bonus of 0,
// as a missing or zero "ArmorRate" or "MagicArmorRate" cell gives, divides by
// zero. The armour it feeds is then 0, as an attribute whose divisor is 0 is.
bool SmithedArmour(double r, double bonus, int L, int32_t* armour) {
  const double rate = 1 - (1 - r) / bonus;
  const double value = (L * 60 + 300) * rate / (1 - rate);
  if (!(value > INT32_MIN - 1.0 && value < INT32_MAX + 1.0)) return false;  // NaN fails too
  *armour = RateToArmor(rate, L);
  return true;
}
double MagicArmour(double x, int L, int s) {
  const double e = g_creDataConst.ELEMENT_ARMOR_DRR_MAX;
  int32_t smithed;
  if (!SmithedArmour(e, GetSmithingRow(s).magicArmorRate, L, &smithed)) return 0;
  return smithed + RateToArmor(x, L) - RateToArmor(e, L);
}
}  // namespace

bool HasSmithingRow(int level) { return level >= 0 && static_cast<size_t>(level) < ItemSmithLevels.size(); }

SSmithingRow GetSmithingRow(int level) {
  SSmithingRow row;
  if (!HasSmithingRow(level)) level = 0;
  if (!HasSmithingRow(level)) return row;
  const SItemSmithLevel& l = ItemSmithLevels[static_cast<size_t>(level)];
  row.dmgRate = l.DmgRate;
  row.dmgAbs = l.DmgAbs;
  row.armorRate = l.ArmorRate;
  row.armorAbs = l.ArmorAbs;
  row.magicArmorRate = l.MagicArmorRate;
  row.magicArmorAbs = l.MagicArmorAbs;
  return row;
}

double ItemColourA(int q) { return Colour(q, {1.25, 1.5, 1.75, 2.0, 2.25}); }
double ItemColourB(int q) { return Colour(q, {1.4, 1.85, 2.4, 2.9, 3.5}); }
double ItemColourC(int q) { return Colour(q, {1.4, 1.85, 2.5, 3.1, 3.7}); }
double ItemColourD(int q) { return Colour(q, {1.33, 1.67, 2.0, 2.33, 2.67}); }
double ItemColourE(int q) { return Colour(q, {1.15, 1.3, 1.5, 1.8, 2.0}); }

double ItemTypeFactor(EItemAttr attr, int t) {
  switch (attr) {
    case ITEM_ATTR_ARMOR:
      switch (t) { case 4: return 0.25; case 5: return 0.16; case 6: return 0.2; case 7: return 0.13; case 8: return 0.14; case 9: return 0.12; default: return 0; }
    case ITEM_ATTR_CON:
      switch (t) { case 1: case 7: case 9: case 19: return 0.1; case 4: return 0.21; case 5: return 0.13; case 6: case 10: case 11: return 0.15; case 8: return 0.11; default: return 0; }
    case ITEM_ATTR_SPR:
      switch (t) { case 2: case 3: return 0.3; case 11: case 12: return 0.2; default: return 0; }
    case ITEM_ATTR_STR:
    case ITEM_ATTR_DEX:
    case ITEM_ATTR_WIT:
      switch (t) { case 1: case 4: case 19: return 0.2; case 5: return 0.13; case 6: return 0.18; case 7: return 0.1; case 8: case 11: case 12: return 0.08; case 9: return 0.11; default: return 0; }
    case ITEM_ATTR_ULTRA_HEAL: return t == 10 ? 0.5 : 0;
    case ITEM_ATTR_HIT:
      switch (t) { case 1: case 19: return 0.25; case 2: case 3: return 0.45; default: return 0; }
    case ITEM_ATTR_DODGE:
      switch (t) { case 4: return 0.21; case 5: case 9: return 0.15; case 6: return 0.2; case 7: return 0.13; case 8: return 0.16; default: return 0; }
    case ITEM_ATTR_CHIT:
      switch (t) { case 1: case 19: return 0.3; case 10: return 0.15; case 12: return 0.25; default: return 0; }
    case ITEM_ATTR_TOUGH:
      if (t >= 4 && t <= 9) return 0.14;
      switch (t) { case 1: case 19: return 0.1; case 12: return 0.2; default: return 0; }
    case ITEM_ATTR_PARRY:
      switch (t) { case 1: case 19: return 1; case 12: return 0.2; default: return 0; }
    case ITEM_ATTR_MIN_DMG:
    case ITEM_ATTR_MAX_DMG: return t == 2 || t == 3 ? 0.5 : 0;
    case ITEM_ATTR_MAX_HP: return t == 1 || t == 11 || t == 19 ? 0.5 : 0;
    case ITEM_ATTR_HP_RECOVER:
    case ITEM_ATTR_MP_RECOVER: return t == 10 ? 0.6 : 0;
    default: return 0;
  }
}

int32_t ItemGetWeaponDps(int L, int q, int p, int s) {
  const SSmithingRow& row = GetSmithingRow(s);
  return Trunc((GetBaseDps(L) * ItemColourA(q) * PartyDpsFactor(p) * g_creDataConst.DPS_ITEM_RATE + 5) *
                   row.dmgRate + row.dmgAbs);
}

double ItemAttrBase(EItemAttr attr, int L, int q, int p, int s) {
  const SCreDataConst& k = g_creDataConst;
  const auto rating = [&](double factor, double baseRate, int32_t (*toRating)(double, int)) {
    return static_cast<double>(Trunc(toRating(factor * baseRate, L) * ItemColourD(q)));
  };
  switch (attr) {
    case ITEM_ATTR_ARMOR: {
      int32_t armour;
      return SmithedArmour(ArmourRate(p) * ItemColourE(q), GetSmithingRow(s).armorRate, L, &armour) ? armour : 0;
    }
    case ITEM_ATTR_CON: {
      if (k.CON2HP == 0) return 0;
      const double growth = (L + 5) * (L + 5) / 30.0 * static_cast<double>(0.1f) + L;
      return Trunc(PartyHpFactor(p) * (GetBaseHp(L) * k.HP_ITEM_RATE - growth * k.CON2HP) / k.CON2HP * ItemColourB(q));
    }
    case ITEM_ATTR_SPR: return Trunc(GetPartyHp(std::max(L, 1), p) * SpiritRate(p) * k.SPR2REG * ItemColourB(q));
    case ITEM_ATTR_STR:
    case ITEM_ATTR_DEX:
    case ITEM_ATTR_WIT:
      return Trunc(PartyDpsFactor(p) * GetBaseDps(L) * k.DPS_MATTR_RATE * k.MATTR2DMG * ItemColourB(q));
    case ITEM_ATTR_ULTRA_HEAL: return Trunc(GetBaseHeal(L) * k.ULTRA_HEAL_RATE * ItemColourC(q));
    case ITEM_ATTR_HIT: return rating(1, GetBaseHitRate(L), RateToHit);
    case ITEM_ATTR_DODGE: return rating(p == 3 ? 1.2 : 1, GetBaseDodgeRate(L), RateToDodge);
    case ITEM_ATTR_CHIT: return rating(p == 3 ? 1.2 : 1, GetBaseCHitRate(L), RateToCHit);
    case ITEM_ATTR_TOUGH: return rating(1, GetBaseToughRate(L), RateToTough);
    case ITEM_ATTR_PARRY: return rating(p >= 1 && p <= 5 ? 0 : 1, GetBaseParryRate(L), RateToParry);
    case ITEM_ATTR_MIN_DMG: return std::max(1, Trunc(GetPartyDps(L, p) * 0.12 * ItemColourA(q)));
    case ITEM_ATTR_MAX_DMG: return std::max(1, Trunc(GetPartyDps(L, p) * 0.2 * ItemColourA(q)));
    case ITEM_ATTR_MAX_HP: return std::max(1, Trunc(GetPartyHp(L, p) * 0.1 * ItemColourA(q)));
    case ITEM_ATTR_HP_RECOVER: return Trunc(ItemColourA(q) * L / 10 * 1.8 + 1);
    case ITEM_ATTR_MP_RECOVER: return Trunc(ItemColourA(q) * L / 10 * 1.3 * 1.8 + 1);
    default: return 0;
  }
}

int32_t ItemGetAttr(EItemAttr attr, int L, int q, int p, int t, int s) {
  return Trunc(ItemAttrBase(attr, L, q, p, s) * ItemTypeFactor(attr, t));
}

int32_t ItemGetMAttr(int L, int q, int p, int t, int s) {
  // Only the six classes have a main attribute.
  if (p < 0 || p > 5) return 0;
  const EItemAttr attr = p == 0 ? ITEM_ATTR_STR : (p == 3 || p == 4) ? ITEM_ATTR_DEX : ITEM_ATTR_WIT;
  return ItemGetAttr(attr, L, q, p, t, s);
}

int32_t ItemGetMagicArmor(int L, int q, int t, int s) {
  const double e = g_creDataConst.ELEMENT_ARMOR_DRR_MAX;
  if (t == 2 || t == 3) return Trunc(MagicArmour(e * 0.2 * ItemColourA(q), L, s));
  if (t == 11) return Trunc(MagicArmour(e * 0.3 * ItemColourA(q), L, s));
  if (s <= 0 || !HasSmithingRow(s)) return 0;
  double f = 0;
  switch (t) {
    case 4: f = 0.17; break;
    case 5: f = 0.11; break;
    case 6: f = 0.13; break;
    case 7: case 8: f = 0.09; break;
    case 9: f = 0.08; break;
    default: f = 0;
  }
  return Trunc(MagicArmour(0, L, s) * f);
}
