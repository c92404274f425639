// The present system's mouse: which creature lies under the pointer (picked
// on the 100 ms timer, not every frame), the hover mark and its events, the
// "Mouse" events on a creature or on the ground, the ground cursor, the area
// marks of the area cursors, and the cursor held in place while the right
// button turns the camera (the 200 ms timer).
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/math/evm_collision.h"
#include "base/math/evm_matrix.h"
#include "evplat/win32/kernel.h"
#include "evplat/win32/user.h"
#include "game_client.h"
#include "game_cursor.h"
#include "game_main.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "graph/window.h"
#include "present/camera.h"
#include "present/present.h"
#include "present/user_operation.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "present/present_scene.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"

EvEvent g_evMouse("Mouse", "iip", ED_LOCAL);
EvEvent g_evMouseMoveOnCre("MouseMoveOnCre", "p", ED_LOCAL);

using present_detail::LogProcessError;

namespace {

const char kHitTest[] = "CPresent::_HitTest";
const char kOnMouse[] = "CPresent::_OnMouse";
const char kPointEffect[] = "eff_point";

// Pending right press (0 none), where the cursor was then, and the last drag.
uint32_t s_dwRPressTime = 0;
POINT s_ptSavedCursor = {0, 0};
int32_t s_nSavedMouseX = 0, s_nSavedMouseY = 0;
int32_t s_nLastRDragX = 0, s_nLastRDragY = 0;

// The ground point a test put under the mouse, used instead of the scene.
bool s_bPickOverride = false, s_bPickHit = false;
EvVector3 s_vPick(0.0f, 0.0f, 0.0f);

void Broadcast(EvEvent* event, CGameCreature* gameCre) { present_detail::Broadcast1(event, EvArg('p', gameCre)); }

ev_graph::EvWindow* MainWindow() {
  CGameClient* client = GetGameClient();
  return client ? client->GetWindow() : nullptr;
}

int32_t CursorKind() {
  CGameCursor* cursor = GetGameCursor();
  return cursor ? cursor->GetCurrentKind() : game_cursor_none;
}
void SetCursorKind(int32_t kind) {
  if (CGameCursor* cursor = GetGameCursor()) cursor->SetCursor(static_cast<uint32_t>(kind), nullptr, 0);
}
bool IsAoeCursor(int32_t kind) {
  return kind == game_cursor_aoe || kind == game_cursor_aoe_item || kind == game_cursor_cannotaoe;
}
// A widget that takes the mouse, as the desktop's own hover finds it: a
// shown one that takes no mouse events (the big scene label over the middle
// of the screen) leaves the world under it to the pointer.
bool UiUnderMouse() {
  ui::EvUiWidget* widget = nullptr;
  const bool hit =
      ui::EvUiGetDesktop().PickWidget(&widget, nullptr, ui::UIFLAG_MOUSEEVENT, nullptr, nullptr) && widget;
  if (widget) widget->Release();
  return hit;
}
bool RightHeld() {
  ev_graph::EvWindow* window = MainWindow();
  return window && window->m_bRButton;
}

// Puts the pointer back where the right press found it.
void RestoreCursor() {
  if (ev_graph::EvWindow* window = MainWindow()) {
    window->m_iLastMouseX = s_nSavedMouseX;
    window->m_iLastMouseY = s_nSavedMouseY;
  }
  SetCursorPos(s_ptSavedCursor.x, s_ptSavedCursor.y);
}

// An NPC that offers services is easier to point at: its hits count as
// nearer by this much.
const float kServiceNpcBonus = 20.0f;

bool OffersServices(const CPresentCreature* creature) {
  CGameCreature* gameCre = creature->m_pGameCre;
  const SNpc* row = gameCre ? gameCre->GetNpcRes() : nullptr;
  return row && !row->Func.empty();
}

// The actor's hit mesh: "hs_mousehit", else "hd_mousehit", else null.
EV_SkinInstance* FindHitMesh(EV_ActorInstance* actor) {
  EV_SkinInstance* mesh = actor->FindSkin("hs_mousehit");
  return mesh ? mesh : actor->FindSkin("hd_mousehit");
}

// False only when the segment a-b surely misses the model box placed by
// `world`: it is tested against the box's world-aligned bounds, widened a
// little for rounding, so a miss may pass but a hit is never stopped. Most
// creatures lie far off the pick ray; this spares them the matrix inverse.
bool MayMeetBox(const EvVector3& a, const EvVector3& b, const SActorBox& box, const EvMatrix43& world) {
  float s0 = 0.0f, s1 = 1.0f;
  for (int k = 0; k < 3; ++k) {
    const float c = box.m_centre.x * world.row[0][k] + box.m_centre.y * world.row[1][k] +
                    box.m_centre.z * world.row[2][k] + world.row[3][k];
    const float e = std::fabs(box.m_half.x * world.row[0][k]) + std::fabs(box.m_half.y * world.row[1][k]) +
                    std::fabs(box.m_half.z * world.row[2][k]);
    const float pad = 0.01f + 1e-4f * (std::fabs(c) + e);
    const float lo = c - e - pad, hi = c + e + pad;
    const float d = b[k] - a[k];
    if (d == 0.0f) {
      if (a[k] < lo || a[k] > hi) return false;
      continue;
    }
    float t0 = (lo - a[k]) / d, t1 = (hi - a[k]) / d;
    if (t0 > t1) std::swap(t0, t1);
    // Written so that a NaN bound (a broken matrix) never rejects.
    if (t0 > s0) s0 = t0;
    if (t1 < s1) s1 = t1;
    if (s0 > s1) return false;
  }
  return true;
}

void AddPointMark(CPresentCreature* creature) {
  creature->AddEffect(kPointEffect, 1, "root", 0, true, nullptr, 1.0f);
}

}  // namespace

