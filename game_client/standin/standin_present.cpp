#include "standin/standin_present.h"

#include <set>

#include "shared/gs_scene/gs_scene.h"
#include "standin/standin_calls.h"

namespace {
std::set<const CPresentScene*>& DrawnScenes() {
  static std::set<const CPresentScene*> s_scenes;
  return s_scenes;
}
}  // namespace

void PresentSceneTickAmbientSound(CPresentScene*, uint32_t elapsedMs) {
  StandInCall("CPresentScene::TickAmbientSound %u", elapsedMs);
}

void PresentSceneSetDraw(CPresentScene* scene, bool draw) {
  if (draw) DrawnScenes().insert(scene);
  else DrawnScenes().erase(scene);
}

bool PresentSceneIsDrawn(const CPresentScene* scene) { return DrawnScenes().count(scene) != 0; }

void PresentSceneApplyViewDistances(CPresentScene*, int32_t level) {
  // The scene graph has no distances to take yet: the values of the scene
  // system's tables for the level go to the call log.
  const CGsScene* system = FindGsScene();
  if (!system) {
    StandInCall("CPresentScene::ApplyViewDistances %d", level);
    return;
  }
  StandInCall("CPresentScene::ApplyViewDistances %d fog %.0f %.0f model %d %d lod %d %.0f %.0f", level,
              static_cast<double>(system->GetFogNear(level)), static_cast<double>(system->GetFogFar(level)),
              system->GetModelAlphaDistance(level), system->GetModelShowDistance(level),
              system->GetLod0DistanceSq(level), static_cast<double>(system->GetLod1DistanceSq(level)),
              static_cast<double>(system->GetLod2DistanceSq(level)));
}

namespace {
std::vector<std::pair<float, float>>& ViewPlanes() {
  static std::vector<std::pair<float, float>> s_planes;
  return s_planes;
}
}  // namespace

bool SceneViewPlanes(int32_t level, float* nearPlane, float* farPlane) {
  // The scene system's camera tables, unless a test set planes of its own.
  const CGsScene* system = FindGsScene();
  if (system && ViewPlanes().empty()) {
    *nearPlane = static_cast<float>(system->GetCameraNear(level));
    *farPlane = static_cast<float>(system->GetCameraFar(level));
    return true;
  }
  if (level < 0 || static_cast<size_t>(level) >= ViewPlanes().size()) return false;
  *nearPlane = ViewPlanes()[static_cast<size_t>(level)].first;
  *farPlane = ViewPlanes()[static_cast<size_t>(level)].second;
  return true;
}
void SetSceneViewPlanes(const std::vector<std::pair<float, float>>& planes) { ViewPlanes() = planes; }

void PresentScenePeriodicCall() { StandInCall("CPresentScene::PeriodicCall"); }

void CInputMonitor::Report(const char* kind) { StandInCall("CInputMonitor::Report %s", kind); }

CInputMonitor* GetInputMonitor() {
  static CInputMonitor s_monitor;
  return &s_monitor;
}
