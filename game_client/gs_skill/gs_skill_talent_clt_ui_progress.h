// The cast bar (CUiProgress): shows the pre-action or loading progress of the
// player's running release and a failed state, and keeps the two stage end
// times that hold a local release until the server has ended the stage too.
// Its stage handlers make the presentation action that plays each stage of
// the player's skill release (pre-pose, lead, melee or range, by the skill's
// presentation record) and send the use request with that action's serial;
// a stage without a record sends nothing. The widgets are looked up under
// "layWorld.labProgress" while the desktop runs; without them the bar keeps
// its state and shows nothing.
#pragma once

#include <cstdint>

#include "base/core/ev_object.h"
#include "base/math/ev_camera.h"
#include "base/math/evm_vertex.h"

#include "ui/evui_event.h"

namespace ui {
class EvUiWidget;
struct SUiEvent;
}
class CReleaseAction;
class CItemClass;
class EV_ActorInstance;
struct STreasureRecord;

// The treasure dialog "layWorld.frmTreasure": while a box is opened it
// cycles through the box's candidate items; the server's result shows what
// was won. Hiding it stops the opening. The box actor ("sbox") is drawn in
// the model view "mvModel" with the dialog's own camera.
class CUiGamblingUi : public ev_base::EvObject, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CUiGamblingUi)

 public:
  CUiGamblingUi() = default;
  ~CUiGamblingUi() override;
  CUiGamblingUi(const CUiGamblingUi&) = delete;
  CUiGamblingUi& operator=(const CUiGamblingUi&) = delete;

  // Finds the widgets (when the desktop runs), titles the frame and binds
  // its hide and the close button. True.
  bool Init();
  void Open(const STreasureRecord* treasure);
  void SetMessage(const char* text, const CItemClass* item, int32_t count);
  void End(int32_t itemId, int32_t count);
  void Reset();
  // The candidate update, once per bar update while a box is opened.
  void Refresh();
  void Show();
  void Hide();
  bool IsShown() const;

  const STreasureRecord* GetTreasure() const { return m_pTreasure; }
  int32_t GetCountdown() const { return m_nCountdown; }
  EV_ActorInstance* GetBox() const { return m_pBox; }
  ui::EvUiWidget* GetFrame() const { return m_pFrame; }
  ui::EvUiWidget* GetCloseButton() const { return m_pClose; }
  ui::EvUiWidget* GetStatus() const { return m_pStatus; }
  ui::EvUiWidget* GetItemName() const { return m_pItemName; }

  ui::EvUiWidget* GetModelView() const { return m_pModelView; }
  const ev_base::EvCamera& GetCamera() const { return m_Camera; }

  void OnFrameHidden(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The model view's draw: the box inside the view's rectangle.
  void OnModelDraw(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // The box's place and size in the view's world.
  static constexpr float BOX_SCALE = 2.0f;

  // The candidate pick: a value in [min, max); tests set their own.
  static int (*s_pfnRandRange)(int max, int min);

 private:
  void ReleaseBox();
  // The camera of the first opening: the view's aspect, looking at the box.
  void SetupCamera();

  ui::EvUiWidget* m_pFrame = nullptr;
  ui::EvUiWidget* m_pClose = nullptr;
  ui::EvUiWidget* m_pStatus = nullptr;
  ui::EvUiWidget* m_pItemName = nullptr;
  ui::EvUiWidget* m_pModelView = nullptr;
  const STreasureRecord* m_pTreasure = nullptr;
  int32_t m_nCountdown = 0;
  EV_ActorInstance* m_pBox = nullptr;
  ev_base::EvCamera m_Camera;
  EvVector3 m_vPos{0.0f, 0.0f, 0.0f};
  EvVector3 m_vScale{BOX_SCALE, BOX_SCALE, BOX_SCALE};
  bool m_bShown = false;
};

class CUiProgress : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CUiProgress)

 public:
  enum { MODE_NONE = 0, MODE_PREACT = 1, MODE_LOADING = 2, MODE_LAUNCH = 3 };
  // The skill whose launch locks the player's moves, and for how long (game
  // clock ms); its use end lifts the lock.
  enum { SKILL_MOVE_LOCK = 306, MOVE_LOCK_MS = 2000 };

  CUiProgress() = default;
  ~CUiProgress() override;
  CUiProgress(const CUiProgress&) = delete;
  CUiProgress& operator=(const CUiProgress&) = delete;

  // Finds the widgets (when the desktop runs) and subscribes the stage
  // handlers. True.
  bool Init();
  // State 1 pre-action, 2 loading, 3 launch; the name when given. The
  // launch shows no bar of its own: the frame stays as the last stage left
  // it. The same state again changes nothing.
  void SetStage(int32_t state, const char* name);
  void SetProgress(float fraction);
  // Mode 0; the frame hides unless it is kept shown.
  void Hide();
  // A fresh start: as Hide, with the given label (null: empty).
  void Reset(const char* label);
  // Mode 0 and the fail bar; then the frame hides as in Hide.
  void ShowFailed();
  // A bar kept shown stays on the screen through Hide and ShowFailed (the
  // fail bar then stays visible).
  void SetKeepShown(bool keep) { m_bKeepShown = keep; }
  bool GetKeepShown() const { return m_bKeepShown; }
  bool IsShown() const;
  // Whether the last end was the failed display.
  bool IsFailed() const { return m_bFailed; }
  // The end of a use: hidden when it completed, else the failed display.
  void End(bool finished) { finished ? Hide() : ShowFailed(); }
  // Moves the user's skill release on when both the local and the server's
  // end of its stage are known.
  void SyncStageEnd(int32_t kind);
  // The two ends: the server's and the local one (system ms, 0 unset).
  void SetServerEnd(uint32_t ms) { m_dwServerEnd = ms; }
  void SetLocalEnd(uint32_t ms) { m_dwLocalEnd = ms; }
  uint32_t GetServerEnd() const { return m_dwServerEnd; }
  uint32_t GetLocalEnd() const { return m_dwLocalEnd; }
  int32_t GetMode() const { return m_nMode; }
  float GetValue() const { return m_fValue; }
  const char* GetName() const { return m_szName; }
  // The bar's frame, null when the layout lacks it.
  ui::EvUiWidget* GetFrame() const { return m_pFrame; }

  // The treasure dialog: opened for a record (nothing for null), ended by
  // the server's result.
  void OpenGambling(const STreasureRecord* treasure) {
    if (treasure) m_gambling.Open(treasure);
  }
  void EndGambling(int32_t itemId, int32_t count) { m_gambling.End(itemId, count); }
  CUiGamblingUi& GetGambling() { return m_gambling; }

  // The stage handlers ("ppd": release, creature, source id).
  void OnPreactBegin(void* release, void* creature, int32_t id);
  void OnStageEnd(void* release, void* creature, int32_t id);
  void OnLoadingBegin(void* release, void* creature, int32_t id);
  void OnLaunchBegin(void* release, void* creature, int32_t id);
  void OnLaunchEnd(void* release, void* creature, int32_t id);

  // The system millisecond clock; tests set their own.
  static uint32_t (*s_pfnClock)();

 private:
  // Sends "cev_use_a_skill" for the user's skill in use with the release's
  // target and the serial of the presentation action it begins (0: none).
  void SendUseRequest(CReleaseAction* release, uint8_t serial);
  void HideFrame();

  uint32_t m_dwServerEnd = 0;
  uint32_t m_dwLocalEnd = 0;
  ui::EvUiWidget* m_pFrame = nullptr;
  ui::EvUiWidget* m_pHighlight = nullptr;
  ui::EvUiWidget* m_pPreAct = nullptr;
  ui::EvUiWidget* m_pLoading = nullptr;
  ui::EvUiWidget* m_pFail = nullptr;
  ui::EvUiWidget* m_pName = nullptr;
  int32_t m_nMode = MODE_NONE;
  float m_fValue = 0.0f;
  bool m_bShown = false;
  bool m_bFailed = false;
  bool m_bKeepShown = false;
  bool m_bSubscribed = false;
  char m_szName[64] = {};
  CUiGamblingUi m_gambling;
};
