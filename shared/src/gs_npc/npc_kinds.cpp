#include "shared/gs_npc/npc_kinds.h"

#include "base/core/ev_mem_packet.h"
#include "gs_creature/cre_internal.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/user_task.h"
#include "shared/gs_war/gs_war.h"

using cre_internal::Fire;
using cre_internal::P;
using ev_base::EvMemPacket;

EV_OBJECT_IMPLEMENT(CGameDoor, CGameNpc, CGameDoor::CLASS_ID, nullptr)
EV_OBJECT_IMPLEMENT(CGamePickNpc, CGameNpc, CGamePickNpc::CLASS_ID, nullptr)
EV_OBJECT_IMPLEMENT(CIllusionNpc, CGameNpc, CIllusionNpc::CLASS_ID, nullptr)
EV_OBJECT_IMPLEMENT(CGameFlagNpc, CGameNpc, CGameFlagNpc::CLASS_ID, nullptr)
EV_OBJECT_IMPLEMENT(CGameWarAttackerFlagNpc, CGameNpc, CGameWarAttackerFlagNpc::CLASS_ID, nullptr)
EV_OBJECT_IMPLEMENT(CGameWarControlFlagNpc, CGameNpc, CGameWarControlFlagNpc::CLASS_ID, nullptr)

namespace {

bool CityInWar(int32_t home) {
  if (g_pfnNpcCityInWar) return g_pfnNpcCityInWar(home);
  const CGameSystemWar* war = GetGsWar();
  return war && war->IsCityInWar(home);
}

// One byte of a kind's own state after the NPC's form, either direction.
void SerializeFlagByte(EvMemPacket& packet, bool& flag) {
  uint8_t value = flag ? 1 : 0;
  packet.SerializeValue(value);
  if (!packet.IsError()) flag = value != 0;
}

// The war flags follow masters; a loop of masters must end.
int s_flagDepth = 0;
struct SFlagDepth {
  SFlagDepth() { ++s_flagDepth; }
  ~SFlagDepth() { --s_flagDepth; }
};
enum { FLAG_DEPTH = 8 };

// The creature a war flag judges: a pet stands for its owner; anything that
// is neither a user nor an NPC is nobody.
CGameCreature* WarJudged(CGameScene* scene, CGameCreature* other) {
  if (!other->IsUserPet()) return other;
  const int32_t owner = other->GetOwnerId();
  CGameCreature* user = owner ? scene->FindCreature(static_cast<uint32_t>(owner)) : nullptr;
  return user && user->IsUser() ? user : nullptr;
}

}  // namespace

// ---- the door ----

void CGameDoor::Serialize(EvMemPacket& packet, uint32_t flags) {
  CGameNpc::Serialize(packet, flags);
  if (!packet.IsError()) SerializeFlagByte(packet, m_bOpen);
}

void CGameDoor::SerializeSync(EvMemPacket& packet, uint32_t flags) {
  CGameNpc::SerializeSync(packet, flags);
  if (!packet.IsError()) SerializeFlagByte(packet, m_bOpen);
}

void CGameDoor::OnEnterScene(CGameScene* scene) {
  CGameNpc::OnEnterScene(scene);
  if (m_bOpen)
    ClearDoorCells(this);
  else
    SetDoorCells(this);
}

void CGameDoor::OnLeaveScene(CGameScene* scene) {
  ClearDoorCells(this);
  CGameNpc::OnLeaveScene(scene);
}

void CGameDoor::Die(CGameCreature* killer, int32_t kind) {
  Open();
  CGameNpc::Die(killer, kind);
}

void CGameDoor::Open() {
  m_bOpen = true;
  ClearDoorCells(this);
  OnAiEvent(NPC_EVENT_OPEN, 0, 0, 0);
  Fire(g_evDoorOpened, P(this));
}

void CGameDoor::Close() {
  m_bOpen = false;
  SetDoorCells(this);
  OnAiEvent(NPC_EVENT_CLOSE, 0, 0, 0);
  Fire(g_evDoorClosed, P(this));
}

