// The client's task system ("task" in [game system]): the player's task
// record kept current from the server's task messages 81 to 89, the player's
// requests (accept, finish, cancel, the tracked list, answers), the notices
// and sounds of accepted, finished and cancelled tasks and of progress, the
// tracked list of at most 6 tasks, the talk cursor over creatures with a
// task for the player, and four windows: the task dialogue "frmTask", the
// task book "frmTaskList", the tracking panel "lbTrackTask" and the question
// window "frmAnswer".
//
// Failure rule: a message that cannot be read answers 1 to the command
// channel and changes nothing that it had not read yet; unknown task, NPC
// or item ids show nothing. Server texts only fill format arguments and
// every text is cut to its buffer (1024 bytes for progress lines, 2048 for
// notices); a question offers at most what its bytes hold and shows at most
// four answers; only "task:locate?" links raise "AddMapNote". Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net_notify.h"
#include "shared/gs_task/gs_task.h"
#include "ui/evui_event.h"

namespace ev_base {
class EvIni;
class EvMemPacket;
}  // namespace ev_base
namespace ui {
class EvUiWidget;
class EvUiEditBox;
class EvUiTree;
class IUiImage;
struct SUiTreeItem;
struct SUiRichTextItem;
}  // namespace ui
class CGameCreature;
class CGameUser;
class CItemInstance;

enum {
  TASK_CLT_TIMER = 101,
  TASK_CLT_TIMER_MS = 1000,
  TASK_TRACK_MAX = 6,
  TASK_UNTRACK_GUARD_MS = 500,
  TASK_PROGRESS_TEXT = 1024,
  TASK_NOTICE_TEXT = 2048,
  TASK_ANSWER_ROWS = 4,
  TASK_NODE_CAN_ACCEPT = -100,
  TASK_NODE_CAN_ACCEPT_DAY = -101,
};

// The level colour of a task of level taskLevel for a player of level
// playerLevel (book and tracking panel).
uint32_t TaskLevelColour(int32_t taskLevel, int32_t playerLevel);

