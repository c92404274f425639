// What the creation and the selection stages share: both show roles as
// models in a scene that a script drives ("loginsession/*.lua"), and both
// keep the scene renderer and its script, a 30 ms engine timer aimed at the
// stage, the pick point the mouse last left, and the turn of the shown role
// that the screen's two turn buttons steer while held. The scene takes the
// wheel, the drags, the button ups and the keys; a left button down also
// picks the role under the pick point.
//
// Failure rule: nothing here fails; a missing screen layer or widget is
// passed over quietly, and a pick without a device picks nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/math/evm_vertex.h"
#include "game_stage.h"
#include "gs_loginsession/stage_script_render.h"

namespace ui {
class EvUiWidget;
}

class CGameStageShowcase : public CGameStage {
 public:
  enum { TIMER_INTERVAL_MS = 30 };

  // The screen's layer slot and the full paths of its two turn buttons.
  CGameStageShowcase(int32_t layer, const char* turnLeftButton, const char* turnRightButton);
  ~CGameStageShowcase() override;

  // Turns the shown role while a turn button is held, then ticks the scene.
  void Tick(uint32_t elapsedMs) override;
  void Uninit() override;
  void OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnMouseWheel(int32_t delta, int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnKeyDown(uint8_t key) override;

  // Left button down: the role under the remembered pick point becomes the
  // selected one.
  virtual void PickRole() = 0;

  CStageScriptRender& GetRender() { return m_render; }
  // Whether the segment hits the body's hit box; t is its parameter.
  static bool HitsBody(const EV_ActorInstance& body, const EvVector3& from, const EvVector3& to, float* t);

 protected:
  bool LayerExists() const;
  // The stage's script loaded into the scene and the scene started.
  void StartScene();
  // The scene stopped and its script unloaded.
  void StopScene();
  // The engine timer, once; the user value comes back with each tick.
  void StartTimer(uintptr_t userValue);
  void ShowTurnButtons(bool show);
  // The segment from the camera through the remembered pick point, 2000
  // units long; false without a device.
  bool PickSegment(EvVector3& from, EvVector3& to);
  // The usable role among the slots whose body the segment hits first, or
  // null; strictly nearer only, so an exact tie keeps the earlier slot.
  template <class Role, size_t N, class Usable>
  static Role* NearestBody(Role (&roles)[N], const EvVector3& from, const EvVector3& to, Usable usable) {
    Role* best = nullptr;
    float bestT = 0.0f;
    for (Role& role : roles) {
      if (!role.pRole || !usable(role)) continue;
      float t = 0.0f;
      if (!HitsBody(*role.pRole, from, to, &t)) continue;
      if (!best || t < bestT) {
        best = &role;
        bestT = t;
      }
    }
    return best;
  }
  // "sys_close_reason": the server's text, broadcast; 1 when it is short.
  static int32_t BroadcastCloseReason(ev_base::EvMemPacket& packet);

  CStageScriptRender m_render;
  std::string m_strScript;
  uint32_t m_dwTimerId = 0;
  float m_fTurnAngle = 0.0f;
  int32_t m_nMouseX = 0;
  int32_t m_nMouseY = 0;

 private:
  int32_t m_nLayer;
  const char* m_pTurnLeftButton;
  const char* m_pTurnRightButton;
};

// The widget at a full path of the desktop, with one reference the caller
// releases; null (quietly) when the layout lacks it.
ui::EvUiWidget* FindStageWidget(const std::string& path);
void ShowStageWidget(const std::string& path, bool show);
// Checks or clears a check button; other widgets are left alone.
void SetStageChecked(const std::string& path, bool on);
