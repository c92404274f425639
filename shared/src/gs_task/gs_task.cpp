#include "shared/gs_task/gs_task.h"

#include <algorithm>
#include <cmath>

#include "base/core/ev_assert.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_text_util.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_task/task_events.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "task_internal.h"

using namespace gs_task;

EV_OBJECT_IMPLEMENT(CGameSystemTask, CGameSystemImp, 0, nullptr)

int32_t g_YiNianTask_InitCount = 0;
int32_t g_YiNianTask_MaxCount = 0;
int32_t g_YiNianTask_AutoAddTime = 5400;

namespace {

int32_t ScriptInt(EvLuaBase& lua, const char* name) {
  // A value of another kind (a missing global among them) reads as 0.
  int value = 0;
  return EvScriptVar_ToInt(value, lua.GetScriptVar(name));
}

// Runs every expression with the user as self and target; the index of the
// first one that fails or answers false, -1 when all hold. A failed run
// reports failed = true.
int FirstFalse(const TaskList<EvTaskExpr*>& list, CGameCreature* user, bool* failed) {
  CGameExpression* expressions = GetGameExpression();
  for (size_t i = 0; i < list.size(); ++i) {
    SExprContent content(user);
    ExprValue* value = expressions->Execute(list[i], &content, 0, false);
    if (!value) {
      if (failed) *failed = true;
      return static_cast<int>(i);
    }
    if (!ExprValue_GetInt(*value)) {
      if (failed) *failed = false;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The ids of a loop the link task -> pre would close, as "10 -> 11 -> 10"
// (each needing the next), or empty when pre does not need task, itself or
// further back. A task that needs itself closes no loop: the chain walks stop
// at it. Pre-task links already made form no loop, so the walk back ends
// within the table's size.
std::string PreTaskLoopText(const STaskInfo* task, const STaskInfo* pre, size_t taskCount) {
  if (pre == task) return std::string();
  std::string text = std::to_string(task->id);
  for (const STaskInfo* cur = pre; cur && taskCount--; cur = cur->preTask == cur ? nullptr : cur->preTask) {
    text += " -> " + std::to_string(cur->id);
    if (cur == task) return text;
  }
  return std::string();
}

// Calls every listener of the task event at once.
void Announce(EvEvent& ev, CGameCreature* user, int32_t taskId) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast || !broadcast->IsInitialized()) return;
  broadcast->BroadcastEvent2(&ev, EvArg('p', static_cast<const void*>(user)), EvArg('i', taskId));
}

}  // namespace

CGameSystemTask::CGameSystemTask() : m_pTaskScript(nullptr) {}

CGameSystemTask::~CGameSystemTask() {}

bool CGameSystemTask::Init(ev_base::EvIni* ini) {
  (void)ini;
  // 1.-3. The table, the language's own rows and the language overlay.
  CGameResTableTask* table = new CGameResTableTask();
  SetTaskTable(table);
  if (!table->Load((GetCommonDir() + "task/task.csv").c_str(), false, nullptr, nullptr))
    return Fail("初始化 [task] 表格出错\n");
  if (!table->Load((GetLanguageDir() + "task/task_localize.csv").c_str(), false, nullptr, nullptr))
    return Fail("初始化地区 [task_localize] 表格出错\n");
  if (!table->Load((GetLocalDir() + "task_desc.csv").c_str(), true, nullptr, nullptr))
    return Fail("初始化 [task_desc] 语言表格出错\n");
  // 4.-6. The configuration script and its three globals.
  const std::string script = GetLocalizeCommonFile("task/task_config.lua");
  if (script.empty()) return false;
  EvScriptMgr* mgr = ScriptMgr();
  m_pTaskScript = mgr ? mgr->CreateScript() : nullptr;
  if (!m_pTaskScript) return Fail("[CGameSystemTask::Init] Load task_config.lua ERROR!\n");
  if (CGameScriptRegMgr* registrations = GetGameScriptRegMgr()) registrations->RegisterAll(m_pTaskScript);
  if (!m_pTaskScript->DoFile(script.c_str())) return Fail("[CGameSystemTask::Init] Load task_config.lua ERROR!\n");
  g_YiNianTask_InitCount = ScriptInt(*m_pTaskScript, "g_YiNianTask_InitCount");
  g_YiNianTask_MaxCount = ScriptInt(*m_pTaskScript, "g_YiNianTask_MaxCount");
  g_YiNianTask_AutoAddTime = ScriptInt(*m_pTaskScript, "g_YiNianTask_AutoAddTime");
  // 7.-8. The links.
  LinkNpcs();
  return LinkPreTasks();
}

void CGameSystemTask::LinkNpcs() {
  // Without an NPC system there is no NPC table and nothing to link.
  CGameResTable<SNpc>* npcs = GetNpcTable();
  if (!npcs) return;
  // The index is hashed: visit the rows by id so that "the last NPC wins"
  // means the same on every run.
  std::vector<SNpc*> rows;
  for (const auto& item : npcs->GetIdIndex()) rows.push_back(item.second);
  std::sort(rows.begin(), rows.end(), [](const SNpc* a, const SNpc* b) { return a->ID < b->ID; });
  for (SNpc* npc : rows) {
    const int32_t npcId = npc->ID;
    for (int32_t id : npc->AcceptTask) {
      STaskInfo* task = GetTaskInfo(id);
      if (!task) continue;
      task->acceptNpc = npcId;
      if (task->relatedType == 6) task->acceptNpcList.push_back(npcId);
    }
    for (int32_t id : npc->FinishTask) {
      STaskInfo* task = GetTaskInfo(id);
      if (!task) continue;
      task->finishNpc = npcId;
      if (task->relatedType == 6) task->finishNpcList.push_back(npcId);
    }
    for (int32_t group : npc->GroupTask) {
      std::vector<STaskInfo*> tasks;
      GetGroupTasks(group, tasks);
      for (STaskInfo* task : tasks) {
        if (!GetTaskInfo(task->id)) continue;
        task->acceptNpc = npcId;
        task->finishNpc = npcId;
      }
    }
  }
}

bool CGameSystemTask::LinkPreTasks() {
  CGameResTableTask* table = GetTaskTable();
  if (!table) return true;
  for (STaskInfo* task : table->GetLoadOrder()) {
    for (const STaskText& text : task->acceptReq) {
      std::vector<std::string> pieces;
      EvStrSplit(text.c_str(), "()", pieces, false);
      if (pieces.size() != 2 || pieces[0] != "CheckTaskFinished") continue;
      const int32_t preId = ParseInt(pieces[1].c_str());
      STaskInfo* pre = GetTaskInfo(preId);
      if (!pre) {
        if (ev_base::EvLog* log = RootLog())
          log->Error("TASK %s, %d:\"Faild to find the pre-task :%d for task:%s\"\n", __FILE__, __LINE__, preId,
                     task->name.c_str());
        return false;
      }
      const std::string loop = PreTaskLoopText(task, pre, table->GetLoadOrder().size() + 1);
      if (!loop.empty()) {
        // Neither task of a loop could ever be taken; linked, every walk
        // along the chain would go round it for ever.
        if (ev_base::EvLog* log = RootLog())
          log->Error("TASK %s, %d:\"The pre-tasks form a loop (%s): task:%d is not linked to its pre-task :%d\"\n",
                     __FILE__, __LINE__, loop.c_str(), task->id, preId);
        break;
      }
      pre->nextTask = task;
      task->preTask = pre;
      break;
    }
  }
  return true;
}

void CGameSystemTask::Exit() {
  if (m_pTaskScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pTaskScript);
    m_pTaskScript = nullptr;
  }
  SetTaskTable(nullptr);
}

