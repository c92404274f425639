// An NPC's event scripts: each row event compiled into a thread of the AI
// script, and OnAiEvent, which stores an event's values in the thread's
// "EP_" globals and starts the compiled script there.
#include <lua.hpp>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "script/ev_lua.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/ai_thread.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/user_task.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/gs_common.h"

namespace {

EvLuaScript* AiScript() {
  CAIMgr* mgr = GetAIMgr();
  return mgr ? dynamic_cast<EvLuaScript*>(mgr->GetScript()) : nullptr;
}

void SetNumber(CAIThread* thread, const char* name, double value) {
  lua_State* co = thread ? thread->GetLuaState() : nullptr;
  if (!co || !lua_checkstack(co, 1)) return;
  lua_pushnumber(co, value);
  lua_setglobal(co, name);
}

}  // namespace

bool CGameNpc::LoadEventScript(const SNpcEvent& event) {
  EvLuaScript* script = AiScript();
  if (!script) return false;
  CAIThread* thread = new CAIThread(script, this);
  script->AttachThread(thread);
  int ref = -1;
  if (!thread->GetLuaState() || !thread->LoadFileRef(event.script.c_str(), &ref)) {
    EvLuaScript::DestroyThread(thread);
    return false;
  }
  lua_State* co = thread->GetLuaState();
  PushScriptObject(co, static_cast<CGameCreature*>(this));
  lua_setglobal(co, "this");
  SNpcEventScript& entry = m_eventScripts[event.kind];
  // A second event of one kind replaces the first, whose thread goes.
  if (entry.thread) CAIThread::Release(entry.thread);
  entry.name = event.name;
  entry.kind = event.kind;
  entry.path = event.script;
  entry.ref = ref;
  entry.thread = thread->GetSerial();
  entry.firstParam = event.params[0];
  for (int i = 0; i < 5; ++i) entry.params[i] = event.params[1 + i];
  return true;
}

SNpcEventScript* CGameNpc::FindEventScript(uint32_t kind) {
  auto it = m_eventScripts.find(kind);
  return it == m_eventScripts.end() ? nullptr : &it->second;
}

void CGameNpc::ReleaseEventScripts() {
  for (auto& item : m_eventScripts) {
    CAIThread::Release(item.second.thread);
    item.second.thread = 0;
  }
  m_eventScripts.clear();
}

bool CGameNpc::OnAiEvent(int32_t kindValue, int32_t a, int32_t b, int32_t c) {
  (void)c;
  CAIMgr* mgr = GetAIMgr();
  if (!mgr) return true;
  const uint32_t kind = static_cast<uint32_t>(kindValue);
  if (kind == 0 || !m_pNpc) return false;
  if (IsUserPet()) return true;
  SNpcEventScript* entry = FindEventScript(kind);
  if (!entry) return false;
  CAIThread* thread = CAIThread::Find(entry->thread);

  if (kind & 0x40) {
    m_nKillerId = a;
    SetNumber(thread, "EP_DEAD_KO", a);
  } else if (kind & 0x1) {
    SetNumber(thread, "EP_ARRIVE_PT", a);
    SetNumber(thread, "EP_ARRIVE_ISEND", b);
    if (entry->firstParam != 1) return false;
    if (!(entry->params[0] == 0 || (entry->params[0] == 1 && b == 1))) return true;
  } else if (kind & 0x2) {
    // No maximum HP gives no percentage, and no threshold is reached.
    const int32_t maxHp = m_data.GetMaxHp();
    if (maxHp <= 0) return true;
    const int32_t percent = static_cast<int32_t>(static_cast<int64_t>(m_data.m_hp) * 100 / maxHp);
    const int32_t count = entry->firstParam < 0 ? 0
                          : entry->firstParam > NPC_HP_LOWER_MAX ? NPC_HP_LOWER_MAX
                                                                 : entry->firstParam;
    bool fired = false;
    for (int32_t i = 0; i < count; ++i) {
      if (percent <= entry->params[i] && !m_hpLowerFired[i]) {
        m_hpLowerFired[i] = true;
        fired = true;
        break;
      }
    }
    SetNumber(thread, "EP_HPLOWER_RATE", percent);
    if (!fired) return true;
  } else if (kind & 0x8) {
    SetNumber(thread, "EP_TASK_ACCEPT_UID", a);
    SetNumber(thread, "EP_TASK_ACCEPT_TID", b);
  } else if (kind & 0x10) {
    SetNumber(thread, "EP_TASK_FINISH_UID", a);
    SetNumber(thread, "EP_TASK_FINISH_TID", b);
  } else if (kind & 0x20) {
    SetNumber(thread, "EP_CREATE_UID", b);
  } else if (kind & 0x200) {
    const bool wasClear = !m_bFirstBeAttackedFired;
    m_bFirstBeAttackedFired = true;
    SetNumber(thread, "EP_FIRST_BEATT_UID", a);
    if (!wasClear) return true;
  } else if (kind & 0x80) {
    SetNumber(thread, "EP_ARRIVE_POINT_X", a);
    SetNumber(thread, "EP_ARRIVE_POINT_Y", b);
  } else if (kind & 0x2000) {
    SetNumber(thread, "EP_STARTDUEL_UID", a);
  } else if (kind & 0x4000) {
    SetNumber(thread, "EP_ENDDUEL_HPRATE", a);
    SetNumber(thread, "EP_ENDDUEL_UID", b);
  } else if (kind & 0x1000) {
  } else if (kind & 0x8000) {
    if (m_bOpenFired) return true;
    m_bOpenFired = true;
  } else if (kind & 0x10000) {
    if (m_bCloseFired) return true;
    m_bCloseFired = true;
  } else if (kind & (0x400 | 0x800 | 0x20000 | 0x40000)) {
  } else if (kind & 0x100) {
    for (int32_t taskId : m_pNpc->RelatedTask) {
      STaskInfo* task = GetTaskInfo(taskId);
      if (!task || task->relatedType != 3 ||
          static_cast<uint16_t>(task->relatedNpcId) != static_cast<uint16_t>(m_pNpc->ID))
        continue;
      CGameScene* scene = GetScene();
      CGameObject* object = scene ? scene->FindObject(static_cast<uint32_t>(a)) : nullptr;
      CGameUser* user = dynamic_cast<CGameUser*>(object);
      CUserTask* tasks = user && user->IsUser() ? GetUserTask(user) : nullptr;
      if (tasks && tasks->FindTask(task->id)) {
        SEscortEntry escort;
        escort.taskId = task->id;
        escort.npcId = GetObjectId();
        user->AddEscortTask(escort);
        m_escortTask = task;
        AddEscortUser(a);
        SetAttackFlag(0);
        break;
      }
    }
    m_nCapturerId = a;
    SetNumber(thread, "EP_BECAPTURED_UID", a);
  } else if (kind & 0x4) {
    return true;
  }

  if (!mgr->GetScript()) return true;
  // A script still waiting from the last event of its kind keeps running;
  // starting the chunk again would resume the waiting script instead.
  if (thread && thread->GetStatus() == LUA_YIELD) return true;
  if (!thread || !thread->RunRef(entry->ref)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("run script %s error\n", entry->path.c_str());
    return false;
  }
  return true;
}
