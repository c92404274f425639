#include "shared/gs_skill/skill_container.h"
#include "shared/misc/bin_blob.h"

#include <algorithm>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "../gs_creature/cre_internal.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_util.h"
#include "shared/misc/gs_localize.h"

using ev_base::EvMemPacket;

EV_OBJECT_IMPLEMENT_ABSTRACT(CSkillContainer, ev_base::EvObject, 0, nullptr)

namespace {

using cre_internal::B;
using cre_internal::D;
using cre_internal::Fire;
using cre_internal::I;
using cre_internal::P;
using cre_internal::RootLog;

void LogError(const char* text) {
  if (ev_base::EvLog* log = RootLog()) log->Error("%s", text);
}



CItemComposeTable* ComposeTable() {
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  return items ? items->GetComposeTable() : nullptr;
}

// Removal while the process's current release belongs to it is a caller's
// fault: reported through the assertion, nothing changed.
void RefuseRemoval() { EvAssertFailed("0", "gs_skill_base", __LINE__); }

uint32_t s_deBuffWeakTime = 30000;
EvMemPacket* s_pSavePacket = nullptr;

}  // namespace

uint32_t GetDeBuffWeakTime() { return s_deBuffWeakTime; }
void SetDeBuffWeakTime(uint32_t ms) { s_deBuffWeakTime = ms; }

bool IsDeBuffWeakPair(uint32_t a, uint32_t b) {
  if (s_deBuffWeakTime == 0) return false;
  CGameCreature* x = FindWorldCreature(a);
  CGameCreature* y = FindWorldCreature(b);
  return x && y && (x->IsUser() || x->IsUserPet()) && (y->IsUser() || y->IsUserPet());
}

CSkillContainer::CSkillContainer(CGameCreature* owner)
    : m_stunEnd(0),
      m_publicCdEnd(0),
      m_publicCdLength(0),
      m_pRelease(nullptr),
      m_pOwner(owner),
      m_skillInUse(0) {
  for (float& rate : m_immunity) rate = 0.0f;
  std::memset(m_triggers, 0, sizeof m_triggers);
  std::memset(m_triggerPartners, 0, sizeof m_triggerPartners);
}

CSkillContainer::~CSkillContainer() {
  if (!m_skills.empty() || !m_buffs.empty() || m_pRelease) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("[CSkillContainer::~CSkillContainer] 未显式调用Destroy(%d, %d, %d)\n",
                 static_cast<int>(m_skills.size()), static_cast<int>(m_buffs.size()),
                 static_cast<int>(reinterpret_cast<uintptr_t>(m_pRelease)));
  }
  // What Destroy left is freed without its removal logic or events.
  for (auto& entry : m_skills) delete entry.second;
  for (CBuffInstance* buff : m_buffs) delete buff;
  for (auto& entry : m_modifiers) delete entry.second;
  delete m_pRelease;
  for (CReleaseAction* r : m_retiredReleases) delete r;
}

void CSkillContainer::Destroy() {
  // The casts still aimed at this creature lose it before it is freed.
  std::vector<uint32_t> aiming;
  aiming.swap(m_aimingCasters);
  CGameWorld* world = m_pOwner ? GetGameWorld() : nullptr;
  for (uint32_t id : aiming) {
    // A caster already on its way out still ticks until it is freed.
    CGameObject* object = world ? world->FindObject(id) : nullptr;
    CGameCreature* caster =
        object && object->IsKindOf(&CGameCreature::ms_classType) ? static_cast<CGameCreature*>(object) : nullptr;
    CSkillContainer* skills = caster ? caster->GetSkills() : nullptr;
    if (skills && skills->m_pRelease) skills->m_pRelease->ForgetCreature(m_pOwner);
  }
  delete m_pRelease;
  m_pRelease = nullptr;
  FreeRetiredReleases();
  RemoveAllBuffs(true);
  RemoveSkillsByType(true, true, true);
  for (auto& entry : m_modifiers) delete entry.second;
  m_modifiers.clear();
}

void CSkillContainer::Tick(int32_t elapsed) {
  if (m_stunEnd != 0 && EvNowTick >= m_stunEnd) EndStun();
  if (m_pRelease || !m_retiredReleases.empty()) TickRelease(elapsed);
  if (!m_buffs.empty()) TickBuffs(elapsed);
  if (!m_passives.empty()) RunPassiveTriggers();
  std::memset(m_triggers, 0, sizeof m_triggers);
}

