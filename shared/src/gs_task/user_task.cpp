#include "shared/gs_task/user_task.h"

#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_task/task_info.h"
#include "task_internal.h"

using namespace gs_task;

namespace {

int16_t DayOfMonthNow() { return static_cast<int16_t>(EvLocalTime(EvNowTime).m_day); }

// Refuses a read with the packet's error flag and one log line.
bool Refuse(ev_base::EvMemPacket& packet, const char* what) {
  if (ev_base::EvLog* log = RootLog()) log->Error("User task data refused: %s\n", what);
  packet.SetPositions(-1, -1);  // sets the error flag
  return false;
}

template <class T>
bool Value(ev_base::EvMemPacket& packet, T& value) {
  packet.SerializeValue(value);
  return !packet.IsError();
}

// A counted list of 16-bit values; on reading, a count that promises more
// bytes than are left is refused before anything is allocated.
bool Counts(ev_base::EvMemPacket& packet, std::vector<int16_t>& list) {
  if (packet.GetMode() == ev_base::EvMemPacket::MODE_WRITE) {
    uint32_t n = static_cast<uint32_t>(list.size());
    packet.SerializeValue(n);
    for (int16_t& v : list) packet.SerializeValue(v);
    return !packet.IsError();
  }
  uint32_t n = 0;
  if (!Value(packet, n)) return false;
  if (n > static_cast<uint32_t>(packet.GetByteLimit() - packet.GetBytePosition()) / 2)
    return Refuse(packet, "a counter list longer than the packet");
  list.assign(n, 0);
  for (int16_t& v : list) packet.SerializeValue(v);
  return !packet.IsError();
}

bool ReadInts(ev_base::EvMemPacket& packet, std::vector<int32_t>& list) {
  if (packet.GetMode() == ev_base::EvMemPacket::MODE_WRITE) {
    uint32_t n = static_cast<uint32_t>(list.size());
    packet.SerializeValue(n);
    for (int32_t& v : list) packet.SerializeValue(v);
    return !packet.IsError();
  }
  uint32_t n = 0;
  if (!Value(packet, n)) return false;
  if (n > static_cast<uint32_t>(packet.GetByteLimit() - packet.GetBytePosition()) / 4)
    return Refuse(packet, "a list longer than the packet");
  list.assign(n, 0);
  for (int32_t& v : list) packet.SerializeValue(v);
  return !packet.IsError();
}

}  // namespace

// ---- one slot ----

void SUserTaskInfo::Init(STaskInfo* task) {
  taskId = task ? task->id : 0;
  info = task;
  acceptTime = 0;
  killCount.assign(task ? task->killNpcNum.size() : 0, 0);
  relatedCount = 0;
  useCount.assign(task ? task->useItemNum.size() : 0, 0);
  state = TASK_STATE_DOING;
}

bool SUserTaskInfo::SerializeBrief(ev_base::EvMemPacket& packet) {
  packet.SerializeValue(state);
  packet.SerializeValue(acceptTime);
  if (!Counts(packet, killCount)) return false;
  packet.SerializeValue(relatedCount);
  if (!Counts(packet, useCount)) return false;
  packet.SerializeValue(boundNpc);
  return !packet.IsError();
}

bool SUserTaskInfo::Serialize(ev_base::EvMemPacket& packet) {
  packet.SerializeValue(acceptTime);
  if (!Counts(packet, killCount)) return false;
  packet.SerializeValue(relatedCount);
  if (!Counts(packet, useCount)) return false;
  packet.SerializeValue(state);
  const int32_t defined = info ? info->relatedType : 0;
  int32_t related = defined;
  packet.SerializeValue(related);
  if (packet.IsError()) return false;
  if (packet.GetMode() == ev_base::EvMemPacket::MODE_READ && related != defined)
    if (ev_base::EvLog* log = RootLog())
      log->Error("TASK %s, %d:\"The type of task %d is modified.\"\n", __FILE__, __LINE__, taskId);
  if (related == 5) {
    if (!ReadInts(packet, questList)) return false;
    packet.SerializeValue(questValue);
  } else if (related == 6) {
    if (!ReadInts(packet, boundNpcList)) return false;
    packet.SerializeValue(boundNpc);
  }
  return !packet.IsError();
}

bool STaskQuestion::IsAnswer(const char* text) const {
  return text && answer < options.size() && options[answer] == text;
}

// ---- the user's list ----

CUserTask::CUserTask() { memset(finishedBits, 0, sizeof finishedBits); }

CUserTask::~CUserTask() {}

SUserTaskInfo* CUserTask::FindTask(int32_t taskId) {
  for (SUserTaskInfo& slot : slots)
    if (slot.used && slot.taskId == taskId) return &slot;
  return nullptr;
}

