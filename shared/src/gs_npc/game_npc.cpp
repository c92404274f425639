#include "shared/gs_dungeon/gs_dungeon.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/game_npc.h"

#include <cmath>
#include <cstring>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "gs_creature/cre_internal.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_entries.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_war/gs_war.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_common.h"

using cre_internal::Fire;
using cre_internal::I;
using cre_internal::P;
using cre_internal::RootLog;
using ev_base::EvMemPacket;

EV_OBJECT_IMPLEMENT(CGameNpc, CGameCreature, NPC_CLASS_ID, nullptr)

NpcCityInWarFn g_pfnNpcCityInWar = nullptr;

namespace {

enum { RELATION_DEPTH = 8, CHANNEL_NPC_SPEECH = 11, CHAT_KIND_NPC_LINE = 18 };

bool IsPetTypeFriendly(const CGameCreature* pet) {
  if (!pet->m_pAi) return false;
  const std::string& type = pet->m_pAi->GetAIType();
  return type == "noncombatant_pet" || type == "guild_pet";
}

// Relations follow masters and owners; a loop of masters must not recurse
// without end.
int s_relationDepth = 0;
struct SDepthGuard {
  SDepthGuard() { ++s_relationDepth; }
  ~SDepthGuard() { --s_relationDepth; }
};

}  // namespace

CGameNpc::CGameNpc()
    : m_nNpcId(0),
      m_pNpc(nullptr),
      m_bornDir(0, 0, 0),
      m_nAttackFlag(0),
      m_bInteractLocked(false),
      m_hpLowerFired{},
      m_bFirstBeAttackedFired(false),
      m_bOpenFired(false),
      m_bCloseFired(false),
      m_nBornTime(0),
      m_nLifeCycle(0),
      m_nCreatorId(0),
      m_nCapturerId(0),
      m_nKillerId(0),
      m_escortTask(nullptr),
      m_nDuelTarget(0),
      m_bIsUserPet(false),
      m_nPetSlot(0),
      m_nPetValueC(1),
      m_pOwner(nullptr),
      m_nOwnerId(0),
      m_byEnjoyRate(0),
      m_nCloseRate(0),
      m_nLastEnjoyTime(0),
      m_nEnjoyZeroSince(0),
      m_nPetSyncValue(0),
      m_nNextSmallPetExpTime(0),
      m_nFreePoints(0),
      m_addedPoints{},
      m_nSmallPetMaxLevel(10),
      m_petValues{},
      m_nFeedLeft(0),
      m_nNextFeedTime(0),
      m_byPetFlag(0),
      m_pLoot(nullptr) {}

CGameNpc::~CGameNpc() {
  m_escortUsers.clear();
  ReleaseEventScripts();
  delete m_pLoot;
}

// ---- life cycle ----

bool CGameNpc::Init(int32_t a, int32_t b) {
  if (!CGameCreature::Init(a, b)) return false;
  return InitFromNpcRow(a, b);
}

