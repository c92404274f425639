// The task module's test system and fixture: "CGameSystemTaskTest" (the
// shared task system with a fixed data slot and the serial-ring hook kept),
// the task files written from rows of named cells, and users made with
// their task data in place.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/gs_creature/game_user.h"
#include "shared/gs_npc/npc_test_support.h"
#include "shared/gs_task/gs_task.h"

class CGameSystemTaskTest : public CGameSystemTask {
  EV_OBJECT_DECLARE(CGameSystemTaskTest)

 public:
  using CGameSystemTask::Init;
  // A fixed slot: the manager's process-wide numbering passes the creature's
  // slots after many managers in one program.
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 2);
    return CGameSystemTask::Init(ini);
  }
  void OnSerialTaskChanged(STaskInfo* head) override { changed.push_back(head ? head->id : 0); }
  std::vector<int32_t> changed;
};

namespace tasktest {

typedef std::map<std::string, std::string> Row;

// A task CSV: every column of the task table as the title row, then one
// line per row (missing cells empty; "accept_party" defaults to "all").
std::string TaskCsv(const std::vector<Row>& rows);

class TaskTest : public npctest::NpcTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The four task files; empty texts write title rows only.
  void PutTaskFiles(const std::string& tasks, const std::string& localized = "",
                    const std::string& descriptions = "",
                    const std::string& config = "g_YiNianTask_InitCount = 2\ng_YiNianTask_MaxCount = 3\n");
  // The manager with "task" (and more "name = class" lines); Init's answer.
  bool StartTasks(const std::string& more = "");
  CGameSystemTaskTest* Tasks() const;
  // A user of the level, faction 0 and party 0, with task data in its slot.
  CGameUser* NewUser(int level = 10);
  CUserTask* Data(CGameUser* user) { return GetUserTask(user); }
  // A table loaded from memory (not the system's); null when the load fails.
  CGameResTableTask* LoadTable(const std::vector<Row>& rows);

  std::vector<std::unique_ptr<CGameUser>> users;
  std::vector<std::unique_ptr<CUserTask>> data;
  std::unique_ptr<CGameResTableTask> table;
};

}  // namespace tasktest
