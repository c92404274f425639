// Stand-in of the present system until the presentation core replaces it:
// the calls the shell, the cursors and the console make, each written to the
// stand-in call log. It has no scene of its own unless a test gives it one.
#pragma once

#include <cstdint>

#include "present/present_creature.h"

class CTrackMissile;
class TslSceneGraph;
class TslObject;
namespace ev_base {
class EvIni;
}
namespace ev_graph {
class EvgDevice;
}
struct EvVector3;

// The scene graph's queries reach the graph a test or the stage gives it
// (none: no ground, no hit, black light), under the graph's own names.
class CPresentScene {
 public:
  void SetSceneGraph(TslSceneGraph* graph) { m_pSceneGraph = graph; }
  TslSceneGraph* GetSceneGraph() const { return m_pSceneGraph; }
  bool GetGroundHeightAndNormal(float x, float y, float& height, EvVector3& normal, bool withObjects);
  int32_t PickRay(const EvVector3& origin, const EvVector3& direction, float* distance, int32_t* tx, int32_t* ty,
                  uint32_t flags, TslObject** object);
  EvVector3 GetTileColor(float x, float y);
  bool CollectGroundMesh(const EvVector3& corner0, const EvVector3& corner1, EvVector3* vertices,
                         int32_t& vertexCapacity, uint16_t* indices, int32_t& indexCapacity, float zOffset);
  void RemoveFromDrawList(TslObject* object);

  void AddMouseEffect(const char* effect, int32_t range, int32_t value);
  void RemoveMouseEffect();
  // A named effect at a point of the scene; a non-zero id.
  int32_t AddEffect(const char* name, int32_t loop, const EvVector3& position, const EvVector3& facing, bool replace);
  // Takes the object (1), or refuses a null or dead one (0).
  int32_t AddSceneObject(CTrackMissile* object);

 private:
  TslSceneGraph* m_pSceneGraph = nullptr;
};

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

  static bool s_bFailInit;
  int32_t m_nShadowLevel;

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
