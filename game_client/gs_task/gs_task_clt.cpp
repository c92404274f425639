#include "gs_task/gs_task_clt.h"

#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "audio/ev_sound.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "game_cursor.h"
#include "game_main.h"
#include "local_user.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_sync/sync_events.h"
#include "shared/gs_task/task_events.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_help.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_system_menu.h"

extern EvEvent g_evMouseMoveOnCre;
extern EvEvent g_evMouseMoveLeaveCre;

namespace {

const EvClassHandlerEntry kTaskHandlers[] = {
    {&g_evSevTaskUptProgress, EV_HANDLER(&CGameSystemTaskClt::OnProgress)},
    {nullptr, EvEventHandler()},
};

// The item template, without the item system's assertion when it is missing.
CItemClass* FindItemTemplate(uint32_t id) {
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  return items ? items->FindItemClass(id) : nullptr;
}

std::string Bounded(std::string text, size_t size) {
  if (size > 0 && text.size() >= size) text.resize(size - 1);
  return text;
}

template <class T>
bool Get(ev_base::EvMemPacket* packet, T& value) {
  return packet && packet->ReadBytes(&value, static_cast<int>(sizeof value));
}

template <class T>
bool Put(ev_base::EvMemPacket* packet, T value) {
  return packet->WriteBytes(&value, static_cast<int>(sizeof value));
}

}  // namespace

uint32_t TaskLevelColour(int32_t taskLevel, int32_t playerLevel) {
  const int32_t d = taskLevel - playerLevel;
  if (d >= 2) return 0xFFFF0000;
  if (d >= -1) return 0xFFFFFF00;
  if (d >= -5) return 0xFF00FF00;
  return 0xFFAAAAAA;
}

EV_OBJECT_IMPLEMENT(CGameSystemTaskClt, CGameSystemTask, 0, kTaskHandlers)

CGameSystemTaskClt::CGameSystemTaskClt()
    : m_Sender(this),
      m_nDialogKind(0),
      m_dwDialogTaskId(0),
      m_dwDialogNpc(0),
      m_nSelectedReward(-1),
      m_dwQuestionTaskId(0),
      m_dwLastUntrackTime(0),
      m_nLastUntrackId(0),
      m_bUntrackSeen(false),
      m_bSubscribed(false),
      m_pDialog(nullptr),
      m_pDialogText(nullptr),
      m_pAction(nullptr),
      m_pClose(nullptr),
      m_pNpcImage(nullptr),
      m_pNpcName(nullptr),
      m_pBook(nullptr),
      m_pTree(nullptr),
      m_pTaskButton(nullptr),
      m_pBookText(nullptr),
      m_pTrace(nullptr),
      m_pCancel(nullptr),
      m_pTrackPanel(nullptr),
      m_pTrackText(nullptr),
      m_pClearMapPoint(nullptr),
      m_pAcceptFilter(nullptr),
      m_pAnswer(nullptr),
      m_pAnswerCount(nullptr),
      m_pAnswerLife(nullptr),
      m_pAnswerSubject(nullptr),
      m_pOwnPacket(nullptr) {
  m_apHighlight[0] = m_apHighlight[1] = nullptr;
  m_pRemoteSender = &m_Sender;
  m_clock = []() { return static_cast<uint32_t>(timeGetTime()); };
  m_random = [](int32_t bound) { return bound > 0 ? std::rand() % (bound + 1) : 0; };
  m_ctrlDown = []() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; };
}

CGameSystemTaskClt::~CGameSystemTaskClt() {
  ReleaseWidgets();
  m_pRemoteSender = nullptr;
  delete m_pOwnPacket;
}

CGameSystemTaskClt* FindGsTaskClt() {
  return FindGameSystemAs<CGameSystemTaskClt>("task");
}

CGameSystemTaskClt* GetGsTaskClt() {
  CGameSystemTaskClt* system = FindGsTaskClt();
  if (!system) EvAssertFailed("pGsTask", "gs_task_clt", 101);
  return system;
}