class CGameSystemTaskClt : public CGameSystemTask, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGameSystemTaskClt)

 public:
  CGameSystemTaskClt();
  ~CGameSystemTaskClt() override;

  using CGameSystemTask::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t value1, int32_t value2) override { return (void)value1, (void)value2, 0; }
  void OnTimer(int32_t id) override;
  // The shared half of Init (tables and script); tests give their own tables.
  virtual bool InitShared(ev_base::EvIni* ini) { return CGameSystemTask::Init(ini); }

  void OnSerialTaskChanged(STaskInfo* head) override;
  void OnSerialTaskClosed(STaskInfo* head);
  void OnTaskAccepted(CGameCreature* user, int32_t taskId) override;
  void OnTaskFinished(CGameCreature* user, int32_t taskId) override;
  void OnTaskCancelled(CGameCreature* user, int32_t taskId) override;

  // ---- server messages ----
  int32_t OnMsgTaskUpdate(ev_base::EvMemPacket* packet);      // 81
  int32_t OnMsgAcceptTask(ev_base::EvMemPacket* packet);      // 82
  int32_t OnMsgFinishTask(ev_base::EvMemPacket* packet);      // 83
  int32_t OnMsgCancelTask(ev_base::EvMemPacket* packet);      // 84
  int32_t OnMsgUpdateOne(ev_base::EvMemPacket* packet);       // 85
  int32_t OnMsgShowDialog(ev_base::EvMemPacket* packet);      // 86
  int32_t OnMsgSerialSwitch(ev_base::EvMemPacket* packet);    // 87
  int32_t OnMsgAskQuestion(ev_base::EvMemPacket* packet);     // 88
  int32_t OnMsgQuestionResult(ev_base::EvMemPacket* packet);  // 89

  // ---- engine events ----
  void OnMouseMoveOnCre(void* creature);
  void OnMouseMoveLeaveCre(void* creature);
  void OnToggleTask(int32_t value);
  void OnLevelUp(void* creature);
  void OnCreKill(void* killer, void* victim) { (void)killer, (void)victim; }
  void OnItemAdded(void* item);
  void OnEnterWorld(void* creature);
  void OnFirstEnterWorld() {}
  void OnLeaveWorld(void* creature);
  void OnProgress(uint32_t taskId, uint32_t kind, uint32_t objectId, int32_t index, int32_t delta);

  // ---- tracked tasks ----
  bool IsTaskTracked(int32_t taskId);
  bool TrackTask(int32_t taskId);
  void UntrackTask(int32_t taskId);
  void PruneTrackedTasks();
  void SendTrackedTasks();

  // ---- requests ----
  void SendCancelTask(uint32_t taskId);                                  // 81
  void SendFinishTask(uint32_t taskId, uint32_t npcId, int32_t reward);  // 82
  void SendAcceptTask(uint32_t taskId, uint32_t npcId);                  // 84
  void SendAnswer(uint32_t taskId, const std::string& answer, uint8_t gm);  // 86

  // ---- windows ----
  void RefreshTrackPanel();
  void RebuildTaskTree();
  void RefreshTaskText(ui::EvUiWidget* sender = nullptr, ui::SUiEvent* event = nullptr);
  void SortHeldTasks();
  void BuildAcceptableList(std::string& out, CGameUser* user, int32_t levelOffset, int32_t listKind, bool nearLevel);
  // The line number of the clicked item below the selectable-reward title,
  // or -1.
  int32_t FindRewardLine(const ui::SUiRichTextItem* item) const;
  void ShowQuestion(const std::string& question, int32_t lives, uint32_t remaining,
                    std::vector<std::string> choices);

  void OnActionClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDialogCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRewardClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void DrawRewardHighlight(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void ShowTextItemHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTextItemHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTaskButtonClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTraceClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelTaskClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelTaskOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClearMapPointClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBookLink(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTrackLink(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnNothing(ui::EvUiWidget* sender, ui::SUiEvent* event) { (void)sender, (void)event; }
  void OnAnswerCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAbortQuestionOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAnswerClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // ---- what tests and tools inject ----
  // The millisecond clock of the untrack guard.
  std::function<uint32_t()> m_clock;
  // A number drawn uniformly from 0 to the bound (the answer shuffle).
  std::function<int32_t(int32_t)> m_random;
  // Whether the Control key is down (a GM's answer).
  std::function<bool()> m_ctrlDown;
  // Where the task requests go; the game client's connection by default.
  virtual bool SendTaskPacket(ev_base::EvMemPacket* packet);

  // ---- state ----
  int32_t GetDialogKind() const { return m_nDialogKind; }
  uint32_t GetDialogTaskId() const { return m_dwDialogTaskId; }
  uint32_t GetDialogNpc() const { return m_dwDialogNpc; }
  int32_t GetSelectedReward() const { return m_nSelectedReward; }
  void SetSelectedReward(int32_t index) { m_nSelectedReward = index; }
  uint32_t GetQuestionTaskId() const { return m_dwQuestionTaskId; }
  struct SForceList {
    int32_t force;
    std::vector<SUserTaskInfo*> tasks;
  };
  const std::vector<SForceList>& GetForceLists() const { return m_forces; }
  struct SAnswerRow {
    ui::EvUiWidget* row = nullptr;
    ui::EvUiEditBox* show = nullptr;
    ui::EvUiWidget* result = nullptr;
  };
  const std::vector<SAnswerRow>& GetAnswerRows() const { return m_answers; }
  ui::EvUiWidget* GetDialogForm() const { return m_pDialog; }
  ui::EvUiWidget* GetActionButton() const { return m_pAction; }
  ui::EvUiWidget* GetCloseButton() const { return m_pClose; }
  ui::EvUiEditBox* GetDialogText() const { return m_pDialogText; }
  ui::EvUiWidget* GetBookForm() const { return m_pBook; }
  ui::EvUiTree* GetTree() const { return m_pTree; }
  ui::EvUiEditBox* GetBookText() const { return m_pBookText; }
  ui::EvUiWidget* GetTraceCheck() const { return m_pTrace; }
  ui::EvUiWidget* GetAcceptFilter() const { return m_pAcceptFilter; }
  ui::EvUiWidget* GetTrackPanel() const { return m_pTrackPanel; }
  ui::EvUiEditBox* GetTrackText() const { return m_pTrackText; }
  ui::EvUiWidget* GetAnswerForm() const { return m_pAnswer; }
  ui::EvUiWidget* GetAnswerCount() const { return m_pAnswerCount; }
  ui::EvUiWidget* GetAnswerLife() const { return m_pAnswerLife; }
  ui::EvUiEditBox* GetAnswerSubject() const { return m_pAnswerSubject; }

  CNetSysEventClient m_Sender;

 private:
  void BindDialog();
  void BindBook();
  void BindTrackPanel();
  void BindQuestion();
  void ReleaseWidgets();
  ui::EvUiWidget* Find(const std::string& path);
  CGameUser* Player() const;
  CUserTask* PlayerTasks() const;
  void Announce(CGameCreature* user, int32_t taskId, const char* sound, const char* key);
  bool StartRequest(ev_base::EvMemPacket*& packet, uint16_t cmd);
  std::string TaskNameWithDif(const STaskInfo* task) const;
  std::string PeriodNote(const STaskInfo* task, CUserTask* tasks, size_t size) const;
  void RaiseMapNote(const char* link, bool instanceBorn);

  int32_t m_nDialogKind;
  uint32_t m_dwDialogTaskId;
  uint32_t m_dwDialogNpc;
  int32_t m_nSelectedReward;
  uint32_t m_dwQuestionTaskId;
  uint32_t m_dwLastUntrackTime;
  int32_t m_nLastUntrackId;
  bool m_bUntrackSeen;
  bool m_bSubscribed;

  ui::EvUiWidget* m_pDialog;
  ui::EvUiEditBox* m_pDialogText;
  ui::EvUiWidget* m_pAction;
  ui::EvUiWidget* m_pClose;
  ui::EvUiWidget* m_pNpcImage;
  ui::EvUiWidget* m_pNpcName;
  ui::EvUiWidget* m_pBook;
  ui::EvUiTree* m_pTree;
  ui::EvUiWidget* m_pTaskButton;
  ui::EvUiEditBox* m_pBookText;
  ui::EvUiWidget* m_pTrace;
  ui::EvUiWidget* m_pCancel;
  ui::EvUiWidget* m_pTrackPanel;
  ui::EvUiEditBox* m_pTrackText;
  ui::IUiImage* m_apHighlight[2];
  ui::EvUiWidget* m_pClearMapPoint;
  ui::EvUiWidget* m_pAcceptFilter;
  ui::EvUiWidget* m_pAnswer;
  ui::EvUiWidget* m_pAnswerCount;
  ui::EvUiWidget* m_pAnswerLife;
  ui::EvUiEditBox* m_pAnswerSubject;
  std::vector<ui::EvUiWidget*> m_release;
  std::vector<SAnswerRow> m_answers;
  std::vector<SForceList> m_forces;
  ev_base::EvMemPacket* m_pOwnPacket;
  CItemInstance* m_pHintItem = nullptr;  // the item of the hint being shown
};

// The "task" system as the client's; asserts "pGsTask" without one.
CGameSystemTaskClt* GetGsTaskClt();
// The same, null without one.
CGameSystemTaskClt* FindGsTaskClt();
