// Stand-ins of the present scene and the present creatures until the
// presentation core's own classes replace them, and the input-pattern
// monitor. Each call the present system, the cursors and the console make is
// written to the stand-in call log; the little state those callers read
// (show flag, alpha, HUD, ground height) is kept here and set by the tests.
//
// The present scene stands in for the scene graph it derives from as well:
// the graph operations the present system calls each frame are members here
// and only record themselves. Creatures fade at once: a hidden creature
// reaches alpha 0 on its next tick.
#pragma once

#include <cstdint>

#include "base/math/evm_vertex.h"

namespace ev_base {
class EvCamera;
}
namespace ev_graph {
class EvgDevice;
}
class CGameCreature;
class CPresent;
class CPresentCreature;
class EV_ActorInstance;

class CPresentScene {
 public:
  virtual ~CPresentScene() {}

  int32_t Tick(uint32_t dt);
  void AddMouseEffect(const char* effect, int32_t range, int32_t value);
  void RemoveMouseEffect();

  // ---- the scene graph part ----
  void UpdateFrame(uint32_t elapsedMs);
  void TickAmbientSound(uint32_t elapsedMs);
  void UpdateViewer(const EvVector3& centre);
  void UpdateListener(const EvVector3& position);
  // False where there is no ground (a test gives the scene its ground).
  bool GetGroundHeight(float x, float y, float& height, bool withObjects);
  bool Render(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, uint32_t pass);
  // The ground under an area (half extents, then centre) as a mesh.
  bool BuildGroundMesh(const float* area, float* positions, int* vertexCount, uint16_t* indices, int* indexCount,
                       float one);
  void AddDrawObject(const EvVector3& position, CPresentCreature* object, bool focus);
  // The seven view distances and two distance switches of a view level.
  void ApplyViewDistances(int32_t level);
  // True when the tile under (x, y) may be walked on under the mask.
  bool IsBlocked(float x, float y, uint32_t mask);
  bool WorldToTile(float x, float y, int32_t& tx, int32_t& ty);
  // The scene library's process-wide per-frame object counter and the call
  // it wants on every seventh rendered frame.
  static void ResetFrameObjectCount();
  static void PeriodicCall();

  bool m_bDraw = false;
  bool m_bHasGround = true;
  float m_fGroundHeight = 0.0f;
  // The walkable square |x|, |y| <= m_fWalkHalfSize around the origin.
  float m_fWalkHalfSize = 1.0e9f;
};

// The overhead display of a present creature.
class CHud {
 public:
  bool RefreshBlood();
  void Show();
  void Hide();
  void Tick(uint32_t dt);
  void Render3D(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass);
  float m_afPos[3] = {0.0f, 0.0f, 0.0f};
  bool m_bVisible = true;
  int32_t m_iOwnerId = 0;
};

class CPresentCreature {
 public:
  CPresentCreature() {}
  virtual ~CPresentCreature();

  virtual int32_t Init(CPresent* present, CPresentScene* scene, CGameCreature* gameCre);
  virtual int32_t Shutdown(int32_t flag);
  virtual int32_t Tick(uint32_t dt);
  bool IsFinished() const { return m_bShow == 0 && m_fAlpha == 0.0f; }
  int32_t SetShow(int32_t show);
  // x, y and the height are the creature's position; z is that plus
  // ratio x 2 + 2 (a two-unit body).
  EvVector3 GetBodyPos(float ratio, bool useHitBox);
  EV_ActorInstance* GetActor() { return m_pGraph; }
  int32_t RemoveEffect(const char* name, int32_t id);
  void StopPose(const char* name);
  void RefreshShadowEffect();
  void SetForceColor(bool on, float r, float g, float b);

  static bool s_bFailInit;

  int32_t m_nPresentType = 0;
  CPresent* m_pPresent = nullptr;
  CPresentScene* m_pScene = nullptr;
  uint32_t m_dwCreId = 0;
  CGameCreature* m_pGameCre = nullptr;
  EV_ActorInstance* m_pGraph = nullptr;
  CHud* m_pHud = nullptr;
  EvVector3 m_vPos{0.0f, 0.0f, 0.0f};
  int32_t m_bShow = 0;
  float m_fAlpha = 0.0f;
  float m_fScale = 1.0f;
  bool m_bFrozen = false;
};

class CPresentUser : public CPresentCreature {
 public:
  CPresentUser() { m_nPresentType = 1; }
};

class CPresentNpc : public CPresentCreature {
 public:
  CPresentNpc() { m_nPresentType = 2; }
};

// The input-pattern monitor: one report per input kind.
class CInputMonitor {
 public:
  void Report(const char* kind);
};
CInputMonitor* GetInputMonitor();
