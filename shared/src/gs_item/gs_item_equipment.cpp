#include "shared/gs_item/gs_item_equipment.h"
#include "item_internal.h"

#include <cstdarg>
#include <cstdio>
#include <typeinfo>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_tables.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"

using ev_base::EvDict;
using ev_base::EvDictValue;
using ev_base::EvMemPacket;

namespace {

const char* const kPartKeys[CCreatureEquipments::SLOTS] = {
    "itemtype_weapon", "itemtype_head",    "itemtype_shoulder", "itemtype_clothing", "itemtype_glove",
    "itemtype_shoes",  "itemtype_cuff",    "itemtype_kneepad",  "itemtype_sash",     "itemtype_ring",
    "itemtype_ring",   "itemtype_necklace", "itemtype_luck"};

// The attribute columns, in the record's order.
enum {
  COL_PHY_ARMOR, COL_MAIN_ATTR, COL_STR, COL_DEX, COL_WIT, COL_CON, COL_SPR, COL_HIT, COL_DODGE,
  COL_CHIT, COL_TOUGH, COL_PARRY, COL_HIT_RATE, COL_DODGE_RATE, COL_CHIT_RATE, COL_TOUGH_RATE,
  COL_PARRY_RATE, COL_CHIT_DMG_RATE, COL_MIN_DMG, COL_MAX_DMG, COL_HP_REG, COL_MP_REG, COL_MAGIC_ARMOR1,
  COL_MAGIC_ARMOR4 = COL_MAGIC_ARMOR1 + 3, COL_MAX_HP_RATE, COL_ULTRA_HEAL, COL_DMG_ABSORB,
  COL_DMG_ABSORB_RATE, COL_DMG_RATE, COL_RESIST_SLOW, COL_RESIST_NO_MOVE, COL_COUNT
};
static_assert(COL_COUNT == 33, "one handler per attribute column");

void Add32(int32_t& field, int32_t n) {
  field = static_cast<int32_t>(static_cast<uint32_t>(field) + static_cast<uint32_t>(n));
}
void Add16(int16_t& field, int32_t n) {
  field = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(field) + static_cast<uint32_t>(n)));
}

// A single expression as an integer; false without a result.
bool ExprInt(ItemExpr* expr, SExprContent* content, int32_t* value) {
  if (!expr) return false;
  ExprValue* v = GetGameExpression()->Execute(expr, content, 0, false);
  if (!v) return false;
  *value = ExprValue_GetInt(*v);
  return true;
}

// The item system when one is registered: a creature that outlives it (a
// test's, or one destroyed after the systems at exit) only lets go of its
// items then.
CGsItem* FindItemSystem() { return FindGsItem(); }

// The steps of taking a worn item off and putting one on, shared by
// Unequip and Equip and by the look-form read, which runs them for each
// worn item of every form: inlined there, they spare two calls a step.
// The contributions go only with an owner (ApplyItem gives nothing
// without one). With kOwnHooks the equipment is of this very class: its
// hooks are called as its own, without the table, and inlined. Without
// kContributions the caller knows the equipment gives none (no owner, or
// contributions off), and the test is left out.
template <bool kOwnHooks = false, bool kContributions = true>
inline __attribute__((always_inline)) CItemInstance* TakeOff(CCreatureEquipments& e, int slot, bool notify,
                                                             int extra) {
  CItemInstance* item = e.m_Equipments[slot];
  const uint64_t dbId = item->m_DbId;
  if (kOwnHooks)
    e.CCreatureEquipments::OnBeforeUnequip(slot, extra);
  else
    e.OnBeforeUnequip(slot, extra);
  if (kContributions && e.m_bApplyAttrib && e.m_pOwner) e.ApplyItem(item, true, true, true);
  e.m_Equipments[slot] = nullptr;
  e.m_EquipLevels[slot] = 0;
  if (kOwnHooks)
    e.CCreatureEquipments::OnUnequiped(slot, dbId, notify, extra);
  else
    e.OnUnequiped(slot, dbId, notify, extra);
  return item;
}

