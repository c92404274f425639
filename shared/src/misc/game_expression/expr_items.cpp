// Special states, experience, nimbus, money and points, item standard values,
// the items in the bags, recipes and the soul flash.
#include <algorithm>
#include <cstdlib>

#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/item_formulas.h"
#include "expr_internal.h"

using namespace gexpr;

namespace {

enum { EQUIP_SLOT_COUNT = 13 };

int32_t Negated(EvExprInst* inst, int32_t v) { return Wrap32(Undo(inst) ? -static_cast<int64_t>(v) : v); }

bool StateAdd(EvExprInst* inst, int count, EvExprValue** args, int state) {
  CGameCreature* t = Target();
  if (!t || count != 1) return false;
  t->ChangeSpecialState(state, Negated(inst, ArgInt(args, 0)) > 0, true);
  return true;
}

bool StateGet(EvExprValue* result, int state) {
  CGameCreature* t = Target();
  if (!t) return false;
  SetInt(result, t->IsStateOn(state) ? 1 : 0);
  return true;
}

// The item inputs of the standard formulas: need level, colour, party, type
// and smithing level of the context item.
struct SItemInputs {
  int L, q, p, t, s;
};
bool ItemInputs(SItemInputs* in) {
  CItemInstance* item = Ctx()->item;
  if (!Target() || !item) return false;
  *in = {item->GetNeedLevel(), item->GetColor(), item->GetParty(), item->GetItemType(), item->m_SmithLevel};
  return true;
}

bool MoneyCall(EvExprInst* inst, int count, EvExprValue** args, int kind) {
  CGameCreature* t = Target();
  if (!t || count != 1) return false;
  const int32_t amount = Negated(inst, ArgInt(args, 0));
  if (amount >= 0) t->AddMoney(amount, 0, 0, kind);
  else if (amount != INT32_MIN) t->DecMoney(-amount, 1, 5, MONEY_KIND_TOTAL);
  else t->DecMoney(INT32_MAX, 1, 5, MONEY_KIND_TOTAL);
  return true;
}

bool BagSpace(EvExprValue* result, bool ordinary) {
  CGameCreature* t = Target();
  if (!t) return false;
  SetInt(result, t->GetBag() ? t->GetBag()->GetFreeSlotCount(ordinary, !ordinary) : 0);
  return true;
}

}  // namespace

// ---- special states ----

GEXPR_FUNC(State_AddMovable) { return StateAdd(inst, count, args, SS_MOVE); }
GEXPR_FUNC(State_AddAttackable) { return StateAdd(inst, count, args, SS_ATTACK); }
GEXPR_FUNC(State_AddBeAttackable) { return StateAdd(inst, count, args, SS_BE_ATTACKED); }
GEXPR_FUNC(State_AddOperateItem) { return StateAdd(inst, count, args, SS_USE_ITEM); }
GEXPR_FUNC(State_AddRangeAttackable) { return StateAdd(inst, count, args, SS_RANGE_ATTACK); }
GEXPR_FUNC(State_AddRidable) { return StateAdd(inst, count, args, SS_RIDE); }
GEXPR_FUNC(State_GetMovable) { return StateGet(result, SS_MOVE); }
GEXPR_FUNC(State_GetAttackable) { return StateGet(result, SS_ATTACK); }
GEXPR_FUNC(State_GetBeAttackable) { return StateGet(result, SS_BE_ATTACKED); }
GEXPR_FUNC(State_GetOperateItem) { return StateGet(result, SS_USE_ITEM); }
GEXPR_FUNC(State_GetRangeAttackable) { return StateGet(result, SS_RANGE_ATTACK); }
GEXPR_FUNC(State_GetRidable) { return StateGet(result, SS_RIDE); }

// ---- experience, nimbus, money, points ----

GEXPR_CLASS_BEGIN(AddExp)
GEXPR_DESCRIBE
GEXPR_CLASS_END(AddExp)
GEXPR_BODY(AddExp) {
  CGameCreature* t = Target();
  if (!t || count != 1) return false;
  const float scaled = GetGameExpression()->m_fRewardRate * static_cast<float>(Negated(inst, ArgInt(args, 0)));
  t->AddExp(TruncD(scaled), false);
  return true;
}
bool CExpr_AddExp::Describe(char* buffer, int size, EvExprInst*, int count, EvExprValue** args) {
  return DescribeScaled(buffer, size, count, args, "MSG_X_EXP");
}

