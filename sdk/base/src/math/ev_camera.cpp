#include "base/math/ev_camera.h"

#include <cmath>

#include "base/math/ev_math.h"
#include "evm_internal.h"

namespace ev_base {

EV_OBJECT_IMPLEMENT(EvCamera, EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvCameraFPS, EvCamera, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvCameraEditor, EvCamera, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvCamera3DMax, EvCamera, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvCameraGame, EvCamera, 0, nullptr)

EvCamera::EvCamera()
    : m_bOrtho(false),
      m_vPosition(0, 0, 0),
      m_vTarget(0, 0, 0),
      m_vUp(0, 0, 0),
      m_vRight(0, 0, 0),
      m_vBack(0, 0, 0),
      m_fFov(0),
      m_fAspect(0),
      m_fLeft(0),
      m_fRight(0),
      m_fTop(0),
      m_fBottom(0),
      m_fNear(0),
      m_fFar(0) {
  for (EvPlane& p : m_aPlanes) p = EvPlane(0, 0, 0, 0);
  m_matView.SetIdentity();
  m_matWorld.SetIdentity();
  m_matProj.SetIdentity();
  m_matViewProj.SetIdentity();
}

void EvCamera::SetProjection(float fov, float aspect, float zNear, float zFar) {
  m_bOrtho = false;
  m_fFov = fov;
  m_fAspect = aspect;
  m_fNear = zNear;
  m_fFar = zFar;
  m_matProj.SetIdentity();
  m_matProj.Perspective(fov, aspect, zNear, zFar);
  UpdateFrustum();
}

void EvCamera::SetOrtho(float left, float bottom, float right, float top, float zNear,
                        float zFar) {
  m_bOrtho = true;
  m_fLeft = left;
  m_fBottom = bottom;
  m_fRight = right;
  m_fTop = top;
  m_fNear = zNear;
  m_fFar = zFar;
  m_matProj.SetIdentity();
  m_matProj.Orthographic(left, right, top, bottom, zNear, zFar, true);
  UpdateFrustum();
}

void EvCamera::SetAspect(float aspect) {
  m_fAspect = aspect;
  if (!m_bOrtho) SetProjection(m_fFov, m_fAspect, m_fNear, m_fFar);
}

void EvCamera::SetOrthoMode(bool ortho) {
  m_bOrtho = ortho;
  if (ortho)
    SetOrtho(m_fLeft, m_fBottom, m_fRight, m_fTop, m_fNear, m_fFar);
  else
    SetProjection(m_fFov, m_fAspect, m_fNear, m_fFar);
}

void EvCamera::SetViewMatrix(const EvMatrix4& view) {
  m_matView = view;
  view.Inverse(m_matWorld);
  m_matWorld.GetRow(0, m_vRight);
  m_matWorld.GetRow(1, m_vUp);
  m_matWorld.GetRow(2, m_vBack);
  m_matWorld.GetRow(3, m_vPosition);
  m_matWorld.SetRow(3, EvVector3(0, 0, 0));
  UpdateFrustum();
}

void EvCamera::SetWorldMatrix(const EvMatrix4& world) {
  EvMatrix4 view;
  world.Inverse(view);
  SetViewMatrix(view);
}

void EvCamera::LookAt(const EvVector3& eye, const EvVector3& target, const EvVector3& up) {
  m_vPosition = eye;
  m_vTarget = target;
  m_vBack = evm::Sub(eye, target);
  m_vBack.Normalize();
  m_vRight = evm::Cross(up, m_vBack);
  m_vRight.Normalize();
  m_vUp = evm::Cross(m_vBack, m_vRight);
  EvMatrix4 view;
  view.SetIdentity();
  view.SetColumn(0, m_vRight);
  view.SetColumn(1, m_vUp);
  view.SetColumn(2, m_vBack);
  view.m[12] = -evm::Dot(m_vRight, eye);
  view.m[13] = -evm::Dot(m_vUp, eye);
  view.m[14] = -evm::Dot(m_vBack, eye);
  SetViewMatrix(view);
}

void EvCamera::ResetView() { m_matView.SetIdentity(); }

void EvCamera::GetCenterRay(EvVector3& origin, EvVector3& direction) const {
  EvMatrix4 inv;
  m_matView.Inverse(inv);
  inv.GetRow(3, origin);
  direction.Set(-inv.m[8], -inv.m[9], -inv.m[10]);
  direction.Normalize();
}

void EvCamera::UpdateFrustum() {
  EvMatrix4_MultiplyNoAlias(m_matViewProj, m_matView, m_matProj);
  const float* m = m_matViewProj.m;
  // Column k as (element (0,k), (1,k), (2,k), (3,k)).
  auto col = [m](int k, float* out) {
    out[0] = m[k];
    out[1] = m[4 + k];
    out[2] = m[8 + k];
    out[3] = m[12 + k];
  };
  float c0[4], c1[4], c2[4], c3[4];
  col(0, c0);
  col(1, c1);
  col(2, c2);
  col(3, c3);
  float p[6][4];
  for (int i = 0; i < 4; ++i) {
    p[0][i] = -(c3[i] + c0[i]);
    p[1][i] = -(c3[i] - c0[i]);
    p[2][i] = -(c3[i] - c1[i]);
    p[3][i] = -(c3[i] + c1[i]);
    p[4][i] = -c2[i];
    p[5][i] = -(c3[i] - c2[i]);
  }
  for (int k = 0; k < 6; ++k) {
    const float r = 1.0f / std::sqrt(p[k][0] * p[k][0] + p[k][1] * p[k][1] + p[k][2] * p[k][2]);
    m_aPlanes[k] = EvPlane(p[k][0] * r, p[k][1] * r, p[k][2] * r, p[k][3] * r);
  }
}

bool EvCamera::IsPointVisible(float x, float y, float z) const {
  const EvVector3 p(x, y, z);
  for (const EvPlane& plane : m_aPlanes)
    if (plane.Distance(p) > 0.0f) return false;
  return true;
}

bool EvCamera::IsSphereVisible(float x, float y, float z, float radius) const {
  const EvVector3 p(x, y, z);
  for (const EvPlane& plane : m_aPlanes)
    if (plane.Distance(p) > radius) return false;
  return true;
}

bool EvCamera::IsBoxVisible(const EvVector3& min, const EvVector3& max) const {
  for (const EvPlane& plane : m_aPlanes) {
    bool passed = false;
    for (int k = 0; k < 8 && !passed; ++k) {
      const EvVector3 corner((k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y,
                             (k & 4) ? max.z : min.z);
      if (plane.Distance(corner) <= 0.0f) passed = true;
    }
    if (!passed) return false;
  }
  return true;
}

bool EvCamera::IsBoundVisible(const EvVector3& halfExtents, const EvVector3& centreOffset,
                              const EvMatrix4& placement) const {
  const EvVector3 c(placement.m[12] + centreOffset.x, placement.m[13] + centreOffset.y,
                    placement.m[14] + centreOffset.z);
  return IsSphereVisible(c.x, c.y, c.z, halfExtents.Length());
}

// ---- rigs -----------------------------------------------------------------

namespace {

// The view is the inverse of the rig's camera world transform.
void ApplyWorld(EvCamera& camera, const EvMatrix4& world) {
  EvMatrix4 view;
  world.Inverse(view);
  camera.SetViewMatrix(view);
}

}  // namespace

EvCameraFPS::EvCameraFPS() : m_vEye(0, 0, 0), m_fPitch(0), m_fRoll(0), m_fYaw(0) {}

void EvCameraFPS::SetEye(const EvVector3& v) {
  m_vEye = v;
  Update();
}
void EvCameraFPS::AddPitch(float x) {
  m_fPitch -= x;
  Update();
}
void EvCameraFPS::AddRoll(float x) {
  m_fRoll -= x;
  Update();
}
void EvCameraFPS::AddYaw(float x) {
  m_fYaw += x;
  Update();
}

void EvCameraFPS::Update() {
  EvMatrix4 a, b, w;
  a.SetIdentity();
  a.SetColumn(0, m_vRight);
  a.SetColumn(1, m_vUp);
  a.SetColumn(2, m_vBack);
  b.SetIdentity();
  b.RotateY(m_fRoll);
  b.RotateZ(-m_fYaw);
  b.RotateX(m_fPitch);
  b.SetRow(3, m_vEye);
  a.Multiply(w, b);
  ApplyWorld(*this, w);
}

EvCameraEditor::EvCameraEditor() : m_vEye(0, 0, 0), m_fYaw(0), m_fPitch(0) {}

void EvCameraEditor::AddYaw(float x) {
  m_fYaw += x;
  Update();
}
void EvCameraEditor::AddPitch(float x) {
  m_fPitch += x;
  Update();
}
void EvCameraEditor::SetYaw(float x) {
  m_fYaw = x;
  Update();
}
void EvCameraEditor::SetPitch(float x) {
  m_fPitch = x;
  Update();
}
void EvCameraEditor::MoveBackward(float x) {
  m_vEye = evm::Add(m_vEye, evm::Mul(evm::Cross(m_vRight, EvVector3(0, 0, 1)), x));
  Update();
}
void EvCameraEditor::MoveRight(float x) {
  m_vEye = evm::Add(m_vEye, evm::Mul(m_vRight, x));
  Update();
}
void EvCameraEditor::MoveUp(float x) {
  m_vEye.z += x;
  Update();
}
void EvCameraEditor::SetHeight(float x) {
  m_vEye.z = x;
  Update();
}
void EvCameraEditor::SetEye(const EvVector3& v) {
  m_vEye = v;
  Update();
}

void EvCameraEditor::Update() {
  EvMatrix4 w;
  w.SetIdentity();
  w.SetRow(3, m_vEye);
  w.RotateZ(-m_fYaw);
  w.RotateX(m_fPitch);
  ApplyWorld(*this, w);
}

EvCamera3DMax::EvCamera3DMax()
    : m_vEye(0, 0, 0), m_fRoll(0), m_fYaw(0), m_fPitch(60.0f * EV_DEG2RAD) {}

void EvCamera3DMax::AddYaw(float x) {
  m_fYaw += x;
  Update();
}
void EvCamera3DMax::AddPitch(float x) {
  m_fPitch += x;
  Update();
}
void EvCamera3DMax::SetYaw(float x) {
  m_fYaw = x;
  Update();
}
void EvCamera3DMax::SetPitch(float x) {
  m_fPitch = x;
  Update();
}
void EvCamera3DMax::MoveForward(float x) {
  m_vEye = evm::Sub(m_vEye, evm::Mul(m_vBack, x));
  Update();
}
void EvCamera3DMax::MoveRight(float x) {
  m_vEye = evm::Add(m_vEye, evm::Mul(m_vRight, x));
  Update();
}
void EvCamera3DMax::MoveUp(float x) {
  m_vEye.z += x;
  Update();
}
void EvCamera3DMax::SetHeight(float x) {
  m_vEye.z = x;
  Update();
}
void EvCamera3DMax::SetEye(const EvVector3& v) {
  m_vEye = v;
  Update();
}

void EvCamera3DMax::Update() {
  EvMatrix4 w;
  w.SetIdentity();
  w.SetRow(3, m_vEye);
  w.RotateY(m_fRoll);
  w.RotateZ(-m_fYaw);
  w.RotateX(m_fPitch);
  ApplyWorld(*this, w);
}

EvCameraGame::EvCameraGame()
    : m_vFocus(0, 0, 0),
      m_fRoll(0),
      m_fYaw(0),
      m_fPitch(60.0f * EV_DEG2RAD),
      m_fDistance(200.0f),
      m_fHeight(30.0f) {}

void EvCameraGame::AddYaw(float x) {
  m_fYaw += x;
  Update();
}
void EvCameraGame::AddPitch(float x) {
  m_fPitch += x;
  Update();
}
void EvCameraGame::AddDistance(float x) {
  m_fDistance += x;
  Update();
}
void EvCameraGame::SetYaw(float x) {
  m_fYaw = x;
  Update();
}
void EvCameraGame::SetPitch(float x) {
  m_fPitch = x;
  Update();
}
void EvCameraGame::SetDistance(float x) {
  m_fDistance = x;
  Update();
}
void EvCameraGame::MoveBackward(float x) {
  m_vFocus = evm::Add(m_vFocus, evm::Mul(evm::Cross(m_vRight, EvVector3(0, 0, 1)), x));
  Update();
}
void EvCameraGame::MoveRight(float x) {
  m_vFocus = evm::Add(m_vFocus, evm::Mul(m_vRight, x));
  Update();
}
void EvCameraGame::SetFocus(const EvVector3& v) {
  m_vFocus = v;
  Update();
}

void EvCameraGame::Update() {
  EvMatrix4 w;
  w.SetIdentity();
  w.SetRow(3, m_vFocus);
  w.m[14] += m_fHeight;
  w.RotateY(m_fRoll);
  w.RotateZ(-m_fYaw);
  w.RotateX(m_fPitch);
  // The eye sits m_fDistance along the back axis from the pivot.
  w.TranslateLocal(2, m_fDistance);
  ApplyWorld(*this, w);
}

}  // namespace ev_base
