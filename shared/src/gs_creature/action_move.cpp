// The actions that move a creature: walking a found path (dragging the
// creatures it binds), placing, the melee snap and dash, the decelerating
// knock-back and the flight along an air route. Both ends run the same rules.
#include <algorithm>
#include <cmath>

#include "cre_internal.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_task/traffic_manager.h"

namespace {

const char* const kInit = "CObjectAction::_ActionInit";
const char* const kTick = "CObjectAction::_ActionTick";
constexpr float kDragDistance = 80.0f;
constexpr uint8_t kBlockMask = 255;
constexpr float kPi = 3.14159265358979f;

// Tile conversions of the scene's grid; a scene without one uses plain tiles.
void ToTile(const CGameScene* scene, float x, float y, int* tx, int* ty) {
  if (scene && scene->GetWalkGrid()) {
    scene->GetWalkGrid()->WorldToTile(x, y, tx, ty);
  } else {
    *tx = WalkTileOf(x);
    *ty = WalkTileOf(y);
  }
}

void TileCentre(const CGameScene* scene, int tx, int ty, float* x, float* y) {
  if (scene && scene->GetWalkGrid()) {
    scene->GetWalkGrid()->TileToWorld(tx, ty, x, y);
  } else {
    *x = WalkTileCentre(tx);
    *y = WalkTileCentre(ty);
  }
}

bool LineClear(const CGameScene* scene, float x0, float y0, float x1, float y1) {
  if (!scene || !scene->GetWalkGrid()) return true;
  int ax, ay, bx, by;
  ToTile(scene, x0, y0, &ax, &ay);
  ToTile(scene, x1, y1, &bx, &by);
  return scene->GetWalkGrid()->IsLineClear(ax, ay, bx, by, kBlockMask);
}

float Dist2D(float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0, dy = y1 - y0;
  return std::sqrt(dx * dx + dy * dy);
}

float Dist3D(const EvVector3& a, const EvVector3& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

EvVector3 Normalised(const EvVector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f) return v;
  return EvVector3(v.x / length, v.y / length, v.z / length);
}

// Moves the creature `step` toward the point.
void StepToward(CGameCreature* cre, float x, float y, float step, float distance) {
  const float f = step / distance;
  cre->SetPosition(cre->m_position.x + (x - cre->m_position.x) * f,
                   cre->m_position.y + (y - cre->m_position.y) * f);
}

}  // namespace

// ---- move-to ----

bool MoveTo_Begin(CGameCreature* cre, CActionMoveTo* a) {
  CGameScene* scene = cre->m_pScene;
  if (!scene) {
    CreLogProcessError("m_pGameCre->m_scene", __LINE__, kInit);
    return false;
  }
  cre->FaceTo(a->m_targetX, a->m_targetY);
  int sx, sy, tx, ty;
  ToTile(scene, cre->m_position.x, cre->m_position.y, &sx, &sy);
  ToTile(scene, a->m_targetX, a->m_targetY, &tx, &ty);
  a->m_pathNode = 0;
  // Already on the target's tile (an AI going home from home, a click under
  // the feet): there is nothing to walk, which is no fault.
  if (sx == tx && sy == ty) return false;
  const int distance = a->m_nSerial == ACTION_SERIAL_LONG_SEARCH ? 60 : 20;
  a->m_pPath = scene->FindPath(sx, sy, tx, ty, distance, 0, 1, 255);
  int x0, y0, x1, y1;
  CWalkPath* path = a->m_pPath.Get();
  if (!path || !path->IsValid() || !path->NextPoint(&x0, &y0) || !path->NextPoint(&x1, &y1)) {
    cre->OnMoveToFailed(sx, sy, tx, ty);
    // No way there (a blocked point, a wall between): the walk is refused,
    // which clicks and approaches meet in play; it is no program error.
    if (ev_base::EvLog* log = cre_internal::RootLog())
      log->Warn("LOG_PROCESS_ERROR(%s) at line %d in %s.\n", "pMoveto->m_pPath", __LINE__, kInit);
    return false;
  }
  a->m_segStartX = cre->m_position.x;
  a->m_segStartY = cre->m_position.y;
  TileCentre(scene, x1, y1, &a->m_wayX, &a->m_wayY);
  a->m_segLength = Dist2D(a->m_segStartX, a->m_segStartY, a->m_wayX, a->m_wayY);
  a->m_travelled = 0;
  return true;
}