GEXPR_CLASS_BEGIN(AddNimbus)
GEXPR_DESCRIBE
GEXPR_CLASS_END(AddNimbus)
GEXPR_BODY(AddNimbus) {
  CGameCreature* t = Target();
  if (!t || count != 1) return false;
  const float scaled = GetGameExpression()->m_fRewardRate * static_cast<float>(Negated(inst, ArgInt(args, 0)));
  t->AddNimbus(TruncD(scaled), true);
  return true;
}
bool CExpr_AddNimbus::Describe(char* buffer, int size, EvExprInst*, int count, EvExprValue** args) {
  return DescribeScaled(buffer, size, count, args, "MSG_X_NIMBUS");
}

GEXPR_CLASS_BEGIN(AddMoney)
GEXPR_DESCRIBE
GEXPR_CLASS_END(AddMoney)
GEXPR_BODY(AddMoney) { return MoneyCall(inst, count, args, MONEY_KIND_UNBOUND); }
bool CExpr_AddMoney::Describe(char* buffer, int size, EvExprInst*, int count, EvExprValue** args) {
  return DescribeMoney(buffer, size, count, args);
}

GEXPR_CLASS_BEGIN(AddBindMoney)
GEXPR_DESCRIBE
GEXPR_CLASS_END(AddBindMoney)
GEXPR_BODY(AddBindMoney) { return MoneyCall(inst, count, args, MONEY_KIND_BOUND); }
bool CExpr_AddBindMoney::Describe(char* buffer, int size, EvExprInst*, int count, EvExprValue** args) {
  return DescribeMoney(buffer, size, count, args);
}

#define GEXPR_RATE(NAME, FIELD, TYPE)                              \
  GEXPR_FUNC(NAME) {                                               \
    CGameCreature* t = Target();                                   \
    if (!t || count != 1) return false;                            \
    const float rate = ArgFloat(args, 0);                          \
    t->FIELD += static_cast<TYPE>(Undo(inst) ? -rate : rate);      \
    return true;                                                   \
  }
GEXPR_RATE(AddExpRate, m_expRate, double)
GEXPR_RATE(AddNimbusRate, m_nimbusRate, double)
GEXPR_RATE(AddMoneyRate, m_thirdRate, double)
GEXPR_RATE(AddSoulFlashExpRate, m_factor1, float)

GEXPR_FUNC(AddPoint) {
  CGameCreature* t = Target();
  if (!t) return false;
  if (t->GetData().m_points < 5) ++t->GetData().m_points;
  return true;
}

GEXPR_FUNC(AddUltraTalentPoint) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  if (IsNumber(*args[0]) && ArgInt(args, 0) > 0) {
    int16_t& p = t->GetData().m_ultraTalentPoint;
    p = static_cast<int16_t>(static_cast<uint16_t>(p + static_cast<uint32_t>(ArgInt(args, 0))));
  }
  return true;
}

GEXPR_FUNC(ClearUltraTalentPoint) {
  CGameCreature* t = Target();
  if (!t) return false;
  t->GetData().m_ultraTalentPoint = 0;
  return true;
}

// ---- item standard values ----

#define GEXPR_ITEM_STD(NAME, EXPR) \
  GEXPR_FUNC(NAME) {               \
    SItemInputs in;                \
    if (!ItemInputs(&in)) return false; \
    SetInt(result, (EXPR));        \
    return true;                   \
  }