// ---- the pick --------------------------------------------------------------------

CPresentCreature* CPresent::_PickCreature(const EvVector3& origin, const EvVector3& direction) {
  struct SBoxHit {
    CPresentCreature* creature;
    float t;
  };
  std::vector<SBoxHit> boxHits;
  CPresentCreature* candidate = nullptr;
  float best = HIT_RANGE;
  const EvVector3 far(origin.x + direction.x * HIT_RANGE, origin.y + direction.y * HIT_RANGE,
                      origin.z + direction.z * HIT_RANGE);
  for (const auto& entry : m_mapPresentCre) {
    CPresentCreature* pPresentCre = entry.second;
    if (!pPresentCre) EvAssertFailed("pPresentCre", __FILE__, __LINE__);
    EV_ActorInstance* actor = pPresentCre->GetActor();
    if (!actor) EvAssertFailed("pPresentCre->GetActor()", __FILE__, __LINE__);
    if (!pPresentCre->IsNeedHitTest()) continue;

    EV_SkinInstance* mesh = FindHitMesh(actor);
    const SActorBox& box = actor->GetHitBox();
    if (!mesh && !MayMeetBox(origin, far, box, actor->GetWorldMatrix())) continue;

    EvMatrix43 inverse;
    EvMatrix43_Inverse(inverse, actor->GetWorldMatrix());
    EvVector3 p0, p1;
    EvVector3_MulMatrix43(p0, origin, inverse);
    EvVector3_MulMatrix43(p1, far, inverse);
    EvVector3 dir(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const float length = dir.Length();
    if (!(length > 0.0f)) continue;
    dir.Set(dir.x / length, dir.y / length, dir.z / length);

    float t = 0.0f;
    if (mesh) {
      if (!EvMesh_RayIntersect(*mesh, p0, dir, &t, false, nullptr)) continue;
      if (OffersServices(pPresentCre)) t -= kServiceNpcBonus;
      if (t < best) {
        best = t;
        candidate = pPresentCre;
      }
      continue;
    }
    const EvVector3 lo(box.m_centre.x - box.m_half.x, box.m_centre.y - box.m_half.y, box.m_centre.z - box.m_half.z);
    const EvVector3 hi(box.m_centre.x + box.m_half.x, box.m_centre.y + box.m_half.y, box.m_centre.z + box.m_half.z);
    // The box test answers a fraction of the segment; the pick compares
    // distances along the ray, the same unit the hit meshes answer in.
    float fraction = 0.0f;
    if (!EvCollision_SegmentBox(p0, p1, lo, hi, &fraction)) continue;
    t = fraction * length;
    if (OffersServices(pPresentCre)) t -= kServiceNpcBonus;
    boxHits.push_back({pPresentCre, t});
  }
  for (const SBoxHit& hit : boxHits) {
    if (hit.t < best) {
      best = hit.t;
      candidate = hit.creature;
    }
  }
  if (!candidate && !boxHits.empty()) candidate = boxHits.front().creature;
  return candidate;
}

void CPresent::_SetMouseOnCre(CPresentCreature* candidate) {
  if (candidate == m_pMouseOnCre) return;
  if (CPresentCreature* old = m_pMouseOnCre) {
    present_detail::g_setAreaMark.erase(old->m_dwCreatureId);
    old->RemoveEffect(kPointEffect, 0);
    if (!old->m_pGameCre)
      LogProcessError("pGameCre", __LINE__, kHitTest);
    else
      Broadcast(&g_evMouseMoveLeaveCre, old->m_pGameCre);
  }
  if (candidate) {
    if (!candidate->m_pGameCre) {
      LogProcessError("pGameCre", __LINE__, kHitTest);
    } else {
      AddPointMark(candidate);
      if (!present_detail::ScaleMarkToModel(candidate, kPointEffect)) LogProcessError("pModel", __LINE__, kHitTest);
      Broadcast(&g_evMouseMoveOnCre, candidate->m_pGameCre);
    }
  }
  m_pMouseOnCre = candidate;
}

void CPresent::_HitTest() {
  CPresentCreature* candidate = nullptr;
  EvVector3 origin, direction;
  if (!UiUnderMouse() && !IsAoeCursor(CursorKind()) && _GetPickRay(origin, direction))
    candidate = _PickCreature(origin, direction);
  _SetMouseOnCre(candidate);
}

bool CPresent::_GetPickRay(EvVector3& origin, EvVector3& direction) {
  ev_graph::EvgDevice* device = GetGraphDevice();
  if (!device) return false;
  device->GetPickRay(m_nMouseX, m_nMouseY, origin, direction);
  return true;
}

// ---- the ground --------------------------------------------------------------------

bool CPresent::_PickGroundRay(const EvVector3& origin, const EvVector3& direction, EvVector3* point,
                              uint32_t mask) {
  if (!m_pScene) return false;
  float distance = 0.0f;
  int32_t tx = 0, ty = 0;
  TslObject* object = nullptr;
  if (!m_pScene->PickRay(origin, direction, &distance, &tx, &ty, mask, &object)) return false;
  if (!(distance > 0.0f)) return false;
  if (point)
    point->Set(origin.x + direction.x * distance, origin.y + direction.y * distance,
               origin.z + direction.z * distance);
  return true;
}

bool CPresent::_PickGround(EvVector3* point, uint32_t mask) {
  if (s_bPickOverride) {
    if (s_bPickHit && point) *point = s_vPick;
    return s_bPickHit;
  }
  EvVector3 origin, direction;
  if (!m_pScene || !_GetPickRay(origin, direction)) return false;
  return _PickGroundRay(origin, direction, point, mask);
}

void CPresent::SetPickPoint(const EvVector3* point, bool override) {
  s_bPickOverride = override;
  s_bPickHit = point != nullptr;
  if (point) s_vPick = *point;
}

int32_t CPresent::PickGround(EvVector3* point, uint32_t flags) {
  if (!m_pScene) return 1;
  return _PickGround(point, flags) ? 1 : 0;
}

int32_t CPresent::_RefreshCursor() {
  if (!m_pScene) return 1;
  const int32_t kind = CursorKind();
  if (kind != game_cursor_normal && kind != game_cursor_cannotmove && kind != game_cursor_keep_walk) return 1;
  if (UiUnderMouse()) return 1;
  EvVector3 point(0.0f, 0.0f, 0.0f);
  if (!_PickGround(&point, GROUND_PICK_MASK)) return 0;
  if (!IsWalkable(point.x, point.y)) {
    SetCursorKind(game_cursor_cannotmove);
  } else {
    CUserOperation* operation = GetUserOperation();
    SetCursorKind(operation && operation->m_bKeepWalk ? game_cursor_keep_walk : game_cursor_normal);
  }
  return 1;
}

// ---- timers ------------------------------------------------------------------------

void CPresent::OnProcTimerTick(int32_t, int32_t user, int32_t) { OnTimer(0, static_cast<uintptr_t>(user)); }
void CPresent::OnProcTimerStart(int32_t, int32_t) {}
void CPresent::OnProcTimerEnd(int32_t, int32_t) {}

void CPresent::OnTimer(uint32_t, uintptr_t user) {
  if (user == HIT_TEST_TIMER_VALUE) {
    _HitTest();
    if (!m_pMouseOnCre) _RefreshCursor();
  } else if (user == DRAG_TIMER_VALUE) {
    ev_graph::EvWindow* window = MainWindow();
    if (window && window->m_bActive && window->m_bRButton && s_dwRPressTime) RestoreCursor();
  }
}

// ---- input -------------------------------------------------------------------------

void CPresent::OnMouseMove(int32_t x, int32_t y, int32_t, int32_t) {
  if (RightHeld()) return;
  m_nMouseX = x;
  m_nMouseY = y;
}

void CPresent::OnMouseRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  if (x == s_nLastRDragX && y == s_nLastRDragY) return;
  GetCamera()->Rotate(x, y, dx, dy);
  s_nLastRDragX = x;
  s_nLastRDragY = y;
  if (!RightHeld()) {
    m_nMouseX = x;
    m_nMouseY = y;
  }
}

