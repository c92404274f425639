#include "shared/gs_task/task_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "script/ev_lua.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/user_task.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/gs_common.h"

namespace {

CGameObject* FindObject(int32_t id) {
  CGameWorld* world = GetGameWorld();
  return world ? world->FindObject(static_cast<uint32_t>(id)) : nullptr;
}

// Any NPC class; logs the failure. A dead NPC answers null silently.
CGameNpc* LiveNpc(int32_t id) {
  CGameObject* object = FindObject(id);
  if (!object || !object->IsKindOf(&CGameNpc::ms_classType)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("NPC OBJ ID Error\n");
    return nullptr;
  }
  CGameNpc* npc = static_cast<CGameNpc*>(object);
  return npc->IsDead() ? nullptr : npc;
}

int32_t EscortTaskId(const CGameNpc* npc) {
  const STaskInfo* task = static_cast<const STaskInfo*>(npc->m_escortTask);
  return task ? task->id : 0;
}

void Fire(EvEvent& ev, int count, const EvArg* args) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (broadcast && broadcast->IsInitialized()) broadcast->BroadcastEventArgs(&ev, count, args);
}

int32_t CheckDoingTask(int32_t id) {
  CGameObject* object = FindObject(id);
  if (!object || object->GetClassType() != &CGameNpc::ms_classType) {
    if (ev_base::EvLog* log = RootLog()) log->Error("NPC OBJ ID Error\n");
    return 0;
  }
  CGameNpc* npc = static_cast<CGameNpc*>(object);
  return npc->IsDead() ? 0 : EscortTaskId(npc);
}

// Steps shared by the end of an escort: the task leaves every escorting user.
bool EndEscort(CGameNpc* npc) {
  if (!npc->m_escortTask) return false;
  const int32_t taskId = EscortTaskId(npc);
  CGameScene* scene = npc->GetScene();
  const std::list<int32_t> users = npc->m_escortUsers;
  for (int32_t userId : users) {
    CGameObject* object = scene ? scene->FindObject(static_cast<uint32_t>(userId)) : nullptr;
    CGameUser* user = object && object->IsKindOf(&CGameUser::ms_classType) ? static_cast<CGameUser*>(object) : nullptr;
    if (user && user->IsUser()) user->RemoveEscortTask(taskId);
  }
  return true;
}

void FinishTask(int32_t id) {
  CGameNpc* npc = LiveNpc(id);
  if (!npc || !EndEscort(npc)) return;
  const EvArg args[] = {EvArg('p', static_cast<const void*>(npc))};
  Fire(g_evTaskNpcArrived, 1, args);
  if (ev_base::EvLog* log = RootLog()) log->Info("task finished: %d\n", EscortTaskId(npc));
}

void TaskFailed(int32_t id) {
  CGameNpc* npc = LiveNpc(id);
  if (!npc || !EndEscort(npc)) return;
  if (ev_base::EvLog* log = RootLog()) log->Info("task failed: %d\n", EscortTaskId(npc));
}

void SetTaskInfo(int32_t id, int32_t taskId, int32_t userId) {
  CGameNpc* npc = LiveNpc(id);
  if (!npc) return;
  CGameObject* object = FindObject(userId);
  if (!object || object->GetClassType() != &CGameUser::ms_classType) {
    if (ev_base::EvLog* log = RootLog()) log->Error("USER OBJ ID Error\n");
    return;
  }
  if (static_cast<CGameUser*>(object)->IsDead() || npc->m_escortTask) return;
  npc->m_escortTask = GetTaskInfo(taskId);
  npc->AddEscortUser(userId);
}

void ScriptExportTask(const char* fileName) { ExportTask(fileName); }

int32_t CheckUserDoingTask(int32_t userId, int32_t taskId) {
  CGameObject* object = FindObject(userId);
  if (!object || !object->IsKindOf(&CGameUser::ms_classType)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("CheckUserDoingTask Error\n");
    return 0;
  }
  CUserTask* tasks = GetUserTask(static_cast<CGameUser*>(object));
  return tasks && tasks->FindTask(taskId) ? 1 : 0;
}