template <bool kContributions = true>
inline __attribute__((always_inline)) void PutOn(CCreatureEquipments& e, int slot, CItemInstance* item) {
  e.m_Equipments[slot] = item;
  e.m_EquipLevels[slot] = e.m_pOwner ? static_cast<uint8_t>(e.m_pOwner->GetData().m_level) : 0;
  if (!item) return;
  if (item->m_Bind == 3) item->m_Bind = ITEM_BIND_BOUND;
  if (kContributions && e.m_bApplyAttrib && e.m_pOwner) e.ApplyItem(item, true, true, false);
}

// A look form's record read over the slot's worn item. The record's fields
// are read first, so a read that fails changes nothing. A worn item equal
// to the record the read makes stays, as PlaceRead keeps it (the read one
// would go); any other is replaced in place: the step PlaceRead takes then
// is a take-off and a put-on, and the record taken off becomes the one put
// on (MakeBrief) instead of being freed while one is made. The hooks,
// contributions and the equip event come as PlaceRead gives them. With
// kQuiet the caller knows that the equipment gives no contributions and
// that the equip event has no listener, which nothing on the way can give
// it: neither is asked for each item. The item system is looked up at the
// first record that needs it.
template <bool kOwnHooks, bool kQuiet = false>
inline __attribute__((always_inline)) bool ReadBriefOver(CCreatureEquipments& e, int slot, EvMemPacket& p,
                                                         CGsItem*& system) {
  uint16_t itemId = 0;
  uint8_t smithLevel = 0;
  p.SerializeRecord(itemId, smithLevel);
  if (p.IsError()) return false;
  CItemInstance* item = e.m_Equipments[slot];
  if (item->IsSameAsBriefAt(EvNowTick, itemId, smithLevel)) return true;
  if (!system) system = GetGsItem();
  if (kQuiet) {
    // The class's own hooks do nothing here and nothing else runs: taking
    // the item off and putting the record made of it on leaves the slot
    // holding it at the level PutOn gives (a brief record's bind kind is
    // one PutOn leaves).
    item->MakeBriefAt(EvNowTick, itemId, smithLevel, system->FindItemClass(itemId));
    e.m_EquipLevels[slot] = e.m_pOwner ? static_cast<uint8_t>(e.m_pOwner->GetData().m_level) : 0;
    return true;
  }
  item = TakeOff<kOwnHooks>(e, slot, false, 0);
  // A hook that filled the slot again keeps it: the record taken off goes.
  if (e.m_Equipments[slot]) {
    CGsItem::DeleteItem(item);
    return true;
  }
  item->MakeBriefAt(EvNowTick, itemId, smithLevel, system->FindItemClass(itemId));
  PutOn(e, slot, item);
  if (kOwnHooks)
    e.CCreatureEquipments::OnEquiped(slot, 0);
  else
    e.OnEquiped(slot, 0);
  return true;
}

// The quiet read of a look form (see ReadBriefOver) from slot `slot` on,
// with the packet's bytes walked in place: each slot that is worn and read
// as worn with its whole record in the packet is kept or made the read
// record, each slot read empty that is empty stays so. It stops before the
// first slot that needs another step (a slot to fill or to empty, a record
// cut short, a slot past the last) and gives its index; the packet is then
// past the slots read, as the per-slot reads would leave it.
int ReadQuietSlots(CCreatureEquipments& e, EvMemPacket& p, int slot, int count, CGsItem*& system) {
  const uint8_t* const bytes = p.GetByteBuffer();
  const int start = p.GetBytePosition();
  const int limit = p.GetByteLimit();
  int at = start;
  const int end = count < CCreatureEquipments::SLOTS ? count : static_cast<int>(CCreatureEquipments::SLOTS);
  // Nothing else runs on the way: the tick and the owner's level hold.
  const uint32_t tick = EvNowTick;
  const uint8_t level = e.m_pOwner ? static_cast<uint8_t>(e.m_pOwner->GetData().m_level) : 0;
  for (; slot < end && at < limit; ++slot) {
    CItemInstance* item = e.m_Equipments[slot];
    if (bytes[at] == 0) {
      if (item) break;
      ++at;
      continue;
    }
    if (!item || limit - at < 4) break;
    uint16_t itemId;
    memcpy(&itemId, bytes + at + 1, 2);
    const uint8_t smithLevel = bytes[at + 3];
    at += 4;
    if (item->IsSameAsBriefAt(tick, itemId, smithLevel)) continue;
    if (!system) system = GetGsItem();
    item->MakeBriefAt(tick, itemId, smithLevel, system->FindItemClass(itemId));
    e.m_EquipLevels[slot] = level;
  }
  if (at != start) p.SetPositions(at, p.GetBitPosition());
  return slot;
}

