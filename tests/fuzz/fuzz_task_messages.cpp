// The server's task messages to the client's task system: the whole task
// record (81), the task dialogue (86) and a question (88). A client is
// started once in the scratch folder with the task system in its
// [game system] over a task table of four rows; each input makes the player
// (with an empty task record), then feeds one message a body: the first
// byte picks the message (81, 86 or 88 by value % 3) and the rest is the
// body's bytes. Nothing may crash, read past the body or allocate for more
// choices than the body holds; the player goes again after each input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_task/gs_task_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_task/task_info.h"
#include "support/fuzz_client.h"
#include "support/fuzz_support.h"
#include "support/fuzz_world.h"

// The task system over a table in memory; its requests go nowhere.
class CFuzzTaskClt : public CGameSystemTaskClt {
  EV_OBJECT_DECLARE(CFuzzTaskClt)

 public:
  bool InitShared(ev_base::EvIni*) override {
    static const char kRows[] =
        "ID,name,force,lev,accept_party,kill_npc_id,kill_npc_num,reward_select,related_type,quest_info\n"
        "1,One,1,10,all,5;6,1;2,,,\n"
        "2,Two,1,10,all,,,gift,,\n"
        "3,Quiz,1,10,all,,,,5,1;10;2\n"
        "4,Four,1,10,all,,,,6,\n";
    CGameResTableTask* table = new CGameResTableTask();
    SetTaskTable(table);
    return table->LoadFromMemory("task.csv", kRows, static_cast<int>(sizeof kRows - 1), false, nullptr, nullptr);
  }
  bool SendTaskPacket(ev_base::EvMemPacket*) override { return true; }
};
EV_OBJECT_IMPLEMENT(CFuzzTaskClt, CGameSystemTaskClt, 0, nullptr)

namespace {

CGameSystemTaskClt* TheTasks() {
  static CGameSystemTaskClt* tasks = nullptr;
  if (tasks) return tasks;
  evfuzz::StartFuzzClient("task_messages", "task = \"CFuzzTaskClt\"\n");
  tasks = FindGsTaskClt();
  if (!tasks) {
    fprintf(stderr, "task_messages: no task system\n");
    abort();
  }
  return tasks;
}

int32_t Run(CGameSystemTaskClt* tasks, int32_t command, const std::string& bytes) {
  for (const SCmdEntry& e : tasks->GetChannel().GetEntries()) {
    if (e.m_iCmd != command) continue;
    ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, 0);
    if (!packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0)) return -1;
    return e.Call(&packet);
  }
  fprintf(stderr, "task_messages: no command %d\n", command);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CGameSystemTaskClt* tasks = TheTasks();
  evfuzz::Reader in(data, size);
  static const int32_t kCommands[3] = {81, 86, 88};
  const int32_t command = kCommands[in.U8() % 3];
  std::string bytes = in.Rest();
  if (bytes.size() > static_cast<size_t>(ev_base::EvMemPacket::MAX_BYTES))
    bytes.resize(ev_base::EvMemPacket::MAX_BYTES);
  CGameWorld* world = GetGameWorld();
  CGameUser* user = world ? world->CreateUser() : nullptr;
  if (!user) {
    fprintf(stderr, "task_messages: no player\n");
    abort();
  }
  evfuzz::CheckSamePlayerId("task_messages", static_cast<uint32_t>(user->GetObjectId()));
  user->GetData().m_name = "Fuzz";
  SetUser(user);
  tasks->OnEnterWorld(user);
  Run(tasks, command, bytes);
  tasks->RefreshTrackPanel();
  tasks->OnLeaveWorld(user);
  SetUser(nullptr);
  world->DestroyObject(user, true);
  world->CompletePendingDestructions();
  // The next input's player takes the same id.
  evfuzz::RenewGameWorld("task_messages", true);
  return 0;
}
