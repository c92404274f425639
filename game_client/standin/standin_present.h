// Stand-in of the present system until the presentation core replaces it:
// the calls the shell, the cursors, the console and the present scene make,
// each written to the stand-in call log. It has no scene of its own unless a
// test gives it one; the present scene itself is real (present/present_scene.h).
#pragma once

#include <cstdint>

#include "base/math/evm_vertex.h"

namespace ev_base {
class EvIni;
}
namespace ev_graph {
class EvgDevice;
}
class CPresentScene;
class CPresentCreature;

class CPresent {
 public:
  CPresent() : m_nShadowLevel(1), m_pScene(nullptr) {}
  bool Init(ev_base::EvIni* userSettings, ev_base::EvIni* specialSettings);
  void Tick(uint32_t elapsedMs);
  void Render(ev_graph::EvgDevice* device);
  void Exit();
  // 1-6: left down, left up, right down, right up, middle down, middle up.
  void _OnMouse(int32_t event, int32_t x, int32_t y);
  void OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy);
  void OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy);
  void OnMouseWheel(int32_t delta, int32_t x, int32_t y);
  void OnKeyDown(uint8_t key);
  void OnKeyUp(uint8_t key);
  CPresentCreature* FindPresentCreature(int32_t id);
  // 1 with the point, 0 without a hit, 1 without a point while there is no scene.
  int32_t PickGround(EvVector3* point, uint32_t flags);
  CPresentScene* GetScene() const { return m_pScene; }
  void SetScene(CPresentScene* scene) { m_pScene = scene; }
  // Puts the present creatures into the scene's draw list (none here).
  void CollectDrawCreatures();
  // The ground point under the mouse for the pick mask: here the point a
  // test set with SetPickPoint, false while none is set.
  bool _PickGround(EvVector3* point, uint32_t mask);
  void SetPickPoint(const EvVector3* point);

  static bool s_bFailInit;
  int32_t m_nShadowLevel;

 private:
  CPresentScene* m_pScene;
  bool m_bPickHit = false;
  EvVector3 m_vPick = EvVector3(0, 0, 0);
};

CPresent* GetPresent();

// The input-pattern monitor: one report per input kind.
class CInputMonitor {
 public:
  void Report(const char* kind);
};
CInputMonitor* GetInputMonitor();