EvMemPacket& SavePacket() {
  static EvMemPacket* s_packet =
      new EvMemPacket(CCreatureEquipments::SAVE_BYTES, CCreatureEquipments::SAVE_BITS);
  return *s_packet;
}

}  // namespace

bool IsEquipPartOfType(int type, int part) {
  if (type >= 1 && type <= 9) return part == type - 1;
  if (type == 10) return part == 9 || part == 10;
  if (type == 11 || type == 12) return part == type;
  return false;
}

std::string GetEquipPartName(int part) {
  if (part < 0 || part >= CCreatureEquipments::SLOTS) return "UnknownEquipPart";
  return LanFind(kPartKeys[part]);
}

CCreatureEquipments::CCreatureEquipments(CGameCreature* owner)
    : m_Equipments{}, m_pOwner(owner), m_EquipLevels{}, m_bApplyAttrib(true) {}

CCreatureEquipments::~CCreatureEquipments() {
  for (int i = 0; i < SLOTS; ++i)
    if (m_Equipments[i]) {
      ItemLogError("[CCreatureEquipments::~CCreatureEquipments] !m_Equipments[%d]\n", i);
      CGsItem::DeleteItem(m_Equipments[i]);
    }
}

// ---- queries ----

CItemInstance* CCreatureEquipments::GetEquip(int slot) const {
  return IsValidEquipPart(slot) ? m_Equipments[slot] : nullptr;
}

CItemInstance* CCreatureEquipments::FindBySerial(uint32_t serial) const { return GetEquip(GetSlotBySerial(serial)); }

CItemInstance* CCreatureEquipments::FindByResId(uint16_t itemId) const {
  for (CItemInstance* item : m_Equipments)
    if (item && item->m_ItemId == itemId) return item;
  return nullptr;
}

int CCreatureEquipments::GetSlotBySerial(uint32_t serial) const {
  for (int i = 0; i < SLOTS; ++i)
    if (m_Equipments[i] && m_Equipments[i]->m_Serial == serial) return i;
  return -1;
}

int CCreatureEquipments::GetSlotByDbId(uint64_t dbId) const {
  for (int i = 0; i < SLOTS; ++i)
    if (m_Equipments[i] && m_Equipments[i]->m_DbId == dbId) return i;
  return -1;
}

int CCreatureEquipments::GetEquipLevel(int slot) const {
  return IsValidEquipPart(slot) ? static_cast<int>(m_EquipLevels[slot]) : static_cast<int>(NO_LEVEL);
}

int CCreatureEquipments::GetEquipLevelOfItem(const CItemInstance* item) const {
  return item ? GetEquipLevel(GetSlotBySerial(item->m_Serial)) : NO_LEVEL;
}

int32_t CCreatureEquipments::GetWeaponType() const {
  const CItemClass* c = m_Equipments[0] ? m_Equipments[0]->GetItemClass() : nullptr;
  return c ? c->m_WeaponType : 0;
}

int32_t CCreatureEquipments::GetNormalAttackSkill() const {
  if (m_Equipments[0]) {
    const CItemClass* c = m_Equipments[0]->GetItemClass();
    return c ? c->m_DefaultSkill : 0;
  }
  if (!m_pOwner) return 0;
  if (m_pOwner->IsNpc() || m_pOwner->IsUserPet()) {
    const SNpc* row = m_pOwner->GetNpcRes();
    return row ? row->DefaultAttack : 0;
  }
  const SCreData& d = m_pOwner->GetData();
  if (d.m_party >= MAX_PARTY) return 0;
  const SActor* actor = GetActorRes(static_cast<int8_t>(d.m_party), 0);
  return actor ? actor->noWeaponSkill : 0;
}

