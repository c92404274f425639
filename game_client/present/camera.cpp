#include "present/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "base/math/ev_camera.h"
#include "client_events.h"
#include "evplat/win32/kernel.h"
#include "game_client.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "graph/window.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "present/present_scene.h"
#include "scene/tsl_env_skybox.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_scene/gs_scene.h"

EV_OBJECT_IMPLEMENT(CCamera, ev_base::EvObject, 0, nullptr)

EvEvent g_evCameraTurnLeft("CameraTurnLeft", "ii", ED_KEY_COMMAND);
EvEvent g_evCameraTurnRight("CameraTurnRight", "ii", ED_KEY_COMMAND);
EvEvent g_evCameraNear("CameraNear", "ii", ED_KEY_COMMAND);
EvEvent g_evCameraFar("CameraFar", "ii", ED_KEY_COMMAND);

bool CCamera::s_bFailInit = false;
CCamera::SKeys CCamera::s_keys;

namespace {

const char kSection[] = "camera";
const char kGraph[] = "Graph";
// Read once from the role file and never written back.
const char* const kReadOnceKeys[] = {"FOV",         "Aspect",         "Near",           "Far",
                                     "UpOffset",    "MinRotateX",     "MaxRotateX",     "LockMinRotateX",
                                     "LockMaxRotateX", "MinDistance", "MaxDistance",    "DefaultYaw",
                                     "DefaultRoll", "DefaultDistance", "MinRoll",       "MaxRoll"};
const float kDefaultNear = 3.0f, kDefaultFar = 5000.0f;
const float kReviewDistance = 300.0f, kReviewSpeed = 12.0f;

ev_base::EvIni* RoleSettings() {
  CGameClient* client = GetGameClient();
  return client ? &client->GetUserSettings() : nullptr;
}
ev_base::EvIni* CommonSettings() {
  CGameClient* client = GetGameClient();
  return client ? &client->GetSettings() : nullptr;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

EvVector3 Cross(const EvVector3& a, const EvVector3& b) {
  return EvVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
EvVector3 Along(const EvVector3& p, const EvVector3& d, float s) {
  return EvVector3(p.x + d.x * s, p.y + d.y * s, p.z + d.z * s);
}

}  // namespace

CCamera::CCamera()
    : m_pCamera(nullptr),
      m_pPresent(nullptr),
      m_vTarget(0.0f, 0.0f, 0.0f),
      m_fRotateZ(45.0f),
      m_fRotateX(45.0f),
      m_fDistance(300.0f),
      m_fWantDistance(0.0f),
      m_dwRestoreStart(0),
      m_fRestoreGap(0.0f),
      m_bAutoRotate(0),
      m_fAutoRotateTarget(0.0f),
      m_fAutoRotateSpeed(12.0f) {}

CCamera::~CCamera() {}

float CCamera::Normalize(float v) {
  if (v >= 360.0f || v < 0.0f) v -= std::floor(v / 360.0f) * 360.0f;
  // A value a hair below 0 rounds up to 360 in floats.
  return v >= 360.0f ? 0.0f : v;
}

int32_t CCamera::Init(CPresent* present) {
  if (s_bFailInit) return 0;
  if (!present) {
    present_detail::LogProcessError("pPresent", 62, "CCamera::Init");
    return 0;
  }
  m_pPresent = present;
  CGameClient* client = GetGameClient();
  m_pCamera = client ? &client->GetCamera() : nullptr;
  if (!m_pCamera) {
    present_detail::LogProcessError("m_pCamera", 67, "CCamera::Init");
    return 0;
  }
  FreeAllSubscriptions(this);
  ev_base::EvEventBroadcast* broadcast = g_pEvBase ? GetEventBroadcast() : nullptr;
  if (!broadcast) return 1;
  const struct {
    const EvEvent* event;
    EvEventHandler handler;
  } kSubscriptions[] = {
      {&g_evCameraTurnLeft, EV_HANDLER(&CCamera::Event_TurnLeft)},
      {&g_evCameraTurnRight, EV_HANDLER(&CCamera::Event_TurnRight)},
      {&g_evCameraNear, EV_HANDLER(&CCamera::Event_Near)},
      {&g_evCameraFar, EV_HANDLER(&CCamera::Event_Far)},
      {&g_evWindowKeyUp, EV_HANDLER(&CCamera::Event_WindowKeyUp)},
      {&g_evSetUser, EV_HANDLER(&CCamera::Event_SetUser)},
      {&g_evConfigChange, EV_HANDLER(&CCamera::Event_ConfigChange)},
  };
  for (const auto& s : kSubscriptions) broadcast->Subscribe(s.event, this, s.handler);
  return 1;
}

int32_t CCamera::Shutdown() {
  SaveConfig();
  FreeAllSubscriptions(this);
  m_pCamera = nullptr;
  m_pPresent = nullptr;
  return 1;
}

// ---- settings --------------------------------------------------------------------

void CCamera::LoadConfig() {
  if (ev_base::EvIni* role = RoleSettings()) {
    const struct {
      const char* key;
      float* value;
    } kFloats[] = {
        {"FOV", &m_Config.fFOV},
        {"Aspect", &m_Config.fAspect},
        {"Near", &m_Config.fNear},
        {"Far", &m_Config.fFar},
        {"UpOffset", &m_Config.fUpOffset},
        {"MinRotateX", &m_Config.fMinRotateX},
        {"MaxRotateX", &m_Config.fMaxRotateX},
        {"LockMinRotateX", &m_Config.fLockMinRotateX},
        {"LockMaxRotateX", &m_Config.fLockMaxRotateX},
        {"MinDistance", &m_Config.fMinDistance},
        {"MaxDistance", &m_Config.fMaxDistance},
    };
    for (const auto& f : kFloats) role->GetFloat(kSection, f.key, *f.value);
    for (const char* key : kReadOnceKeys) role->DeleteItem(kSection, key);
    role->GetFloat(kSection, "RotateZ", m_fRotateZ);
    role->GetFloat(kSection, "RotateX", m_fRotateX);
    role->GetFloat(kSection, "Distance", m_fDistance);
    m_fRotateX = Clamp(m_fRotateX, m_Config.fMinRotateX, m_Config.fMaxRotateX);
    m_fDistance = Clamp(m_fDistance, m_Config.fMinDistance, m_Config.fMaxDistance);
    int free = m_Config.nFree;
    if (role->GetInt(kSection, "Free", free)) m_Config.nFree = free;
  }
  int level = 1;
  if (ev_base::EvIni* common = CommonSettings()) {
    int lock = m_Config.nCameraLock;
    if (common->GetInt(kGraph, "CameraLock", lock)) m_Config.nCameraLock = lock;
    common->GetInt(kGraph, "ViewDistance", level);
  }
  if (ev_graph::EvgDevice* device = EvGraph_GetDevice()) {
    if (device->m_iDisplayHeight > 0)
      m_Config.fAspect = static_cast<float>(device->m_iDisplayWidth) / static_cast<float>(device->m_iDisplayHeight);
  }
  // The scene system's camera tables give the planes of the level.
  float nearPlane = kDefaultNear, farPlane = kDefaultFar;
  if (const CGsScene* system = FindGsScene()) {
    nearPlane = static_cast<float>(system->GetCameraNear(level));
    farPlane = static_cast<float>(system->GetCameraFar(level));
  }
  if (m_pCamera) {
    m_pCamera->SetProjection(m_Config.fFOV * DEG, m_Config.fAspect, nearPlane, farPlane);
    Apply();
    m_pCamera->m_fHeight = m_Config.fUpOffset;
  }
  // The sky stays inside the far plane.
  if (CPresentScene* scene = m_pPresent ? m_pPresent->GetScene() : nullptr)
    if (TslEnvSkyBox* sky = scene->GetSky(0)) sky->BuildBand(farPlane - SKY_MARGIN);
}

void CCamera::SaveConfig() {
  ev_base::EvIni* role = RoleSettings();
  if (!role) return;
  const struct {
    const char* key;
    float value;
  } kViews[] = {{"RotateZ", m_fRotateZ}, {"RotateX", m_fRotateX}, {"Distance", m_fDistance}};
  for (const auto& v : kViews) {
    if (!role->FindItem(kSection, v.key)) continue;
    char text[64];
    snprintf(text, sizeof(text), "%f", v.value);
    role->SetString(kSection, v.key, text);
  }
}

void CCamera::Event_ConfigChange(const char* section) {
  if (!section || (section[0] != '\0' && strcmp(section, kGraph) != 0)) return;
  ev_base::EvIni* common = CommonSettings();
  if (!common) return;
  const int32_t before = m_Config.nCameraLock;
  int lock = before;
  if (common->GetInt(kGraph, "CameraLock", lock)) m_Config.nCameraLock = lock;
  if (before == 0 && m_Config.nCameraLock != 0) {
    m_fRotateX = m_Config.fLockMinRotateX;
    m_fDistance = m_Config.fMaxDistance;
    m_fWantDistance = m_Config.fMaxDistance;
  }
}

void CCamera::Event_SetUser(CGameCreature* creature) {
  if (creature) LoadConfig();
}

// ---- keys ------------------------------------------------------------------------

void CCamera::_Hold(int32_t& flag, int32_t trigger) {
  if (trigger == 1) flag = 1;
  else if (trigger == 2) flag = 0;
}

void CCamera::Event_TurnLeft(int32_t trigger, int32_t value) {
  _Hold(s_keys.bTurnLeft, trigger);
  m_Config.nRotateStep = value;
}
void CCamera::Event_TurnRight(int32_t trigger, int32_t value) {
  _Hold(s_keys.bTurnRight, trigger);
  m_Config.nRotateStep = value;
}
void CCamera::Event_Near(int32_t trigger, int32_t value) {
  _Hold(s_keys.bNear, trigger);
  m_Config.nZoomStep = value;
}
void CCamera::Event_Far(int32_t trigger, int32_t value) {
  _Hold(s_keys.bFar, trigger);
  m_Config.nZoomStep = value;
}
void CCamera::Event_WindowKeyUp(ev_graph::EvWindow*, uint8_t) {
  s_keys.bTurnLeft = s_keys.bTurnRight = s_keys.bNear = s_keys.bFar = 0;
}

// ---- moving ----------------------------------------------------------------------

void CCamera::Zoom(int32_t delta) {
  m_fDistance = Clamp(m_fDistance - static_cast<float>(delta) * 0.2f, m_Config.fMinDistance, m_Config.fMaxDistance);
  m_fWantDistance = m_fDistance;
}

void CCamera::Rotate(int32_t, int32_t, int32_t dx, int32_t dy) {
  m_fRotateZ += static_cast<float>(dx) / 5.0f;
  if (m_Config.nCameraLock == 0 || m_Config.nFree != 0) m_fRotateX -= static_cast<float>(dy) / 5.0f;
  if (m_Config.nCameraLock != 0) m_fRotateX = Clamp(m_fRotateX, m_Config.fLockMinRotateX, m_Config.fLockMaxRotateX);
  m_fRotateX = Clamp(m_fRotateX, m_Config.fMinRotateX, m_Config.fMaxRotateX);
}

int32_t CCamera::StartAutoRotate(float targetYaw, float speed) {
  m_fAutoRotateTarget = Normalize(targetYaw);
  if (speed >= 360.0f) speed = std::fmod(speed, 360.0f);
  else if (speed <= 0.0f) speed = -Normalize(-speed);
  m_fAutoRotateSpeed = speed;
  m_bAutoRotate = 1;
  return 1;
}

int32_t CCamera::SetWantDistance(float distance) {
  m_fWantDistance = distance;
  m_dwRestoreStart = 0;
  return 1;
}

void CCamera::Review() {
  StartAutoRotate(0.0f, m_fRotateZ < 180.0f ? -kReviewSpeed : kReviewSpeed);
  SetWantDistance(kReviewDistance);
}

void CCamera::GetWalkDirection(EvVector3& out) const {
  const EvVector3 right = m_pCamera ? m_pCamera->m_vRight : EvVector3(1.0f, 0.0f, 0.0f);
  out = Cross(right, EvVector3(0.0f, 0.0f, 1.0f));
}

int32_t CCamera::_AutoRotateTick(uint32_t dt) {
  if (!m_bAutoRotate) return 0;
  const float step = 30.0f * static_cast<float>(dt) * m_fAutoRotateSpeed / 1000.0f;
  const float remaining = Normalize(m_fAutoRotateTarget - m_fRotateZ);
  if (std::fabs(step) >= remaining) {
    m_fRotateZ = m_fAutoRotateTarget;
    m_bAutoRotate = 0;
    return 1;
  }
  // Turning the other way the wrap past the target leaves a small remainder.
  const float yaw = Normalize(m_fRotateZ + step);
  if (Normalize(m_fAutoRotateTarget - yaw) <= std::fabs(step)) {
    m_fRotateZ = m_fAutoRotateTarget;
    m_bAutoRotate = 0;
  } else {
    m_fRotateZ = yaw;
  }
  return 1;
}

int32_t CCamera::Tick(uint32_t dt, const EvVector3& focus) {
  if (!_AutoRotateTick(dt)) {
    if (s_keys.bTurnLeft || s_keys.bTurnRight || s_keys.bNear || s_keys.bFar) {
      s_keys.dwAccum += dt;
      if (s_keys.dwAccum > KEY_STEP_MS) {
        s_keys.dwAccum = 0;
        if (s_keys.bNear) Zoom(m_Config.nZoomStep);
        else if (s_keys.bFar) Zoom(-m_Config.nZoomStep);
        else if (s_keys.bTurnRight) m_fRotateZ -= static_cast<float>(m_Config.nRotateStep) / 5.0f;
        else if (s_keys.bTurnLeft) m_fRotateZ += static_cast<float>(m_Config.nRotateStep) / 5.0f;
      }
    }
    const float dx = focus.x - m_vTarget.x, dy = focus.y - m_vTarget.y, dz = focus.z - m_vTarget.z;
    if (std::fabs(dx) > 0.00001f || std::fabs(dy) > 0.00001f || std::fabs(dz) > 0.00001f) {
      if (std::sqrt(dx * dx + dy * dy + dz * dz) > FOLLOW_JUMP)
        m_vTarget = focus;
      else
        m_vTarget = EvVector3(m_vTarget.x + dx * FOLLOW_RATE, m_vTarget.y + dy * FOLLOW_RATE,
                              m_vTarget.z + dz * FOLLOW_RATE);
      if (m_pCamera) m_pCamera->SetFocus(m_vTarget);
    }
  }
  Apply();
  return 1;
}

void CCamera::Apply() {
  m_fRotateZ = Normalize(m_fRotateZ);
  m_fRotateX = Normalize(m_fRotateX);
  bool rebuilt = false;
  if (m_pCamera) {
    const float yaw = m_fRotateZ * DEG, pitch = m_fRotateX * DEG;
    const bool same = m_applied.bValid && m_pCamera->m_fYaw == yaw && m_pCamera->m_fPitch == pitch &&
                      m_applied.fYaw == yaw && m_applied.fPitch == pitch &&
                      m_applied.fHeight == m_pCamera->m_fHeight && m_applied.vFocus.x == m_pCamera->m_vFocus.x &&
                      m_applied.vFocus.y == m_pCamera->m_vFocus.y && m_applied.vFocus.z == m_pCamera->m_vFocus.z &&
                      std::memcmp(&m_applied.matView, &m_pCamera->m_matView, sizeof(EvMatrix4)) == 0;
    if (!same) {
      // Yaw and pitch set together: one rebuild instead of one each.
      m_pCamera->m_fYaw = yaw;
      m_pCamera->m_fPitch = pitch;
      m_pCamera->Update();
      rebuilt = true;
    }
  }
  _CollisionDetect();
  if (m_pCamera) {
    if (rebuilt || m_pCamera->m_fDistance != m_fDistance) m_pCamera->SetDistance(m_fDistance);
    m_applied.bValid = true;
    m_applied.fYaw = m_pCamera->m_fYaw;
    m_applied.fPitch = m_pCamera->m_fPitch;
    m_applied.fHeight = m_pCamera->m_fHeight;
    m_applied.vFocus = m_pCamera->m_vFocus;
    m_applied.matView = m_pCamera->m_matView;
  }
}

bool CCamera::_CollisionDetect() {
  float nearest = NO_HIT;
  // Without an engine camera the probes are left out, not the player's fade.
  bool result = true;
  if (!m_pCamera) {
    present_detail::LogProcessError("m_pCamera", 467, "CCamera::_CollisionDetect");
    result = false;
  }
  CPresentScene* scene = m_pPresent && m_pCamera ? m_pPresent->GetScene() : nullptr;
  if (scene) {
    const EvVector3 head(m_vTarget.x, m_vTarget.y, m_vTarget.z + m_Config.fUpOffset);
    // The view's back axis: the centre ray reversed, from the head towards
    // the camera.
    EvVector3 dir = m_pCamera->m_vBack;
    dir.Normalize();
    const EvVector3 side = Cross(dir, EvVector3(0.0f, 0.0f, 1.0f));
    EvVector3 a(1.0f, 0.0f, 0.0f), b(0.0f, 1.0f, 0.0f);
    if (side.x != 0.0f || side.y != 0.0f || side.z != 0.0f) {
      a = side;
      b = Cross(side, dir);
    }
    const EvVector3 starts[5] = {head, Along(head, a, PROBE_OFFSET), Along(head, a, -PROBE_OFFSET),
                                 Along(head, b, PROBE_OFFSET), Along(head, b, -PROBE_OFFSET)};
    bool hit = false;
    for (int i = 0; i < 5; ++i) {
      float distance = NO_HIT;
      int32_t tx = 0, ty = 0;
      TslObject* object = nullptr;
      if (!scene->PickRay(starts[i], dir, &distance, &tx, &ty, PICK_FLAGS, &object)) distance = NO_HIT;
      if (i == 0) hit = distance < NO_HIT;
      nearest = std::min(nearest, distance);
    }
    if (hit) {
      if (nearest < m_fDistance) {
        m_dwRestoreStart = 0;
        if (m_fWantDistance < m_fDistance) m_fWantDistance = m_fDistance;
        m_fDistance = nearest;
      } else if (m_fDistance < m_fWantDistance) {
        m_fDistance = std::min(m_fWantDistance, nearest);
      }
    } else if (m_fDistance < m_fWantDistance) {
      // The clock is read only while the camera eases back out.
      const uint32_t now = timeGetTime();
      if (!m_dwRestoreStart) {
        m_dwRestoreStart = now;
        m_fRestoreGap = m_fWantDistance - m_fDistance;
      } else {
        const float t = static_cast<float>(now - m_dwRestoreStart) / static_cast<float>(RESTORE_MS);
        if (t >= 1.0f) {
          m_dwRestoreStart = 0;
          m_fDistance = m_fWantDistance;
        } else {
          m_fDistance = m_fWantDistance - m_fRestoreGap + m_fRestoreGap * std::sin(t * 3.14159265f / 2.0f);
        }
      }
    }
    if (nearest < m_fDistance) {
      // A side ray alone may pull the camera in; the distance the player
      // chose is kept all the same, or it would never ease back out.
      if (m_fWantDistance < m_fDistance) m_fWantDistance = m_fDistance;
      m_fDistance = nearest;
    }
  }
  // The player's own model fades as the camera comes very close.
  CGameUser* user = GetUser();
  CPresentCreature* creature =
      user && m_pPresent ? m_pPresent->FindPresentCreature(static_cast<uint32_t>(user->GetObjectId())) : nullptr;
  if (creature) {
    float alpha = std::min(m_fDistance / FADE_DISTANCE, 1.0f);
    if (user->m_privLevel != 0 && !user->m_bGmShow) alpha = 0.5f;
    creature->SetVisible(alpha);
  }
  return result;
}

CCamera* GetCamera() {
  static CCamera s_camera;
  return &s_camera;
}
