// One user's task state, kept in the user creature's data slot of the task
// system: 25 held tasks with their counters, the bitset of every task ever
// finished, the tracked tasks, the remembered order of task groups and the
// finish records that limit how often a task may be done per day or per
// period. The server fills it and sends its saved form; the client reads
// that form with LoadDatabase. Game thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct STaskInfo;
namespace ev_base {
class EvMemPacket;
}

enum {
  USER_TASK_SLOTS = 25,
  USER_TASK_MAX_NORMAL = 20,
  USER_TASK_MAX_GROUP = 5,
  USER_TASK_BITS_BYTES = 512,  // 4096 bits, one per task id
  TASK_FINISH_BLOCKED = 255,   // a finish record count that blocks the task
};

enum { TASK_STATE_DOING = 0, TASK_STATE_DONE = 1, TASK_STATE_FAILED = 2 };

struct SUserTaskInfo {
  SUserTaskInfo() = default;
  virtual ~SUserTaskInfo() {}

  // Holds the task from now: counters zeroed, one per kill and use entry.
  void Init(STaskInfo* task);
  void SetDone() { state = TASK_STATE_DONE; }
  void SetFailed() { state = TASK_STATE_FAILED; }
  bool IsDone() const { return state == TASK_STATE_DONE; }
  bool IsFailed() const { return state == TASK_STATE_FAILED; }

  // The slot's network form; reading it checks the related type against
  // the definition and logs a changed one. False when the packet fails.
  bool Serialize(ev_base::EvMemPacket& packet);
  bool SerializeBrief(ev_base::EvMemPacket& packet);

  int32_t taskId = 0;
  bool used = false;
  uint32_t acceptTime = 0;
  std::vector<int16_t> killCount;
  int16_t relatedCount = 0;
  std::vector<int16_t> useCount;
  uint8_t state = TASK_STATE_DOING;
  std::vector<int32_t> questList;
  uint8_t questValue = 0;
  int32_t boundNpc = 0;
  std::vector<int32_t> boundNpcList;
  STaskInfo* info = nullptr;
};

struct STaskFinishRecord {
  int16_t taskId;
  int16_t stamp;  // the day of the month (daily task) or the period number
  uint8_t count;
};

struct STaskQuestion {
  int32_t id = 0;
  uint8_t flag = 0;
  uint8_t answer = 0;
  std::string question;
  std::vector<std::string> options;
  bool IsAnswer(const char* text) const;
};

class CUserTask {
 public:
  CUserTask();
  virtual ~CUserTask();

  SUserTaskInfo* FindTask(int32_t taskId);
  SUserTaskInfo* AddTask(STaskInfo* task);
  bool RemoveTask(int32_t taskId);
  int CountNormalTasks() const;
  int CountGroupTasks() const;
  // The user holds the task or a task further along its chain.
  bool IsChainHeld(STaskInfo* task);
  SUserTaskInfo* FailChainTask(STaskInfo* task);
  // The task client's name for it: its chain was closed by the server.
  SUserTaskInfo* MarkSerialTaskClosed(STaskInfo* head) { return FailChainTask(head); }
  void SetTaskFinished(int32_t taskId);
  bool IsTaskFinishedBit(int32_t taskId) const;
  std::vector<int32_t>* GetGroupOffer(int16_t groupId);
  void RemoveGroupOffer(int16_t groupId);
  STaskFinishRecord* FindFinishRecord(int32_t taskId);
  void PurgeStaleRecords();
  void AddFinishRecord(STaskInfo* task);
  uint8_t GetFinishCount(int32_t taskId);
  // How often the task was done in its current period.
  uint8_t GetPeriodCount(int32_t taskId) { return GetFinishCount(taskId); }
  bool CanDoAgain(int32_t taskId, int32_t dayNum);

  // The saved form. Loading refuses (false, the packet's error flag set, a
  // log line) a block that is not 512 bytes, counts that promise more than
  // the packet holds and more than 25 slots; what was read before stays.
  void SaveDatabase(ev_base::EvMemPacket& packet);
  bool LoadDatabase(ev_base::EvMemPacket& packet);

  SUserTaskInfo slots[USER_TASK_SLOTS];
  uint8_t finishedBits[USER_TASK_BITS_BYTES];
  std::vector<int32_t> trackedTasks;
  std::map<int16_t, std::vector<int32_t>> groupOffers;
  std::vector<STaskFinishRecord> finishRecords;

 private:
  bool IsRecordStale(const STaskFinishRecord& record) const;
};