int CCreatureEquipments::CountSuitItems(int32_t suitId) const {
  int count = 0;
  for (CItemInstance* item : m_Equipments) {
    const CItemClass* c = item ? item->GetItemClass() : nullptr;
    if (c && c->m_pSuit && c->m_pSuit->ID == suitId) ++count;
  }
  return count;
}

bool CCreatureEquipments::GetEquipParts(int type, std::vector<int>& parts) {
  parts.clear();
  for (int part = 0; part < SLOTS; ++part)
    if (IsEquipPartOfType(type, part)) parts.push_back(part);
  return !parts.empty();
}

int CCreatureEquipments::FindFreePart(const CItemInstance* item) const {
  std::vector<int> parts;
  if (!item || !GetEquipParts(item->GetItemType(), parts)) return NO_PART;
  for (int part : parts)
    if (!m_Equipments[part]) return part;
  return parts.front();
}

bool CCreatureEquipments::CanEquip(CItemInstance* item) {
  if (!item) return false;
  m_strError.clear();
  const CItemClass* c = item->GetItemClass();
  if (!c || !m_pOwner) return false;
  auto refuse = [this](const char* key) {
    m_strError = LanFind(key);
    return false;
  };
  const SCreData& d = m_pOwner->GetData();
  if (c->m_UseType != 1) return refuse("MSG_EQUIP_ERROR1");
  const int party = item->GetParty();
  if (party != ITEM_PARTY_ANY && party != d.m_party) return refuse("MSG_EQUIP_ERROR2");
  CItemContainer* bag = m_pOwner->GetBag();
  if (bag && bag->GetUsingItem()) return refuse("MSG_EQUIP_ERROR3");
  CSkillContainer* skills = m_pOwner->GetSkills();
  if (skills && skills->GetSkillInUse() != 0) return refuse("MSG_EQUIP_ERROR4");
  if (m_pOwner->GetSpecialCounter(SS_USE_ITEM) <= 0) return refuse("MSG_EQUIP_ERROR5");
  if (d.m_level < c->m_MinLevel) {
    m_strError = std::string(LanFind("MSG_NEED_LEV")) + std::to_string(c->m_MinLevel);
    return false;
  }
  if (IsItemExpired(item)) return refuse("MSG_ITEM_TIMELIMIT");
  if (m_pOwner->IsUser() && bag) {
    const SItemPos pos = bag->GetItemPos(item->m_Serial);
    if (pos.bag >= 0 && bag->IsBagLeaseOver(pos.bag)) return refuse("msg_leasing_over");
  }
  if (!c->m_EquipCondition.empty()) {
    SExprContent content(m_pOwner);
    int failed = -1;
    if (!GetGameExpression()->GetExprBoolList(c->m_EquipCondition, &content, &failed)) {
      if (failed >= 0 && static_cast<size_t>(failed) < c->m_EquipConditionErrors.size())
        m_strError = c->m_EquipConditionErrors[static_cast<size_t>(failed)];
      return false;
    }
  }
  if (c->m_Type == ITEM_TYPE_WEAPON && m_pOwner->m_pSoulFlash) {
    SSoulFlashData flash;
    const CItemInstance* held = m_pOwner->m_pSoulFlash->m_pEquipment;
    if (held && LoadSoulFlashData(held, &flash) && flash.m_WeaponTypeReq != 0 &&
        flash.m_WeaponTypeReq != c->m_WeaponType)
      return refuse("MSG_EQUIP_ERROR9");
  }
  if (m_pOwner->IsDead()) return false;
  return true;
}

// ---- changes ----