// ---- rules ----

bool CGameSystemTask::CanAccept(STaskInfo* task, CGameCreature* user, bool checkCount) {
  m_lastError.clear();
  CUserTask* data = GetUserTask(user);
  if (!task || !user || !data) return false;
  if (task->IsPeriodTask() && !task->periodOpen) {
    m_lastError = "The task is not active";
    return false;
  }
  if (checkCount) {
    char* buffer = GetTempTextBuffer();
    if (task->group == 0 && data->CountNormalTasks() >= USER_TASK_MAX_NORMAL) {
      if (FormatBufInt(buffer, 2048, LanFind("msg_normal_task_accept_full"), USER_TASK_MAX_NORMAL) > 0)
        m_lastError = buffer;
      return false;
    }
    if (task->group != 0 && data->CountGroupTasks() > USER_TASK_MAX_GROUP - 1) {
      if (FormatBufInt(buffer, 2048, LanFind("msg_group_task_accept_full"), USER_TASK_MAX_GROUP) > 0)
        m_lastError = buffer;
      return false;
    }
  }
  if (data->FindTask(task->id) || data->IsChainHeld(task)) return false;
  if (task->IsOneOffTask()) {
    if (data->IsTaskFinishedBit(task->id)) return false;
  } else if (!data->CanDoAgain(task->id, task->dayNum)) {
    return false;
  }
  const SCreData& d = user->GetData();
  if (task->acceptFaction != 2 && task->acceptFaction != d.m_faction) return false;
  if (d.m_level < task->acceptMinLev || d.m_level > task->acceptMaxLev) return false;
  if (task->acceptParty != TASK_PARTY_ALL && task->acceptParty != d.m_party) return false;
  return FirstFalse(task->acceptReqExpr, user, nullptr) < 0;
}

