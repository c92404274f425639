#include "shared/gs_item/gs_item_soulflash.h"
#include "item_internal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_random.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"

using ev_base::EvDict;
using ev_base::EvDictValue;
using ev_base::EvMemPacket;

EV_OBJECT_IMPLEMENT_ABSTRACT(CSoulFlash, CGameObject, 0, nullptr)

namespace {

const SSoulFlashModeSetting* ModeSetting(int mode) {
  if (mode < 1 || mode > CGsItem::SOUL_FLASH_MODES) return nullptr;
  return &GetGsItem()->m_SoulFlashModes[mode - 1];
}

int32_t TemplateId(const CItemClass* c) { return c ? atoi(c->m_InitValue.c_str()) : 0; }

const int kBusyStates[] = {SS_RIDE, SS_MOVE, SS_ATTACK, SS_USE_ITEM, SS_BE_ATTACKED};

EvMemPacket& SoulFlashSavePacket() {
  static EvMemPacket* s_packet = new EvMemPacket(CSoulFlash::SAVE_BYTES, CSoulFlash::SAVE_BITS);
  return *s_packet;
}

}  // namespace

// ---- the record ----

bool SSoulFlashData::InitSoulFlashItem(CItemInstance* item) {
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  if (!c || c->m_Type != ITEM_TYPE_SOULFLASH) return false;
  if (!CSoulFlash::SaveSoulFlashToItem(item, SSoulFlashData())) {
    ItemLogError("[SSoulFlashData::InitSoulFlashItem] SaveSoulFlashToItem Error!\n");
    return false;
  }
  return true;
}

const CSoulFlashClass* SSoulFlashData::GetClass(const CItemClass* itemClass) {
  if (!m_pClass && itemClass) m_pClass = GetGsItem()->FindSoulFlashClass(TemplateId(itemClass));
  return static_cast<const CSoulFlashClass*>(m_pClass);
}

bool CSoulFlash::SaveSoulFlashToItem(CItemInstance* item, const SSoulFlashData& data) {
  if (!item) return false;
  item->m_BinParam.Clear();
  EvMemPacket p;
  p.BeginWrite();
  uint8_t version = SSoulFlashData::VERSION;
  SSoulFlashData d = data;
  p.SerializeValue(version);
  p.SerializeRecord(d.m_LevelLimit, d.m_AttribId, d.m_AttribNum, d.m_PartyReq, d.m_WeaponTypeReq, d.m_Mode,
                    d.m_Level, d.m_Exp, d.m_LastCombatTime);
  uint8_t saved[1024];
  int size = sizeof saved;
  if (p.IsError() || !p.SaveToBuffer(saved, &size)) {
    ItemLogError("[CSoulFlash::SaveSoulFlashToItem] SaveToBuffer Error!\n");
    return false;
  }
  if (size > CItemBinParams::MAX_BLOCK) {
    ItemLogError("%s:%d:itemCode length > 255\n", __FILE__, __LINE__);
    return false;
  }
  return item->m_BinParam.Append(saved, size);
}

// ---- life ----

CSoulFlash::CSoulFlash(CGameCreature* owner)
    : m_pEquipment(nullptr), m_pOwner(owner), m_bInCombat(false), m_BirthSeedSerial(0) {}

CSoulFlash::~CSoulFlash() {
  if (m_pEquipment) {
    ItemLogError("[CSoulFlash::~CSoulFlash] !m_pEquipment\n");
    CGsItem::DeleteItem(m_pEquipment);
  }
}

void CSoulFlash::OnChanged(int extra) {
  Fire(g_evSoulFlashChanged, EvArg('p', m_pOwner), EvArg('i', extra));
}

void CSoulFlash::OnEquiped(int extra) {
  Fire(g_evSoulFlashEquiped, EvArg('p', m_pOwner), EvArg('i', extra));
}