bool CGameSystemTaskClt::Init(ev_base::EvIni* ini) {
  if (!InitShared(ini)) return false;
  SetTimer(TASK_CLT_TIMER, TASK_CLT_TIMER_MS);
  if (!m_bSubscribed && g_pEvBase && GetEventBroadcast()) {
    ev_base::EvEventBroadcast* events = GetEventBroadcast();
    events->Subscribe(&g_evMouseMoveOnCre, this, EV_HANDLER(&CGameSystemTaskClt::OnMouseMoveOnCre));
    events->Subscribe(&g_evMouseMoveLeaveCre, this, EV_HANDLER(&CGameSystemTaskClt::OnMouseMoveLeaveCre));
    events->Subscribe(&g_evToggleTask, this, EV_HANDLER(&CGameSystemTaskClt::OnToggleTask));
    events->Subscribe(&g_evCreLevelUp, this, EV_HANDLER(&CGameSystemTaskClt::OnLevelUp));
    events->Subscribe(&g_evCreKill, this, EV_HANDLER(&CGameSystemTaskClt::OnCreKill));
    events->Subscribe(&g_evItemAdded, this, EV_HANDLER(&CGameSystemTaskClt::OnItemAdded));
    events->Subscribe(&g_evCreEnterWorld, this, EV_HANDLER(&CGameSystemTaskClt::OnEnterWorld));
    events->Subscribe(&g_evFirstEnterWorld, this, EV_HANDLER(&CGameSystemTaskClt::OnFirstEnterWorld));
    events->Subscribe(&g_evCreLeaveWorld, this, EV_HANDLER(&CGameSystemTaskClt::OnLeaveWorld));
    m_bSubscribed = true;
  }
  // Commands go by id: 88 and 89 share a name.
  RegisterCmd(81, this, &CGameSystemTaskClt::OnMsgTaskUpdate, "s2c_task_update", "");
  RegisterCmd(85, this, &CGameSystemTaskClt::OnMsgUpdateOne, "s2c_task_update_one", "");
  RegisterCmd(82, this, &CGameSystemTaskClt::OnMsgAcceptTask, "s2c_task_accept_task", "");
  RegisterCmd(83, this, &CGameSystemTaskClt::OnMsgFinishTask, "s2c_task_finish_task", "");
  RegisterCmd(84, this, &CGameSystemTaskClt::OnMsgCancelTask, "s2c_task_cancel_task", "");
  RegisterCmd(86, this, &CGameSystemTaskClt::OnMsgShowDialog, "s2c_task_show_dialog", "");
  RegisterCmd(87, this, &CGameSystemTaskClt::OnMsgSerialSwitch, "s2c_task_serial_switch", "");
  RegisterCmd(88, this, &CGameSystemTaskClt::OnMsgAskQuestion, "s2c_task_ask_question", "");
  RegisterCmd(89, this, &CGameSystemTaskClt::OnMsgQuestionResult, "s2c_task_ask_question", "");
  ReleaseWidgets();
  BindDialog();
  BindBook();
  BindTrackPanel();
  if (UiLayerWorld* world = GetUiLayerWorld()) {
    if (m_pBook) world->AddEscapeWindow(m_pBook);
    // The dialogue joins the NPC dialogue's windows: hiding it forgets the NPC.
    if (m_pDialog) world->RegisterWindow(m_pDialog);
  }
  BindQuestion();
  if (m_pDialog) m_pDialog->Hide();
  if (m_pBook) m_pBook->Hide();
  if (m_pTrackPanel) m_pTrackPanel->Hide();
  return true;
}

void CGameSystemTaskClt::Exit() {
  KillTimer(TASK_CLT_TIMER);
  ReleaseWidgets();
  CGameSystemTask::Exit();
}

void CGameSystemTaskClt::OnTimer(int32_t id) {
  CGameSystemTask::OnTimer(id);
  if (id == TASK_CLT_TIMER) RefreshTrackPanel();
}

CGameUser* CGameSystemTaskClt::Player() const { return GetUser(); }