bool CGameNpc::InitFromNpcRow(int32_t npcId, int32_t unused) {
  (void)unused;
  SetNpcResId(npcId);
  SNpc* row = GetNpcData(npcId);
  if (!row) {
    if (ev_base::EvLog* log = RootLog()) log->Error("Cannot Find Npc %d, m_pNpc=NULL\n", npcId);
    return false;
  }
  m_pNpc = row;
  SCreData& d = m_data;
  d.m_name = row->Name;
  d.m_faction = static_cast<uint8_t>(row->BelongFaction);
  d.m_party = static_cast<uint8_t>(row->NpcParty);
  d.m_attackSpeed.base = row->AttSpeed;
  d.m_moveSpeed.base = row->MovSpeed;
  d.m_maxHp.base = row->HP;
  d.m_maxMp.base = row->MP;
  d.m_level = static_cast<int16_t>(row->Lev);
  d.m_dps = 0;
  d.m_dpsMinAdd = static_cast<int16_t>(RateDec(row->Dam, 0.05));
  d.m_dpsMaxAdd = static_cast<int16_t>(RateInc(row->Dam, 0.05));
  d.m_dpsReachMin = 0;
  d.m_hp = row->HP;
  d.UpdateMaxHp();
  d.m_mp = row->MP;
  d.UpdateMaxMp();
  for (int i = 0; i < NPC_ELEM_ARMS && i < MAX_DMG_TYPE; ++i) d.m_armor[i].base = row->elemArm[i];
  SetModel(row->DefaultModel);
  if (!m_pSkills) m_pSkills = new CSkillContainer(this);
  // An empty cell reads as 0, which names no skill.
  if (row->DefaultAttack) m_pSkills->FindOrAddSkill(row->DefaultAttack, 1);
  for (const SNpcSkill& s : row->Skills)
    if (s.id) m_pSkills->FindOrAddSkill(s.id, 1);
  for (int i = 0; i < NPC_EFFECT_RESISTS && i < SKILL_IMMUNITY_COUNT; ++i)
    m_pSkills->m_immunity[i] = row->EffectResist[i];
  for (int32_t buff : row->Buffs) m_pSkills->AddBuffById(buff, 1, nullptr, 0, 0, 0, 0);
  m_nAttackFlag = row->AttackFlag == 0 ? 0 : row->AttackFlag == 1 ? 1 : NPC_ATTACK_FLAG_OTHER;
  if (!row->Func.empty()) BuildNpcEntries(row->FuncMask, GetInteractive(true));
  // The AI manager is made by the side that simulates the world; without
  // its AI script the NPC carries no AI object and loads no event script.
  // The object is attached where the NPC is placed.
  CAIMgr* ai = GetAIMgr();
  m_pAi = ai && ai->GetScript() ? ai->CreateAI(row->AIType.c_str()) : nullptr;
  if (m_pAi) {
    for (const SNpcEvent& event : row->Events) {
      if (!LoadEventScript(event)) {
        if (ev_base::EvLog* log = RootLog())
          log->Error("init npc %d error: load script %s error\n", npcId, event.script.c_str());
        return false;
      }
    }
    if (!row->Events.empty()) SetTimer(NPC_TIMER_EVENTS, NPC_EVENT_TIMER_MS);
  }
  m_nLifeCycle = row->LifeCycle;
  m_nBornTime = m_nLastEnjoyTime = m_nNextSmallPetExpTime = EvNowTime;
  return true;
}

void CGameNpc::SetLifeCycle(int32_t seconds) {
  m_nLifeCycle = seconds;
  m_nBornTime = EvNowTime;
}

void CGameNpc::OnDestroy() {
  CGameCreature::OnDestroy();
  if (m_pLoot) m_pLoot->ReleaseItems();
  ReleaseEventScripts();
}

void CGameNpc::Tick(int32_t elapsed) {
  CGameCreature::Tick(elapsed);
  if (GetFlags() & FLAG_DESTROYED) return;
  const uint32_t now = EvNowTime;
  CGameWorld* world = GetGameWorld();
  if (m_bDead) {
    const int32_t kind = GetCreType();
    if (kind == 2 || kind == 5) {
      if (!m_pLoot || m_pLoot->m_bReceived) return;
      m_pLoot->m_elapsed += elapsed;
      const int64_t death = m_pLoot->m_deathTime;
      if (death + m_pLoot->m_bodyDuration < static_cast<int64_t>(now) ||
          (m_pLoot->m_itemCount <= 0 && death + 3 < static_cast<int64_t>(now))) {
        if (world) world->DestroyObject(this, false);
        m_pLoot->m_bRemoved = true;
      }
    } else if (kind == 4 || kind == 6 || kind == 7) {
      Fire(g_evNpcDisapper, P(this));
      if (world) world->DestroyObject(this, false);
    }
    return;
  }
  if (m_nLifeCycle != 0 && now - m_nBornTime > static_cast<uint32_t>(m_nLifeCycle)) {
    Fire(g_evNpcDisapper, P(this));
    if (world) world->DestroyObject(this, false);
  }
}

void CGameNpc::Die(CGameCreature* killer, int32_t kind) {
  if ((GetFlags() & FLAG_DESTROYED) || m_bDead) return;
  const int32_t type = GetCreType();
  if ((type == 2 || type == 5) && !m_pLoot) DropLoot();
  OnAiEvent(0x40, killer ? killer->GetObjectId() : 0, 0, 0);
  CGameCreature::Die(killer, kind);
}