void SetTaskInfoAcceptLev(int32_t taskId, int32_t lowest, int32_t highest) {
  STaskInfo* task = GetTaskInfo(taskId);
  if (!task) return;
  task->acceptMinLev = lowest > 0 ? lowest : 1;
  task->acceptMaxLev = highest > 0 ? highest : 99;
}

#define TASK_FN(name, fn) {name, [](lua_State* L) { gsbind::Publish(L, name, &fn); }}
struct STaskFunction {
  const char* name;
  void (*publish)(lua_State* L);
};
const STaskFunction kFunctions[] = {
    TASK_FN("CheckDoingTask", CheckDoingTask),
    TASK_FN("FinishTask", FinishTask),
    TASK_FN("SetTaskInfo", SetTaskInfo),
    TASK_FN("TaskFailed", TaskFailed),
    TASK_FN("ExportTask", ScriptExportTask),
    TASK_FN("CheckUserDoingTask", CheckUserDoingTask),
    TASK_FN("SetTaskInfoAcceptLev", SetTaskInfoAcceptLev),
};
#undef TASK_FN

// ---- the export ----

// The pieces of text at the delimiter, empty ones kept.
std::vector<std::string> SplitKeep(const std::string& text, char delimiter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(delimiter, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// The integer at the offset of the piece (0 when the piece is shorter).
int ReadIntAt(const std::string& piece, size_t offset) {
  return offset < piece.size() ? std::atoi(piece.c_str() + offset) : 0;
}

// An item without a template is written by its id.
std::string ScriptItemName(int itemId) {
  CGsItem* items = GetGsItem();
  CItemClass* cls = items ? items->FindItemClass(static_cast<uint32_t>(itemId)) : nullptr;
  return cls ? cls->GetName() : std::to_string(itemId);
}

std::string NpcPlace(const SNpc* npc) {
  if (!npc) return "  ";
  return npc->Name + " [" + std::to_string(npc->Coor[0]) + " " + std::to_string(npc->Coor[1]) + "]";
}

}  // namespace

const int g_taskScriptFunctionCount = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);

const char* TaskScriptFunctionName(int i) {
  return i >= 0 && i < g_taskScriptFunctionCount ? kFunctions[i].name : nullptr;
}

void RegisterTaskScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  for (const STaskFunction& f : kFunctions) f.publish(L);
}

void TaskNpcEndDuel(int32_t id, int32_t first, int32_t second) {
  CGameNpc* npc = LiveNpc(id);
  if (!npc) return;
  const EvArg args[] = {EvArg('p', static_cast<const void*>(npc)), EvArg('d', first), EvArg('i', second)};
  Fire(g_evTaskNpcEndDuel, 3, args);
}

namespace {

void DescribeReward(const std::string& text, std::string& out) {
  for (const std::string& piece : SplitKeep(text, ';')) {
    if (piece.find("AddExp(") != std::string::npos) {
      out += "exp:" + std::to_string(ReadIntAt(piece, 7));
    } else if (piece.find("AddNimbus(") != std::string::npos) {
      out += "soul:" + std::to_string(ReadIntAt(piece, 10));
    } else if (piece.find("AddMoney(") != std::string::npos) {
      out += "$:" + std::to_string(ReadIntAt(piece, 9));
    } else if (piece.find("AddItem(") != std::string::npos) {
      const std::vector<std::string> parts = SplitKeep(piece, ',');
      if (parts.size() == 2) out += "item:" + ScriptItemName(ReadIntAt(parts[0], 8)) + "  ";
    } else if (piece.find("AddItemEx(") != std::string::npos) {
      const std::vector<std::string> parts = SplitKeep(piece, ',');
      if (parts.size() != 4) continue;
      out += "item:" + ScriptItemName(ReadIntAt(parts[0], 10));
      CGsItem* items = GetGsItem();
      CItemAttribTable* attribs = items ? items->GetAttribTable() : nullptr;
      const int attribId = std::atoi(parts[1].c_str());
      if (SAttribAddtion* attrib = attribs ? attribs->Find(static_cast<uint32_t>(attribId)) : nullptr)
        out += "(" + GetItemColorName(attrib->FactorColor) + ")";
      out += "  ";
    }
  }
}

}  // namespace