void CSkillContainer::SetRunningRelease(CReleaseAction* release) {
  if (release == m_pRelease) return;
  delete m_pRelease;
  m_pRelease = release;
}

void CSkillContainer::EndStun() {
  m_stunEnd = 0;
  if (m_pOwner) {
    m_pOwner->ChangeSpecialState(2, true, true);
    m_pOwner->ChangeSpecialState(4, true, true);
  }
}

// ---- learned skills ----

CSkillInstance* CSkillContainer::FindSkill(int32_t id) const {
  auto it = m_skills.find(static_cast<uint16_t>(id));
  return it == m_skills.end() || id < 0 || id > 0xFFFF ? nullptr : it->second;
}

CSkillInstance* CSkillContainer::AddSkill(CSkillInstance* skill) {
  if (!skill) return nullptr;
  const uint16_t id = static_cast<uint16_t>(skill->GetResId());
  auto it = m_skills.find(id);
  if (it != m_skills.end()) return it->second;
  m_skills[id] = skill;
  CSkillClass* c = skill->GetClass();
  const bool userPetSkill = m_pOwner && m_pOwner->IsUser() && c && c->m_bPetSkill;
  if (c && !userPetSkill) {
    if (c->IsPassive && c->HasTriggers) m_passives.push_back(c);
    if (!c->AddTmpAction.empty()) {
      SExprContent ctx(m_pOwner);
      ctx.skillId = id;
      ctx.skillLevel = skill->GetLevel();
      GetGameExpression()->ExecuteList(c->AddTmpAction, &ctx, 0, false);
    }
  }
  Fire(g_evSkillAdded, P(m_pOwner), D(id));
  return skill;
}

CSkillInstance* CSkillContainer::FindOrAddSkill(int32_t id, int32_t level) {
  if (CSkillInstance* held = FindSkill(id)) return held;
  CSkillInstance* made = CGsSkill::CreateSkillInstance(id, level);
  if (!made) return nullptr;
  return AddSkill(made);
}

void CSkillContainer::DeactivatePassive(CSkillInstance* skill) {
  CSkillClass* c = skill->GetClass();
  if (!c) return;
  const bool userPetSkill = m_pOwner && m_pOwner->IsUser() && c->m_bPetSkill;
  if (userPetSkill) return;
  if (!c->AddTmpAction.empty()) {
    SExprContent ctx(m_pOwner);
    ctx.skillId = skill->GetResId();
    ctx.skillLevel = skill->GetLevel();
    GetGameExpression()->ExecuteList(c->AddTmpAction, &ctx, 1, false);
  }
  if (c->IsPassive && c->HasTriggers) {
    auto it = std::find(m_passives.begin(), m_passives.end(), c);
    if (it != m_passives.end()) m_passives.erase(it);
  }
}

bool CSkillContainer::RemoveSkill(int32_t id) {
  CSkillInstance* skill = FindSkill(id);
  if (!skill) return false;
  const CReleaseAction* current = GetCurrentRelease();
  if (current && current->GetKind() == RELEASE_SKILL && current->GetSourceId() == id && current->GetCaster() &&
      m_pOwner && current->GetCaster()->GetObjectId() == m_pOwner->GetObjectId()) {
    RefuseRemoval();
    return false;
  }
  DeactivatePassive(skill);
  m_skills.erase(static_cast<uint16_t>(id));
  CGsSkill::DeleteSkillInstance(&skill);
  Fire(g_evSkillRemoved, P(m_pOwner), D(id));
  return true;
}

bool CSkillContainer::RemoveSkillsByType(bool first, bool second, bool third) {
  std::vector<int32_t> ids;
  for (auto& entry : m_skills) {
    CSkillClass* c = entry.second->GetClass();
    const int type = c ? c->SkillType : 0;
    bool take;
    if (c && type == 2 && static_cast<uint32_t>(c->SkillParty) <= 5)
      take = first;
    else if (c && type >= 3 && type <= 5)
      take = second;
    else
      take = third;
    if (take) ids.push_back(entry.first);
  }
  for (int32_t id : ids) RemoveSkill(id);
  return true;
}

