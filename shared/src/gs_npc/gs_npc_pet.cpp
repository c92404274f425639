#include "shared/gs_npc/gs_npc_pet.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "base/core/ev_event.h"
#include "base/core/ev_text_util.h"
#include "npc_internal.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

using namespace gs_npc;

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemPet, CGameSystemImp, 0, nullptr)

namespace {

enum { ITEM_TYPE_PUPPET = 51, ITEM_TYPE_PET_FOOD = 70, PET_KIND_PUPPET = 4, PARTY_TAMER = 4 };

CGameSystemPet* s_pGsPet = nullptr;

void Notice(const char* key) { ChatSystemMessage(LanFind(key), 18, 7, nullptr, nullptr); }

// The buff template of the id, null without one or without a skill system.
const CBuffClass* FindBuff(int32_t id) {
  CGsSkill* skills = FindGameSystemAs<CGsSkill>("skill");
  return skills ? skills->GetBuffClass(id) : nullptr;
}

// Kept in 8 bits: a larger value wraps. A missing key keeps the value.
void ReadByte(ev_base::EvIni& ini, const char* section, const char* key, uint8_t* out) {
  int value = 0;
  if (ini.FindItem(section, key) && ini.GetInt(section, key, value)) *out = static_cast<uint8_t>(value);
}

void ReadBool(ev_base::EvIni& ini, const char* section, const char* key, bool* out) {
  bool value = false;
  if (ini.FindItem(section, key) && ini.GetBool(section, key, value)) *out = value;
}

}  // namespace

CGameSystemPet::CGameSystemPet()
    : MaxSmalllPetLev(99),
      MinLevHaveTalent(1),
      PointPerLev(1),
      PointScale(1),
      CloseRateTimer(120),
      CloseRateDead(20),
      DropBodyPendCount(0),
      SmallPetAutoFeed(false),
      CombatPetAutoFeed(false) {}

CGameSystemPet::~CGameSystemPet() {
  if (s_pGsPet == this) s_pGsPet = nullptr;
  // The lists go with the system; their creatures may be gone already, so
  // they are not touched.
}

int32_t GetCreaturePetKind(CGameCreature* creature) {
  const SNpc* row = creature ? creature->GetNpcRes() : nullptr;
  const SPetTypeData* kind = row ? GetPetTypeData(row->TameType) : nullptr;
  return kind ? kind->Type : 0;
}

bool CGameSystemPet::Init(ev_base::EvIni* ini) {
  (void)ini;
  const std::string path = GetCommonDir() + "npc\\pet_config.ini";
  // The file is optional: without it the defaults stand, and nothing is logged.
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (!files || !files->Exists(path.c_str(), true) || !m_PetConfig.LoadFile(path.c_str())) return true;
  ReadByte(m_PetConfig, "SmallPet", "MaxSmalllPetLev", &MaxSmalllPetLev);
  ReadByte(m_PetConfig, "SmallPet", "MinLevHaveTalent", &MinLevHaveTalent);
  ReadByte(m_PetConfig, "SmallPet", "PointPerLev", &PointPerLev);
  ReadByte(m_PetConfig, "SmallPet", "PointScale", &PointScale);
  ReadByte(m_PetConfig, "CombatPet", "CloseRateTimer", &CloseRateTimer);
  ReadByte(m_PetConfig, "CombatPet", "CloseRateDead", &CloseRateDead);
  ReadByte(m_PetConfig, "CombatPet", "DropBodyPendCount", &DropBodyPendCount);
  ReadBool(m_PetConfig, "AutoFeed", "SmallPetAutoFeed", &SmallPetAutoFeed);
  ReadBool(m_PetConfig, "AutoFeed", "CombatPetAutoFeed", &CombatPetAutoFeed);
  if (m_PetConfig.FindItem("SmallPet", "PetFoodMap")) {
    const char* text = m_PetConfig.GetString("SmallPet", "PetFoodMap");
    const std::vector<std::string> parts = Split(text ? text : "", ";, ", true);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
      const int32_t id = ParseInt(parts[i].c_str());
      if (id == 0) continue;
      m_PetFoodMap[id] = LanFind(parts[i + 1].c_str());
    }
  }
  return true;
}

CGameCreature* CGameSystemPet::CreateNpc(CGameCreature* creator, int32_t npcId, int32_t tileX, int32_t tileY,
                                         int32_t direction) {
  (void)creator, (void)npcId, (void)tileX, (void)tileY, (void)direction;
  return nullptr;
}

// ---- pet lists ----

CPetList* CGameSystemPet::GetPetList(CGameCreature* creature) const {
  return creature ? static_cast<CPetList*>(creature->GetSystemData(GetSystemId())) : nullptr;
}