bool CGameSystemTask::CanAcceptById(int32_t taskId, CGameCreature* user, bool checkCount) {
  STaskInfo* task = GetTaskInfo(taskId);
  return task && CanAccept(task, user, checkCount);
}

bool CGameSystemTask::CanFinish(STaskInfo* task, CGameCreature* user, bool finishExpr, int32_t npcId) {
  m_lastError.clear();
  CUserTask* data = GetUserTask(user);
  if (!task || !user || !data) return false;
  SUserTaskInfo* slot = data->FindTask(task->id);
  if (!slot) return false;
  if (task->IsPeriodTask()) {
    if (!task->periodOpen) return false;
    data->PurgeStaleRecords();
  }
  if (slot->IsFailed()) return false;
  if (task->timeLimit != 0 && EvNowTime - slot->acceptTime > static_cast<uint32_t>(task->timeLimit)) return false;
  for (size_t i = 0; i < task->killNpcId.size(); ++i) {
    if (task->killNpcId[i] == 0) continue;
    const int16_t done = i < slot->killCount.size() ? slot->killCount[i] : 0;
    if (done < static_cast<int16_t>(task->killNpcNum[i])) return false;
  }
  CItemContainer* bag = user->GetBag();
  for (size_t i = 0; i < task->getItemId.size(); ++i) {
    if (task->getItemId[i] == 0) continue;
    const int held = bag ? bag->GetItemCount(static_cast<uint16_t>(task->getItemId[i])) : 0;
    if (held < task->getItemNum[i]) return false;
  }
  for (size_t i = 0; i < task->useItemId.size(); ++i) {
    if (task->useItemId[i] == 0) continue;
    const int16_t done = i < slot->useCount.size() ? slot->useCount[i] : 0;
    if (done < static_cast<int16_t>(task->useItemNum[i])) return false;
  }
  if (task->relatedNpcId != 0 &&
      static_cast<uint32_t>(task->relatedNpcNum) > static_cast<uint32_t>(static_cast<int32_t>(slot->relatedCount)))
    return false;
  if (task->relatedType == 5 && !slot->IsDone()) return false;
  if (task->relatedType == 6 && npcId != 0 && slot->boundNpc != npcId) return false;
  if (task->relatedType == 9 && !slot->IsDone()) return false;
  auto check = [&](const TaskList<EvTaskExpr*>& list) {
    bool failed = false;
    const int index = FirstFalse(list, user, &failed);
    if (index < 0) return true;
    CGameExpression* expressions = GetGameExpression();
    if (failed) {
      m_lastError = expressions->GetLastError();
    } else {
      char printed[1024] = "";
      if (!expressions->EvalString(list[index], printed, 1023)) printed[0] = 0;
      m_lastError = printed;
    }
    return false;
  };
  if (finishExpr && !task->finishReqExpr.empty() && !check(task->finishReqExpr)) return false;
  return check(task->finishReq1Expr);
}

