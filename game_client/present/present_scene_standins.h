// Stand-ins of what the present scene reaches outside the presentation core
// until those subsystems exist: the scene
// system's model-load budget. Each keeps
// the interface the present scene calls, under the name of what fills it later; what a test must steer is a plain
// switch or registry here, and the calls that only show something go to the
// stand-in call log. Nothing here fails loudly: a missing entry is null or 0.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "scene/tsl_obj_actor.h"

class EV_ActorInstance;
class TslScene;

// ---- scene system ----
// The per-frame model-load budget: the scene system's when it has started,
// else the one set here.
enum { SCENE_MODEL_LOAD_BUDGET_DEFAULT = 2 };
int32_t GetSceneModelLoadBudget();
void SetSceneModelLoadBudget(int32_t budget);
