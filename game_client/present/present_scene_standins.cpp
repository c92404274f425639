#include "present/present_scene_standins.h"

#include "gs_scene/gs_scene_clt.h"
#include "scene/tslb_scene.h"

// ---- scene system ----

namespace {
int32_t g_iModelLoadBudget = SCENE_MODEL_LOAD_BUDGET_DEFAULT;
}  // namespace

int32_t GetSceneModelLoadBudget() {
  // The scene system's "LoadObjMaxNumPreFrame" once it has read it.
  if (CGsSceneClt* system = GetGsSceneClt()) {
    const uint32_t budget = system->GetLoadObjMaxNumPreFrame();
    if (budget != CGsScene::LOAD_OBJ_UNSET) return budget > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(budget);
  }
  return g_iModelLoadBudget;
}
void SetSceneModelLoadBudget(int32_t budget) { g_iModelLoadBudget = budget; }