void CSoulFlash::OnUnequiped(uint64_t dbId, bool notify, int extra) {
  if (!notify) return;
  // The 64-bit id travels by address; listeners run before this returns.
  Fire(g_evSoulFlashUnequiped, EvArg('p', m_pOwner), EvArg('I', static_cast<const void*>(&dbId)),
       EvArg('i', extra));
}

bool CSoulFlash::Refuse(const char* key) {
  m_strError = LanFind(key);
  return false;
}

// ---- holding the item ----

void CSoulFlash::Contribute(CItemInstance* item, bool applyItem, bool applySuit, bool remove) {
  CCreatureEquipments* equipment = m_pOwner ? m_pOwner->GetEquipments() : nullptr;
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  // Without the item system (a creature destroyed after it) nothing is read.
  if (!item || !equipment || !manager || !manager->FindByName("item")) return;
  equipment->ApplyItem(item, applyItem, applySuit, remove);
  SSoulFlashData data;
  if (!LoadSoulFlashData(item, &data)) return;
  const CSoulFlashClass* cls = data.GetClass(item->GetItemClass());
  if (!cls) return;
  CGsItem* system = GetGsItem();
  const size_t grows = std::min(cls->m_GrowAttribs.size(), cls->m_GrowValues.size());
  for (size_t i = 0; i < grows; ++i)
    if (cls->m_GrowValues[i] <= data.m_Level)
      if (const SAttribAddtion* a = system->FindAttrib(static_cast<uint32_t>(cls->m_GrowAttribs[i])))
        equipment->ApplyAttrib(item, a, 100, remove, false, true);
  if (const SAttribAddtion* own = system->FindAttrib(data.m_AttribId))
    equipment->ApplyAttrib(item, own, data.m_AttribNum, remove, true, true);
  if (const SAttribAddtion* bonus = system->FindAttrib(GetSoulFlashBonusAttrib(data.m_Mode, item->m_SmithLevel)))
    equipment->ApplyAttrib(item, bonus, 100, remove, false, true);
}

void CSoulFlash::Attach(CItemInstance* item, bool applyItem, bool applySuit) {
  m_pEquipment = item;
  if (!item) return;
  if (item->m_Bind == 3) item->m_Bind = ITEM_BIND_BOUND;
  Contribute(item, applyItem, applySuit, false);
}

void CSoulFlash::Detach(CItemInstance* item, bool applyItem, bool applySuit) {
  Contribute(item, applyItem, applySuit, true);
  m_pEquipment = nullptr;
}

