// How an NPC is bound to another creature (underling, pet, escort) and how
// its AI kind changes with the binding.
#include <algorithm>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/user_task.h"
#include "shared/misc/gs_common.h"

namespace {
void FireBound(EvEvent& ev, CGameCreature* a, CGameCreature* b = nullptr) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast || !broadcast->IsInitialized()) return;
  const EvArg list[] = {EvArg('p', static_cast<const void*>(a)), EvArg('p', static_cast<const void*>(b))};
  broadcast->BroadcastEventArgs(&ev, b ? 2 : 1, list);
}
}  // namespace

void CGameNpc::ChangeAI(const char* kind) {
  const std::string name = kind ? kind : "";
  if (m_pAi && m_pAi->GetAIType() == name) return;
  ShutdownAi();
  if (CAIMgr* mgr = GetAIMgr()) m_pAi = mgr->CreateAI(name.c_str());
}

void CGameNpc::SetAI(const char* kind, CGameCreature* creature) {
  const std::string name = kind ? kind : "";
  if (creature) {
    const bool self = creature->GetObjectId() == GetObjectId();
    if (name == "underling") {
      if (self) {
        if (ev_base::EvLog* log = RootLog()) log->Error("SetAI : %s\n", name.c_str());
        return;
      }
      if (m_pMaster) m_pMaster->RemoveServant(this);
      ChangeAI(name.c_str());
      SetMaster(creature, true);
      creature->AddServant(this);
    } else if (name == "combatant_pet" || name == "noncombatant_pet") {
      if (self) {
        if (ev_base::EvLog* log = RootLog()) log->Error("SetAI : %s\n", name.c_str());
        return;
      }
      if (!creature->IsUser()) return;
      if (m_pMaster) {
        m_pMaster->RemoveServant(this);
        m_pMaster = nullptr;
      }
      ChangeAI(name.c_str());
      SetOwner(creature, true);
      if (name == "combatant_pet") static_cast<CGameUser*>(creature)->SetPet(this);
    } else {
      if (ev_base::EvLog* log = RootLog()) log->Warn("SetAI : %s\n", name.c_str());
      return;
    }
  } else {
    if (m_pAi && m_pAi->GetAIType() == "underling") {
      if (m_pMaster) m_pMaster->RemoveServant(this);
      SetMaster(nullptr, true);
    }
    ChangeAI(name.c_str());
  }
  if (m_pAi) m_pAi->Attach(this);
}

void CGameNpc::OnCaptured(CGameCreature* creature) {
  if (creature && creature->IsUser()) {
    FireBound(g_evCreCaptured, creature, this);
    FireBound(g_evNpcDisapper, this);
    OnAiEvent(AIEV_BE_CAPTURED, static_cast<int32_t>(creature->GetObjectId()), 0, 0);
    RemoveEnemy(creature);
    ClearHate();
    creature->RemoveEnemy(this);
  }
  SetAI("underling", creature);
}

void CGameNpc::OnBecomeCombatPet(CGameCreature* creature) {
  if (!creature || !creature->IsUser()) return;
  if (CSkillContainer* skills = creature->GetSkills()) skills->StopBuffsOf(static_cast<uint32_t>(GetObjectId()));
  if (CSkillContainer* skills = GetSkills()) skills->StopBuffsOf(static_cast<uint32_t>(creature->GetObjectId()));
  creature->RemoveEnemy(this);
  RemoveEnemy(creature);
  ClearHate();
  SetPetValueC(1);
  FireBound(g_evNpcDisapper, this);
  SetAI("combatant_pet", creature);
}

bool CGameNpc::CanBeCaptured(CGameCreature* user) {
  if (!user || IsDead() || (m_pMaster && m_pMaster->IsUser()) || m_escortTask || IsUserPet() || !m_pNpc) return false;
  CUserTask* held = GetUserTask(user);
  STaskInfo* capture = nullptr;
  for (int32_t id : m_pNpc->RelatedTask) {
    STaskInfo* task = GetTaskInfo(id);
    if (task && task->relatedType == 3 && task->relatedNpcId == m_nNpcId && held && held->FindTask(id)) {
      capture = task;
      break;
    }
  }
  if (!capture) return false;
  // One escort at a time: a servant already escorting keeps the user busy.
  CGameScene* scene = user->GetScene();
  for (int32_t servantId : user->m_servants) {
    CGameObject* object = scene ? scene->FindObject(static_cast<uint32_t>(servantId)) : nullptr;
    if (object && object->IsKindOf(&CGameNpc::ms_classType) && static_cast<CGameNpc*>(object)->GetEscortInfo().task)
      return false;
  }
  return !GetGsTask()->CanFinish(capture, user, true, 0);
}

void CGameNpc::AddEscortUser(int32_t userId) {
  if (std::find(m_escortUsers.begin(), m_escortUsers.end(), userId) == m_escortUsers.end())
    m_escortUsers.push_back(userId);
}

void CGameNpc::RemoveEscortUser(int32_t userId) {
  if (!m_escortTask) return;
  auto it = std::find(m_escortUsers.begin(), m_escortUsers.end(), userId);
  if (it == m_escortUsers.end()) return;
  m_escortUsers.erase(it);
  if (!m_escortUsers.empty()) return;
  FireBound(g_evNpcDisapper, this);
  if (CGameWorld* world = GetGameWorld()) world->DestroyObject(this, false);
}

void CGameNpc::ClearEscort() {
  m_escortTask = nullptr;
  m_escortUsers.clear();
}
