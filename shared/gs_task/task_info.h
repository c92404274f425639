// The task table: one STaskInfo per task, read from "task/task.csv" and its
// localised files when the task system starts. A row carries the texts, the
// accept and finish conditions as expression texts (compiled as they are
// read) and as kill, collect and use lists, the rewards, the period and
// serial-chain links and the NPCs that give and take the task. A row that
// breaks a data rule fails the row and so the whole load; expression texts
// that do not compile are only dropped. Game thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/data/ev_expression.h"
#include "shared/misc/game_res_table.h"

typedef ev_base::ev_expr::EvExprInst EvTaskExpr;

enum {
  MAX_TASK_ID = 4096,         // ids are below this: the finished bitset has as many bits
  MAX_TASK_SELECT_REWARD = 3,  // entries of "reward_select"
  TASK_PARTY_ALL = 6,          // "accept_party" of "all": any party
  TASK_PERIOD_KIND = 3,        // "period_type" of a period task
};

// Party codes of "accept_party" and "party_reward": "xl" 0 ... "szr" 5; -1
// for any other text ("all" is not one of them).
int32_t TaskPartyCode(const char* text);

struct STaskPartyReward {
  int32_t party;
  EvTaskExpr* expr;
};

struct STaskInfo {
  STaskInfo();
  // Frees every compiled expression through the expression manager.
  ~STaskInfo();
  STaskInfo(const STaskInfo&) = delete;
  STaskInfo& operator=(const STaskInfo&) = delete;

  bool IsOneOffTask() const { return oneOff && periodKind == 0; }
  bool IsPeriodTask() const { return periodKind == TASK_PERIOD_KIND; }
  bool IsDailyTask() const { return !oneOff && (dayNum != 0 || dayRate != 0); }
  STaskInfo* GetPreTask() const { return preTask; }
  STaskInfo* GetNextTask() const { return nextTask; }
  bool IsSerialHead() const { return serialHead; }
  // No next task, or the next one is a serial head or the task itself.
  bool IsLastOfChain() const { return !nextTask || nextTask->serialHead || nextTask == this; }
  // False only for a period task whose period is closed.
  bool IsTaskActive() const { return !IsPeriodTask() || periodOpen; }

  int32_t id;
  int32_t force;
  std::string name;
  std::string desc;
  int32_t group;
  STaskInfo* preTask;
  STaskInfo* nextTask;
  bool serialHead;
  bool periodOpen;
  uint8_t periodKind;
  int32_t curPeriod;
  std::string talkPre, talkAccept, talkDoing, talkFinish, talkFailed;
  std::vector<std::string> acceptReq, acceptExe, finishReq, finishReq1, finishExe, rewardFix, rewardFixExp,
      rewardSelect, cancelExe, partyReward;
  std::vector<EvTaskExpr*> acceptReqExpr, acceptExeExpr, finishReqExpr, finishReq1Expr, finishExeExpr,
      rewardFixExpr, rewardFixExpExpr, rewardSelectExpr, cancelExeExpr;
  std::vector<STaskPartyReward> partyRewardExpr;
  int32_t lev;
  int32_t dif;
  bool oneOff;
  int32_t dayNum;
  int32_t dayRate;
  int32_t teamShared;
  int32_t acceptMinLev;
  int32_t acceptMaxLev;
  int32_t acceptParty;
  int32_t acceptFaction;
  int32_t timeLimit;
  std::vector<int32_t> killNpcId, killNpcNum;
  std::vector<int32_t> useItemId, useItemNum;
  std::vector<int32_t> getItemId, getItemNum;
  int32_t ultraCoordX, ultraCoordY;
  int32_t relatedType;
  int32_t relatedNpcId;
  int32_t relatedNpcNum;
  int32_t questInfo[3];
  std::vector<int32_t> acceptNpcList, finishNpcList;
  std::vector<int32_t> itemDropNpcId, itemDropId;
  std::vector<float> itemDropRate;
  std::vector<int32_t> itemDropNum;
  int32_t acceptNpc;
  int32_t finishNpc;
  int32_t teamAccept;
  int32_t mask;
};

class CGameResTableTask : public CGameResTable<STaskInfo> {
 public:
  // The records stay owned by the id index; the list only orders them.
  void OnClear() override { m_loadOrder.clear(); }
  bool ReadRow(const EvTableRow& row, STaskInfo* record, bool overlay) override;
  // The records in the order their full rows were read.
  const std::vector<STaskInfo*>& GetLoadOrder() const { return m_loadOrder; }

 private:
  std::vector<STaskInfo*> m_loadOrder;
};

// The loaded table (null before the task system's Init and after its Exit).
CGameResTableTask* GetTaskTable();
// Puts a table in place of the loaded one (owned from here on; null deletes
// it): the task system's Init and Exit, and tests.
void SetTaskTable(CGameResTableTask* table);
STaskInfo* GetTaskInfo(int32_t id);
// Copies the group's tasks (load order) into the list; unchanged when the
// group has none.
void GetGroupTasks(int32_t groupId, std::vector<STaskInfo*>& out);
// Empties the group index (tests; the system's Exit leaves it).
void ClearTaskGroups();
// Compiles each text into the list; texts that do not compile are skipped.
bool AnalyseString(const std::vector<std::string>& texts, std::vector<EvTaskExpr*>& compiled);
// The "get_item_num" entry of the first "get_item_id" entry equal to the
// item id, else 0.
int32_t GetItemNeedNum(const STaskInfo* task, int32_t itemId);
