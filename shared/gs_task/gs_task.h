// The task game system, named "task": it owns the task table, loads it with
// the task configuration script at start-up, links every task to the NPCs
// that give and take it and to its pre-task, opens and closes period tasks
// and serial rings, answers whether a user may accept or finish a task and
// builds the task texts. The client's task system derives from it and
// overrides the hooks. Refusals are plain false answers; the three count
// and period refusals leave their reason in m_lastError. Game thread only:
// the texts are formatted in the engine's one scratch buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/gs_task/task_info.h"
#include "shared/gs_task/user_task.h"
#include "shared/misc/game_system.h"

class CGameCreature;
class EvLuaBase;

// Copies of the configuration script's globals of the same names.
extern int32_t g_YiNianTask_InitCount;
extern int32_t g_YiNianTask_MaxCount;
extern int32_t g_YiNianTask_AutoAddTime;

// Text styles of the task texts.
enum { TASK_TEXT_PLAIN = 0, TASK_TEXT_WINDOW = 1, TASK_TEXT_TRACK = 2 };

class CGameSystemTask : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemTask)

 public:
  // Writes "task_all.txt": one summary line per task, by level (nothing
  // when run is false or there is no task).
  void ExportTaskAll(bool run);
  CGameSystemTask();
  ~CGameSystemTask() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t value1, int32_t value2) override { return (void)value1, (void)value2, -1; }

  // Called after a serial ring is opened or closed.
  virtual void OnSerialTaskChanged(STaskInfo* head) { (void)head; }
  virtual bool CanAccept(STaskInfo* task, CGameCreature* user, bool checkCount);
  virtual bool CanAcceptById(int32_t taskId, CGameCreature* user, bool checkCount);
  virtual bool CanFinish(STaskInfo* task, CGameCreature* user, bool finishExpr, int32_t npcId);
  virtual bool CanFinishById(int32_t taskId, CGameCreature* user, bool finishExpr, int32_t npcId);
  virtual bool HasTask(int32_t taskId, CGameCreature* user);
  virtual bool IsTaskFinished(int32_t taskId, CGameCreature* user);
  // Killing this NPC (or taking its drop) still helps the user's task.
  virtual bool IsNpcNeededForTask(STaskInfo* task, CGameCreature* user, CGameCreature* npc);
  virtual bool ReservedQuery1(int32_t a, int32_t b) { return (void)a, (void)b, false; }
  virtual bool ReservedQuery2(int32_t a, int32_t b) { return (void)a, (void)b, false; }
  virtual bool ReservedQuery3(int32_t a, int32_t b) { return (void)a, (void)b, false; }
  virtual int32_t ReservedQuery4(int32_t a, int32_t b) { return (void)a, (void)b, 0; }
  virtual bool ReservedQuery5(int32_t a, int32_t b, int32_t c, int32_t d) {
    return (void)a, (void)b, (void)c, (void)d, false;
  }
  // Each broadcasts its task event at once.
  virtual void OnTaskAccepted(CGameCreature* user, int32_t taskId);
  virtual void OnTaskFinished(CGameCreature* user, int32_t taskId);
  virtual void OnTaskCancelled(CGameCreature* user, int32_t taskId);

  // ---- periods and serial rings ----
  void OpenTaskPeriod(STaskInfo* task, int32_t period);
  void CloseTaskPeriod(STaskInfo* task);
  bool IsTaskOpen(int32_t taskId) const;
  void RegisterSerialTask(int32_t headId);
  // The task client's name for entering a chain the server reports.
  void AddSerialTask(int32_t headId) { RegisterSerialTask(headId); }
  void OpenSerialTask(int32_t headId, int32_t period);
  void CloseSerialTask(int32_t headId);
  bool IsTaskInChain(STaskInfo* head, int32_t taskId) const;

  bool IsYiNianTaskFull(CGameCreature* user) const;

  // ---- texts: rich-text lines appended to the output ----
  void GetTaskReqText(std::string& out, STaskInfo* task, CGameCreature* user, int style);
  void GetTaskProgressText(std::string& out, SUserTaskInfo* slot, CGameCreature* user, int style);
  void GetTaskRewardText(std::string& out, STaskInfo* task, CGameCreature* user, int style);
  // The task windows' names: a held task's requirement and progress lines,
  // and a task's reward lines.
  void AppendRequirementText(std::string& out, SUserTaskInfo* slot, CGameCreature* user, int style) {
    GetTaskProgressText(out, slot, user, style);
  }
  void AppendRewardText(std::string& out, STaskInfo* task, CGameCreature* user, int style) {
    GetTaskRewardText(out, task, user, style);
  }

  const std::string& GetLastError() const { return m_lastError; }
  EvLuaBase* GetTaskScript() const { return m_pTaskScript; }
  const std::vector<int32_t>& GetSerialTasks() const { return m_serialTasks; }

 protected:
  std::string m_lastError;
  EvLuaBase* m_pTaskScript;
  std::vector<int32_t> m_serialTasks;

 private:
  void LinkNpcs();
  bool LinkPreTasks();
};

// The system named "task"; asserts "pGsTask" when the manager lists none.
CGameSystemTask* GetGsTask();
// The user's task data in its slot of the task system; null without a task
// system, a user or data.
CUserTask* GetUserTask(CGameCreature* user);
// Stores the data in the user's slot of the task system (not owned there).
void SetUserTask(CGameCreature* user, CUserTask* data);
// The distance in grid cells (20 map units each) between the creature and
// a grid point, truncated.
int GetGridDistance(CGameCreature* creature, int gridX, int gridY);