int32_t CGameDoor::GetInteractFlags(int32_t objectId) {
  const SNpc* row = GetNpcRes();
  if (!row) return 0;
  switch (row->DetailType) {
    case 0: return GetRelation(objectId) == 1 ? NPC_INTERACT_ATTACK : 0;
    case 1: return m_bOpen ? 0 : NPC_INTERACT_OPEN;
    default: return 0;
  }
}

int32_t CGameDoor::GetRelation(int32_t objectId) {
  const SNpc* row = GetNpcRes();
  if (!row || row->Home == 0) return 2;
  if (!CityInWar(row->Home)) return 2;
  CGameCreature* other = FindWorldCreature(static_cast<uint32_t>(objectId));
  if (!other || !other->IsUser()) return 0;
  const CGameUser* user = static_cast<const CGameUser*>(other);
  return user->m_sideFlag == row->Home && user->m_sideId == 1 ? 1 : 2;
}

bool CGameDoor::IsAttackable() {
  const SNpc* row = GetNpcRes();
  return row && (row->Select & 2) != 0 && !m_bOpen;
}

// ---- the gatherable object ----

void CGamePickNpc::Die(CGameCreature* killer, int32_t kind) {
  m_bPicked = true;
  CGameNpc::Die(killer, kind);
}

int32_t CGamePickNpc::GetInteractFlags(int32_t objectId) {
  const SNpc* row = GetNpcRes();
  if (!row) return 0;
  if (row->RelatedTask.empty()) return NPC_INTERACT_GATHER;
  CGameCreature* user = m_pScene ? m_pScene->FindCreature(static_cast<uint32_t>(objectId)) : nullptr;
  if (!user || !user->IsUser()) return 0;
  // Task data exists only beside a task system.
  CUserTask* held = GetUserTask(user);
  if (!held) return 0;
  CGameSystemTask* tasks = GetGsTask();
  for (int32_t taskId : row->RelatedTask) {
    STaskInfo* task = GetTaskInfo(taskId);
    if (task && held->FindTask(taskId) && tasks->IsNpcNeededForTask(task, user, this)) return NPC_INTERACT_GATHER;
  }
  return 0;
}

// ---- the illusion ----

void CIllusionNpc::Serialize(EvMemPacket& packet, uint32_t flags) {
  packet.SerializeValue(m_sourceId);
  if (packet.IsError()) return;
  CGameNpc::Serialize(packet, flags);
}

// ---- the flag ----

void CGameFlagNpc::Serialize(EvMemPacket& packet, uint32_t flags) {
  CGameNpc::Serialize(packet, flags);
  if (!packet.IsError()) SerializeFlagByte(packet, m_bStuck);
}

void CGameFlagNpc::SerializeSync(EvMemPacket& packet, uint32_t flags) {
  CGameNpc::SerializeSync(packet, flags);
  if (!packet.IsError()) SerializeFlagByte(packet, m_bStuck);
}

void CGameFlagNpc::Die(CGameCreature* killer, int32_t kind) {
  m_bStuck = false;
  CGameNpc::Die(killer, kind);
}

void CGameFlagNpc::StickFlag() {
  m_bStuck = true;
  Fire(g_evStickFlag, P(this));
}

// ---- the war flags ----

void CGameWarAttackerFlagNpc::SerializeFlag(EvMemPacket& packet) {
  if (packet.IsError()) return;
  packet.SerializeValue(m_ownerGuildId);
  packet.SerializeStdString(m_text);
  packet.SerializeValue(m_warId);
}

void CGameWarAttackerFlagNpc::Serialize(EvMemPacket& packet, uint32_t flags) {
  CGameNpc::Serialize(packet, flags);
  SerializeFlag(packet);
}

void CGameWarAttackerFlagNpc::SerializeSync(EvMemPacket& packet, uint32_t flags) {
  CGameNpc::SerializeSync(packet, flags);
  SerializeFlag(packet);
}

int32_t CGameWarAttackerFlagNpc::GetInteractFlags(int32_t objectId) {
  return GetRelation(objectId) == 1 ? NPC_INTERACT_ATTACK : 0;
}