void CGameNpc::DropLoot() {
  m_pLoot = new SLootBody();
  m_pLoot->m_deathTime = static_cast<int32_t>(EvNowTime);
  m_pLoot->m_npcId = m_nNpcId;
  if (m_pNpc && m_pNpc->BodyDuration != 0) m_pLoot->m_bodyDuration = m_pNpc->BodyDuration;
}

void CGameNpc::Revive(CGameCreature* by, int32_t kind) {
  if (!CanRevive()) return;
  CGameCreature::Revive(by, kind);
  if (m_pLoot) {
    m_pLoot->ReleaseItems();
    delete m_pLoot;
    m_pLoot = nullptr;
  }
}

void CGameNpc::OnEnterBattle() {
  if (m_bDead) return;
  CGameCreature::OnEnterBattle();
  if (!m_bIsUserPet) return;
  CGameCreature* owner = FindWorldCreature(static_cast<uint32_t>(GetOwnerId()));
  if (owner && owner->IsUser() && !owner->m_bInBattle) owner->OnEnterBattle();
}

void CGameNpc::OnLevelUp() {
  RecomputeAttr();
  Fire(g_evCreLevelUp, P(this));
}

// ---- flags the NPC shows ----

void CGameNpc::SetAttackFlag(int32_t value) {
  if (value == m_nAttackFlag) return;
  m_nAttackFlag = value;
  NotifyRareShowAttribChanged(RARE_MASTER);
}

void CGameNpc::LockInteractive() {
  m_bInteractLocked = true;
  NotifyRareShowAttribChanged(RARE_MASTER);
}

void CGameNpc::UnLockInteractive() {
  m_bInteractLocked = false;
  NotifyRareShowAttribChanged(RARE_MASTER);
}

void CGameNpc::SetDuelTar(int32_t id) {
  m_nDuelTarget = id;
  NotifyRareShowAttribChanged(RARE_MASTER);
}

bool CGameNpc::HasFunc(const char* keyword) const {
  if (!m_pNpc || !keyword) return false;
  for (const std::string& word : m_pNpc->Func)
    if (word == keyword) return true;
  return false;
}

bool CGameNpc::IsAttackable() { return m_pNpc && (m_pNpc->Select & 2) != 0; }

bool CGameNpc::IsInInteractRange(CGameCreature* creature) {
  if (!creature) return false;
  const double dx = creature->m_position.x - m_position.x;
  const double dy = creature->m_position.y - m_position.y;
  return dx * dx + dy * dy <= static_cast<double>(NPC_INTERACT_RANGE) * NPC_INTERACT_RANGE;
}

bool CGameNpc::CanBeDamaged() {
  if (m_pAi && m_pAi->IsInState(m_pAi->m_stReturn)) return false;
  if (m_pMaster && m_pMaster->m_pAi && m_pMaster->m_pAi->IsInState(m_pMaster->m_pAi->m_stReturn)) return false;
  return !(m_pNpc && m_pNpc->Type == 8);
}

void CGameNpc::OnReturnHome() {
  ClearHate();
  m_pObjectAi->Clear();
  RemoveFromAllEnemies();
  ClearEnemies();
  for (bool& fired : m_hpLowerFired) fired = false;
  m_bFirstBeAttackedFired = false;
  if (!IsInDungeonEctype() && m_pNpc && m_pNpc->Recover) {
    m_data.Refill();
    NotifyShowAttribChanged(4);
    SetModel(m_pNpc->DefaultModel);
    if (m_pSkills) {
      // Harmful buffs end; beneficial ones stay.
      for (CBuffInstance* buff : m_pSkills->GetBuffs()) {
        CReleaseAction* release = buff->GetRelease();
        const CBuffClass* cls = buff->GetClass();
        if (!release || !cls) continue;
        if (release->state == RELEASE_STATE_START || release->state == RELEASE_STATE_END) continue;
        if (cls->Release.Benefit == 0) release->Stop(3);
      }
    }
  }
  OnLeaveBattle();
}