CPetList* CGameSystemPet::MakePetList(CGameCreature* creature) {
  if (!creature) return nullptr;
  if (CPetList* list = GetPetList(creature)) return list;
  std::unique_ptr<CPetList>& owned = m_lists[creature];
  owned.reset(new CPetList());
  creature->SetSystemData(GetSystemId(), owned.get());
  // A system id beyond the creature's slots keeps no data.
  if (GetPetList(creature) != owned.get()) {
    m_lists.erase(creature);
    return nullptr;
  }
  return GetPetList(creature);
}

void CGameSystemPet::FreePetList(CGameCreature* creature) {
  auto it = creature ? m_lists.find(creature) : m_lists.end();
  if (it == m_lists.end()) return;
  if (creature->GetSystemData(GetSystemId()) == it->second.get()) creature->SetSystemData(GetSystemId(), nullptr);
  m_lists.erase(it);
}

SPetInfo* CGameSystemPet::GetPetInfo(CGameCreature* creature, int32_t slot) const {
  CPetList* list = GetPetList(creature);
  if (!list || slot < 0 || slot >= list->Size()) return nullptr;
  SPetInfo* record = list->GetSlot(slot);
  if (record) return record;
  // An empty slot's record: GetSlot answers occupied ones only.
  return list->GetRecord(slot);
}

const std::string& CGameSystemPet::GetPetFoodName(int32_t foodId) const {
  static const std::string none;
  auto it = m_PetFoodMap.find(foodId);
  return it == m_PetFoodMap.end() ? none : it->second;
}

SPetInfo* CGameSystemPet::HeldSlot(CGameCreature* owner, int32_t slot) const {
  SPetInfo* record = GetPetInfo(owner, slot);
  return record && record->state != 0 ? record : nullptr;
}

// ---- taming and feeding ----

bool CGameSystemPet::CanTame(CGameCreature* npc, CGameCreature* user) {
  if (!npc || !user || !npc->IsNpc() || !user->IsUser() || user->GetData().m_party != PARTY_TAMER) return false;
  const SNpc* row = npc->GetNpcRes();
  if (!row || row->TameType == 0 || row->title != 0) {
    Notice("msg_pet_cannot_tame_nottame");
    return false;
  }
  if (user->GetData().m_level < npc->GetData().m_level) {
    Notice("msg_pet_cannot_tame_levlower");
    return false;
  }
  CPetList* list = GetPetList(user);
  if (!list || list->CountCombatPets() >= MAX_PET_NUM) {
    Notice("msg_pet_num_enough_error");
    return false;
  }
  if (list->GetActivePet()) {
    Notice("msg_pet_tame_exists_error");
    return false;
  }
  return true;
}

bool CGameSystemPet::CanFeedPet(CGameCreature* user, SPetInfo* info, CItemInstance* food) {
  if (!(user && info && food)) EvAssertFailed("user && info && food", "gs_npc_pet", 670);
  if (info->state == 0 || info->dead != 0) return false;
  const CItemClass* c = food->GetItemClass();
  const SNpc* row = GetNpcData(info->npcId);
  if (!c || !row) return false;
  if (info->data.m_level < c->m_MinLevel || c->m_Type != ITEM_TYPE_PET_FOOD) return false;
  if (std::find(row->Foods.begin(), row->Foods.end(), c->m_ID) != row->Foods.end()) return true;
  user->SendChatMsg(user, LanFind("msg_petfeed_pet_notmatch"), 7, nullptr, nullptr, 17);
  return false;
}

bool CGameSystemPet::IsActivePetDead(CGameCreature* user) {
  CPetList* list = GetPetList(user);
  SPetInfo* active = list ? list->GetActivePet() : nullptr;
  return active && active->dead == 1 && !user->GetPet();
}

bool CGameSystemPet::CanReleaseItem(CGameCreature* user, const CItemInstance* item) {
  if (!user || !item) return false;
  const CItemClass* c = item->GetItemClass();
  if (!c) return false;
  if (c->m_Type != ITEM_TYPE_PUPPET) return true;
  CGameCreature* pet = user->GetPet();
  if (!pet || GetCreaturePetKind(pet) != PET_KIND_PUPPET) return true;
  CPetList* list = GetPetList(user);
  const SPetInfo* puppet = list ? list->GetSpecialPet() : nullptr;
  return puppet && puppet->itemDbId != item->m_DbId;
}

// ---- the small pet ----

int32_t CGameSystemPet::GetLevelPoints(int32_t level) const {
  if (level < MinLevHaveTalent) return 0;
  return PointPerLev * (level - MinLevHaveTalent + 1);
}

