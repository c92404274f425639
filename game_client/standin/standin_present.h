// Stand-in of the present system until the presentation core replaces it:
// the calls the shell, the cursors and the console make, each written to the
// stand-in call log. It has no scene of its own unless a test gives it one.
#pragma once

#include <cstdint>

namespace ev_base {
class EvIni;
}
namespace ev_graph {
class EvgDevice;
}
struct EvVector3;

class CPresentScene {
 public:
  void AddMouseEffect(const char* effect, int32_t range, int32_t value);
  void RemoveMouseEffect();
};

class CPresentCreature {
 public:
  CPresentCreature() : m_fScale(1.0f), m_bFrozen(false) {}
  void SetForceColor(bool on, float r, float g, float b);
  float m_fScale;
  bool m_bFrozen;
};

class CPresent {
 public:
  CPresent() : m_pScene(nullptr) {}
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

  static bool s_bFailInit;

 private:
  CPresentScene* m_pScene;
};

CPresent* GetPresent();

// The input-pattern monitor: one report per input kind.
class CInputMonitor {
 public:
  void Report(const char* kind);
};
CInputMonitor* GetInputMonitor();