SUserTaskInfo* CUserTask::AddTask(STaskInfo* task) {
  for (SUserTaskInfo& slot : slots) {
    if (slot.used) continue;
    slot.Init(task);
    slot.acceptTime = EvNowTime;
    slot.used = true;
    return &slot;
  }
  return nullptr;
}

bool CUserTask::RemoveTask(int32_t taskId) {
  bool removed = false;
  for (SUserTaskInfo& slot : slots) {
    if (slot.used && slot.taskId == taskId) {
      slot.used = false;
      removed = true;
    }
  }
  return removed;
}

int CUserTask::CountNormalTasks() const {
  int n = 0;
  for (const SUserTaskInfo& slot : slots) n += slot.used && slot.info && slot.info->group == 0;
  return n;
}

int CUserTask::CountGroupTasks() const {
  int n = 0;
  for (const SUserTaskInfo& slot : slots) n += slot.used && slot.info && slot.info->group != 0;
  return n;
}

bool CUserTask::IsChainHeld(STaskInfo* task) {
  if (!task) EvAssertFailed("info", __FILE__, __LINE__);
  for (CTaskChainWalk walk(task);;) {
    if (FindTask(walk.Get()->id)) return true;
    if (!walk.Next()) return false;
  }
}

SUserTaskInfo* CUserTask::FailChainTask(STaskInfo* task) {
  if (!task) return nullptr;
  for (CTaskChainWalk walk(task);;) {
    if (SUserTaskInfo* slot = FindTask(walk.Get()->id)) {
      slot->SetFailed();
      return slot;
    }
    if (!walk.Next()) return nullptr;
  }
}

void CUserTask::SetTaskFinished(int32_t taskId) {
  if (taskId < 0 || taskId >= MAX_TASK_ID) return;
  finishedBits[taskId / 8] = static_cast<uint8_t>(finishedBits[taskId / 8] | (1 << (taskId % 8)));
}

bool CUserTask::IsTaskFinishedBit(int32_t taskId) const {
  if (taskId < 0 || taskId >= MAX_TASK_ID) return false;
  return (finishedBits[taskId / 8] >> (taskId % 8) & 1) != 0;
}

std::vector<int32_t>* CUserTask::GetGroupOffer(int16_t groupId) {
  auto it = groupOffers.find(groupId);
  return it == groupOffers.end() ? nullptr : &it->second;
}

void CUserTask::RemoveGroupOffer(int16_t groupId) { groupOffers.erase(groupId); }

STaskFinishRecord* CUserTask::FindFinishRecord(int32_t taskId) {
  for (STaskFinishRecord& record : finishRecords)
    if (record.taskId == taskId) return &record;
  return nullptr;
}

bool CUserTask::IsRecordStale(const STaskFinishRecord& record) const {
  const STaskInfo* task = GetTaskInfo(record.taskId);
  if (!task) return false;
  if (task->IsDailyTask()) return record.stamp != DayOfMonthNow();
  if (task->IsPeriodTask()) return record.stamp != static_cast<int16_t>(task->curPeriod) || !task->periodOpen;
  return false;
}

void CUserTask::PurgeStaleRecords() {
  for (size_t i = 0; i < finishRecords.size();) {
    const STaskFinishRecord record = finishRecords[i];
    if (!IsRecordStale(record)) {
      ++i;
      continue;
    }
    const STaskInfo* task = GetTaskInfo(record.taskId);
    if (task && task->IsPeriodTask())
      if (SUserTaskInfo* slot = FindTask(record.taskId)) slot->SetFailed();
    finishRecords.erase(finishRecords.begin() + static_cast<long>(i));
  }
}

void CUserTask::AddFinishRecord(STaskInfo* task) {
  if (!task) EvAssertFailed("info", __FILE__, __LINE__);
  PurgeStaleRecords();
  if (STaskFinishRecord* record = FindFinishRecord(task->id)) {
    ++record->count;
    return;
  }
  if (task->IsDailyTask())
    finishRecords.push_back({static_cast<int16_t>(task->id), DayOfMonthNow(), 1});
  else if (task->IsPeriodTask())
    finishRecords.push_back({static_cast<int16_t>(task->id), static_cast<int16_t>(task->curPeriod), 0});
}

uint8_t CUserTask::GetFinishCount(int32_t taskId) {
  PurgeStaleRecords();
  const STaskFinishRecord* record = FindFinishRecord(taskId);
  return record ? record->count : 0;
}