CUserTask* CGameSystemTaskClt::PlayerTasks() const {
  CGameUser* user = Player();
  return user ? static_cast<CUserTask*>(user->GetSystemData(GetSystemId())) : nullptr;
}

// ---- requests -------------------------------------------------------------------------------

bool CGameSystemTaskClt::SendTaskPacket(ev_base::EvMemPacket* packet) {
  CGameClient* client = GetGameClient();
  return client && client->SendPacket(packet);
}

bool CGameSystemTaskClt::StartRequest(ev_base::EvMemPacket*& packet, uint16_t cmd) {
  packet = GetNetPacket();
  if (!packet) {
    if (!m_pOwnPacket) m_pOwnPacket = new ev_base::EvMemPacket(4096, 64);
    packet = m_pOwnPacket;
  }
  WriteCmdHeader(packet, cmd);
  return true;
}

void CGameSystemTaskClt::SendCancelTask(uint32_t taskId) {
  ev_base::EvMemPacket* packet = nullptr;
  StartRequest(packet, 81);
  Put(packet, taskId);
  SendTaskPacket(packet);
}

void CGameSystemTaskClt::SendFinishTask(uint32_t taskId, uint32_t npcId, int32_t reward) {
  ev_base::EvMemPacket* packet = nullptr;
  StartRequest(packet, 82);
  Put(packet, taskId);
  Put(packet, npcId);
  Put(packet, reward);
  SendTaskPacket(packet);
}

void CGameSystemTaskClt::SendAcceptTask(uint32_t taskId, uint32_t npcId) {
  ev_base::EvMemPacket* packet = nullptr;
  StartRequest(packet, 84);
  Put(packet, taskId);
  Put(packet, npcId);
  SendTaskPacket(packet);
}

void CGameSystemTaskClt::SendAnswer(uint32_t taskId, const std::string& answer, uint8_t gm) {
  ev_base::EvMemPacket* packet = nullptr;
  StartRequest(packet, 86);
  Put(packet, taskId);
  packet->WriteString(answer.c_str());
  Put(packet, gm);
  SendTaskPacket(packet);
}

void CGameSystemTaskClt::SendTrackedTasks() {
  CUserTask* tasks = PlayerTasks();
  if (!tasks) return;
  ev_base::EvMemPacket* packet = nullptr;
  StartRequest(packet, 85);
  Put(packet, static_cast<uint32_t>(tasks->trackedTasks.size()));
  for (int32_t id : tasks->trackedTasks) Put(packet, static_cast<uint32_t>(id));
  SendTaskPacket(packet);
}

// ---- tracked tasks --------------------------------------------------------------------------

bool CGameSystemTaskClt::IsTaskTracked(int32_t taskId) {
  CUserTask* tasks = PlayerTasks();
  return tasks && std::find(tasks->trackedTasks.begin(), tasks->trackedTasks.end(), taskId) != tasks->trackedTasks.end();
}

bool CGameSystemTaskClt::TrackTask(int32_t taskId) {
  CUserTask* tasks = PlayerTasks();
  if (!tasks || tasks->trackedTasks.size() >= TASK_TRACK_MAX || IsTaskTracked(taskId)) return false;
  tasks->trackedTasks.push_back(taskId);
  SendTrackedTasks();
  return true;
}

void CGameSystemTaskClt::UntrackTask(int32_t taskId) {
  CUserTask* tasks = PlayerTasks();
  if (!tasks) return;
  const uint32_t now = m_clock ? m_clock() : 0;
  // A double click on the box must not undo itself.
  if (m_bUntrackSeen && taskId == m_nLastUntrackId && now - m_dwLastUntrackTime < TASK_UNTRACK_GUARD_MS) return;
  m_bUntrackSeen = true;
  m_dwLastUntrackTime = now;
  m_nLastUntrackId = taskId;
  auto it = std::find(tasks->trackedTasks.begin(), tasks->trackedTasks.end(), taskId);
  if (it == tasks->trackedTasks.end()) return;
  tasks->trackedTasks.erase(it);
  SendTrackedTasks();
}