void CGameSystemPet::UpdateSmallPetRate(CGameCreature* owner, int32_t slot, int32_t exp, int32_t close,
                                        int32_t enjoy) {
  SPetInfo* pet = HeldSlot(owner, slot);
  if (!pet) return;
  const int64_t rate = static_cast<int64_t>(pet->enjoyRate) + enjoy;
  pet->enjoyRate = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(100, rate)));
  uint32_t mask = PET_SEC_ENJOY | PET_SEC_EXP;
  if (pet->enjoyRate == 0) {
    if (pet->petKind != PET_KIND_SMALL) return;
    RecallSmallPet(owner, slot, 0);
    char* buffer = GetTempTextBuffer();
    snprintf(buffer, EV_TEMP_TEXT_SIZE, LanFind("msg_pet_enjoyrate_zero_info"), pet->data.m_name.c_str());
    owner->SendChatMsg(owner, buffer, 7, nullptr, nullptr, 18);
  } else {
    pet->closeRate = static_cast<uint16_t>(pet->closeRate + close);
    if (owner->m_factor2 > 0.0f) exp = static_cast<int32_t>(static_cast<float>(exp) * owner->m_factor2);
    pet->data.m_exp = static_cast<int32_t>(static_cast<uint32_t>(pet->data.m_exp) + static_cast<uint32_t>(exp));
    const SSmallPetExp* row = GetSmallPetExp(pet->data.m_level);
    const uint32_t need = row ? static_cast<uint32_t>(row->NEXT_LEV_TIME) : 0;
    if (row && static_cast<uint32_t>(pet->data.m_exp) >= need) {
      if (pet->data.m_level >= owner->GetData().m_level || pet->data.m_level > MaxSmalllPetLev) {
        pet->data.m_exp = static_cast<int32_t>(need);
      } else {
        pet->data.m_exp = static_cast<int32_t>(static_cast<uint32_t>(pet->data.m_exp) - need);
        pet->data.m_level = static_cast<int16_t>(pet->data.m_level + 1);
        mask = PET_SEC_ENJOY | PET_SEC_EXP | PET_SEC_LEVEL;
        const int32_t more = GetLevelPoints(pet->data.m_level) - pet->GetTotalPoints();
        if (more < 0) {
          pet->ResetPoints();
          mask |= PET_SEC_POINTS;
        } else if (more > 0) {
          pet->freePoints = static_cast<int16_t>(pet->freePoints + more);
          mask |= PET_SEC_POINTS;
        }
        if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast())
          broadcast->PostEventAfterMs2(&g_evSevPetLevelUp, 100, EvArg('d', static_cast<int32_t>(owner->GetObjectId())),
                                       EvArg('i', 4));
      }
    }
  }
  if (pet->petKind == PET_KIND_SMALL) SyncPetRecord(owner, PET_SLOT_SMALL, mask);
}

bool CGameSystemPet::CanAddPetPoint(CGameCreature* owner, int32_t slot) {
  SPetInfo* pet = HeldSlot(owner, slot);
  return pet && pet->freePoints < GetLevelPoints(pet->data.m_level);
}

void CGameSystemPet::ClearSmallPetPoints(CGameCreature* owner, int32_t slot) {
  SPetInfo* pet = HeldSlot(owner, slot);
  if (!pet) return;
  if (CSkillContainer* skills = owner->GetSkills()) skills->StopBuff(BUFF_SMALL_PET_POINTS, 1, false);
  pet->ResetPoints();
  SyncPetRecord(owner, slot, PET_SEC_ATTRIBUTES | PET_SEC_POINTS);
}

bool CGameSystemPet::CanForgetSmallPetSkill(CGameCreature* owner, int32_t slot) {
  SPetInfo* pet = HeldSlot(owner, slot);
  if (!pet) return false;
  for (const SPetSkill& s : pet->skills)
    if (s.id != 0) return true;
  return false;
}

bool CGameSystemPet::CanForgetSmallPetSkillByStudy(CGameCreature* owner, int32_t slot) {
  SPetInfo* pet = HeldSlot(owner, slot);
  if (!pet) return false;
  const SNpc* row = GetNpcData(pet->npcId);
  for (const SPetSkill& s : pet->skills) {
    if (s.id == 0) return true;
    if (s.studied && (!row || s.id != row->AddMasterEffect)) return true;
  }
  return false;
}

bool CGameSystemPet::CanForgetPetSingleSkill(CGameCreature* owner, int32_t slot, int32_t skillId) {
  SPetInfo* pet = HeldSlot(owner, slot);
  if (!pet) return false;
  for (const SPetSkill& s : pet->skills)
    if (s.id == skillId && s.studied) return true;
  return false;
}

bool CGameSystemPet::CanAddSmallPetEffect(CGameCreature* owner, int32_t slot, int32_t skillId, int32_t level) {
  SPetInfo* pet = HeldSlot(owner, slot);
  if (!pet || pet->skills.size() > 4 || !FindBuff(skillId)) return false;
  for (const SPetSkill& s : pet->skills)
    if (s.id == skillId) return s.level < level;
  return true;
}