bool CCreatureEquipments::Equip(CItemInstance* item, bool check, int slot, int extra) {
  if (!item) return false;
  if (slot == -1) slot = FindFreePart(item);
  if (!IsValidEquipPart(slot) || m_Equipments[slot]) return false;
  if (check && !CanEquip(item)) return false;
  SetEquipAt(slot, item);
  OnEquiped(slot, extra);
  return true;
}

bool CCreatureEquipments::EquipAt(CItemInstance* item, int slot, bool check, int extra) {
  if (!item || !IsValidEquipPart(slot)) return false;
  if (check && !CanEquip(item)) return false;
  CItemInstance* old = m_Equipments[slot];
  if (!old) return Equip(item, false, slot, extra);
  if (old->IsSame(item)) return true;
  Unequip(slot, true, false, extra);
  return Equip(item, false, slot, extra);
}

bool CCreatureEquipments::Unequip(int slot, bool deleteItem, bool notify, int extra) {
  if (!IsValidEquipPart(slot) || !m_Equipments[slot]) return false;
  CItemInstance* item = TakeOff(*this, slot, notify, extra);
  if (deleteItem) CGsItem::DeleteItem(item);
  return true;
}

void CCreatureEquipments::UnequipAll(bool deleteItem, bool notify, int extra) {
  for (int slot = 0; slot < SLOTS; ++slot) Unequip(slot, deleteItem, notify, extra);
}

void CCreatureEquipments::SetEquipAt(int slot, CItemInstance* item) {
  if (!IsValidEquipPart(slot)) return;
  PutOn(*this, slot, item);
}

void CCreatureEquipments::OnChanged(int slot, int extra) {
  Fire(g_evEquipmentItemChanged, EvArg('p', m_pOwner), EvArg('i', slot), EvArg('i', extra));
}

void CCreatureEquipments::OnEquiped(int slot, int extra) {
  // Asked before the arguments are made: a look form raises this for each
  // worn item it replaces, mostly unheard.
  if (ev_base::EvEventBroadcast::GlobalHasNoListeners(&g_evEquipmentItemEquiped)) return;
  Fire(g_evEquipmentItemEquiped, EvArg('p', m_pOwner), EvArg('i', slot), EvArg('i', extra));
}

namespace {
// Out of line: the id's place on the stack is made only when it is sent.
__attribute__((noinline)) void FireUnequiped(CGameCreature* owner, int slot, uint64_t dbId, int extra) {
  // The 64-bit id travels by address; listeners run before this returns.
  Fire(g_evEquipmentItemUnequiped, EvArg('p', owner), EvArg('i', slot), EvArg('I', static_cast<const void*>(&dbId)),
       EvArg('i', extra));
}
}  // namespace

void CCreatureEquipments::OnUnequiped(int slot, uint64_t dbId, bool notify, int extra) {
  if (notify) FireUnequiped(m_pOwner, slot, dbId, extra);
}

// ---- contributions ----