void CPresent::OnMouseWheel(int32_t delta, int32_t, int32_t) { GetCamera()->Zoom(delta); }

int32_t CPresent::_OnMouse(int32_t event, int32_t, int32_t) {
  if (!m_pScene) return 1;
  bool click = true;
  if (event == MOUSE_RIGHT_DOWN) {
    s_dwRPressTime = timeGetTime();
  } else if (event == MOUSE_RIGHT_UP) {
    click = false;
    if (s_dwRPressTime) {
      const uint32_t pressed = s_dwRPressTime;
      s_dwRPressTime = 0;
      RestoreCursor();
      // Unsigned difference: a wrap of the ms counter does not turn a long
      // hold into a click.
      click = timeGetTime() - pressed <= CLICK_MS;
    }
  }
  if (click) {
    if (m_pMouseOnCre) {
      if (!m_pMouseOnCre->m_pGameCre) {
        LogProcessError("pGameCre", __LINE__, kOnMouse);
        return 0;
      }
      if (g_pEvBase && GetEventBroadcast())
        GetEventBroadcast()->BroadcastEvent3(&g_evMouse, EvArg('i', event), EvArg('i', 1),
                                             EvArg('p', m_pMouseOnCre->m_pGameCre));
    } else {
      EvVector3 point(0.0f, 0.0f, 0.0f);
      if (_PickGround(&point, GROUND_PICK_MASK) && g_pEvBase && GetEventBroadcast())
        GetEventBroadcast()->BroadcastEvent3(&g_evMouse, EvArg('i', event), EvArg('i', 2), EvArg('p', &point));
    }
  }
  if (event == MOUSE_LEFT_UP || event == MOUSE_RIGHT_UP) {
    if (CursorKind() != game_cursor_keep_walk) SetCursorKind(game_cursor_normal);
    if (click && m_pMouseOnCre) {
      if (!m_pMouseOnCre->m_pGameCre) {
        LogProcessError("pGameCre", __LINE__, kOnMouse);
        return 0;
      }
      Broadcast(&g_evMouseMoveOnCre, m_pMouseOnCre->m_pGameCre);
    }
  } else if (event == MOUSE_RIGHT_DOWN) {
    SetCursorKind(game_cursor_none);
    GetCursorPos(&s_ptSavedCursor);
    if (ev_graph::EvWindow* window = MainWindow()) {
      s_nSavedMouseX = window->m_iLastMouseX;
      s_nSavedMouseY = window->m_iLastMouseY;
    }
  }
  return 1;
}

