// Equipment attributes computed from an item's required level L, colour q,
// class p, template type t and smithing level s, on the level curves of the
// creature formulas. Double precision, truncated toward zero; a template
// type without a factor gives 0. Smithing rows come from the item system's
// ItemSmithLevels; a level outside it uses the row of level 0, and before the
// item system has started that row is neutral.
#pragma once

#include <cstdint>

struct SSmithingRow {
  double dmgRate = 1, dmgAbs = 0, armorRate = 1, armorAbs = 0, magicArmorRate = 1, magicArmorAbs = 0;
};
// The bonus of a smithing level, from ItemSmithLevels.
SSmithingRow GetSmithingRow(int level);
bool HasSmithingRow(int level);

enum EItemAttr {
  ITEM_ATTR_ARMOR, ITEM_ATTR_CON, ITEM_ATTR_SPR, ITEM_ATTR_STR, ITEM_ATTR_DEX, ITEM_ATTR_WIT,
  ITEM_ATTR_ULTRA_HEAL, ITEM_ATTR_HIT, ITEM_ATTR_DODGE, ITEM_ATTR_CHIT, ITEM_ATTR_TOUGH,
  ITEM_ATTR_PARRY, ITEM_ATTR_MIN_DMG, ITEM_ATTR_MAX_DMG, ITEM_ATTR_MAX_HP, ITEM_ATTR_HP_RECOVER,
  ITEM_ATTR_MP_RECOVER, ITEM_ATTR_COUNT
};

double ItemColourA(int q);
double ItemColourB(int q);
double ItemColourC(int q);
double ItemColourD(int q);
double ItemColourE(int q);
// The type factor of an attribute; 0 for a type the attribute has none for.
double ItemTypeFactor(EItemAttr attr, int t);

int32_t ItemGetWeaponDps(int L, int q, int p, int s);
// Base value of an attribute before its type factor.
double ItemAttrBase(EItemAttr attr, int L, int q, int p, int s);
// trunc(base x factor(t)).
int32_t ItemGetAttr(EItemAttr attr, int L, int q, int p, int t, int s);
// The main attribute of the class: strength, dexterity or wit; 0 for a
// party outside 0 to 5.
int32_t ItemGetMAttr(int L, int q, int p, int t, int s);
int32_t ItemGetMagicArmor(int L, int q, int t, int s);