void CCreatureEquipments::ApplyItem(CItemInstance* item, bool applyItem, bool applySuit, bool remove) {
  // An equipment without an owner (a look form's) gives nothing: the
  // system's look-up by name is spared.
  if (!item || !m_pOwner) return;
  CGsItem* system = FindItemSystem();
  const CItemClass* c = system ? item->GetItemClass() : nullptr;
  if (!c) return;
  SCreData& d = m_pOwner->GetData();
  const int32_t sign = remove ? -1 : 1;
  if (applyItem) {
    CGameExpression* host = GetGameExpression();
    SExprContent content(m_pOwner);
    content.item = item;
    host->ExecuteList(c->m_pEquipAction, &content, remove ? 1 : 0, false);
    int32_t v = 0;
    if (ExprInt(c->m_pEquipPhyArmor, &content, &v) && v > 0) Add32(d.m_armor[0].bonus, sign * v);
    if (ExprInt(c->m_pEquipMagicArm, &content, &v) && v > 0)
      for (int kind = 1; kind < MAX_DMG_TYPE; ++kind) Add32(d.m_armor[kind].bonus, sign * v);
    if (ExprInt(c->m_pEquipDps, &content, &v) && v > 0) {
      Add16(d.m_dpsMinAdd, sign * RateDec(v, c->m_EquipDpsRate));
      Add16(d.m_dpsMaxAdd, sign * RateInc(v, c->m_EquipDpsRate));
    }
    if (ExprInt(c->m_pEquipParry, &content, &v) && v > 0) Add32(d.m_parry.bonus, sign * v);
    if (ExprInt(c->m_pEquipDamageAbsorb, &content, &v) && v > 0)
      for (int kind = 0; kind < MAX_DMG_TYPE; ++kind) Add16(d.m_deltaDmg[kind], -sign * v);
    if (item->m_AttribId != 0)
      if (const SAttribAddtion* attrib = system->FindAttrib(item->m_AttribId))
        ApplyAttrib(item, attrib, item->m_AttribNum, remove, false, true);
    const int level = item->m_SmithLevel;
    if (level > 0) {
      const std::vector<uint32_t>* list = system->SmithingBonusList(c->m_Type);
      if (list && list->size() >= static_cast<size_t>(level)) {
        const uint16_t id = static_cast<uint16_t>((*list)[static_cast<size_t>(level - 1)]);
        if (id != 0) ApplyAttrib(item, system->FindAttrib(id), 100, remove, false, false);
      }
    }
    for (int gem = 1; gem <= CItemInstance::GEM_SLOTS; ++gem)
      if (const SAttribAddtion* attrib = item->GetGemAttrib(gem)) ApplyAttrib(item, attrib, 100, remove, false, false);
  }
  if (applySuit && c->m_pSuit) {
    const int count = CountSuitItems(c->m_pSuit->ID);
    if (count >= 1 && count <= SItemSuit::MAX_ITEMS) {
      SExprContent content(m_pOwner);
      GetGameExpression()->ExecuteList(c->m_pSuit->m_Actions[count], &content, remove ? 1 : 0, false);
    }
  }
}

void CCreatureEquipments::ApplyAttrib(CItemInstance* item, const SAttribAddtion* attrib, int count, bool remove,
                                      bool exact, bool useDelta) {
  if (!item || !attrib || !m_pOwner) return;
  SCreData& d = m_pOwner->GetData();
  const int delta = useDelta ? item->m_AttribDelta : 0;
  SExprContent content(m_pOwner);
  content.item = item;
  int k = 0;
  for (int column = 0; column < COL_COUNT; ++column) {
    ItemExpr* expr = attrib->m_pExprs[column];
    if (!expr) continue;
    ++k;
    if (exact ? k != count : k > count) continue;
    int32_t v = 0;
    if (!ExprInt(expr, &content, &v) || v < 0) continue;
    if (delta != 0) v = RoundToInt((static_cast<float>(delta) / 100.0f + 1.0f) * static_cast<float>(v));
    const bool resist = column == COL_RESIST_SLOW || column == COL_RESIST_NO_MOVE;
    int32_t amount = resist || v > 0 ? v : 1;
    if (remove != (column == COL_DMG_ABSORB)) amount = -amount;
    const float rate = static_cast<float>(amount) / 100.0f;
    switch (column) {
      case COL_PHY_ARMOR: Add32(d.m_armor[0].bonus, amount); break;
      case COL_MAIN_ATTR: {
        const int party = item->GetParty();
        Add32(party == 0 ? d.m_str.bonus : party == 3 || party == 4 ? d.m_dex.bonus : d.m_wit.bonus, amount);
        break;
      }
      case COL_STR: Add32(d.m_str.bonus, amount); break;
      case COL_DEX: Add32(d.m_dex.bonus, amount); break;
      case COL_WIT: Add32(d.m_wit.bonus, amount); break;
      case COL_CON: Add32(d.m_con.bonus, amount); break;
      case COL_SPR: Add32(d.m_spr.bonus, amount); break;
      case COL_HIT: Add32(d.m_hit.bonus, amount); break;
      case COL_DODGE: Add32(d.m_dodge.bonus, amount); break;
      case COL_CHIT: Add32(d.m_cHit.bonus, amount); break;
      case COL_TOUGH: Add32(d.m_tough.bonus, amount); break;
      case COL_PARRY: Add32(d.m_parry.bonus, amount); break;
      case COL_HIT_RATE: d.m_hitRateAll += rate; break;
      case COL_DODGE_RATE: d.m_dodgeRateAll += rate; break;
      case COL_CHIT_RATE: d.m_cHitRateAll += rate; break;
      case COL_TOUGH_RATE: d.m_toughRateAll += rate; break;
      case COL_PARRY_RATE: d.m_parryRateAll += rate; break;
      case COL_CHIT_DMG_RATE:
        for (float& f : d.m_cHitDmgRate) f += rate;
        break;
      case COL_MIN_DMG: Add16(d.m_dpsMinAdd, amount); break;
      case COL_MAX_DMG: Add16(d.m_dpsMaxAdd, amount); break;
      case COL_HP_REG: Add32(d.m_hpReg.bonus, amount); break;
      case COL_MP_REG: Add32(d.m_mpReg.bonus, amount); break;
      case COL_MAX_HP_RATE: Add16(d.m_maxHp.percent, amount); break;
      case COL_ULTRA_HEAL: Add32(d.m_ultraHeal, amount); break;
      case COL_DMG_ABSORB:
        for (int16_t& value : d.m_deltaDmg) Add16(value, amount);
        break;
      case COL_DMG_ABSORB_RATE:
        for (float& f : d.m_deltaDmgRate) f += static_cast<float>(amount);
        break;
      case COL_DMG_RATE:
        for (SCreValue& value : d.m_dmg) Add16(value.percent, amount);
        break;
      case COL_RESIST_SLOW: m_pOwner->GetSkills()->m_immunity[3] += rate; break;
      case COL_RESIST_NO_MOVE: m_pOwner->GetSkills()->m_immunity[5] += rate; break;
      default:  // the four magic armours
        Add32(d.m_armor[column - COL_MAGIC_ARMOR1 + 1].bonus, amount);
        break;
    }
  }
}

