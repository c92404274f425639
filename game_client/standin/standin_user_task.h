// Stand-ins of the task system's client share until it exists: the task
// definitions the hover hint reads (name, kill targets, item needs, item
// drops, a counted NPC target) and the local player's task records (kills
// per target and the counted progress). Tests and the loopback road fill
// them; nothing reads task files yet.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct STaskInfo {
  struct SKill {
    int32_t npcId = 0;
    int32_t count = 0;
  };
  struct SItemNeed {
    int32_t itemId = 0;
    int32_t count = 0;
  };
  struct SItemDrop {
    int32_t npcId = 0;
    int32_t itemId = 0;
  };
  int32_t id = 0;
  std::string name;
  std::vector<SKill> kills;
  std::vector<SItemNeed> items;
  std::vector<SItemDrop> drops;
  int32_t countNpc = 0;    // the counted NPC target, 0 for none
  int32_t countTotal = 0;  // how many of it the task wants
};

// The task definition, or null for an unknown id.
const STaskInfo* GetTaskInfo(int32_t taskId);
void RegisterTaskInfo(const STaskInfo& info);

// One task the player has: kills per kill target (in the definition's
// order) and the progress of the counted target.
struct SUserTaskRecord {
  int32_t id = 0;
  std::vector<int32_t> killed;
  int32_t progress = 0;
};

class CUserTask {
 public:
  SUserTaskRecord* FindTask(int32_t taskId);
  std::map<int32_t, SUserTaskRecord> m_tasks;
};
// The local player's task records.
CUserTask& GetUserTask();

// Forgets the definitions and the player's records.
void UserTaskStandIns_Reset();
