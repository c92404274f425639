// The four unit frames of the in-world screen: the player's own frame with
// the segmented experience bar of the action-bar area, the combat pet's
// frame, the target frame and the target-of-target frame, each with its
// bars, level, name, portrait and a row of buff icons. The same object keeps
// the player's target (selecting, the nearest-enemy cycle, clearing, being
// attacked), follows other players, adds "Follow" to player menus, and runs
// the death dialog with its revive button, the no-death item offers, the
// death-penalty notice and the save-point marks.
//
// Failure rule: Init binds its widgets by path and a missing one stops the
// start-up with the finder's assertion; every failed precondition later
// writes one "LOG_PROCESS_ERROR(expr) at line N in CUiCharacter::Op" line on
// "GameUI" and leaves the frames unchanged.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "shared/misc/game_object.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiWidget;
class EvUiProgressBar;
class IUiImage;
}  // namespace ui
class CGameCreature;
class CGameUser;
class CBuffInstance;
struct SPopmenuObject;

class CUiCharacter : public ui::IUiEventReceiver, public CGameObject {
  EV_OBJECT_DECLARE(CUiCharacter)

 public:
  enum Kind { KIND_NONE = 0, KIND_USER = 1, KIND_PET = 2, KIND_TARGET = 3, KIND_TSTARGET = 4, KIND_COUNT = 5 };
  enum {
    BUFF_ICONS = 14,
    EXP_SEGMENTS = 14,
    SAVE_POINTS = 5,
    TIMER_SECOND = 101,
    AUTO_REVIVE_SECONDS = 300,
    NEAREST_RESET_MS = 5000,
  };
  static constexpr float kNearestRange = 2000.0f;
  static constexpr float kFollowRange = 300.0f;

  struct SCharFrame {
    int kind = KIND_NONE;
    ui::EvUiWidget* frame = nullptr;
    ui::EvUiProgressBar* hpBar = nullptr;
    ui::EvUiProgressBar* mpBar = nullptr;
    ui::EvUiProgressBar* gaugeBar = nullptr;
    ui::EvUiProgressBar* expSegments[EXP_SEGMENTS] = {};
    ui::EvUiWidget* expText = nullptr;
    ui::EvUiWidget* level = nullptr;
    ui::EvUiWidget* name = nullptr;
    ui::EvUiWidget* head = nullptr;
    ui::EvUiWidget* background = nullptr;
    ui::EvUiWidget* eliteBackground = nullptr;
    ui::EvUiWidget* petButton = nullptr;
    ui::EvUiWidget* buffIcons[BUFF_ICONS] = {};
    ui::EvUiWidget* buffTimes[BUFF_ICONS] = {};
  };

  CUiCharacter();
  ~CUiCharacter() override;

  bool Init();
  bool Release();
  // Every frame of the world: the save-point marks and the death dialog.
  void Tick(uint32_t elapsedMs);
  void OnTimer(int32_t id) override;

  uint32_t GetTargetId() const { return m_dwTargetId; }
  uint32_t GetPrevTargetId() const { return m_dwPrevTargetId; }
  uint32_t GetTargetOfTargetId() const;
  // The creature of the target id, or null.
  CGameCreature* GetTargetCreature() const;
  ui::EvUiWidget* GetPetButton() const { return m_frames[KIND_USER].petButton; }
  const SCharFrame& GetFrame(int kind) const { return m_frames[kind]; }
  ui::EvUiWidget* GetMessageForm() const { return m_pMessageForm; }
  ui::EvUiWidget* GetMessageButton() const { return m_pMessageButton; }
  ui::EvUiWidget* GetMessageLabel() const { return m_pMessageLabel; }
  ui::EvUiWidget* GetSavePointLabel() const { return m_pSavePoint; }
  ui::EvUiWidget* GetSavePointMark(int i) const { return m_apSavePoints[i]; }
  bool IsReviveRequested() const { return m_bReviveRequested; }

  // Bars: a maximum of 0 counts as 1 and the value is clamped to 0..maximum;
  // text mode 0 "value/maximum", 1 the percentage "%03.4f%%".
  bool _SetProgressBar(int32_t value, int32_t maximum, ui::EvUiProgressBar* bar, bool showText, int textMode);
  bool _SetExpProgressBar(int32_t value, int32_t maximum, bool showText, int textMode);

  // Frames.
  bool _UserRefresh(CGameUser* user);
  bool _UserPetRefresh(CGameCreature* pet);
  bool _ShowTarget(int kind, CGameCreature* creature);
  bool _SetTargetInfo(int kind, CGameCreature* creature);
  bool _SetTargetRank(int kind, CGameCreature* creature);
  bool _SetTargetName(int kind, CGameCreature* creature);
  bool _SetTargetHead(int kind, CGameCreature* creature);
  ui::IUiImage* _FindHeadIcon(CGameCreature* creature);
  ui::IUiImage* _FindTargetHeadIcon(CGameCreature* creature);
  bool _CreatureBloodRefresh(CGameCreature* creature);
  void _RefreshCreature(CGameCreature* creature, bool leaving);