// ---- forms ----

void CCreatureEquipments::PlaceRead(CItemInstance* item, int slot) {
  // EquipAt(item, slot, false, 0) with its steps inlined: the slot's own
  // copy of an identical item stays, and the read one, without a holder
  // then, goes; a different one is taken off (deleted, no event) and the
  // read one put on.
  CItemInstance* old = m_Equipments[slot];
  if (old) {
    if (old->IsSame(item)) {
      CGsItem::DeleteItem(item);
      return;
    }
    old = TakeOff(*this, slot, false, 0);
    CGsItem::DeleteItem(old);
    // A hook that filled the slot again keeps it: Equip would refuse.
    if (m_Equipments[slot]) {
      CGsItem::DeleteItem(item);
      return;
    }
  }
  PutOn(*this, slot, item);
  OnEquiped(slot, 0);
}

bool CCreatureEquipments::SerializeForm(EvMemPacket& p, EForm form) {
  if (p.GetMode() == EvMemPacket::MODE_WRITE) {
    uint8_t count = SLOTS;
    p.SerializeValue(count);
    for (CItemInstance* item : m_Equipments) {
      uint8_t present = item ? 1 : 0;
      p.SerializeValue(present);
      if (item && !(form == FORM_NETWORK ? item->Serialize(p) : item->SerializeDatabase(p))) return false;
    }
    return !p.IsError();
  }
  if (p.GetMode() != EvMemPacket::MODE_READ) return false;
  UnequipAll(true, false, 0);
  uint8_t countByte = 0;
  p.SerializeValue(countByte);
  const int count = static_cast<int8_t>(countByte);
  CGsItem* system = nullptr;
  for (int i = 0; i < count && !p.IsError(); ++i) {
    uint8_t present = 0;
    p.SerializeValue(present);
    if (p.IsError() || !present) continue;
    if (!system) system = GetGsItem();
    CItemInstance* item =
        form == FORM_NETWORK ? system->CreateItemFromPacket(&p, false) : system->CreateItemFromDatabasePacket(&p);
    if (!item) return false;
    // Slots past the thirteenth have no place: their items are read and dropped.
    if (i < SLOTS)
      PlaceRead(item, i);
    else
      CGsItem::DeleteItem(item);
  }
  return !p.IsError();
}