void CGameSystemTaskClt::PruneTrackedTasks() {
  CUserTask* tasks = PlayerTasks();
  if (!tasks) return;
  std::vector<int32_t>& list = tasks->trackedTasks;
  list.erase(std::remove_if(list.begin(), list.end(), [tasks](int32_t id) { return !tasks->FindTask(id); }),
             list.end());
}

// ---- messages -------------------------------------------------------------------------------

int32_t CGameSystemTaskClt::OnMsgTaskUpdate(ev_base::EvMemPacket* packet) {
  CUserTask* tasks = PlayerTasks();
  if (!tasks || !packet) return 0;
  if (!tasks->LoadDatabase(*packet)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("s2c_task_update: the task record does not read\n");
    return 1;
  }
  UiLayerWorld* world = GetUiLayerWorld();
  CUiHelp* help = world ? &world->GetSystemMenu().GetHelp() : nullptr;
  if (help && help->IsEnterWorldPending()) help->Event_CreatureEnterWorld(Player());
  PruneTrackedTasks();
  RebuildTaskTree();
  RefreshTrackPanel();
  return 0;
}

int32_t CGameSystemTaskClt::OnMsgAcceptTask(ev_base::EvMemPacket* packet) {
  uint32_t id = 0;
  if (!Get(packet, id)) return 1;
  if (CGameUser* user = Player()) OnTaskAccepted(user, static_cast<int32_t>(id));
  return 0;
}

int32_t CGameSystemTaskClt::OnMsgFinishTask(ev_base::EvMemPacket* packet) {
  uint32_t id = 0;
  if (!Get(packet, id)) return 1;
  if (CGameUser* user = Player()) OnTaskFinished(user, static_cast<int32_t>(id));
  return 0;
}

int32_t CGameSystemTaskClt::OnMsgCancelTask(ev_base::EvMemPacket* packet) {
  uint32_t id = 0;
  if (!Get(packet, id)) return 1;
  if (CGameUser* user = Player()) OnTaskCancelled(user, static_cast<int32_t>(id));
  return 0;
}

int32_t CGameSystemTaskClt::OnMsgUpdateOne(ev_base::EvMemPacket*) { return 0; }

int32_t CGameSystemTaskClt::OnMsgSerialSwitch(ev_base::EvMemPacket* packet) {
  uint32_t count = 0;
  if (!Get(packet, count)) return 1;
  // An entry is 9 bytes: a count that promises more is cut to what is there.
  const uint32_t left = static_cast<uint32_t>(packet->GetByteLimit() - packet->GetBytePosition());
  if (count > left / 9) {
    if (ev_base::EvLog* log = RootLog()) log->Error("s2c_task_serial_switch: %u entries promised\n", count);
    return 1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t head = 0, period = 0;
    uint8_t open = 0;
    if (!Get(packet, head) || !Get(packet, open) || !Get(packet, period)) return 1;
    const int32_t id = static_cast<int32_t>(head);
    AddSerialTask(id);
    if (std::find(m_serialTasks.begin(), m_serialTasks.end(), id) == m_serialTasks.end()) continue;
    if (open) {
      OpenSerialTask(id, static_cast<int32_t>(period));
    } else {
      CloseSerialTask(id);
      OnSerialTaskClosed(GetTaskInfo(id));
    }
  }
  return 0;
}

void CGameSystemTaskClt::OnSerialTaskChanged(STaskInfo* head) { (void)head; }

void CGameSystemTaskClt::OnSerialTaskClosed(STaskInfo* head) {
  CUserTask* tasks = PlayerTasks();
  if (!tasks || !head) return;
  SUserTaskInfo* slot = tasks->MarkSerialTaskClosed(head);
  if (slot && static_cast<uint32_t>(slot->taskId) == m_dwQuestionTaskId && m_pAnswer) m_pAnswer->Hide();
}

// ---- accept, finish, cancel -----------------------------------------------------------------