GEXPR_ITEM_STD(ItemGetLevel, in.L)
GEXPR_ITEM_STD(ItemGetWeaponDps, ItemGetWeaponDps(in.L, in.q, in.p, in.s))
GEXPR_ITEM_STD(ItemGetArmor, ItemGetAttr(ITEM_ATTR_ARMOR, in.L, in.q, in.p, in.t, in.s))
GEXPR_ITEM_STD(ItemGetMagicArmor, ItemGetMagicArmor(in.L, in.q, in.t, in.s))
GEXPR_ITEM_STD(ItemGetMAttr, ItemGetMAttr(in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetStr, ItemGetAttr(ITEM_ATTR_STR, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetDex, ItemGetAttr(ITEM_ATTR_DEX, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetWit, ItemGetAttr(ITEM_ATTR_WIT, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetCon, ItemGetAttr(ITEM_ATTR_CON, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetSpr, ItemGetAttr(ITEM_ATTR_SPR, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetHit, ItemGetAttr(ITEM_ATTR_HIT, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetDodge, ItemGetAttr(ITEM_ATTR_DODGE, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetCHit, ItemGetAttr(ITEM_ATTR_CHIT, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetTough, ItemGetAttr(ITEM_ATTR_TOUGH, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetParry, ItemGetAttr(ITEM_ATTR_PARRY, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetMinDmg, ItemGetAttr(ITEM_ATTR_MIN_DMG, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetMaxDmg, ItemGetAttr(ITEM_ATTR_MAX_DMG, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetMaxHp, ItemGetAttr(ITEM_ATTR_MAX_HP, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetUltraHeal, ItemGetAttr(ITEM_ATTR_ULTRA_HEAL, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetHpRecover, ItemGetAttr(ITEM_ATTR_HP_RECOVER, in.L, in.q, in.p, in.t, 0))
GEXPR_ITEM_STD(ItemGetMpRecover, ItemGetAttr(ITEM_ATTR_MP_RECOVER, in.L, in.q, in.p, in.t, 0))

// ---- items in the bags ----

GEXPR_CLASS_BEGIN(AddItem)
GEXPR_DESCRIBE
GEXPR_CLASS_END(AddItem)
GEXPR_BODY(AddItem) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  int n = count >= 2 ? ArgInt(args, 1) : 1;
  if (n > 99) n = 100;
  CItemInstance* item = GetGsItem()->CreateItem(static_cast<uint16_t>(ArgInt(args, 0)), 0, 0, 0);
  if (item && !(t->GetBag() && t->GetBag()->AddItems(item, n, 2))) CGsItem::DeleteItem(item);
  return true;
}
bool CExpr_AddItem::Describe(char* buffer, int size, EvExprInst*, int count, EvExprValue** args) {
  return DescribeItem(buffer, size, count, args, false);
}

GEXPR_CLASS_BEGIN(AddItemEx)
GEXPR_DESCRIBE
GEXPR_CLASS_END(AddItemEx)
GEXPR_BODY(AddItemEx) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  const int32_t classId = ArgInt(args, 0);
  uint16_t attrib = static_cast<uint16_t>(ArgIntOr(count, args, 1, 0));
  const int8_t delta = static_cast<int8_t>(ArgIntOr(count, args, 2, 0));
  const int32_t bind = ArgIntOr(count, args, 3, 0);
  const int32_t lifetime = ArgIntOr(count, args, 4, 0);
  const int32_t holes = ArgIntOr(count, args, 5, 0);
  int colour = 0;
  if (const SAttribAddtion* row = GetGsItem()->FindAttrib(attrib)) colour = row->FactorColor;
  else attrib = 0;
  CItemInstance* item = GetGsItem()->CreateItemWithAttrib(static_cast<uint16_t>(classId), colour, attrib, bind,
                                                          static_cast<uint32_t>(lifetime));
  if (!item) return true;
  item->SetHoleCount(holes);
  item->m_AttribDelta = delta;
  if (!(t->GetBag() && t->GetBag()->AddItem(item, true, 2))) CGsItem::DeleteItem(item);
  return true;
}
bool CExpr_AddItemEx::Describe(char* buffer, int size, EvExprInst*, int count, EvExprValue** args) {
  return DescribeItem(buffer, size, count, args, true);
}

GEXPR_FUNC(RemoveItem) {
  CGameCreature* t = Target();
  if (!t || count < 2) return false;
  const int32_t classId = ArgInt(args, 0);
  if (GetGsItem()->FindItemClass(static_cast<uint32_t>(classId)) && t->GetBag())
    t->GetBag()->RemoveItemsById(static_cast<uint16_t>(classId), ArgInt(args, 1), 2);
  return true;
}

GEXPR_CLASS_BEGIN_CMP(GetItemSpace)
GEXPR_DESCRIBE_COMPARE
GEXPR_CLASS_END(GetItemSpace)
GEXPR_BODY(GetItemSpace) { return BagSpace(result, true); }
bool CExpr_GetItemSpace::DescribeCompare(char* buffer, int size, EvExprInst*, int operation, EvExprValue*) {
  return DescribeBagSpace(buffer, size, operation);
}

GEXPR_CLASS_BEGIN_CMP(GetTaskItemSpace)
GEXPR_DESCRIBE_COMPARE
GEXPR_CLASS_END(GetTaskItemSpace)
GEXPR_BODY(GetTaskItemSpace) { return BagSpace(result, false); }
bool CExpr_GetTaskItemSpace::DescribeCompare(char* buffer, int size, EvExprInst*, int operation,
                                             EvExprValue*) {
  return DescribeBagSpace(buffer, size, operation);
}

GEXPR_FUNC(GetItemCount) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  SetInt(result, t->GetBag() ? t->GetBag()->GetItemCount(static_cast<uint16_t>(ArgInt(args, 0))) : 0);
  return true;
}

GEXPR_FUNC(IsTargetItemType) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  const CItemInstance* item = t->GetBag() ? t->GetBag()->GetItemBySerial(Ctx()->targetItemSerial) : nullptr;
  bool ok = false;
  if (item) {
    // The argument's payload is compared as it stands, whatever its tag.
    const int32_t wanted = args[0]->m_i;
    const CItemClass* c = item->GetItemClass();
    ok = c ? c->m_Type == wanted : wanted == 0;
  }
  SetBool(result, ok);
  return true;
}

namespace {
// Counts bag items (bit 0, optionally only use type 1) and equipped items
// (bit 1) that pass the test.
template <typename Test>
int32_t CountItems(CGameCreature* t, int where, bool useTypeOne, Test test) {
  int32_t n = 0;
  const CItemBags* bags = t->GetBag();
  if ((where & 1) && bags) {
    for (int b = 0; b < bags->GetBagCount(); ++b) {
      const CItemBag* bag = bags->GetBag(b);
      for (int r = 0; r < bag->GetRows(); ++r)
        for (int c = 0; c < bag->GetColumns(); ++c) {
          const CItemInstance* item = bag->GetItem(r, c);
          if (!item) continue;
          const CItemClass* itemClass = item->GetItemClass();
          if (useTypeOne && (!itemClass || itemClass->m_UseType != 1)) continue;
          if (test(*item)) ++n;
        }
    }
  }
  if ((where & 2) && t->GetEquipments())
    for (int slot = 0; slot < CCreatureEquipments::SLOTS; ++slot)
      if (const CItemInstance* item = t->GetEquipments()->GetEquip(slot))
        if (test(*item)) ++n;
  return n;
}
}  // namespace

GEXPR_FUNC(GetIdentifiedItemCount) {
  CGameCreature* t = Target();
  if (!t || !t->IsUser()) return false;
  const int where = ArgIntOr(count, args, 0, 3);
  const int n = std::max(ArgIntOr(count, args, 1, 2), 2);
  SetInt(result, CountItems(t, where, true, [n](const CItemInstance& i) { return i.m_AttribNum >= n; }));
  return true;
}

GEXPR_FUNC(GetSmithingItemCount) {
  CGameCreature* t = Target();
  if (!t || !t->IsUser()) return false;
  const int where = ArgIntOr(count, args, 0, 3);
  const int n = ArgIntOr(count, args, 1, 1);
  SetInt(result, CountItems(t, where, false, [n](const CItemInstance& i) { return i.m_SmithLevel >= n; }));
  return true;
}

// ---- recipes and the soul flash ----

GEXPR_FUNC(HaveComposing) {
  CGameCreature* t = Target();
  if (!t || count != 1) return false;
  SetInt(result, t->GetSkills()->HasComposing(ArgInt(args, 0)) ? 1 : 0);
  return true;
}

GEXPR_FUNC(AddComposing) {
  CGameCreature* t = Target();
  if (!t || count != 1) return false;
  if (Undo(inst)) t->GetSkills()->RemoveComposing(ArgInt(args, 0));
  else t->GetSkills()->AddComposingById(ArgInt(args, 0));
  return true;
}

GEXPR_FUNC(SetSoulFlashLev) {
  CGameCreature* t = Target();
  CSoulFlash* flash = t ? t->m_pSoulFlash : nullptr;
  if (!flash || count != 1) return false;
  if (flash->m_pEquipment) flash->SetLevel(ArgInt(args, 0));
  return true;
}

GEXPR_FUNC(GetSoulFlashLev) {
  CGameCreature* t = Target();
  CSoulFlash* flash = t ? t->m_pSoulFlash : nullptr;
  if (!flash) return false;
  SSoulFlashData data;
  SetInt(result, flash->m_pEquipment && LoadSoulFlashData(flash->m_pEquipment, &data) ? data.m_Level : 0);
  return true;
}