bool CSoulFlash::CanEquip(CItemInstance* item) {
  if (!item) return false;
  m_strError.clear();
  if (!m_pOwner) return false;
  if (m_pOwner->GetSpecialCounter(SS_USE_ITEM) <= 0) return Refuse("MSG_USE_ERROR_OTHER");
  SSoulFlashData data;
  if (!LoadSoulFlashData(item, &data)) {
    m_strError = "Unknown SoulFlash Data!\n";
    return false;
  }
  const CItemClass* c = item->GetItemClass();
  if (!c || c->m_Type != ITEM_TYPE_SOULFLASH) return Refuse("MSG_SOULFLASH_ERR1");
  const SCreData& d = m_pOwner->GetData();
  const int party = item->GetParty();
  if (party != ITEM_PARTY_ANY && party != d.m_party) return Refuse("MSG_EQUIP_ERROR2");
  CItemContainer* bag = m_pOwner->GetBag();
  if (bag && bag->GetUsingItem()) return Refuse("MSG_EQUIP_ERROR3");
  CSkillContainer* skills = m_pOwner->GetSkills();
  if (skills && skills->GetSkillInUse() != 0) return Refuse("MSG_EQUIP_ERROR4");
  if (m_pOwner->m_bInBattle && m_pEquipment) return Refuse("MSG_SOULFLASH_ERR2");
  if (!m_pOwner->GetWeapon()) return Refuse("MSG_SOULFLASH_ERR3");
  if (data.m_WeaponTypeReq != 0 && data.m_WeaponTypeReq != m_pOwner->GetWeaponType())
    return Refuse("MSG_SOULFLASH_ERR4");
  if (d.m_level < c->m_MinLevel) {
    m_strError = std::string(LanFind("MSG_NEED_LEV")) + std::to_string(c->m_MinLevel);
    return false;
  }
  if (d.m_level < data.m_Level) {
    m_strError = std::string(LanFind("MSG_NEED_LEV")) + std::to_string(data.m_Level);
    return false;
  }
  if (IsItemExpired(item)) return Refuse("MSG_ITEM_TIMELIMIT");
  if (m_pOwner->IsUser() && bag) {
    const SItemPos pos = bag->GetItemPos(item->m_Serial);
    if (pos.bag >= 0 && bag->IsBagLeaseOver(pos.bag)) return Refuse("msg_leasing_over");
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
  return !m_pOwner->IsDead();
}

bool CSoulFlash::Equip(CItemInstance* item, bool check, int extra) {
  if (!item || m_pEquipment) return false;
  if (check && !CanEquip(item)) return false;
  Attach(item, true, true);
  OnEquiped(extra);
  return true;
}

bool CSoulFlash::EquipReplace(CItemInstance* item, bool check, int extra) {
  if (!item) return false;
  if (check && !CanEquip(item)) return false;
  if (m_pEquipment) Unequip(true, false, extra);
  Attach(item, true, true);
  OnEquiped(extra);
  return true;
}

bool CSoulFlash::Unequip(bool deleteItem, bool notify, int extra) {
  CItemInstance* item = m_pEquipment;
  if (!item) return false;
  const uint64_t dbId = item->m_DbId;
  OnBeforeUnequip(extra);
  Detach(item, true, true);
  OnUnequiped(dbId, notify, extra);
  if (deleteItem) CGsItem::DeleteItem(item);
  return true;
}

void CSoulFlash::OnOwnerDestroy() {
  CItemInstance* item = m_pEquipment;
  if (!item) return;
  const uint64_t dbId = item->m_DbId;
  OnBeforeUnequip(0);
  Detach(item, true, true);
  OnUnequiped(dbId, true, 0);
  CGsItem::DeleteItem(item);
}

// ---- level and experience ----

bool CSoulFlash::SetLevel(int level) {
  CItemInstance* item = m_pEquipment;
  if (!item) return false;
  OnBeforeUnequip(0);
  Detach(item, true, true);
  OnUnequiped(item->m_DbId, false, 0);
  SSoulFlashData data;
  if (LoadSoulFlashData(item, &data)) {
    data.m_Level = static_cast<uint8_t>(level < 1 ? 1 : std::min(level, static_cast<int>(data.m_LevelLimit)));
    SaveSoulFlashToItem(item, data);
  }
  Attach(item, true, true);
  OnEquiped(0);
  OnChanged(0);
  return true;
}

bool CSoulFlash::AddExp(uint32_t amount) {
  if (!m_pEquipment || !m_pOwner) return false;
  SSoulFlashData data;
  if (!LoadSoulFlashData(m_pEquipment, &data)) return false;
  const SExpInfo* row = GetExpRes(data.m_Level);
  if (!row) return false;
  data.m_Exp += amount;
  const uint32_t need = static_cast<uint32_t>(row->exp);
  if (data.m_Exp < need) {
    SaveSoulFlashToItem(m_pEquipment, data);
    OnChanged(0);
    return true;
  }
  if (data.m_Level < data.m_LevelLimit && data.m_Level < m_pOwner->GetData().m_level) {
    data.m_Exp -= need;
    SaveSoulFlashToItem(m_pEquipment, data);
    return SetLevel(data.m_Level + 1);
  }
  data.m_Exp = need - 1;
  SaveSoulFlashToItem(m_pEquipment, data);
  OnChanged(0);
  return true;
}

void CSoulFlash::ApplyWeapon(CItemInstance* weapon, CItemInstance* flash) {
  if (!weapon || !flash || weapon->GetItemType() != ITEM_TYPE_WEAPON || flash->GetItemType() != ITEM_TYPE_SOULFLASH)
    return;
  SSoulFlashData data;
  if (!LoadSoulFlashData(flash, &data)) return;
  data.m_PartyReq = static_cast<uint8_t>(weapon->GetParty());
  if (const CSoulFlashClass* cls = data.GetClass(flash->GetItemClass()))
    data.m_Mode = static_cast<uint8_t>(cls->m_AttackMode);
  data.m_LevelLimit = static_cast<uint8_t>(weapon->GetItemLevel());
  flash->SetSmithLevel(weapon->m_SmithLevel);
  if (const SAttribAddtion* attrib = weapon->GetAttrib()) {
    data.m_AttribId = attrib->ID;
    const int n = std::min(attrib->GetAttribCount(), static_cast<int>(weapon->m_AttribNum));
    data.m_AttribNum = static_cast<uint8_t>(n > 0 ? EvRand() % static_cast<uint32_t>(n) + 1 : 0);
  } else {
    data.m_AttribId = 0;
    data.m_AttribNum = 0;
  }
  if (flash->m_HoleCount == 0) flash->SetHoleCount(1);
  SaveSoulFlashToItem(flash, data);
}

// ---- birth and practice ----

void CSoulFlash::ChangeBusyStates(bool giveBack) {
  for (int state : kBusyStates) m_pOwner->ChangeSpecialState(state, giveBack, true);
}

bool CSoulFlash::CanBirth(CItemInstance* seed) {
  m_strError.clear();
  if (!m_pOwner) return false;
  if (m_pOwner->GetSpecialCounter(SS_USE_ITEM) <= 0) return Refuse("MSG_USE_ERROR_OTHER");
  const CItemClass* c = seed ? seed->GetItemClass() : nullptr;
  if (!c || c->m_Type != SEED_TYPE) return Refuse("MSG_SF_BIRTH_ERR1");
  CItemInstance* weapon = m_pOwner->GetWeapon();
  if (!weapon || weapon->GetItemLevel() < MIN_WEAPON_LEVEL) return Refuse("MSG_SF_BIRTH_ERR3");
  if (weapon->m_Mark == 0) return Refuse("MSG_SF_PRACTICE_ERR4");
  if (m_pOwner->GetMoney(3) < GetGsItem()->m_SoulFlash_Birth_NeedMoney) return Refuse("MSG_SF_BIRTH_ERR4");
  return true;
}

bool CSoulFlash::BeginBirth(CItemInstance* seed) {
  if (!seed || !CanBirth(seed)) return false;
  const int32_t templateId = TemplateId(seed->GetItemClass());
  if (!GetGsItem()->FindSoulFlashClass(templateId)) return false;
  m_BirthSeedSerial = seed->m_Serial;
  ChangeBusyStates(false);
  if (CAction* action = m_pOwner->GetObjectAction()->Set(ACT_SoulFlashBirth, 0))
    static_cast<CActionSoulFlashBirth*>(action)->m_soulFlashId = static_cast<uint16_t>(templateId);
  Fire(g_evSoulFlashBirthBegin, EvArg('p', m_pOwner), EvArg('d', static_cast<uint32_t>(templateId)));
  SetTimer(BIRTH_TIMER, static_cast<int32_t>(GetGsItem()->m_SoulFlash_Birth_Seconds * 1000u));
  return true;
}

bool CSoulFlash::EndBirth(CItemInstance* seed) {
  if (!seed || !m_pOwner || !m_pOwner->GetWeapon()) return false;
  ChangeBusyStates(true);
  CObjectAction* actions = m_pOwner->GetObjectAction();
  if (actions->GetActionType() == ACT_SoulFlashBirth) actions->Set(ACT_Clear, 0);
  const int32_t templateId = TemplateId(seed->GetItemClass());
  uint32_t made = 0;
  bool ok = true;
  if (CanBirth(seed)) {
    ok = false;
    CGsItem* system = GetGsItem();
    CItemContainer* bag = m_pOwner->GetBag();
    const CSoulFlashClass* cls = system->FindSoulFlashClass(templateId);
    CItemInstance* item = cls ? system->CreateItem(static_cast<uint16_t>(cls->m_ItemResId), 0, 0, 0) : nullptr;
    if (item && !SSoulFlashData::InitSoulFlashItem(item)) CGsItem::DeleteItem(item);
    if (item && bag) {
      ApplyWeapon(m_pOwner->GetWeapon(), item);
      const uint32_t serial = item->m_Serial;
      if (bag->RemoveItemBySerial(seed->m_Serial, 1, 117)) {
        if (!bag->AddItem(item, true, 0)) {
          CGsItem::DeleteItem(item);
        } else if (static_cast<uint32_t>(m_pOwner->DecMoney(
                       static_cast<int32_t>(system->m_SoulFlash_Birth_NeedMoney), 1, 5, 3)) ==
                   system->m_SoulFlash_Birth_NeedMoney) {
          m_pOwner->GetWeapon()->m_Mark = 0;
          m_pOwner->GetEquipments()->OnChanged(0, 0);
          made = serial;
          ok = true;
        }
        item = nullptr;
      }
    }
    if (item) CGsItem::DeleteItem(item);
  }
  Fire(g_evSoulFlashBirthEnd, EvArg('p', m_pOwner), EvArg('d', static_cast<uint32_t>(templateId)), EvArg('d', made));
  return ok;
}

bool CSoulFlash::CanPractice() {
  m_strError.clear();
  if (!m_pOwner) return false;
  if (m_pOwner->GetSpecialCounter(SS_USE_ITEM) <= 0) return Refuse("MSG_USE_ERROR_OTHER");
  if (!m_pEquipment) return Refuse("MSG_SF_PRACTICE_ERR1");
  CItemInstance* weapon = m_pOwner->GetWeapon();
  if (!weapon || weapon->GetItemLevel() < MIN_WEAPON_LEVEL) return Refuse("MSG_SF_PRACTICE_ERR2");
  if (weapon->m_Mark == 0) return Refuse("MSG_SF_PRACTICE_ERR4");
  if (m_pOwner->GetMoney(3) < GetGsItem()->m_SoulFlash_Practice_NeedMoney) return Refuse("MSG_SF_PRACTICE_ERR3");
  return true;
}

bool CSoulFlash::BeginPractice() {
  if (!m_pOwner || !m_pOwner->GetWeapon() || !m_pEquipment || !CanPractice()) return false;
  ChangeBusyStates(false);
  if (CAction* action = m_pOwner->GetObjectAction()->Set(ACT_SoulFlashPractice, 0))
    static_cast<CActionSoulFlashPractice*>(action)->m_soulFlashId =
        static_cast<uint16_t>(TemplateId(m_pEquipment->GetItemClass()));
  Fire(g_evSoulFlashPracticeBegin, EvArg('p', m_pOwner));
  SetTimer(PRACTICE_TIMER, static_cast<int32_t>(GetGsItem()->m_SoulFlash_Practice_Seconds * 1000u));
  return true;
}

bool CSoulFlash::EndPractice() {
  CItemInstance* weapon = m_pOwner ? m_pOwner->GetWeapon() : nullptr;
  if (!weapon || !m_pEquipment) return false;
  ChangeBusyStates(true);
  CObjectAction* actions = m_pOwner->GetObjectAction();
  if (actions->GetActionType() == ACT_SoulFlashPractice) actions->Set(ACT_Clear, 0);
  // A refused check changes nothing and takes no money: reported as a failure.
  bool success = false;
  if (CanPractice()) {
    CItemInstance* item = m_pEquipment;
    if (!Unequip(false, false, 0)) return false;
    ApplyWeapon(weapon, item);
    const uint32_t need = GetGsItem()->m_SoulFlash_Practice_NeedMoney;
    success = static_cast<uint32_t>(m_pOwner->DecMoney(static_cast<int32_t>(need), 1, 5, 3)) == need;
    weapon->m_Mark = 0;
    m_pOwner->GetEquipments()->OnChanged(0, 0);
    Attach(item, true, true);
    OnEquiped(0);
    OnChanged(0);
  }
  Fire(g_evSoulFlashPracticeEnd, EvArg('p', m_pOwner), EvArg('b', success));
  return true;
}

void CSoulFlash::OnTimer(int32_t id) {
  if (id == BIRTH_TIMER) {
    CItemContainer* bag = m_pOwner ? m_pOwner->GetBag() : nullptr;
    if (CItemInstance* seed = bag ? bag->GetItemBySerial(m_BirthSeedSerial) : nullptr) EndBirth(seed);
    m_BirthSeedSerial = 0;
    KillTimer(BIRTH_TIMER);
  } else if (id == PRACTICE_TIMER) {
    EndPractice();
    KillTimer(PRACTICE_TIMER);
  }
}

bool CSoulFlash::CanCombat() {
  m_strError.clear();
  SSoulFlashData data;
  if (!m_pEquipment || !m_pOwner || !LoadSoulFlashData(m_pEquipment, &data)) return false;
  if (static_cast<uint32_t>(m_pOwner->GetData().m_nimbus) < GetSoulFlashCombatNimbus(data.m_Level))
    return Refuse("MSG_SF_COMBAT_ERR1");
  if (m_bInCombat) return false;
  if (m_pOwner->m_bCooldownSwitch && GetServerTime() < data.m_LastCombatTime + GetSoulFlashCD(data.m_Mode))
    return false;
  return true;
}

// ---- forms ----

void CSoulFlash::SerializeFull(EvMemPacket& p) {
  if (p.GetMode() == EvMemPacket::MODE_WRITE) {
    uint8_t present = m_pEquipment ? 1 : 0;
    p.SerializeValue(present);
    if (m_pEquipment && !m_pEquipment->Serialize(p)) return;
    uint8_t combat = m_bInCombat ? 1 : 0;
    p.SerializeValue(combat);
    return;
  }
  if (p.GetMode() != EvMemPacket::MODE_READ) return;
  Unequip(true, true, 0);
  uint8_t present = 0;
  p.SerializeValue(present);
  if (present) {
    CItemInstance* item = GetGsItem()->CreateItemFromPacket(&p, false);
    if (!item) return;
    EquipReplace(item, false, 0);
  }
  uint8_t combat = 0;
  p.SerializeValue(combat);
  if (!p.IsError()) m_bInCombat = combat != 0;
}

bool CSoulFlash::SerializeDatabase(EvMemPacket& p, int version) {
  (void)version;
  if (p.GetMode() == EvMemPacket::MODE_WRITE) {
    uint8_t present = m_pEquipment ? 1 : 0;
    p.SerializeValue(present);
    if (m_pEquipment && !m_pEquipment->SerializeDatabase(p)) return false;
    return !p.IsError();
  }
  if (p.GetMode() != EvMemPacket::MODE_READ) return false;
  Unequip(true, false, 0);
  uint8_t present = 0;
  p.SerializeValue(present);
  if (present && !p.IsError()) {
    CItemInstance* item = GetGsItem()->CreateItemFromDatabasePacket(&p);
    if (!item) return false;
    EquipReplace(item, false, 0);
  }
  return !p.IsError();
}

bool CSoulFlash::SerializeSync(EvMemPacket& p) {
  if (p.GetMode() == EvMemPacket::MODE_WRITE) {
    uint8_t present = m_pEquipment ? 1 : 0;
    p.SerializeValue(present);
    if (m_pEquipment && !m_pEquipment->Serialize(p)) return false;
    uint8_t combat = m_bInCombat ? 1 : 0;
    p.SerializeValue(combat);
    return !p.IsError();
  }
  if (p.GetMode() != EvMemPacket::MODE_READ) return false;
  uint8_t present = 0;
  p.SerializeValue(present);
  if (p.IsError()) return false;
  if (present) {
    CItemInstance* item = GetGsItem()->CreateItemFromPacket(&p, false);
    if (!item) return false;
    EquipReplace(item, false, 0);
  } else if (m_pEquipment) {
    Unequip(true, true, 0);
  }
  uint8_t combat = 0;
  p.SerializeValue(combat);
  if (!p.IsError()) m_bInCombat = combat != 0;
  return !p.IsError();
}

bool CSoulFlash::Save(EvDict& record) {
  EvMemPacket& p = SoulFlashSavePacket();
  p.BeginWrite();
  uint8_t version = SAVE_VERSION;
  p.SerializeValue(version);
  if (!SerializeDatabase(p, version) || p.IsError() || !StoreSavedRecord(record, "soulflash", p)) {
    ItemLogError("[CSoulFlash::Save] Serialize Error!\n");
    return false;
  }
  return true;
}

bool CSoulFlash::Load(EvDict& record) {
  const void* data = nullptr;
  int size = 0;
  if (!FindSavedRecord(record, "soulflash", &data, &size)) return true;
  EvMemPacket p(data, size);
  uint8_t version = 0;
  p.SerializeValue(version);
  if (p.IsError() || !SerializeDatabase(p, version)) {
    ItemLogError("[CSoulFlash::Load] Serialize Error!\n");
    return false;
  }
  return true;
}

// ---- mode functions ----

int32_t GetSoulFlashKillExp(int level) {
  return static_cast<int32_t>(static_cast<float>(GetMonsterExp(level)) * GetGsItem()->m_SoulFlash_ExpRate);
}

uint32_t GetSoulFlashCombatNimbus(int level) {
  if (level <= 0) return 0;
  const SExpInfo* row = GetExpRes(level);
  if (!row) return 2147483647u;
  const uint32_t base = static_cast<uint32_t>(row->nimbus) / 40u + 500u;
  auto lerp = [level](double a, double va, double b, double vb) { return va + (level - a) * (vb - va) / (b - a); };
  double factor = 0.1;
  if (level <= 40)
    factor = lerp(1, 3.0, 40, 1.0);
  else if (level <= 60)
    factor = lerp(40, 1.0, 60, 0.3);
  else if (level <= 70)
    factor = lerp(60, 0.3, 70, 0.1);
  return static_cast<uint32_t>(static_cast<double>(base) * factor);
}

uint32_t GetSoulFlashBonusAttrib(int mode, int smithLevel) {
  const SSoulFlashModeSetting* s = ModeSetting(mode);
  // The table holds LEVELS entries whatever the configured maximum.
  if (!s || smithLevel < 1 || smithLevel > GetGsItem()->m_ItemMaxSmithingLevel ||
      smithLevel >= SSoulFlashModeSetting::LEVELS)
    return 0;
  return s->m_Bonus[smithLevel];
}

int32_t GetSoulFlashDamage(int mode, CGameCreature* creature, CItemInstance* item) {
  const SSoulFlashModeSetting* s = ModeSetting(mode);
  if (!s || !GetGsItem()->m_SoulFlashModes[0].m_pDamageExpr || !s->m_pDamageExpr) return 0;
  SExprContent content(creature);
  content.item = item;
  return GetGameExpression()->GetExprInteger(s->m_pDamageExpr, &content, 0);
}

uint32_t GetSoulFlashCD(int mode) {
  const SSoulFlashModeSetting* s = ModeSetting(mode);
  return s ? s->m_CD / 1000u : 0;
}

uint32_t GetSoulFlashDuration(int mode) {
  const SSoulFlashModeSetting* s = ModeSetting(mode);
  return s ? s->m_Duration / 1000u : 0;
}

uint32_t GetSoulFlashAttackCD(int mode) {
  const SSoulFlashModeSetting* s = ModeSetting(mode);
  return s ? s->m_AttackCD : 0;
}

std::string GetSoulFlashModeText(int mode) {
  if (mode == 1 || mode == 3) return LanFind("msg_mode_attack");
  if (mode == 2) return LanFind("msg_mode_defence");
  return LanFind("unknown");
}