void CPresent::Event_Mouse(int32_t button, int32_t targetKind, void* target) {
  if (IsAoeCursor(CursorKind())) return;
  if (button != MOUSE_LEFT_DOWN || targetKind != 2) return;
  const EvVector3* pPos = static_cast<const EvVector3*>(target);
  if (!pPos) EvAssertFailed("pPos", __FILE__, __LINE__);
  if (!m_pScene || !IsWalkable(pPos->x, pPos->y) || ui::EvUiGetDesktop().GetCaptureWidget()) return;
  m_pScene->AddEffect("eff_cursor", 0, *pPos, EvVector3(0.0f, 1.0f, 0.0f), true);
}

// ---- area marks --------------------------------------------------------------------

void CPresent::_TickAreaMarks() {
  std::set<uint32_t>& marks = present_detail::g_setAreaMark;
  const int32_t kind = CursorKind();
  if (kind == game_cursor_aoe || kind == game_cursor_aoe_item) {
    EvVector3 point(0.0f, 0.0f, 0.0f);
    if (!_PickGround(&point, GROUND_PICK_MASK)) return;
    CGameCursor* cursor = GetGameCursor();
    const int32_t radius = cursor ? cursor->GetGroundRange() : 0;
    for (const auto& entry : m_mapPresentCre) {
      CPresentCreature* creature = entry.second;
      if (!creature || !creature->IsNeedHitTest()) continue;
      const float dx = creature->m_vPos.x - point.x, dy = creature->m_vPos.y - point.y;
      const int32_t d = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
      if (d > radius) {
        marks.erase(creature->m_dwCreatureId);
        creature->RemoveEffect(kPointEffect, 0);
      } else if (marks.insert(creature->m_dwCreatureId).second) {
        AddPointMark(creature);
      }
    }
    return;
  }
  for (uint32_t id : marks) {
    CPresentCreature* creature = FindPresentCreature(id);
    if (creature && creature != m_pMouseOnCre) creature->RemoveEffect(kPointEffect, 0);
  }
  marks.clear();
}