bool CGameSystemTask::CanFinishById(int32_t taskId, CGameCreature* user, bool finishExpr, int32_t npcId) {
  STaskInfo* task = GetTaskInfo(taskId);
  return task && CanFinish(task, user, finishExpr, npcId);
}

bool CGameSystemTask::HasTask(int32_t taskId, CGameCreature* user) {
  CUserTask* data = GetUserTask(user);
  return data && data->FindTask(taskId);
}

bool CGameSystemTask::IsTaskFinished(int32_t taskId, CGameCreature* user) {
  CUserTask* data = GetUserTask(user);
  return data && data->IsTaskFinishedBit(taskId);
}

bool CGameSystemTask::IsNpcNeededForTask(STaskInfo* task, CGameCreature* user, CGameCreature* npc) {
  m_lastError.clear();
  CUserTask* data = GetUserTask(user);
  if (!task || !data || !npc) return false;
  SUserTaskInfo* slot = data->FindTask(task->id);
  if (!slot) return false;
  if (task->timeLimit != 0 && EvNowTime - slot->acceptTime > static_cast<uint32_t>(task->timeLimit)) return false;
  const int32_t npcId = npc->GetNpcResId();
  // Only the NPC's first kill entry counts; a finished one leaves its drop.
  for (size_t i = 0; i < task->killNpcId.size(); ++i) {
    if (task->killNpcId[i] != npcId) continue;
    const int16_t done = i < slot->killCount.size() ? slot->killCount[i] : 0;
    if (done < task->killNpcNum[i]) return true;
    break;
  }
  for (size_t i = 0; i < task->itemDropNpcId.size(); ++i) {
    if (task->itemDropNpcId[i] != npcId) continue;
    const int32_t item = task->itemDropId[i];
    CItemContainer* bag = user->GetBag();
    const int held = bag ? bag->GetItemCount(static_cast<uint16_t>(item)) : 0;
    return held < GetItemNeedNum(task, item);
  }
  return false;
}

// ---- hooks ----

void CGameSystemTask::OnTaskAccepted(CGameCreature* user, int32_t taskId) {
  Announce(g_evAcceptTask, user, taskId);
}

void CGameSystemTask::OnTaskFinished(CGameCreature* user, int32_t taskId) {
  Announce(g_evFinishTask, user, taskId);
}

void CGameSystemTask::OnTaskCancelled(CGameCreature* user, int32_t taskId) {
  Announce(g_evCancelTask, user, taskId);
}

// ---- periods and serial rings ----

void CGameSystemTask::OpenTaskPeriod(STaskInfo* task, int32_t period) {
  if (!task || !task->IsPeriodTask() || task->periodOpen) return;
  const int32_t previous = task->curPeriod;
  const int32_t p = static_cast<int16_t>(period);
  task->periodOpen = true;
  ev_base::EvLog* log = RootLog();
  if (previous < p) {
    task->curPeriod = p;
  } else {
    task->curPeriod = previous + 1;
    if (p != -1 && log) log->Error("TASK %s, %d:\"The fake period is error!\"\n", __FILE__, __LINE__);
  }
  if (log)
    log->Info("TASK %s, %d:\"The task %d is opened. previous period %d, current period :%d\"\n", __FILE__, __LINE__,
              task->id, previous, task->curPeriod);
}

void CGameSystemTask::CloseTaskPeriod(STaskInfo* task) {
  if (!task || (task->IsPeriodTask() && !task->periodOpen)) return;
  task->periodOpen = false;
  if (ev_base::EvLog* log = RootLog())
    log->Info("TASK %s, %d:\"The task %d is closed. current period %d\"\n", __FILE__, __LINE__, task->id,
              task->curPeriod);
}

bool CGameSystemTask::IsTaskOpen(int32_t taskId) const {
  const STaskInfo* task = GetTaskInfo(taskId);
  return task && task->IsTaskActive();
}