bool CUserTask::CanDoAgain(int32_t taskId, int32_t dayNum) {
  PurgeStaleRecords();
  int32_t c = 0;
  for (const STaskFinishRecord& record : finishRecords) {
    if (record.taskId != taskId) continue;
    if (record.count >= dayNum) return false;
    c = record.count;
  }
  const STaskInfo* task = GetTaskInfo(taskId);
  const STaskInfo* pre = task ? task->preTask : nullptr;
  if (pre && (!pre->oneOff || pre->periodKind != 0)) {
    if (GetFinishCount(taskId) == TASK_FINISH_BLOCKED || GetFinishCount(pre->id) == TASK_FINISH_BLOCKED) return false;
    const int32_t p = GetFinishCount(pre->id);
    return task->serialHead ? c == p : c + 1 == p;
  }
  return true;
}

// ---- the saved form ----

void CUserTask::SaveDatabase(ev_base::EvMemPacket& packet) {
  packet.WriteBlock(finishedBits, sizeof finishedBits);
  uint32_t n = static_cast<uint32_t>(trackedTasks.size());
  packet.SerializeValue(n);
  for (int32_t id : trackedTasks) {
    uint32_t v = static_cast<uint32_t>(id);
    packet.SerializeValue(v);
  }
  n = static_cast<uint32_t>(finishRecords.size());
  packet.SerializeValue(n);
  for (STaskFinishRecord& record : finishRecords) {
    packet.SerializeValue(record.taskId);
    packet.SerializeValue(record.stamp);
    packet.SerializeValue(record.count);
    packet.WriteByte(1);
  }
  for (SUserTaskInfo& slot : slots) {
    if (!slot.used) continue;
    uint32_t id = static_cast<uint32_t>(slot.taskId);
    packet.SerializeValue(id);
    packet.SerializeValue(slot.state);
    packet.SerializeValue(slot.acceptTime);
    Counts(packet, slot.killCount);
    packet.SerializeValue(slot.relatedCount);
    Counts(packet, slot.useCount);
    packet.SerializeValue(slot.boundNpc);
  }
}

bool CUserTask::LoadDatabase(ev_base::EvMemPacket& packet) {
  const void* block = nullptr;
  int size = 0;
  if (!packet.ReadBlock(&block, &size)) return Refuse(packet, "no finished-task block");
  // Only a whole bitset is taken: a shorter block would leave stale bits
  // behind and a longer one would write past the set.
  if (size != USER_TASK_BITS_BYTES) return Refuse(packet, "a finished-task block that is not 512 bytes");
  memcpy(finishedBits, block, USER_TASK_BITS_BYTES);
  for (SUserTaskInfo& slot : slots) slot.used = false;
  uint32_t n = 0;
  if (!Value(packet, n)) return false;
  if (n > static_cast<uint32_t>(packet.GetByteLimit() - packet.GetBytePosition()) / 4)
    return Refuse(packet, "more tracked tasks than the packet holds");
  trackedTasks.assign(n, 0);
  for (int32_t& id : trackedTasks) packet.SerializeValue(id);
  if (!Value(packet, n)) return false;
  if (n > static_cast<uint32_t>(packet.GetByteLimit() - packet.GetBytePosition()) / 6)
    return Refuse(packet, "more finish records than the packet holds");
  finishRecords.assign(n, STaskFinishRecord{0, 0, 0});
  for (STaskFinishRecord& record : finishRecords) {
    uint8_t ignored = 0;
    packet.SerializeValue(record.taskId);
    packet.SerializeValue(record.stamp);
    packet.SerializeValue(record.count);
    packet.SerializeValue(ignored);
  }
  if (packet.IsError()) return Refuse(packet, "finish records cut short");
  for (int index = 0;; ++index) {
    if (packet.GetByteLimit() - packet.GetBytePosition() < 4) break;
    uint32_t id = 0;
    packet.SerializeValue(id);
    STaskInfo* task = GetTaskInfo(static_cast<int32_t>(id));
    if (!task) break;  // an id the table does not know ends the list
    if (index >= USER_TASK_SLOTS) return Refuse(packet, "more than 25 held tasks");
    SUserTaskInfo& slot = slots[index];
    slot.Init(task);
    slot.used = true;
    packet.SerializeValue(slot.state);
    packet.SerializeValue(slot.acceptTime);
    const bool read = Counts(packet, slot.killCount) && (packet.SerializeValue(slot.relatedCount), true) &&
                      Counts(packet, slot.useCount) && (packet.SerializeValue(slot.boundNpc), !packet.IsError());
    if (!read) {
      slot.used = false;
      return Refuse(packet, "a held task cut short");
    }
    if (task->relatedType == 6) task->finishNpc = slot.boundNpc;
  }
  return true;
}
