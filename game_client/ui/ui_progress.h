// The cast bar (CUiProgress): shows the pre-action or loading progress of the
// player's running release and a failed state, and keeps the two stage end
// times that hold a local release until the server has ended the stage too.
// Its stage handlers send the player's use request when a skill release
// enters its first stage. The widgets are looked up under
// "layWorld.labProgress" while the desktop runs; without them the bar keeps
// its state and shows nothing.
#pragma once

#include <cstdint>

#include "base/core/ev_object.h"

namespace ui {
class EvUiWidget;
}
class CReleaseAction;

class CUiProgress : public ev_base::EvObject {
 public:
  enum { MODE_NONE = 0, MODE_PREACT = 1, MODE_LOADING = 2 };

  CUiProgress() = default;
  ~CUiProgress() override;
  CUiProgress(const CUiProgress&) = delete;
  CUiProgress& operator=(const CUiProgress&) = delete;

  // Finds the widgets (when the desktop runs) and subscribes the stage
  // handlers. True.
  bool Init();
  // State 1 pre-action, 2 loading; the name when given. The same state again
  // changes nothing.
  void SetStage(int32_t state, const char* name);
  void SetProgress(float fraction);
  void Hide();
  void ShowFailed();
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

  // The stage handlers ("ppd": release, creature, source id).
  void OnPreactBegin(void* release, void* creature, int32_t id);
  void OnStageEnd(void* release, void* creature, int32_t id);
  void OnLoadingBegin(void* release, void* creature, int32_t id);
  void OnLaunchBegin(void* release, void* creature, int32_t id);

  // The system millisecond clock; tests set their own.
  static uint32_t (*s_pfnClock)();

 private:
  // Sends "cev_use_a_skill" for the user's skill in use with the release's
  // target and the serial of the presentation action it begins.
  void SendUseRequest(CReleaseAction* release);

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
  bool m_bSubscribed = false;
  char m_szName[64] = {};
};