void CGameSystemTaskClt::Announce(CGameCreature* user, int32_t taskId, const char* sound, const char* key) {
  if (ev_audio::EvSound* audio = ev_audio::EvSound::GetInstance()) audio->PlaySound(sound, false, 1.0f, EvVector3(0, 0, 0));
  STaskInfo* task = GetTaskInfo(taskId);
  if (!task) return;
  if (sound == std::string("task_accept.wav")) TrackTask(taskId);
  (void)user;
  TypedFormatter format("%s: %s");
  format.PutCharPtr(LanFind(key)).PutCharPtr(task->name.c_str());
  ChatSystemMessage(Bounded(format.str(), TASK_NOTICE_TEXT), 18, CHANNEL_SYSTEM, nullptr, nullptr);
}

void CGameSystemTaskClt::OnTaskAccepted(CGameCreature* user, int32_t taskId) {
  CGameSystemTask::OnTaskAccepted(user, taskId);
  Announce(user, taskId, "task_accept.wav", "msg_task_accept_task");
}

void CGameSystemTaskClt::OnTaskFinished(CGameCreature* user, int32_t taskId) {
  CGameSystemTask::OnTaskFinished(user, taskId);
  Announce(user, taskId, "task_finish.wav", "msg_task_finish_task");
}

void CGameSystemTaskClt::OnTaskCancelled(CGameCreature* user, int32_t taskId) {
  CGameSystemTask::OnTaskCancelled(user, taskId);
  Announce(user, taskId, "task_cancel.wav", "msg_task_abort_task");
}

// ---- progress -------------------------------------------------------------------------------