void CGameSystemTask::RegisterSerialTask(int32_t headId) {
  if (std::find(m_serialTasks.begin(), m_serialTasks.end(), headId) != m_serialTasks.end()) return;
  STaskInfo* head = GetTaskInfo(headId);
  ev_base::EvLog* log = RootLog();
  if (!head) {
    if (log) log->Error("TASK %s, %d:\"The task :%d is not exist!\"\n", __FILE__, __LINE__, headId);
    return;
  }
  head->serialHead = true;
  CTaskChainWalk walk(head);
  do walk.Get()->periodKind = TASK_PERIOD_KIND;
  while (walk.Next());
  STaskInfo* last = walk.Get();
  head->preTask = last;
  last->nextTask = head;
  m_serialTasks.push_back(headId);
  if (log)
    log->Info("TASK %s, %d:\"The serial task is registered, first task:%d, last task:%d\"\n", __FILE__, __LINE__,
              headId, last->id);
}

void CGameSystemTask::OpenSerialTask(int32_t headId, int32_t period) {
  if (std::find(m_serialTasks.begin(), m_serialTasks.end(), headId) == m_serialTasks.end()) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("TASK %s, %d:\"The serial task :%d is not find!\"\n", __FILE__, __LINE__, headId);
    return;
  }
  STaskInfo* head = GetTaskInfo(headId);
  if (!head) EvAssertFailed("headInfo", __FILE__, __LINE__);
  for (CTaskChainWalk walk(head);;) {
    STaskInfo* cur = walk.Get();
    OpenTaskPeriod(cur, period);
    cur->periodKind = TASK_PERIOD_KIND;
    if (!walk.Next()) break;
  }
  OnSerialTaskChanged(head);
}

void CGameSystemTask::CloseSerialTask(int32_t headId) {
  if (std::find(m_serialTasks.begin(), m_serialTasks.end(), headId) == m_serialTasks.end()) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("TASK %s, %d:\"The serial task :%d is not find!\"\n", __FILE__, __LINE__, headId);
    return;
  }
  STaskInfo* head = GetTaskInfo(headId);
  if (!head) EvAssertFailed("headInfo", __FILE__, __LINE__);
  for (CTaskChainWalk walk(head);;) {
    // A member whose period is already closed is left alone and says nothing.
    CloseTaskPeriod(walk.Get());
    if (!walk.Next()) break;
  }
  OnSerialTaskChanged(head);
}

bool CGameSystemTask::IsTaskInChain(STaskInfo* head, int32_t taskId) const {
  if (!head) EvAssertFailed("headTaskInfo", __FILE__, __LINE__);
  for (CTaskChainWalk walk(head);;) {
    if (walk.Get()->id == taskId) return true;
    if (!walk.Next()) return false;
  }
}

bool CGameSystemTask::IsYiNianTaskFull(CGameCreature* user) const {
  if (!user || !user->IsUser()) return false;
  const CGameUser* u = static_cast<const CGameUser*>(user);
  return static_cast<int32_t>(u->m_yiNianTasks.size()) >= g_YiNianTask_MaxCount;
}

// ---- access ----

// Looked up in the current manager on every call: tests and the client
// replace managers, and a kept pointer would outlive its system.
CGameSystemTask* GetGsTask() {
  CGameSystemTask* system = FindGameSystemAs<CGameSystemTask>("task");
  if (!system) EvAssertFailed("pGsTask", "shared/gs_task/gs_task", 66);
  return system;
}

CUserTask* GetUserTask(CGameCreature* user) {
  if (!user) return nullptr;
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  CGameSystemImp* system = manager ? manager->FindByName("task") : nullptr;
  return system ? static_cast<CUserTask*>(user->GetSystemData(system->GetSystemId())) : nullptr;
}

void SetUserTask(CGameCreature* user, CUserTask* data) {
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  CGameSystemImp* system = manager ? manager->FindByName("task") : nullptr;
  if (user && system) user->SetSystemData(system->GetSystemId(), data);
}

int GetGridDistance(CGameCreature* creature, int gridX, int gridY) {
  if (!creature) return 0;
  const float dx = creature->m_position.x / 20.0f - static_cast<float>(gridX);
  const float dy = creature->m_position.y / 20.0f - static_cast<float>(gridY);
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}