bool CGameSystemPet::AddSmallPetEffect(CGameCreature* owner, int32_t slot, int32_t skillId, int32_t level) {
  SPetInfo* pet = HeldSlot(owner, slot);
  if (!pet || !FindBuff(skillId)) return false;
  SPetSkill* found = nullptr;
  for (SPetSkill& s : pet->skills)
    if (s.id == skillId) found = found ? found : &s;
  if (found) {
    if (found->level >= level) return false;
    found->level = static_cast<uint8_t>(level);
  } else {
    if (pet->skills.size() >= MAX_SMALL_PET_SKILLS) return false;
    SPetSkill entry;
    entry.id = skillId;
    entry.level = static_cast<uint8_t>(level);
    entry.autoUse = 0;
    entry.studied = 1;
    entry.cdEnd = 0;
    pet->skills.push_back(entry);
  }
  SyncPetRecord(owner, slot, PET_SEC_SKILLS);
  if (CSkillContainer* skills = owner->GetSkills())
    skills->AddBuffById(skillId, level, nullptr, 1, pet->data.m_level, 0, 0);
  return true;
}

void CGameSystemPet::ForgetSmallPetEffect(CGameCreature* owner, int32_t slot, int32_t skillId) {
  RemovePetEffectsFromOwner(owner, slot, false);
  if (SPetInfo* pet = HeldSlot(owner, slot)) {
    for (auto it = pet->skills.begin(); it != pet->skills.end(); ++it)
      if (it->id == skillId) {
        pet->skills.erase(it);
        break;
      }
    SyncPetRecord(owner, slot, PET_SEC_SKILLS);
  }
  AddPetEffectsToOwner(owner, slot);
}

void CGameSystemPet::ClearSmallPetEffects(CGameCreature* owner, int32_t slot) {
  RemovePetEffectsFromOwner(owner, slot, true);
  if (SPetInfo* pet = HeldSlot(owner, slot)) pet->skills.clear();
  SyncPetRecord(owner, slot, PET_SEC_SKILLS);
  AddPetEffectsToOwner(owner, slot);
}

void CGameSystemPet::ClearSmallPetEffectsByStudy(CGameCreature* owner, int32_t slot) {
  RemovePetEffectsFromOwner(owner, slot, false);
  if (SPetInfo* pet = HeldSlot(owner, slot)) {
    const SNpc* row = GetNpcData(pet->npcId);
    const int32_t master = row ? row->AddMasterEffect : 0;
    pet->skills.erase(std::remove_if(pet->skills.begin(), pet->skills.end(),
                                     [master](const SPetSkill& s) {
                                       return s.id == 0 || (s.studied && s.id != master);
                                     }),
                      pet->skills.end());
  }
  SyncPetRecord(owner, slot, PET_SEC_SKILLS);
  AddPetEffectsToOwner(owner, slot);
}

void CGameSystemPet::AddPetEffectsToOwner(CGameCreature* owner, int32_t slot) {
  SPetInfo* pet = HeldSlot(owner, slot);
  CSkillContainer* skills = pet ? owner->GetSkills() : nullptr;
  if (!skills) return;
  skills->AddBuffById(BUFF_SMALL_PET, 1, nullptr, 0, 0, 0, 0);
  skills->AddBuffById(BUFF_SMALL_PET_POINTS, 1, nullptr, 0, 0, 0, 0);
  for (const SPetSkill& s : pet->skills)
    if (s.id != 0) skills->AddBuffById(s.id, s.level, nullptr, 1, pet->data.m_level, 0, 0);
}

void CGameSystemPet::RemovePetEffectsFromOwner(CGameCreature* owner, int32_t slot, bool all) {
  SPetInfo* pet = HeldSlot(owner, slot);
  CSkillContainer* skills = pet ? owner->GetSkills() : nullptr;
  if (!skills) return;
  if (all) {
    skills->StopBuff(BUFF_SMALL_PET, 1, false);
    skills->StopBuff(BUFF_SMALL_PET_POINTS, 1, false);
  }
  const SNpc* row = GetNpcData(pet->npcId);
  const int32_t master = row ? row->AddMasterEffect : 0;
  for (const SPetSkill& s : pet->skills) {
    if (s.id == 0) continue;
    if (!all && (!s.studied || s.id == master)) continue;
    skills->StopBuff(s.id, 1, false);
  }
}

CGameSystemPet* GetGameSystemPet() {
  if (!s_pGsPet) {
    s_pGsPet = FindGameSystemAs<CGameSystemPet>("pet");
  }
  return s_pGsPet;
}
