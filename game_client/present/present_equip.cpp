// Effect descriptors, the equipment looks of a present creature (weapons,
// helmet and shoulder effects, armour skins) and the mount item it rides.
#include "present/present_equip.h"

#include <cstdlib>
#include <cstring>

#include "actor/actor_sys.h"
#include "present/present_creature.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/game_system.h"
#include "present/path_weapon.h"
#include "present/present_action.h"
#include "present/present_soulflash.h"
#include "present/present_weapon.h"

// ---- descriptors ------------------------------------------------------------------

int32_t EquipDescriptorFieldCount(const char* kind) {
  if (!kind) return 0;
  if (std::strcmp(kind, "armet") == 0) return 6;
  if (std::strcmp(kind, "shoulder") == 0) return 5;
  if (std::strcmp(kind, "other") == 0) return 3;
  return 0;
}

namespace {

// The non-empty ";" fields of one entry.
std::vector<std::string> SplitFields(const std::string& entry) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= entry.size()) {
    size_t end = entry.find(';', start);
    if (end == std::string::npos) end = entry.size();
    if (end > start) fields.push_back(entry.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

void AddRecord(const std::string& entry, int32_t fieldCount, std::vector<SEquipEffectRecord>& out) {
  const std::vector<std::string> f = SplitFields(entry);
  // A short entry means nothing: it is left out rather than half read.
  if (static_cast<int32_t>(f.size()) < fieldCount) return;
  SEquipEffectRecord r;
  r.party = static_cast<int32_t>(std::strtol(f[0].c_str(), nullptr, 10));
  r.sex = static_cast<int32_t>(std::strtol(f[1].c_str(), nullptr, 10));
  r.name = f[2];
  if (fieldCount >= 5) {
    r.link = f[3];
    r.scale = std::strtof(f[4].c_str(), nullptr);
  }
  if (fieldCount >= 6) r.hideHair = std::strtol(f[5].c_str(), nullptr, 10) == 1;
  out.push_back(r);
}

}  // namespace

bool ParseEquipDescriptor(const char* text, const char* kind, std::vector<SEquipEffectRecord>& out) {
  const int32_t fieldCount = EquipDescriptorFieldCount(kind);
  if (fieldCount == 0) return false;
  if (!text) return true;
  bool open = false;
  const char* start = nullptr;
  for (const char* p = text; *p; ++p) {
    if (*p == '[') {
      open = true;
      start = p + 1;
    } else if (*p == ']') {
      if (!open) break;
      AddRecord(std::string(start, p), fieldCount, out);
      open = false;
    }
  }
  return true;
}

const SEquipEffectRecord* FindEquipRecord(const std::vector<SEquipEffectRecord>& records, int32_t party,
                                          int32_t sex) {
  for (const SEquipEffectRecord& r : records)
    if (r.party == party && r.sex == sex) return &r;
  return nullptr;
}

bool IsRoleEffectFileName(const std::string& name) {
  return !name.empty() && name != "param error" && name != "unknown";
}

std::string ResolveRoleEffectName(const CGameCreature* creature, const char* kind, const char* descriptor) {
  if (!creature || !creature->IsUser()) return "unknown";
  std::vector<SEquipEffectRecord> records;
  if (!ParseEquipDescriptor(descriptor, kind, records)) return "param error";
  const SEquipEffectRecord* r = FindEquipRecord(records, creature->GetData().m_party, creature->GetData().m_sex);
  return r ? r->name : "param error";
}

namespace {

const SEquipEffectRecord* LookUp(const char* kind, int32_t party, int32_t sex, const char* descriptor,
                                 std::vector<SEquipEffectRecord>& records) {
  if (!descriptor || !*descriptor || !ParseEquipDescriptor(descriptor, kind, records)) return nullptr;
  return FindEquipRecord(records, party, sex);
}

}  // namespace

int32_t AddArmetEquipEffect(int32_t party, int32_t sex, const char* descriptor, std::string& effect,
                            std::string& link, float& scale, bool& hideHair) {
  std::vector<SEquipEffectRecord> records;
  const SEquipEffectRecord* r = LookUp("armet", party, sex, descriptor, records);
  if (!r) return 0;
  effect = r->name;
  link = r->link;
  scale = r->scale;
  hideHair = r->hideHair;
  return 1;
}

int32_t AddShoulderEquipEffect(int32_t party, int32_t sex, const char* descriptor, std::string& effect,
                               std::string& link, float& scale) {
  std::vector<SEquipEffectRecord> records;
  const SEquipEffectRecord* r = LookUp("shoulder", party, sex, descriptor, records);
  if (!r) return 0;
  effect = r->name;
  link = r->link;
  scale = r->scale;
  return 1;
}

// ---- items ----------------------------------------------------------------------------

CGsItem* PresentItemSystem() {
  return FindGameSystemAs<CGsItem>("item");
}

const CItemClass* PresentItemClass(const CItemInstance* item) {
  if (!item) return nullptr;
  // Without an item system the template look-up would assert: the item is
  // then shown as one without a template.
  if (!PresentItemSystem()) return nullptr;
  return item->GetItemClass();
}

bool FindRideItem(CGameCreature* creature, SPresentRideItem* out) {
  if (!creature || !out || creature->m_rideItemSerial == 0 || !creature->GetBag()) return false;
  const CItemInstance* item = creature->GetBag()->GetItemBySerial(creature->m_rideItemSerial);
  if (!PresentItemClass(item)) return false;
  out->itemId = item->m_ItemId;
  out->level = item->m_SmithLevel;
  out->model = item->GetModelName(true);
  return true;
}

// ---- the present creature's equipment -------------------------------------------------

namespace {

const char kEquipPartText[] = "(eEquipPart < equip_Count) && (eEquipPart > equip_None)";

// A weapon made, initialised and put into the hand; the old one in that hand
// goes first. Null (logged) when it cannot be made.
CPresentWeapon* ReplaceWeapon(CPresentCreature* owner, CPresentWeapon*& hand, CPresentWeapon* weapon,
                              const std::string& model, const std::string& link) {
  static const char* const kOp = "CPresentCreature::Equip";
  if (!weapon) {
    PresentLogError("pPresentWeapon", __LINE__, kOp);
    return nullptr;
  }
  if (!weapon->Init(owner->m_pPresent, owner->m_pScene, owner, model.c_str(), const_cast<char*>(link.c_str()))) {
    PresentLogError("nPresentWeaponInitFlag", __LINE__, kOp);
    weapon->Shutdown(0);
    delete weapon;
    return nullptr;
  }
  if (hand) {
    hand->Shutdown(0);
    delete hand;
  }
  hand = weapon;
  return weapon;
}

const std::string& Either(const std::string& first, const std::string& second) {
  return first.empty() ? second : first;
}

}  // namespace

int32_t CPresentCreature::Equip(int32_t part) {
  static const char* const kOp = "CPresentCreature::Equip";
  if (!PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp) || !PRESENT_CHECK(m_pModel, "m_pModel", kOp)) return 0;
  if (!m_pModel->dynamic) return 1;
  if (!(part < equip_Count && part > equip_None)) {
    PresentLogError(kEquipPartText, __LINE__, kOp);
    return 0;
  }
  CCreatureEquipments* equipments = m_pGameCre->GetEquipments();
  if (!PRESENT_CHECK(equipments, "m_pGameCre->m_pEquipments", kOp)) return 0;
  const CItemInstance* item = equipments->GetEquip(part);
  if (!PRESENT_CHECK(item, "pEquipInstance", kOp)) return 0;
  const CItemClass* itemClass = PresentItemClass(item);
  if (!PRESENT_CHECK(itemClass, "pItemClass", kOp)) return 0;
  const int32_t party = m_pGameCre->GetData().m_party;
  const int32_t sex = m_pGameCre->GetData().m_sex;
  const uint32_t itemId = item->m_ItemId;

  switch (part) {
    case 0: {
      const std::string model = item->GetModelName(true);
      if (itemClass->m_iPathNum != 0) {
        if (model.empty()) return 1;
        CPresentWeapon* weapon =
            new CPathWeapon(itemClass->m_iPathNum, itemClass->m_vstrPathLinks, itemClass->m_strInitPath);
        if (!ReplaceWeapon(this, m_apWeapon[weapon_equip_main_hand], weapon, model, std::string())) break;
        return 1;
      }
      if (!model.empty()) {
        CPresentWeapon* weapon = ReplaceWeapon(this, m_apWeapon[weapon_equip_main_hand], new CNormalWeapon(), model,
                                               Either(itemClass->m_WeaponLink, m_pModel->weapon1Link));
        if (!weapon) break;
        weapon->SetDrawInLink(Either(itemClass->m_Weapon1DrawInLink, m_pModel->weapon1DrawInLink).c_str());
        weapon->DrawIn();
        weapon->OnPlayPose("wait", true, 1.0f);
      }
      // An empty second model leaves the second hand as it was.
      const std::string second = item->GetModelName(false);
      if (!second.empty()) {
        CPresentWeapon* weapon = ReplaceWeapon(this, m_apWeapon[weapon_equip_second_hand], new CNormalWeapon(),
                                               second, Either(itemClass->m_WeaponLink2, m_pModel->weapon2Link));
        if (!weapon) break;
        weapon->SetDrawInLink(Either(itemClass->m_Weapon1DrawInLink2, m_pModel->weapon2DrawInLink).c_str());
        weapon->DrawIn();
        weapon->OnPlayPose("wait", true, 1.0f);
      }
      return 1;
    }
    case 1:
      AddEquipEffect(party, sex, item->GetModelName(true).c_str(), "armet");
      return 1;
    case 2:
      AddEquipEffect(party, sex, item->GetModelName(true).c_str(), "shoulder");
      return 1;
    case 3:
    case 4:
    case 5: {
      const int32_t slot = part - 1;
      if (!m_astrPartSkin[slot].empty()) {
        if (m_pGraph) m_pGraph->RemoveSkin(m_astrPartSkin[slot].c_str());
        m_astrPartSkin[slot].clear();
      }
      if (!SetPartSkinFromItem(party, sex, item, slot)) {
        PresentLogInfo("The item %u model error.", itemId);
        const std::string& fallback = part == 3 ? m_pModel->bodySkin : (part == 4 ? m_pModel->handSkin : m_pModel->footSkin);
        if (!fallback.empty() && m_pGraph && m_pGraph->AddSkin(fallback.c_str())) m_astrPartSkin[slot] = fallback;
      }
      return 1;
    }
    default:
      return 1;
  }
  PresentLogInfo("The item %u can not be equipped.", itemId);
  return 0;
}

