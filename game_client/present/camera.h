// The follow camera: it looks at the player from behind and above, keeps its
// yaw, pitch and distance, follows the player smoothly, turns and zooms on a
// right drag, the wheel and the bound keys, can turn itself to a yaw by the
// shorter way, pulls in at once in front of whatever would hide the player
// (five rays: the centre and four around it) and eases back out along a sine
// over 1.5 s once the view is clear, and fades the player's own model when it
// comes very close. The view is kept in section "camera" of the role's
// settings; only keys that already exist there are written back.
//
// Failure rule: a failed step writes one "LOG_PROCESS_ERROR(expression) at
// line N in method" line on the "Present" log; a missing settings key keeps
// the value in use.
#pragma once

#include <cstdint>

#include "base/core/ev_event.h"
#include "base/core/ev_object.h"
#include "base/math/evm_matrix.h"
#include "base/math/evm_vertex.h"

namespace ev_base {
class EvCameraGame;
}
namespace ev_graph {
class EvWindow;
}
class CGameCreature;
class CPresent;

// Key commands (trigger, step): 1 key down, 2 key up.
extern EvEvent g_evCameraTurnLeft;
extern EvEvent g_evCameraTurnRight;
extern EvEvent g_evCameraNear;
extern EvEvent g_evCameraFar;

struct SCameraConfig {
  float fFOV = 45.0f;  // degrees
  float fAspect = 1.33333f;
  float fNear = 3.0f;
  float fFar = 5000.0f;
  float fMinRotateX = 30.0f;
  float fMaxRotateX = 60.0f;
  float fLockMinRotateX = 40.0f;
  float fLockMaxRotateX = 60.0f;
  float fMinDistance = 150.0f;
  float fMaxDistance = 450.0f;
  float fUpOffset = 20.0f;
  int32_t nZoomStep = 120;
  int32_t nRotateStep = 1;
  int32_t nFree = 0;
  int32_t nCameraLock = 0;
};

class CCamera : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CCamera)

 public:
  enum : uint32_t { KEY_STEP_MS = 32, RESTORE_MS = 1500 };
  static constexpr float FOLLOW_JUMP = 256.0f;      // farther than this the target jumps
  static constexpr float FOLLOW_RATE = 0.2f;        // else it moves this part of the way per tick
  static constexpr float PROBE_OFFSET = 16.0f;      // the four side rays start this far from the head
  static constexpr float NO_HIT = 1e10f;
  static constexpr float FADE_DISTANCE = 80.0f;     // nearer than this the player's model fades
  static constexpr float SKY_MARGIN = 400.0f;       // the sky's radius stays this far inside the far plane
  static constexpr uint32_t PICK_FLAGS = 0x81;
  static constexpr float DEG = 0.017453292f;

  CCamera();
  ~CCamera() override;

  // 0 for a null present system or no engine camera (each logged).
  int32_t Init(CPresent* present);
  int32_t Shutdown();
  void LoadConfig();
  void SaveConfig();
  int32_t Tick(uint32_t dt, const EvVector3& focus);
  void Zoom(int32_t delta);
  void Rotate(int32_t x, int32_t y, int32_t dx, int32_t dy);
  int32_t StartAutoRotate(float targetYaw, float speed);
  int32_t SetWantDistance(float distance);
  void GetWalkDirection(EvVector3& out) const;
  // The minimap's review button: back to yaw 0 the shorter way, at 300.
  void Review();
  bool _CollisionDetect();
  void Apply();
  int32_t _AutoRotateTick(uint32_t dt);

  void Event_TurnLeft(int32_t trigger, int32_t value);
  void Event_TurnRight(int32_t trigger, int32_t value);
  void Event_Near(int32_t trigger, int32_t value);
  void Event_Far(int32_t trigger, int32_t value);
  void Event_WindowKeyUp(ev_graph::EvWindow* window, uint8_t key);
  void Event_SetUser(CGameCreature* creature);
  void Event_ConfigChange(const char* section);

  // Angle normalisation into [0, 360).
  static float Normalize(float degrees);

  // A switch for tests: Init answers 0 while it is set.
  static bool s_bFailInit;

  ev_base::EvCameraGame* m_pCamera;
  CPresent* m_pPresent;
  SCameraConfig m_Config;
  EvVector3 m_vTarget;
  float m_fRotateZ;
  float m_fRotateX;
  float m_fDistance;
  float m_fWantDistance;
  uint32_t m_dwRestoreStart;
  float m_fRestoreGap;
  int32_t m_bAutoRotate;
  float m_fAutoRotateTarget;
  float m_fAutoRotateSpeed;

  // The held keys (one set for the program) and the key-step clock.
  struct SKeys {
    int32_t bTurnLeft = 0, bTurnRight = 0, bNear = 0, bFar = 0;
    uint32_t dwAccum = 0;
  };
  static SKeys s_keys;

 private:
  // The engine camera as Apply last left it. When neither the view nor the
  // engine camera changed since, a frame spares the engine's rebuilds.
  struct SApplied {
    bool bValid = false;
    float fYaw = 0.0f, fPitch = 0.0f, fHeight = 0.0f;
    EvVector3 vFocus{0.0f, 0.0f, 0.0f};
    EvMatrix4 matView;
  };
  SApplied m_applied;

  static void _Hold(int32_t& flag, int32_t trigger);
};

CCamera* GetCamera();
