#include "shared/gs_scene/scene_script.h"

#include "base/math/evm_vertex.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/scene_position.h"
#include "shared/gs_scene/walk_grid.h"
#include "shared/misc/game_script_bind.h"

namespace {

// The last successful grab: entries 1 .. count.
int32_t g_grabCount = 0;
uint32_t g_grabIds[SCENE_SCRIPT_GRAB_MAX + 1] = {0};

// Whether the walk line from the start tile to the point's tile is free.
bool LineClear(const IWalkGrid* grid, int startX, int startY, float x, float y) {
  int tx = 0, ty = 0;
  grid->WorldToTile(x, y, &tx, &ty);
  return grid->IsLineClear(startX, startY, tx, ty, 255);
}

int CreFaceGroundIsLine(lua_State* L) {
  const int argc = EvLua_GetTop(L);
  CGameCreature* creature = argc == 2 ? FindWorldCreature(EvScript_DoubleToInt32(EvLua_ToNumber(L, 1))) : nullptr;
  if (!creature) {
    EvLua_PushInt(L, 0);
    EvLua_PushInt(L, 0);
    EvLua_PushInt(L, 0);
    return 3;
  }
  const int distance = EvScript_DoubleToInt32(EvLua_ToNumber(L, 2));
  const EvVector3 position = creature->m_position;
  float rx = position.x, ry = position.y;
  CGameScene* scene = creature->GetScene();
  const IWalkGrid* grid = scene ? scene->GetWalkGrid() : nullptr;
  if (distance > 0 && grid) {
    int sx = 0, sy = 0;
    grid->WorldToTile(position.x, position.y, &sx, &sy);
    EvVector3 direction = creature->m_direction;
    direction.Normalize();
    creature->m_direction = direction;
    const float tx = position.x + direction.x * static_cast<float>(distance);
    const float ty = position.y + direction.y * static_cast<float>(distance);
    if (LineClear(grid, sx, sy, tx, ty)) {
      rx = tx, ry = ty;
    } else {
      int m = distance / 2, step = distance / 4;
      for (int i = 0; i < 3; ++i) {
        const float cx = position.x + direction.x * static_cast<float>(m);
        const float cy = position.y + direction.y * static_cast<float>(m);
        if (LineClear(grid, sx, sy, cx, cy)) {
          rx = cx, ry = cy;
          m += step;
        } else {
          m -= step;
        }
        step /= 2;
      }
    }
  }
  EvLua_PushInt(L, 1);
  EvLua_PushNumber(L, rx);
  EvLua_PushNumber(L, ry);
  return 3;
}

}  // namespace

int SceneScript_GetEctypeNpcCount(int creatureId, int npcResId) {
  if (npcResId <= 0) return 0;
  CGameCreature* creature = FindWorldCreature(creatureId);
  CGameScene* scene = creature ? creature->GetScene() : nullptr;
  if (!scene) return 0;
  struct Tally {
    const CGameScene* scene;
    int count;
  } tally{scene, 0};
  scene->ForEachObject(
      [](uint32_t id, CGameObject*, int32_t resId, void* data) {
        Tally* t = static_cast<Tally*>(data);
        CGameCreature* other = t->scene->FindCreature(id);
        if (other && other->IsNpc() && other->GetNpcResId() == resId) ++t->count;
      },
      npcResId, &tally);
  return tally.count;
}

int SceneScript_GrabAroundCreCount(int creatureId, int radius) {
  if (radius < 1 || radius > SCENE_SCRIPT_GRAB_RADIUS_MAX) return 0;
  CGameCreature* creature = FindWorldCreature(creatureId);
  CGameScene* scene = creature ? creature->GetScene() : nullptr;
  if (!scene) return 0;
  CGameCreature* found[SCENE_SCRIPT_GRAB_MAX];
  int32_t count = scene->GetCreaturesInRange(ScenePositionToInt(creature->m_position.x),
                                             ScenePositionToInt(creature->m_position.y), found,
                                             SCENE_SCRIPT_GRAB_MAX, radius, creature, 15);
  if (count < 0) count = 0;
  if (count > SCENE_SCRIPT_GRAB_MAX) count = SCENE_SCRIPT_GRAB_MAX;
  g_grabCount = count;
  for (int32_t i = 0; i < count; ++i) g_grabIds[i + 1] = static_cast<uint32_t>(found[i]->GetObjectId());
  return count;
}

int SceneScript_GetAroundCreResult(int index) {
  if (index < 1 || index > g_grabCount) return 0;
  return static_cast<int>(g_grabIds[index]);
}

int SceneScript_IsInSameScene(int first, int second) {
  CGameCreature* a = FindWorldCreature(first);
  CGameCreature* b = FindWorldCreature(second);
  if (!a || !b || !a->GetScene() || !b->GetScene()) return 0;
  return a->GetScene()->GetObjectId() == b->GetScene()->GetObjectId() ? 1 : 0;
}

int SceneScript_GetSceneIdByCreature(int creatureId) {
  CGameCreature* creature = FindWorldCreature(creatureId);
  return creature && creature->GetScene() ? creature->GetScene()->GetObjectId() : 0;
}

void RegisterSceneScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  EvLua_PushCFunction(L, &CreFaceGroundIsLine);
  EvLua_SetGlobal(L, "CreFaceGroundIsLine");
  gsbind::Publish(L, "GetEctypeNpcCount", &SceneScript_GetEctypeNpcCount);
  gsbind::Publish(L, "GrabAroundCreCount", &SceneScript_GrabAroundCreCount);
  gsbind::Publish(L, "GetAroundCreResult", &SceneScript_GetAroundCreResult);
  gsbind::Publish(L, "IsInSameScene", &SceneScript_IsInSameScene);
  gsbind::Publish(L, "GetSceneIdByCreature", &SceneScript_GetSceneIdByCreature);
}