bool CSkillContainer::ClearTalents() {
  std::vector<int32_t> ids;
  for (auto& entry : m_skills) {
    CSkillClass* c = entry.second->GetClass();
    if (c && c->IsTalent) ids.push_back(entry.first);
  }
  for (int32_t id : ids) RemoveSkill(id);
  Fire(g_evTalentClear, P(m_pOwner));
  return true;
}

CSkillInstance* CSkillContainer::FindSkillByName(const char* name) const {
  if (!name) return nullptr;
  for (auto& entry : m_skills) {
    CSkillClass* c = entry.second->GetClass();
    if (c && c->Name == name) return entry.second;
  }
  return nullptr;
}

void CSkillContainer::AddSkillExp(int32_t id, uint16_t amount) {
  CSkillInstance* skill = FindSkill(id);
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  if (!c || skill->GetLevel() >= c->SkillMaxLevel) return;
  const uint16_t e = static_cast<uint16_t>(skill->GetExp() + amount);
  const int32_t level = skill->GetLevel();
  const int32_t need = level * 5 + 5;
  if (e >= need) {
    if (m_pOwner && level < m_pOwner->GetData().m_level) {
      skill->SetLevel(static_cast<uint8_t>(level + 1));
      skill->SetExp(static_cast<uint16_t>(e - need));
    } else {
      skill->SetExp(static_cast<uint16_t>(level * 5 + 4));
    }
  } else {
    skill->SetExp(e);
  }
  Fire(g_evSkillUpdate, P(m_pOwner), P(skill));
}

// ---- skill use ----

void CSkillContainer::BeginSkillUse(int32_t id, void* unused, void* target) {
  (void)unused;
  m_skillInUse = id;
  CSkillInstance* skill = FindSkill(id);
  if (!skill) {
    EvAssertFailed("pSkill", "gs_skill_base", __LINE__);
    return;
  }
  CSkillClass* c = skill->GetClass();
  if (c && c->SkillType == 2) SetPublicCd(c->Release.PublicCDTime);
  Fire(g_evSkillUseBegin, P(m_pOwner), D(id), P(target));
}

void CSkillContainer::EndSkillUse(int32_t result) {
  SReleaseTarget target;
  if (m_pRelease) {
    if (m_pRelease->endedTargetId) {
      if (CGameCreature* cre = FindWorldCreature(static_cast<uint32_t>(m_pRelease->endedTargetId))) {
        target.kind = m_pRelease->GetEndedTargetKind();
        target.creature = cre;
      }
    } else {
      target.kind = m_pRelease->target.kind;
      target.x = m_pRelease->target.x;
      target.y = m_pRelease->target.y;
      target.z = m_pRelease->target.z;
    }
  }
  CSkillInstance* skill = m_skillInUse ? FindSkill(m_skillInUse) : nullptr;
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  if (c && (c->SkillType == 1 || c->SkillType == 2)) {
    // The skill's own times for this owner, whatever the release ran.
    const int32_t loading = GetSkillLoadingTime(skill);
    const int32_t pre = GetSkillPreTime(skill);
    ++skill->m_stats.useCount;
    skill->m_stats.time += static_cast<float>(static_cast<int64_t>(loading / 1000 + pre / 1000) +
                                              static_cast<uint32_t>(m_publicCdLength) / 1000);
    skill->m_stats.flag = 1;
  }
  Fire(g_evSkillUseEnd, P(m_pOwner), D(m_skillInUse), I(result), P(&target));
  m_skillInUse = 0;
}

void CSkillContainer::SetPublicCd(int32_t ms) {
  m_publicCdLength = ms;
  m_publicCdEnd = EvNowTick + static_cast<uint32_t>(ms);
}

// ---- modifiers ----

SSkillModifier* CSkillContainer::FindSkillModifier(int32_t id) const {
  auto it = m_modifiers.find(static_cast<uint16_t>(id));
  return it == m_modifiers.end() ? nullptr : it->second;
}

SSkillModifier& CSkillContainer::GetOrCreateSkillModifier(int32_t id) {
  SSkillModifier*& slot = m_modifiers[static_cast<uint16_t>(id)];
  if (!slot) slot = new SSkillModifier();
  return *slot;
}

void CSkillContainer::FireSkillUltraUpdate(int32_t id) { Fire(g_evSkillUltraUpdate, P(m_pOwner), D(id)); }

// ---- cool-downs ----