int32_t CPresentCreature::EquipChange(int32_t part) {
  static const char* const kOp = "CPresentCreature::EquipChange";
  if (!PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp)) return 0;
  if (!(part < equip_Count && part > equip_None)) {
    PresentLogError(kEquipPartText, __LINE__, kOp);
    return 0;
  }
  if (!Equip(part)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    return 0;
  }
  return 1;
}

int32_t CPresentCreature::AddEquipEffect(int32_t party, int32_t sex, const char* descriptor, const char* partName) {
  static const char* const kOp = "CPresentCreature::AddEquipEffect";
  if (!descriptor || !*descriptor) return 0;
  if (!PRESENT_CHECK(m_pGraph, "m_pGraph", kOp)) return 0;
  const char* tag = partName ? partName : "";
  RemoveEquipEffect(tag);
  const bool armet = std::strcmp(tag, "armet") == 0;
  std::vector<SEquipEffectRecord> records;
  ParseEquipDescriptor(descriptor, armet ? "armet" : "shoulder", records);
  const SEquipEffectRecord* r = FindEquipRecord(records, party, sex);
  if (!r) {
    PresentLogError("nRetCode", __LINE__, kOp);
    return 0;
  }
  const int32_t id = AddEffect(r->name.c_str(), 1, r->link.c_str(), 0, false, tag, 1.0f);
  if (id) {
    const SEffectData data = GetEffect(r->name.c_str(), id);
    if (data.pGraph) {
      data.pGraph->SetScale(r->scale, r->scale, r->scale);
      if (armet && r->hideHair && !m_astrPartSkin[SKIN_HAIR].empty()) {
        m_pGraph->RemoveSkin(m_astrPartSkin[SKIN_HAIR].c_str());
        m_astrPartSkin[SKIN_HAIR].clear();
      }
    } else {
      PresentLogError("EffData.pGraph", __LINE__, kOp);
    }
  }
  return id;
}

int32_t CPresentCreature::SetPartSkinFromItem(int32_t party, int32_t sex, const CItemInstance* item, int32_t slot) {
  if (party < 0 || party > 5 || (sex != 0 && sex != 1) || !item || !m_pGameCre || slot < 0 || slot >= MAX_SKIN)
    return 0;
  std::vector<SEquipEffectRecord> records;
  ParseEquipDescriptor(item->GetModelName(true).c_str(), "other", records);
  const SEquipEffectRecord* r = FindEquipRecord(records, party, sex);
  if (!r || !m_pGraph || !m_pGraph->AddSkin(r->name.c_str())) return 0;
  m_astrPartSkin[slot] = r->name;
  return 1;
}