int32_t CGameWarAttackerFlagNpc::GetRelation(int32_t objectId) {
  if (s_flagDepth >= FLAG_DEPTH) return 0;
  SFlagDepth depth;
  CGameCreature* other = m_pScene ? m_pScene->FindCreature(static_cast<uint32_t>(objectId)) : nullptr;
  if (!other) return 0;
  if (other->IsNpc()) {
    const SNpc* theirs = other->GetNpcRes();
    if (!theirs) return 0;
    if (other->m_masterId != 0) {
      CGameCreature* master = m_pScene->FindCreature(static_cast<uint32_t>(other->m_masterId));
      return master && master != other ? GetRelation(master->GetObjectId()) : 0;
    }
    return theirs->Home == m_warId ? 1 : 3;
  }
  CGameCreature* judged = WarJudged(m_pScene, other);
  if (!judged || !judged->IsUser()) return 0;
  const CGameUser* user = static_cast<const CGameUser*>(judged);
  if (user->m_guildId == m_ownerGuildId) return 2;
  if (user->m_sideFlag == m_warId) {
    if (user->m_sideId == 2) return 1;
    if (user->m_sideId == 1) return user->m_pkMode != 0 ? 1 : 2;
  }
  return 2;
}

void CGameWarControlFlagNpc::Serialize(EvMemPacket& packet, uint32_t flags) {
  CGameNpc::Serialize(packet, flags);
  if (!packet.IsError()) packet.SerializeValue(m_flagState);
}

void CGameWarControlFlagNpc::SerializeSync(EvMemPacket& packet, uint32_t flags) {
  CGameNpc::SerializeSync(packet, flags);
  if (!packet.IsError()) packet.SerializeValue(m_flagState);
}

int32_t CGameWarControlFlagNpc::GetInteractFlags(int32_t objectId) {
  return GetRelation(objectId) == 1 ? NPC_INTERACT_WAR_FLAG : 0;
}

int32_t CGameWarControlFlagNpc::GetRelation(int32_t objectId) {
  if (s_flagDepth >= FLAG_DEPTH) return 0;
  SFlagDepth depth;
  const SNpc* mine = GetNpcRes();
  const int32_t home = mine ? mine->Home : 0;
  CGameCreature* other = m_pScene ? m_pScene->FindCreature(static_cast<uint32_t>(objectId)) : nullptr;
  if (!other) return 0;
  if (other->IsNpc()) {
    const SNpc* theirs = other->GetNpcRes();
    if (!theirs) return 0;
    if (other->m_masterId != 0) {
      CGameCreature* master = m_pScene->FindCreature(static_cast<uint32_t>(other->m_masterId));
      return master && master != other ? GetRelation(master->GetObjectId()) : 0;
    }
    return theirs->Home == home ? 2 : 3;
  }
  CGameCreature* judged = WarJudged(m_pScene, other);
  if (!judged || !judged->IsUser()) return 0;
  if (!judged->GetGuild()) return 3;
  const CGameUser* user = static_cast<const CGameUser*>(judged);
  if (user->m_sideFlag == home) {
    if (user->m_sideId == 2) return 2;
    if (user->m_sideId == 1) return 1;
  }
  return 3;
}

// ---- look-ups ----

CGameDoor* AsDoor(CGameCreature* creature) {
  return creature && creature->IsKindOf(&CGameDoor::ms_classType) ? static_cast<CGameDoor*>(creature) : nullptr;
}

CGameFlagNpc* AsFlagNpc(CGameCreature* creature) {
  return creature && creature->IsKindOf(&CGameFlagNpc::ms_classType) ? static_cast<CGameFlagNpc*>(creature)
                                                                      : nullptr;
}

SLootBody* GetCorpseLoot(CGameCreature* creature) {
  if (!creature || !creature->IsKindOf(&CGameNpc::ms_classType)) return nullptr;
  return static_cast<CGameNpc*>(creature)->GetLoot();
}
