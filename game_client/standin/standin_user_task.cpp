#include "standin/standin_user_task.h"

namespace {
std::map<int32_t, STaskInfo>& Infos() {
  static std::map<int32_t, STaskInfo> s_infos;
  return s_infos;
}
}  // namespace

const STaskInfo* GetTaskInfo(int32_t taskId) {
  const auto found = Infos().find(taskId);
  return found == Infos().end() ? nullptr : &found->second;
}

void RegisterTaskInfo(const STaskInfo& info) { Infos()[info.id] = info; }

SUserTaskRecord* CUserTask::FindTask(int32_t taskId) {
  const auto found = m_tasks.find(taskId);
  return found == m_tasks.end() ? nullptr : &found->second;
}

CUserTask& GetUserTask() {
  static CUserTask s_tasks;
  return s_tasks;
}

void UserTaskStandIns_Reset() {
  Infos().clear();
  GetUserTask().m_tasks.clear();
}