bool MoveTo_Tick(CGameCreature* cre, CActionMoveTo* a, uint32_t dt) {
  CGameScene* scene = cre->m_pScene;
  if (!scene) {
    CreLogProcessError("m_pGameCre->m_scene", __LINE__, kTick);
    return false;
  }
  // The runner count belongs to an instance: walking outside one ends it.
  if (!cre->IsInEctype() && cre->IsKindOf(&CGameUser::ms_classType))
    static_cast<CGameUser*>(cre)->m_ectypeRunnerValue = 0;
  a->m_travelled += static_cast<float>(dt) * cre->GetMoveSpeed();
  bool arrived = false;
  while (a->m_segLength <= a->m_travelled) {
    a->m_segStartX = a->m_wayX;
    a->m_segStartY = a->m_wayY;
    CWalkPath* path = a->m_pPath.Get();
    if (!path || !path->IsValid()) {
      CreLogProcessError("pMoveto->m_pPath", __LINE__, kTick);
      return false;
    }
    int x, y;
    if (!path->NextPoint(&x, &y)) {
      arrived = true;
      a->m_bAlive = false;
      break;
    }
    TileCentre(scene, x, y, &a->m_wayX, &a->m_wayY);
    a->m_travelled -= a->m_segLength;
    a->m_segLength = Dist2D(a->m_segStartX, a->m_segStartY, a->m_wayX, a->m_wayY);
  }
  cre->FaceTo(a->m_wayX, a->m_wayY);
  if (!arrived) {
    const float f = a->m_travelled / a->m_segLength;
    cre->SetPosition(a->m_segStartX + f * (a->m_wayX - a->m_segStartX),
                     a->m_segStartY + f * (a->m_wayY - a->m_segStartY));
  } else {
    cre->SetPosition(a->m_wayX, a->m_wayY);
  }
  DragBoundCreatures(cre);
  return true;
}

void DragBoundCreatures(CGameCreature* mover) {
  CGameWorld* world = GetGameWorld();
  if (!world || mover->m_bound.empty()) return;
  float px = mover->m_position.x, py = mover->m_position.y;
  for (auto it = mover->m_bound.begin(); it != mover->m_bound.end();) {
    CGameCreature* bound = world->FindCreature(static_cast<uint32_t>(*it));
    if (!bound) {
      it = mover->m_bound.erase(it);
      continue;
    }
    ++it;
    if (Dist2D(bound->m_position.x, bound->m_position.y, mover->m_position.x, mover->m_position.y) <=
        kDragDistance)
      continue;
    if (!LineClear(mover->m_pScene, px, py, bound->m_position.x, bound->m_position.y)) {
      bound->SetPosition(px, py);
      continue;
    }
    const float vx = bound->m_position.x - px, vy = bound->m_position.y - py;
    const float length = std::sqrt(vx * vx + vy * vy);
    if (length != 0.0f)
      bound->SetPosition(px + vx * kDragDistance / length, py + vy * kDragDistance / length);
    px = bound->m_position.x;
    py = bound->m_position.y;
  }
}

// ---- set-pos ----

void SetPos_Tick(CGameCreature* cre, CActionSetPos* a) {
  if (CGameWorld* world = GetGameWorld()) {
    for (auto it = cre->m_bound.begin(); it != cre->m_bound.end();) {
      CGameCreature* bound = world->FindCreature(static_cast<uint32_t>(*it));
      if (!bound) {
        it = cre->m_bound.erase(it);
        continue;
      }
      bound->SetPosition(cre->m_position.x, cre->m_position.y);
      ++it;
    }
  }
  a->m_bAlive = false;
}

// ---- melee ----

bool Melee_Tick(CGameCreature* cre, CActionMelee* a, uint32_t dt) {
  if (!a->m_arrived) {
    if (a->m_moveMode == 1) {
      a->m_arrived = 1;
    } else if (a->m_moveMode == 2) {
      const float step = static_cast<float>(dt) * cre->GetMoveSpeed() * 6.0f;
      const float d = cre->GetDistance2D(a->m_targetX, a->m_targetY);
      if (d != 0.0f && step <= d && a->m_nElapsed < 2001)
        StepToward(cre, a->m_targetX, a->m_targetY, step, d);
      else
        a->m_arrived = 1;
    } else {
      CreLogProcessError("false", __LINE__, kTick);
      return false;
    }
    if (a->m_arrived) {
      a->m_nElapsed = 0;
      cre->SetPosition(a->m_targetX, a->m_targetY);
    }
  }
  if (a->m_arrived && a->m_nElapsed >= a->m_nDuration) a->m_bAlive = false;
  return true;
}

// ---- beaten down ----

bool BeatenDown_Begin(CGameCreature* cre, CActionBeatenDown* a) {
  if (!cre->m_pScene) {
    CreLogProcessError("m_pGameCre->m_scene", __LINE__, kInit);
    return false;
  }
  if (!LineClear(cre->m_pScene, cre->m_position.x, cre->m_position.y, a->m_destX, a->m_destY)) {
    CreLogProcessError("bLineClear", __LINE__, kInit);
    return false;
  }
  a->m_decel = 0.00128f;
  const float d = cre->GetDistance2D(a->m_destX, a->m_destY);
  a->m_speed = std::sqrt(d * 0.00256f);
  // A knock-back onto the creature's own point lasts no time at all.
  a->m_nDuration = a->m_speed > 0.0f ? static_cast<uint32_t>(2.0f * d / a->m_speed) : 0;
  return true;
}