void CGameNpc::Say(const char* text) {
  int32_t count = 0;
  CGameCreature** seen = CollectViewUsers(&count, false, true);
  for (int32_t i = 0; seen && i < count; ++i)
    if (seen[i] && seen[i]->IsUser()) SendChatMsg(seen[i], text, CHANNEL_NPC_SPEECH, nullptr, this, CHAT_KIND_NPC_LINE);
}

// ---- interaction ----

bool CGameNpc::CanInteract(CGameCreature* user) {
  if (!user || user->IsDead() || m_bInBattle || IsInteractiveLocked() || !m_pNpc) return false;
  if (m_pNpc->Func.empty() && m_pNpc->DefTalk.empty()) return false;
  const int32_t r = GetRelation(user->GetObjectId());
  return r != 0 && r != 1 && !m_pNpc->Name.empty();
}

int32_t CGameNpc::GetInteractFlags(int32_t objectId) {
  if (!m_pScene) return 0;
  CGameCreature* user = m_pScene->FindCreature(static_cast<uint32_t>(objectId));
  if (!user || !user->IsUser()) return 0;
  if (!m_bIsUserPet && m_bDead) {
    return m_pLoot && m_pLoot->CanLoot(static_cast<CGameUser*>(user)) ? NPC_INTERACT_LOOT : 0;
  }
  if (m_guildId != 0 && user->m_guildId != m_guildId) return 0;
  const int32_t r = user->GetRelation(GetObjectId());
  if (r == 1) return NPC_INTERACT_ATTACK;
  if ((r != 2 && r != 3) || m_bIsUserPet || m_bInBattle || !CanInteract(user)) return 0;
  if (m_pInteractive) return static_cast<int32_t>(m_pNpc->FuncMask);
  return m_pNpc->DefTalk.empty() ? 0 : NPC_INTERACT_TALK;
}

int32_t CGameNpc::GetRelation(int32_t objectId) {
  if (s_relationDepth >= RELATION_DEPTH) return 0;
  SDepthGuard guard;
  if (IsInDungeonEctype()) return CGsDungeon::GetRelation(GetObjectId(), objectId);
  if (!m_pScene) return 0;
  if (objectId == GetObjectId()) return 2;
  if (m_nDuelTarget != 0 && objectId == m_nDuelTarget) return 1;
  if (m_bIsUserPet) {
    if (IsPetTypeFriendly(this)) return 2;
    CGameCreature* owner = m_pScene->FindCreature(static_cast<uint32_t>(m_nOwnerId));
    return owner && owner->IsUser() ? owner->GetRelation(objectId) : 0;
  }
  if (m_masterId != 0) {
    if (CGameCreature* master = m_pScene->FindCreature(static_cast<uint32_t>(m_masterId)))
      if (master != this) return master->GetRelation(objectId);
  }
  CGameCreature* other = m_pScene->FindCreature(static_cast<uint32_t>(objectId));
  if (!other) return 0;
  return RelationTo(other);
}

int32_t CGameNpc::RelationTo(CGameCreature* other) {
  if (other->IsUser() || other->IsUserPet()) {
    if (other->IsUserPet()) {
      if (IsPetTypeFriendly(other)) return 2;
      if (!other->GetOwnerId()) return 0;
      other = m_pScene->FindCreature(static_cast<uint32_t>(other->GetOwnerId()));
      if (!other || !other->IsUser()) return 0;
    }
    if (m_nDuelTarget != 0 && other->GetObjectId() == m_nDuelTarget) return 1;
    const int f = static_cast<int8_t>(other->m_data.m_faction);
    const int g = static_cast<int8_t>(m_data.m_faction);
    if (f <= 1 && g <= 1) {
      if (f != g) return m_nAttackFlag != 0 ? 1 : 0;
      return other->m_data.m_pk >= GetBattleSettings().pkRed && m_pNpc && m_pNpc->IsActive ? 1 : 2;
    }
    switch (m_nAttackFlag) {
      case 0:
      case 2: return 2;
      case 1: {
        const int32_t home = m_pNpc ? m_pNpc->Home : 0;
        if (home == 0) return 1;
        const CGameSystemWar* war = g_pfnNpcCityInWar ? nullptr : GetGsWar();
        const bool inWar = g_pfnNpcCityInWar ? g_pfnNpcCityInWar(home) : war && war->IsCityInWar(home);
        if (!inWar) return 2;
        // The user's war city and side: side 2 defends the city.
        const CGameUser* user = static_cast<const CGameUser*>(other);
        return user->m_sideFlag == home && user->m_sideId == 2 ? 2 : 1;
      }
      default: return 0;
    }
  }
  if (other->m_masterId != 0) {
    CGameCreature* master = m_pScene->FindCreature(static_cast<uint32_t>(other->m_masterId));
    return master ? GetRelation(master->GetObjectId()) : 0;
  }
  const SNpc* theirs = other->GetNpcRes();
  if (!theirs || !m_pNpc) return 2;
  if (theirs->Faction == 0 || m_pNpc->Faction == 0) return 3;
  return theirs->Faction != m_pNpc->Faction ? 1 : 2;
}