void DescribeRewards(const std::vector<std::string>& texts, std::string& out) {
  for (const std::string& text : texts) DescribeReward(text, out);
}

void DescribeRewards(const TaskList<STaskText>& texts, std::string& out) {
  for (const STaskText& text : texts) DescribeReward(text.str(), out);
}

bool IsPlainExportName(const char* fileName) {
  if (!fileName || !*fileName) return false;
  if (std::strstr(fileName, "..")) return false;
  for (const char* p = fileName; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') return false;
  return true;
}

bool ExportTask(const char* fileName) {
  if (!fileName) return false;
  // The name comes from any script, also from text the server sends: only a
  // plain name in the working directory is written.
  if (!IsPlainExportName(fileName)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[ExportTask] refused file name %s\n", fileName);
    return false;
  }
  std::FILE* file = std::fopen(fileName, "w");
  if (!file) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[ExportTask] open file %s error!\n", fileName);
    return false;
  }
  CGameResTableTask* table = GetTaskTable();
  CGameResTable<SNpc>* npcs = GetNpcTable();
  if (table) {
    for (const STaskInfo* task : table->GetLoadOrder()) {
      std::string line = std::to_string(task->id) + ",";
      line += task->name.str() + ",";
      const SForce* force = GetForceData(task->force);
      line += (force ? force->name : std::string("unknownTaskForce")) + ",";
      const char* faction = GetFactionName(task->acceptFaction);
      line += std::string(faction ? faction : "") + ",";
      line += std::to_string(task->lev) + ",";
      if (task->oneOff) {
        line += "one-off";
      } else {
        line += std::to_string(task->dayNum) + "/day  ";
        if (task->dayRate != 0) line += std::to_string(task->dayRate * 100) + "%bonus";
      }
      line += ",";
      const SNpc* giver = nullptr;
      const SNpc* taker = nullptr;
      if (npcs) {
        for (const auto& item : npcs->GetIdIndex()) {
          const SNpc* npc = item.second;
          if (!npc) continue;
          for (int32_t id : npc->AcceptTask)
            if (id == task->id) giver = npc;
          for (int32_t id : npc->FinishTask)
            if (id == task->id) taker = npc;
          if (giver && taker) break;
        }
      }
      line += NpcPlace(giver) + ",";
      line += NpcPlace(taker) + ",";
      for (size_t i = 0; i < task->killNpcId.size(); ++i) {
        const SNpc* npc = GetNpcData(task->killNpcId[i]);
        if (!npc) continue;
        const int count = i < task->killNpcNum.size() ? task->killNpcNum[i] : 0;
        line += "kill " + npc->Name + "*" + std::to_string(count) + "  ";
      }
      for (size_t i = 0; i < task->itemDropNpcId.size(); ++i) {
        const SNpc* npc = GetNpcData(task->itemDropNpcId[i]);
        if (!npc) continue;
        const int num = i < task->itemDropNum.size() ? task->itemDropNum[i] : 0;
        const float rate = i < task->itemDropRate.size() ? task->itemDropRate[i] : 0.0f;
        // A drop rate of 0 has no kill count: 0 is written. One so small that
        // the count passes the int range is held at its end.
        const double wanted = rate != 0.0f ? num / static_cast<double>(rate) : 0.0;
        const int kills = wanted >= 2147483647.0    ? INT32_MAX
                          : wanted <= -2147483648.0 ? INT32_MIN
                          : wanted == wanted        ? static_cast<int>(wanted)
                                                    : 0;
        line += "kill " + npc->Name + "*" + std::to_string(kills) + "  ";
      }
      line += ",";
      DescribeRewards(task->rewardFixExp, line);
      line += "  ";
      DescribeRewards(task->rewardFix, line);
      line += ",";
      DescribeRewards(task->rewardSelect, line);
      line += ",";
      DescribeRewards(task->partyReward, line);
      line += ",";
      line += "\"" + task->desc.str() + "\",";
      line += "\n";
      std::fputs(line.c_str(), file);
    }
  }
  std::fclose(file);
  return true;
}