uint32_t CSkillContainer::CdKey(int32_t id) const {
  CGsSkill* skills = FindGsSkill();
  const CSkillClass* c = skills ? skills->GetSkillClass(id) : nullptr;
  return static_cast<uint32_t>(c && c->Release.TypeCDId ? c->Release.TypeCDId : id);
}

uint32_t CSkillContainer::GetSkillCdEndTime(int32_t id) const {
  if (m_skillCd.empty()) return 0;
  auto it = m_skillCd.find(CdKey(id));
  return it == m_skillCd.end() ? 0 : it->second;
}

void CSkillContainer::SetSkillCdEndTime(int32_t id, uint32_t end) { m_skillCd[CdKey(id)] = end; }

uint32_t CSkillContainer::GetComposingCdEndTime(int32_t recipeId) const {
  auto it = m_composingCd.find(static_cast<uint32_t>(recipeId));
  return it == m_composingCd.end() ? 0 : it->second;
}

// ---- composings ----

bool CSkillContainer::HasComposing(int32_t recipeId) const {
  for (const SItemCompose* r : m_composings)
    if (r->ID == recipeId) return true;
  return false;
}

bool CSkillContainer::AddComposing(SItemCompose* recipe) {
  if (!recipe) return false;
  if (!HasComposing(recipe->ID)) m_composings.push_back(recipe);
  return true;
}

bool CSkillContainer::AddComposingById(int32_t recipeId) {
  CItemComposeTable* table = ComposeTable();
  SItemCompose* recipe = table ? table->Find(recipeId) : nullptr;
  return recipe ? AddComposing(recipe) : false;
}

bool CSkillContainer::RemoveComposing(int32_t recipeId) {
  for (auto it = m_composings.begin(); it != m_composings.end(); ++it) {
    if ((*it)->ID == recipeId) {
      m_composings.erase(it);
      break;
    }
  }
  return true;
}

int CSkillContainer::CollectComposingsBySkill(int32_t skillId, std::vector<SItemCompose*>& out) const {
  out.clear();
  for (SItemCompose* r : m_composings)
    if (r->NeedSkill == skillId) out.push_back(r);
  return static_cast<int>(out.size());
}

bool CSkillContainer::RemoveComposingsBySkill(int32_t skillId) {
  std::vector<SItemCompose*> found;
  CollectComposingsBySkill(skillId, found);
  for (SItemCompose* r : found) RemoveComposing(r->ID);
  return true;
}

// ---- triggers ----

void CSkillContainer::MarkTrigger(int index, uint32_t partnerId) {
  if (index < 0 || index >= SKILL_TRIGGER_FLAGS) return;
  m_triggers[index] = 1;
  m_triggerPartners[index] = partnerId;
}

void CSkillContainer::RunPassiveTriggers() {
  if (!m_pOwner || !m_pOwner->IsUser()) return;
  const std::vector<CSkillClass*> passives = m_passives;
  for (CSkillClass* c : passives) {
    CSkillInstance* skill = FindSkill(c->ID);
    const int32_t level = skill ? skill->GetLevel() : 1;
    for (int i = 0; i < SKILL_TRIGGER_FLAGS; ++i) {
      if (!m_triggers[i]) continue;
      if (!c->SelfTriggers[i].empty()) {
        SExprContent ctx(m_pOwner);
        ctx.skillId = c->ID;
        ctx.skillLevel = level;
        if (c->Release.TargetType == 2) {
          ctx.x = m_pOwner->m_position.x;
          ctx.y = m_pOwner->m_position.y;
          ctx.z = m_pOwner->m_position.z;
        }
        const float miss = c->Release.ExpressionMissRate
                               ? GetGameExpression()->GetExprFloat(c->Release.ExpressionMissRate, &ctx, 0)
                               : 0.0f;
        if (!GetProb(miss)) GetGameExpression()->ExecuteList(c->SelfTriggers[i], &ctx, 0, false);
      }
      CGameCreature* partner = FindWorldCreature(m_triggerPartners[i]);
      if (!c->TargetTriggers[i].empty() && partner) {
        SExprContent ctx(partner);
        ctx.skillId = c->ID;
        ctx.skillLevel = level;
        const float miss = c->Release.ExpressionMissRate
                               ? GetGameExpression()->GetExprFloat(c->Release.ExpressionMissRate, &ctx, 0)
                               : 0.0f;
        if (!GetProb(miss)) GetGameExpression()->ExecuteList(c->TargetTriggers[i], &ctx, 0, false);
      }
    }
  }
}