void CGameSystemTaskClt::OnProgress(uint32_t taskId, uint32_t kind, uint32_t objectId, int32_t index, int32_t delta) {
  CUserTask* tasks = PlayerTasks();
  CGameUser* user = Player();
  SUserTaskInfo* slot = tasks ? tasks->FindTask(static_cast<int32_t>(taskId)) : nullptr;
  if (!slot || !slot->info || !user) return;
  STaskInfo* task = slot->info;
  std::string text;
  if (kind == 1) {
    SNpc* npc = GetNpcData(static_cast<int32_t>(objectId));
    if (!npc || index < 0 || static_cast<size_t>(index) >= slot->killCount.size()) return;
    slot->killCount[static_cast<size_t>(index)] =
        static_cast<int16_t>(slot->killCount[static_cast<size_t>(index)] + delta);
    const int32_t need =
        static_cast<size_t>(index) < task->killNpcNum.size() ? task->killNpcNum[static_cast<size_t>(index)] : 0;
    TypedFormatter format("%s:  %s%s %d/%d");
    format.PutCharPtr(task->name.c_str())
        .PutCharPtr(LanFind("msg_task_req_kill"))
        .PutCharPtr(npc->Name.c_str())
        .PutInt(slot->killCount[static_cast<size_t>(index)])
        .PutInt(need);
    text = Bounded(format.str(), TASK_PROGRESS_TEXT);
  } else if (kind == 4) {
    CItemClass* item = FindItemTemplate(objectId);
    if (!item || index < 0 || static_cast<size_t>(index) >= slot->useCount.size()) return;
    const int32_t need =
        static_cast<size_t>(index) < task->useItemNum.size() ? task->useItemNum[static_cast<size_t>(index)] : 0;
    TypedFormatter format("  %s %d/%d");
    format.PutCharPtr(item->m_Name.c_str()).PutInt(slot->useCount[static_cast<size_t>(index)]).PutInt(need);
    text = Bounded(format.str(), TASK_PROGRESS_TEXT);
  } else if (kind == 8) {
    SNpc* npc = GetNpcData(static_cast<int32_t>(objectId));
    if (!npc) return;
    const char* prefix = " ";
    if (task->relatedType == 2) prefix = LanFind("msg_task_convoy");
    if (task->relatedType == 3) prefix = LanFind("msg_task_catch");
    if (task->relatedType == 4) prefix = LanFind("msg_task_duel_win");
    TypedFormatter format("%s %s %d/%d");
    format.PutCharPtr(prefix).PutCharPtr(npc->Name.c_str()).PutInt(slot->relatedCount).PutInt(task->relatedNpcNum);
    text = Bounded(format.str(), TASK_PROGRESS_TEXT);
  } else {
    return;
  }
  if (CanFinishById(static_cast<int32_t>(taskId), user, false, 0)) text += LanFind("msg_task_finished");
  ChatSystemMessage(Bounded(text, TASK_NOTICE_TEXT), 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

void CGameSystemTaskClt::OnItemAdded(void* object) {
  CItemInstance* item = static_cast<CItemInstance*>(object);
  CUserTask* tasks = PlayerTasks();
  CGameUser* user = Player();
  if (!item || !tasks || !user) return;
  CItemContainer* bags = user->GetBag();
  const int held = bags ? bags->GetItemCount(item->m_ItemId) : 0;
  CItemClass* itemClass = FindItemTemplate(item->m_ItemId);
  bool rebuild = false;
  for (SUserTaskInfo& slot : tasks->slots) {
    if (!slot.used || !slot.info) continue;
    STaskInfo* task = slot.info;
    for (size_t i = 0; i < task->getItemId.size(); ++i) {
      if (task->getItemId[i] != static_cast<int32_t>(item->m_ItemId)) continue;
      const int32_t need = i < task->getItemNum.size() ? task->getItemNum[i] : 0;
      if (need < held) break;
      TypedFormatter format(" %s: %s %d/%d");
      format.PutCharPtr(task->name.c_str())
          .PutCharPtr(itemClass ? itemClass->m_Name.c_str() : "")
          .PutInt(held)
          .PutInt(need);
      std::string text = Bounded(format.str(), TASK_PROGRESS_TEXT);
      const bool finishable = CanFinishById(task->id, user, false, 0);
      if (finishable) text += LanFind("msg_task_finished");
      ChatSystemMessage(Bounded(text, TASK_NOTICE_TEXT), 17, CHANNEL_SYSTEM, nullptr, nullptr);
      rebuild = rebuild || finishable;
      break;
    }
  }
  if (rebuild) RebuildTaskTree();
}

// ---- cursor and world -----------------------------------------------------------------------

void CGameSystemTaskClt::OnMouseMoveOnCre(void* object) {
  CGameCreature* creature = static_cast<CGameCreature*>(object);
  CGameUser* user = Player();
  CGameCursor* cursor = GetGameCursor();
  if (!user || !creature || creature == user || !cursor) return;
  const int32_t kind = cursor->GetCurrentKind();
  if (kind != game_cursor_normal && kind != game_cursor_cannotmove) return;
  if (creature->GetInteractFlags(user->GetObjectId()) & 0x50)
    cursor->SetCursor(game_cursor_talk, nullptr, 0);
}

void CGameSystemTaskClt::OnMouseMoveLeaveCre(void*) {
  CGameCursor* cursor = GetGameCursor();
  if (cursor && cursor->GetCurrentKind() == game_cursor_talk) cursor->SetCursor(game_cursor_normal, nullptr, 0);
}

void CGameSystemTaskClt::OnLevelUp(void* creature) {
  if (creature && creature == Player()) RebuildTaskTree();
}

void CGameSystemTaskClt::OnEnterWorld(void* object) {
  CGameCreature* creature = static_cast<CGameCreature*>(object);
  CGameUser* user = Player();
  if (!creature || !creature->IsUser() || creature != user) return;
  delete static_cast<CUserTask*>(user->GetSystemData(GetSystemId()));
  user->SetSystemData(GetSystemId(), new CUserTask());
  if (m_pAnswer) m_pAnswer->Hide();
}

void CGameSystemTaskClt::OnLeaveWorld(void* object) {
  CGameCreature* creature = static_cast<CGameCreature*>(object);
  // Any player holding a record lets it go: on a return to the selection the
  // stage has let go of the player before he leaves the world.
  if (!creature || !creature->IsUser()) return;
  delete static_cast<CUserTask*>(creature->GetSystemData(GetSystemId()));
  creature->SetSystemData(GetSystemId(), nullptr);
}