// ---- the forms ----

void CGameNpc::Serialize(EvMemPacket& packet, uint32_t flags) {
  CGameCreature::Serialize(packet, flags);
  SerializeNpcBlock(packet, false);
}

void CGameNpc::SerializeSync(EvMemPacket& packet, uint32_t flags) {
  CGameCreature::SerializeSync(packet, flags);
  SerializeNpcBlock(packet, true);
}

void CGameNpc::SerializeNpcBlock(EvMemPacket& p, bool sync) {
  uint8_t state = m_bDead ? 1 : 0;
  p.SerializeValue(state);
  if (p.IsError()) return;
  if (state == 1) {
    uint8_t loot = m_pLoot ? 1 : 0;
    p.SerializeValue(loot);
    if (loot == 1 && !p.IsError()) {
      if (Reading(p) && !m_pLoot) m_pLoot = new SLootBody();
      if (m_pLoot) m_pLoot->Serialize(p);
    }
  } else if (state == 0) {
    if (sync) {
      p.SerializeValue(m_nAttackFlag);
    } else {
      uint8_t flag = static_cast<uint8_t>(m_nAttackFlag);
      p.SerializeValue(flag);
      if (Reading(p) && !p.IsError()) m_nAttackFlag = flag;
    }
    uint8_t locked = m_bInteractLocked ? 1 : 0;
    p.SerializeValue(locked);
    if (Reading(p) && !p.IsError()) SetInteractiveLocked(locked != 0);
  }
  if (p.IsError()) return;
  uint8_t pet = m_bIsUserPet ? 1 : 0;
  p.SerializeValue(pet);
  if (p.IsError()) return;
  if (Reading(p)) SetUserPetFlag(pet == 1);
  if (pet == 1) SerializePetBlock(p, sync);
  // A string that failed leaves the position where it was: nothing after it
  // may be taken from the bytes that follow.
  if (p.IsError()) return;
  p.SerializeValue(m_nDuelTarget);
}

void CGameNpc::SerializePetBlock(EvMemPacket& p, bool sync) {
  // The fixed fields go as records (one capacity check each, the same
  // bytes and the same error as field by field).
  uint8_t gauge = m_data.m_energy;
  if (sync)
    p.SerializeRecord(m_nPetSlot, m_nOwnerId, m_nPetValueC, m_byEnjoyRate, m_nPetSyncValue, gauge);
  else
    p.SerializeRecord(gauge, m_nOwnerId, m_nPetValueC);
  if (Reading(p) && !p.IsError()) m_data.m_energy = gauge;
  p.SerializeRecord(m_nFreePoints, m_nSmallPetMaxLevel, m_addedPoints, m_petValues);
  if (!Reading(p)) {
    p.WriteString(m_pOwner ? m_pOwner->m_data.m_name.c_str() : "");
    return;
  }
  CGameWorld* world = GetGameWorld();
  CGameObject* owner = world && m_nOwnerId ? world->FindObject(static_cast<uint32_t>(m_nOwnerId)) : nullptr;
  m_pOwner = owner && owner->IsKindOf(&CGameUser::ms_classType) ? static_cast<CGameCreature*>(owner) : nullptr;
  const char* name = nullptr;
  if (p.ReadString(&name) && name) m_strOwnerName = name;
}