// ---- saved record ----

namespace {

struct SPart {
  const char* key;
  bool (CSkillContainer::*serialize)(EvMemPacket&);
  const char* saveError;
  const char* loadError;
};

const SPart kSaveParts[] = {
    {"skill", &CSkillContainer::SkillSerializeDatabase, "[CSkillContainer::Save] Skill Serialize Error!\n", nullptr},
    {"effect", &CSkillContainer::SerializeBuffs, "[CSkillContainer::Save] Effect Serialize Error!\n", nullptr},
    {"skillcd", &CSkillContainer::SerializeSkillCd, "[CSkillContainer::Save] Skill CD Serialize Error!\n", nullptr},
    {"composings", &CSkillContainer::SerializeComposings, "[CSkillContainer::Save] Composings Serialize Error!\n",
     nullptr},
    {"compCD", &CSkillContainer::SerializeComposingCd, "[CSkillContainer::Save] Composing CD Serialize Error!\n",
     nullptr},
};

const SPart kLoadParts[] = {
    {"skillcd", &CSkillContainer::SerializeSkillCd, nullptr, "[CSkillContainer::Load] Skill CD Serialize Error!\n"},
    {"skill", &CSkillContainer::SkillSerializeDatabase, nullptr, "[CSkillContainer::Load] Skill Serialize Error!\n"},
    {"effect", &CSkillContainer::SerializeBuffs, nullptr, "[CSkillContainer::Load] Buff Serialize Error!\n"},
    {"compCD", &CSkillContainer::SerializeComposingCd, nullptr,
     "[CSkillContainer::Load] Composing CD Serialize Error!\n"},
    {"composings", &CSkillContainer::SerializeComposings, nullptr,
     "[CSkillContainer::Load] Composings Serialize Error!\n"},
};

// One cool-down map in its saved form: ends as calendar seconds.
bool SerializeCdMap(EvMemPacket& p, std::map<uint32_t, uint32_t>& map) {
  if (!Reading(p)) {
    uint16_t count = static_cast<uint16_t>(map.size());
    p.SerializeValue(count);
    for (auto& entry : map) {
      uint32_t key = entry.first;
      const uint32_t end = entry.second;
      uint32_t seconds = end > EvNowTick ? (end - EvNowTick) / 1000 + EvNowTime : 0;
      p.SerializeValue(key);
      p.SerializeValue(seconds);
    }
    return !p.IsError();
  }
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError()) return false;
  for (int i = 0; i < count; ++i) {
    uint32_t key = 0, seconds = 0;
    p.SerializeValue(key);
    p.SerializeValue(seconds);
    if (p.IsError()) return false;
    if (seconds > EvNowTime) map[key] = (seconds - EvNowTime) * 1000 + EvNowTick;
  }
  return !p.IsError();
}

}  // namespace

bool CSkillContainer::Save(ev_base::EvDict& dict) {
  if (!s_pSavePacket) s_pSavePacket = new EvMemPacket(4096, 512);
  EvMemPacket& p = *s_pSavePacket;
  for (const SPart& part : kSaveParts) {
    p.BeginWrite();
    uint8_t version = 1;
    p.SerializeValue(version);
    if (!(this->*part.serialize)(p) || p.IsError()) {
      LogError(part.saveError);
      return false;
    }
    if (!StoreBlob(dict, part.key, p)) {
      LogError(part.saveError);
      return false;
    }
  }
  return true;
}

bool CSkillContainer::Load(ev_base::EvDict& dict) {
  for (const SPart& part : kLoadParts) {
    const ev_base::EvDictValue* value = dict.Find(part.key);
    const void* data = nullptr;
    int size = 0;
    if (!value || !value->GetBuffer(&data, &size) || !data || size <= 0) return true;
    EvMemPacket p;
    if (!p.LoadFromBuffer(data, size)) {
      LogError(part.loadError);
      return false;
    }
    p.BeginRead();
    uint8_t version = 0;
    p.SerializeValue(version);
    if (p.IsError() || !(this->*part.serialize)(p)) {
      LogError(part.loadError);
      return false;
    }
  }
  return true;
}