bool CCreatureEquipments::Serialize(EvMemPacket& packet) { return SerializeForm(packet, FORM_NETWORK); }

bool CCreatureEquipments::SerializeDatabase(EvMemPacket& packet) { return SerializeForm(packet, FORM_DATABASE); }

bool CCreatureEquipments::SerializeSync(EvMemPacket& p) {
  if (p.GetMode() == EvMemPacket::MODE_WRITE) {
    uint8_t count = SLOTS;
    p.SerializeValue(count);
    for (CItemInstance* item : m_Equipments) {
      uint8_t present = item ? 1 : 0;
      p.SerializeValue(present);
      if (item && !item->SerializeBrief(p)) return false;
    }
    return !p.IsError();
  }
  if (p.GetMode() != EvMemPacket::MODE_READ) return false;
  uint8_t countByte = 0;
  p.SerializeValue(countByte);
  const int count = static_cast<int8_t>(countByte);
  // Looked up at the first record that needs it: a form of empty slots, or
  // of worn items kept, needs no system.
  CGsItem* system = nullptr;
  const bool ownHooks = typeid(*this) == typeid(CCreatureEquipments);
  // With its own hooks and no contributions, replacing a worn item runs no
  // code but the equip event's: while that has no listener, nothing can
  // give it one. Asked again after each step that can run other code.
  auto quietNow = [this, ownHooks] {
    return ownHooks && !(m_bApplyAttrib && m_pOwner) &&
           ev_base::EvEventBroadcast::GlobalHasNoListeners(&g_evEquipmentItemEquiped);
  };
  bool quiet = quietNow();
  for (int i = 0; i < count && !p.IsError(); ++i) {
    if (quiet) {
      i = ReadQuietSlots(*this, p, i, count, system);
      if (i >= count) break;
    }
    uint8_t present = 0;
    p.SerializeValue(present);
    if (p.IsError()) break;
    if (!present) {
      if (i < SLOTS && m_Equipments[i]) {
        Unequip(i, true, true, 0);
        quiet = quietNow();
      }
      continue;
    }
    // A worn slot is read over its item: kept when it is the record this
    // read makes, else replaced in place.
    if (i < SLOTS && m_Equipments[i]) {
      const bool read = quiet      ? ReadBriefOver<true, true>(*this, i, p, system)
                        : ownHooks ? ReadBriefOver<true>(*this, i, p, system)
                                   : ReadBriefOver<false>(*this, i, p, system);
      if (!read) return false;
      continue;
    }
    if (!system) system = GetGsItem();
    CItemInstance* item = system->CreateItemFromPacket(&p, true);
    if (!item) return false;
    if (i < SLOTS) {
      PlaceRead(item, i);
      quiet = quietNow();
    } else {
      CGsItem::DeleteItem(item);
    }
  }
  return !p.IsError();
}

// ---- the creature's record ----

bool CCreatureEquipments::Save(EvDict& record) {
  EvMemPacket& p = SavePacket();
  p.BeginWrite();
  uint8_t version = SAVE_VERSION;
  p.SerializeValue(version);
  if (!SerializeDatabase(p) || p.IsError() || !StoreSavedRecord(record, "equipment", p)) {
    ItemLogError("[CCreatureEquipments::Save] Serialize Error!\n");
    return false;
  }
  return true;
}

bool CCreatureEquipments::Load(EvDict& record) {
  const void* data = nullptr;
  int size = 0;
  if (!FindSavedRecord(record, "equipment", &data, &size)) return true;
  EvMemPacket p(data, size);
  uint8_t version = 0;
  p.SerializeValue(version);
  if (p.IsError() || !SerializeDatabase(p)) {
    ItemLogError("[CCreatureEquipments::Load] Serialize Error!\n");
    return false;
  }
  return true;
}
