// Keyboard walking: W, A, S and D walk the player in eight directions
// relative to the camera, 120 units at a time; releasing a key stops the
// walk.
#include <cmath>

#include "base/core/ev_log.h"
#include "local_user.h"
#include "present/present_scene.h"
#include "present/camera.h"
#include "present/present.h"
#include "present/user_operation.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/object_action.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"

namespace {

enum : uint8_t { KEY_W = 'W', KEY_A = 'A', KEY_S = 'S', KEY_D = 'D' };

const float kReissueDistance = 40.0f;  // a walk goes on until the player is this close to its target
const float kPullBackStep = 20.0f;     // a blocked target moves this much toward the player
const int kPullBackTries = 6;
const uint32_t kWalkMask = 255;

int32_t s_nKeyW = 0, s_nKeyA = 0, s_nKeyS = 0, s_nKeyD = 0;
int32_t s_nLastWalkDir = -1;
EvVector3 s_vLastWalkPos(0.0f, 0.0f, 0.0f);

bool IsMovingTo(CGameUser* user) {
  CObjectAction* action = user->GetObjectAction();
  return action && action->GetActionType() == ACT_MoveTo;
}

}  // namespace

namespace present_detail {

void ClearWalkKeys() { s_nKeyW = s_nKeyA = s_nKeyS = s_nKeyD = 0; }

void ClearWalkState() {
  ClearWalkKeys();
  s_nLastWalkDir = -1;
  s_vLastWalkPos = EvVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace present_detail

void CPresent::OnKeyDown(uint8_t key) {
  switch (key) {
    case KEY_W: s_nKeyW = 1, s_nKeyS = 0; break;
    case KEY_S: s_nKeyS = 1, s_nKeyW = 0; break;
    case KEY_A: s_nKeyA = 1, s_nKeyD = 0; break;
    case KEY_D: s_nKeyD = 1, s_nKeyA = 0; break;
    default: break;
  }
}

void CPresent::OnKeyUp(uint8_t key) {
  switch (key) {
    case KEY_W: s_nKeyW = 0; break;
    case KEY_S: s_nKeyS = 0; break;
    case KEY_A: s_nKeyA = 0; break;
    case KEY_D: s_nKeyD = 0; break;
    default: return;
  }
  CGameUser* user = GetUser();
  if (!user || !IsMovingTo(user)) return;
  user->GetObjectAction()->Set(ACT_Clear, 0);
  if (CPresentCreature* creature = FindPresentCreature(static_cast<uint32_t>(user->GetObjectId())))
    creature->StopPose("walk");
}

void CPresent::Event_ReturnToSelChar() { present_detail::ClearWalkKeys(); }

int32_t CPresent::_GetWalkDirection() const {
  if (s_nKeyW) {
    if (s_nKeyA) return 4;
    if (s_nKeyD) return 7;
    return 0;
  }
  if (s_nKeyS) {
    if (s_nKeyA) return 5;
    if (s_nKeyD) return 6;
    return 2;
  }
  if (s_nKeyA) return 1;
  if (s_nKeyD) return 3;
  return -1;
}

bool CPresent::IsWalkable(float x, float y) { return m_pScene && m_pScene->IsPassable(x, y, static_cast<uint8_t>(kWalkMask)); }

bool CPresent::_GetWalkPos(EvVector3& out) {
  CGameUser* user = GetUser();
  if (!user) return false;
  // B points from the view toward the camera, L to the camera's left.
  EvVector3 back;
  GetCamera()->GetWalkDirection(back);
  back.z = 0.0f;
  const float length = std::sqrt(back.x * back.x + back.y * back.y);
  if (length > 0.0f) back.x /= length, back.y /= length;
  const EvVector3 left(back.y, -back.x, 0.0f);

  const int32_t dir = _GetWalkDirection();
  if (dir == s_nLastWalkDir && IsMovingTo(user) &&
      user->GetDistance2D(s_vLastWalkPos.x, s_vLastWalkPos.y) >= kReissueDistance)
    return false;
  if (dir < 0) {
    s_nLastWalkDir = -1;
    s_vLastWalkPos = EvVector3(0.0f, 0.0f, 0.0f);
    return false;
  }

  const EvVector3 p = user->m_position;
  const float s = WALK_STEP;
  const EvVector3 ahead(p.x - s * back.x, p.y - s * back.y, p.z);
  const EvVector3 behind(p.x + s * back.x, p.y + s * back.y, p.z);
  const EvVector3 toLeft(p.x + s * left.x, p.y + s * left.y, p.z);
  const EvVector3 toRight(p.x - s * left.x, p.y - s * left.y, p.z);
  auto mid = [](const EvVector3& a, const EvVector3& b) {
    return EvVector3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
  };
  EvVector3 target;
  switch (dir) {
    case 0: target = ahead; break;
    case 1: target = toLeft; break;
    case 2: target = behind; break;
    case 3: target = toRight; break;
    case 4: target = mid(ahead, toLeft); break;
    case 5: target = mid(toLeft, behind); break;
    case 6: target = mid(behind, toRight); break;
    default: target = mid(toRight, ahead); break;
  }
  EvVector3 step(target.x - p.x, target.y - p.y, target.z - p.z);
  const float stepLength = std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z);
  if (stepLength > 0.0f) step.x /= stepLength, step.y /= stepLength, step.z /= stepLength;

  for (int i = 0; i < kPullBackTries && !IsWalkable(target.x, target.y); ++i) {
    target.x -= kPullBackStep * step.x;
    target.y -= kPullBackStep * step.y;
    target.z -= kPullBackStep * step.z;
  }
  if (IsWalkable(target.x, target.y)) {
    s_nLastWalkDir = dir;
    s_vLastWalkPos = target;
    out = target;
    return true;
  }
  int32_t tx = 0, ty = 0;
  if (m_pScene) m_pScene->WorldToTile(target.x, target.y, tx, ty);
  if (ev_base::EvLog* log = present_detail::Log()) log->Warn("can not get walk pos: %d %d\n", tx, ty);
  return false;
}