bool CSkillContainer::SkillSerializeDatabase(EvMemPacket& p) {
  if (!Reading(p)) {
    uint16_t count = static_cast<uint16_t>(m_skills.size());
    p.SerializeValue(count);
    for (auto& entry : m_skills)
      if (!entry.second->SerializeDatabase(p)) return false;
    return !p.IsError();
  }
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError()) return false;
  for (int i = 0; i < count; ++i) {
    CSkillInstance* skill = CGsSkill::CreateSkillInstanceFromDatabase(p);
    if (!skill) {
      LogError("[CSkillContainer::SkillSerializeDatabase] Skill Serialize ERROR!\n");
      // A record that cannot be read leaves nothing after it in place.
      if (p.IsError()) return false;
      continue;
    }
    if (AddSkill(skill) != skill) CGsSkill::DeleteSkillInstance(&skill);
  }
  return !p.IsError();
}

bool CSkillContainer::SerializeSkillCd(EvMemPacket& p) { return SerializeCdMap(p, m_skillCd); }
bool CSkillContainer::SerializeComposingCd(EvMemPacket& p) { return SerializeCdMap(p, m_composingCd); }

bool CSkillContainer::SerializeComposings(EvMemPacket& p) {
  if (!Reading(p)) {
    uint16_t count = static_cast<uint16_t>(m_composings.size());
    p.SerializeValue(count);
    for (SItemCompose* r : m_composings) {
      uint16_t id = static_cast<uint16_t>(r->ID);
      p.SerializeValue(id);
    }
    return !p.IsError();
  }
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError()) return false;
  m_composings.clear();
  CItemComposeTable* table = ComposeTable();
  for (int i = 0; i < count; ++i) {
    uint16_t id = 0;
    p.SerializeValue(id);
    if (p.IsError()) return false;
    if (SItemCompose* recipe = table ? table->Find(id) : nullptr) m_composings.push_back(recipe);
  }
  return !p.IsError();
}

bool CSkillContainer::Serialize(EvMemPacket& p) {
  if (!Reading(p)) {
    uint16_t count = static_cast<uint16_t>(m_skills.size());
    p.SerializeValue(count);
    for (auto& entry : m_skills)
      if (!entry.second->SerializeSync(p)) return false;
    count = static_cast<uint16_t>(m_buffs.size());
    p.SerializeValue(count);
    for (CBuffInstance* buff : m_buffs)
      if (!buff->SerializeNet(p)) return false;
    count = static_cast<uint16_t>(m_modifiers.size());
    p.SerializeValue(count);
    for (auto& entry : m_modifiers) {
      uint16_t id = entry.first;
      p.SerializeValue(id);
      entry.second->Serialize(p);
    }
    count = static_cast<uint16_t>(m_skillCd.size());
    p.SerializeValue(count);
    for (auto& entry : m_skillCd) {
      uint32_t key = entry.first;
      uint32_t remain = entry.second > EvNowTick ? entry.second - EvNowTick : 0;
      p.SerializeValue(key);
      p.SerializeValue(remain);
    }
    return !p.IsError();
  }
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError()) return false;
  for (int i = 0; i < count; ++i) {
    CSkillInstance* skill = CGsSkill::CreateSkillInstanceFromPacket(p);
    if (!skill && p.IsError()) return false;
    if (!skill) continue;  // an unknown id, logged and passed over
    if (AddSkill(skill) != skill) CGsSkill::DeleteSkillInstance(&skill);
  }
  p.SerializeValue(count);
  if (p.IsError()) return false;
  for (int i = 0; i < count; ++i) {
    CBuffInstance* buff = CGsSkill::CreateBuffInstanceFromPacket(p);
    if (!buff && p.IsError()) return false;
    if (!buff) continue;  // an unknown id, logged and passed over
    if (!AddBuff(buff, 1)) CGsSkill::DeleteBuffInstance(&buff);
  }
  p.SerializeValue(count);
  if (p.IsError()) return false;
  for (int i = 0; i < count; ++i) {
    uint16_t id = 0;
    p.SerializeValue(id);
    SSkillModifier read;
    read.Serialize(p);
    if (p.IsError()) return false;
    GetOrCreateSkillModifier(id) = read;
  }
  p.SerializeValue(count);
  if (p.IsError()) return false;
  for (int i = 0; i < count; ++i) {
    uint32_t key = 0, remain = 0;
    p.SerializeValue(key);
    p.SerializeValue(remain);
    if (p.IsError()) return false;
    m_skillCd[key] = EvNowTick + remain;
  }
  return !p.IsError();
}