  // Buff rows.
  void _RefreshBuffIcons(int kind, CGameCreature* creature);
  void _RefreshBuffTimes();
  // The time text of a buff's remaining milliseconds ("" below a second).
  static std::string BuffTimeText(uint32_t remainMs);

  // Targets and follow.
  bool FollowTarget(uint32_t objectId);
  bool _ClearTarget();
  // The player left the world: his target, the one kept to re-select and
  // the Tab cycle go with it, so the next entry selects nothing by itself.
  void OnUserLeaveWorld();

  // Death.
  bool _SavePointTick();
  bool _AcceptRevive();
  bool _AskNoDeadRequest();
  bool _AskSuperNoDeadRequest();
  // The money text of a death penalty: the non-zero parts with their coin
  // names, or "0" with the copper name.
  static std::string DeadPunishMoneyText(uint32_t money);

  // Engine events.
  void Event_TargetCreature(uint32_t creatureId);
  void Event_TargetSelf(int32_t phase);
  void Event_TargetNearestEnemy(int32_t phase);
  void Event_ClearTarget(int32_t phase);
  void Event_FollowTarget(int32_t phase);
  void Event_PresentBuff(uint32_t creatureId, void* buff, int32_t value);
  void Event_BuffRemoved(CGameCreature* creature, uint32_t buffId);
  void Event_CreatureEnterScene(CGameCreature* creature, void* scene);
  void Event_CreatureLeaveScene(CGameCreature* creature, void* scene);
  void Event_CreatureModelChange(CGameCreature* creature);
  void Event_PresentBloodRefresh(uint32_t creatureId);
  void OnEvent_CreShowAttribChanged(CGameCreature* creature, int32_t kind);
  void Event_PresentDie(uint32_t creatureId);
  void Event_CreatureRevive(CGameCreature* creature, CGameCreature* reviver, int32_t kind);
  void OnEvent_CreBeAttack(CGameCreature* creature, CGameCreature* attacker);
  void Event_DeadPunish(CGameCreature* creature, uint32_t value1, uint32_t value2, uint32_t money, int32_t kind);
  void Event_CreatureLevelUp(CGameCreature* creature);
  void Event_PetReleased(CGameCreature* pet);
  void Event_PetRecalled(CGameCreature* pet);
  void Event_PopmenuAddItem(SPopmenuObject* object);
  void Event_CreRareShowAttribChanged(CGameCreature* creature, int32_t flags);
  void Event_TogglePet(int32_t phase);

  // Widget handlers.
  void OnNameHint(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnPetButtonClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnCharHeadClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnPetHeadClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnTsTargetHeadClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnCharHeadRightClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnPetHeadRightClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnTargetHeadRightClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnBuffHint(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnBuffRightClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnRewardOkClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnNoDeadAccept(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnNoDeadRefuse(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnPopmenu(SPopmenuObject* object, int32_t mode, const std::string& command);

  // The nearest-enemy cycle's memory (whole program); tests start it empty.
  static void ResetNearestCycle();
  // The millisecond clock of the cycle (timeGetTime by default); tests put
  // their own. Answers the one it replaced.
  typedef uint32_t (*Clock)();
  static Clock SetClock(Clock clock);
  // A switch for tests: Init answers false while it is set.
  static bool s_bFailInit;

 private:
  void LogProcessError(const char* what, int line, const char* op) const;
  void BindFrames();
  void BindBuffRows();
  void RefreshRowsOf(CGameCreature* creature);
  void _ShowFrameBars(SCharFrame& frame, CGameCreature* creature);
  void RefreshLevelOrName(CGameCreature* creature, const char* op);
  bool AskNoDead(int itemType, const char* key, int32_t kind, bool& asked);
  void SendShadowDieResponse(ui::EvUiWidget* widget, bool accepted);
  void PopMenu(uint32_t id, const std::string& name, int32_t kind);

  SCharFrame m_frames[KIND_COUNT];
  uint32_t m_dwTargetId;
  // The life and greatest life the player's frame last showed (-1: none yet).
  int32_t m_shownUserLife[2] = {-1, -1};
  uint32_t m_dwPrevTargetId;
  std::map<int16_t, ui::IUiImage*> m_headIcons;
  std::map<int16_t, ui::IUiImage*> m_targetHeadIcons;
  ui::EvUiWidget* m_pSavePoint;
  ui::EvUiWidget* m_apSavePoints[SAVE_POINTS];
  ui::EvUiWidget* m_pBuffTitle;
  ui::EvUiWidget* m_pMessageForm;
  ui::EvUiWidget* m_pMessageButton;
  ui::EvUiWidget* m_pMessageLabel;
  bool m_bReviveRequested;
  bool m_bNoDeadAsked;
  bool m_bSuperNoDeadAsked;
  bool m_bStarted;
};

// One 16-bit number through the game's formatter into a caller's buffer:
// the length plus one, or -1 when it does not fit.
int FormatBufShort(char* buffer, int size, const char* format, int16_t value);