void BeatenDown_Tick(CGameCreature* cre, CActionBeatenDown* a, uint32_t dt) {
  const float step = static_cast<float>(dt) * a->m_speed;
  const float d = cre->GetDistance2D(a->m_destX, a->m_destY);
  if (d == 0.0f || d < step || a->m_nElapsed > a->m_nDuration) {
    a->m_bAlive = false;
    return;
  }
  StepToward(cre, a->m_destX, a->m_destY, step, d);
  a->m_speed -= a->m_decel * static_cast<float>(dt);
  if (a->m_speed <= 0.0f) a->m_bAlive = false;
}

// ---- flight ----

bool Air_Begin(CGameCreature* cre, CActionAir* a) {
  if (a->m_routeId == 0) return true;
  if (!cre->m_pScene) {
    CreLogProcessError("m_pGameCre->m_scene", __LINE__, kInit);
    return false;
  }
  const std::vector<EvVector3>* path = FindAirPathPoints(a->m_routeId);
  if (!path) {
    CreLogProcessError("pPath", __LINE__, kInit);
    return false;
  }
  if (path->size() < 2) {
    CreLogProcessError("path.size() >= 2", __LINE__, kInit);
    return false;
  }
  a->m_pointIndex = 1;
  a->m_pointDistance = Dist3D(cre->m_position, (*path)[1]);
  const EvVector3& p0 = (*path)[0];
  const EvVector3& p1 = (*path)[1];
  a->m_direction = Normalised(EvVector3(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z));
  cre->SetDirection(a->m_direction);
  return true;
}

bool Air_Tick(CGameCreature* cre, CActionAir* a, uint32_t dt) {
  if (a->m_routeId == 0) return true;
  if (!cre->m_pScene) {
    CreLogProcessError("m_pGameCre->m_scene", __LINE__, kTick);
    return false;
  }
  if (cre->m_airRouteId == 0) {
    a->m_bAlive = false;
    return true;
  }
  const uint32_t t = std::min<uint32_t>(dt, 1000);
  float step = static_cast<float>(t) * cre->GetMoveSpeed();
  if (!a->m_straight) step *= (a->m_speedDelta + 10) / 100.0f + 1.0f;
  const std::vector<EvVector3>* path = FindAirPathPoints(a->m_routeId);
  if (!path) {
    CreLogProcessError("pPath", __LINE__, kTick);
    return false;
  }
  // An index read from a packet may lie outside the route.
  if (a->m_pointIndex < 1 || a->m_pointIndex >= path->size()) {
    CreLogProcessError("m_nCurPoint < path.size()", __LINE__, kTick);
    return false;
  }
  const EvVector3& pos = cre->m_position;
  EvVector3 next(pos.x + a->m_direction.x * step, pos.y + a->m_direction.y * step,
                 pos.z + a->m_direction.z * step);
  float d = Dist3D(next, (*path)[a->m_pointIndex]);
  if (d < 50.0f || d > a->m_pointDistance) {
    ++a->m_pointIndex;
    a->m_sincePoint = 0;
    if (a->m_pointIndex >= path->size()) {
      a->m_bAlive = false;
      return true;
    }
    d = Dist3D(next, (*path)[a->m_pointIndex]);
  }
  a->m_pointDistance = d;
  cre->SetDirection(a->m_direction);
  cre->SetPosition3(next.x, next.y, next.z);
  const EvVector3& target = (*path)[a->m_pointIndex];
  if (a->m_straight) {
    const EvVector3& prev = (*path)[a->m_pointIndex - 1];
    a->m_direction = Normalised(EvVector3(target.x - prev.x, target.y - prev.y, target.z - prev.z));
    return true;
  }
  const EvVector3 desired = Normalised(EvVector3(target.x - cre->m_position.x,
                                                 target.y - cre->m_position.y,
                                                 target.z - cre->m_position.z));
  float angle = std::fabs(std::atan2(a->m_direction.y, a->m_direction.x) - std::atan2(desired.y, desired.x));
  if (angle > kPi) angle = std::fabs(2.0f * kPi - angle);
  float f = (static_cast<float>(dt) / 1000.0f) * (kPi / 2.0f) * 0.67f / std::max(angle, 0.0000001f);
  f = std::min(std::max(f, 0.001f), 1.0f);
  a->m_direction = EvVector3(a->m_direction.x + (desired.x - a->m_direction.x) * f,
                             a->m_direction.y + (desired.y - a->m_direction.y) * f,
                             a->m_direction.z + (desired.z - a->m_direction.z) * f);
  // (direction x up) . desired, with up = (0, 0, 1).
  const float side = a->m_direction.y * desired.x - a->m_direction.x * desired.y;
  const int s = side > 0.0f ? 1 : -1;
  int32_t bank = a->m_bank;
  if (a->m_sincePoint < 200) {
    bank += s * 8 * static_cast<int32_t>(dt);
  } else if (bank >= 1) {
    bank -= static_cast<int32_t>(dt);
  } else if (bank < 0) {
    bank += static_cast<int32_t>(dt);
  }
  a->m_bank = static_cast<int16_t>(std::min(std::max(bank, -32768), 32767));
  a->m_sincePoint = static_cast<uint16_t>(std::min<uint32_t>(a->m_sincePoint + dt, 65535));
  a->m_direction = Normalised(a->m_direction);
  return true;
}
