// The engine camera and the four camera rigs that derive its view from a few
// angles and a position. Positions are EvVector3, matrices row-vector
// EvMatrix4, angles radians; the camera looks along minus its back axis.
#pragma once

#include "base/core/ev_object.h"
#include "base/math/evm_frustum.h"
#include "base/math/evm_matrix.h"

namespace ev_base {

// Registered in the class registry as "EvCamera" (base "EvObject"); the rigs
// below as "EvCameraFPS", "EvCameraEditor", "EvCamera3DMax" and
// "EvCameraGame" (base "EvCamera"), all with class id 0. Like every object, a
// camera is not copied: it is owned by whoever made it.
class EvCamera : public EvObject {
  EV_OBJECT_DECLARE(EvCamera)

 public:
  EvCamera();
  ~EvCamera() override {}

  void SetProjection(float fov, float aspect, float zNear, float zFar);
  void SetOrtho(float left, float bottom, float right, float top, float zNear, float zFar);
  void SetAspect(float aspect);
  void SetOrthoMode(bool ortho);
  void SetViewMatrix(const EvMatrix4& view);
  void SetWorldMatrix(const EvMatrix4& world);
  void LookAt(const EvVector3& eye, const EvVector3& target, const EvVector3& up);
  // The view becomes the identity; axes, planes and derived matrices stay.
  void ResetView();
  void GetCenterRay(EvVector3& origin, EvVector3& direction) const;
  void UpdateFrustum();

  bool IsPointVisible(float x, float y, float z) const;
  bool IsSphereVisible(float x, float y, float z, float radius) const;
  bool IsBoxVisible(const EvVector3& min, const EvVector3& max) const;
  // Sphere test: centre = placement translation + offset, radius = |half extents|.
  bool IsBoundVisible(const EvVector3& halfExtents, const EvVector3& centreOffset,
                      const EvMatrix4& placement) const;

  bool m_bOrtho;
  EvVector3 m_vPosition;
  EvVector3 m_vTarget;
  EvVector3 m_vUp;
  EvVector3 m_vRight;
  EvVector3 m_vBack;
  // Left, right, top, bottom, near, far; normals point out of the view volume.
  EvPlane m_aPlanes[6];
  float m_fFov;
  float m_fAspect;
  float m_fLeft, m_fRight, m_fTop, m_fBottom;
  float m_fNear, m_fFar;
  EvMatrix4 m_matView;
  EvMatrix4 m_matWorld;
  EvMatrix4 m_matProj;
  EvMatrix4 m_matViewProj;
};

class EvCameraFPS : public EvCamera {
  EV_OBJECT_DECLARE(EvCameraFPS)

 public:
  EvCameraFPS();
  void SetEye(const EvVector3& v);
  void AddPitch(float x);
  void AddRoll(float x);
  void AddYaw(float x);
  const EvVector3& GetEye() const { return m_vEye; }
  float GetPitch() const { return m_fPitch; }
  float GetRoll() const { return m_fRoll; }
  float GetYaw() const { return m_fYaw; }
  void Update();

  EvVector3 m_vEye;
  float m_fPitch;  // about X
  float m_fRoll;   // about Y
  float m_fYaw;    // about Z
};

class EvCameraEditor : public EvCamera {
  EV_OBJECT_DECLARE(EvCameraEditor)

 public:
  EvCameraEditor();
  void AddYaw(float x);
  void AddPitch(float x);
  void SetYaw(float x);
  void SetPitch(float x);
  void MoveBackward(float x);
  void MoveRight(float x);
  void MoveUp(float x);
  void SetHeight(float x);
  void SetEye(const EvVector3& v);
  const EvVector3& GetEye() const { return m_vEye; }
  float GetYaw() const { return m_fYaw; }
  float GetPitch() const { return m_fPitch; }
  void Update();

  EvVector3 m_vEye;
  float m_fYaw;
  float m_fPitch;
};

class EvCamera3DMax : public EvCamera {
  EV_OBJECT_DECLARE(EvCamera3DMax)

 public:
  EvCamera3DMax();
  void AddYaw(float x);
  void AddPitch(float x);
  void SetYaw(float x);
  void SetPitch(float x);
  void MoveForward(float x);
  void MoveRight(float x);
  void MoveUp(float x);
  void SetHeight(float x);
  void SetEye(const EvVector3& v);
  const EvVector3& GetEye() const { return m_vEye; }
  float GetRoll() const { return m_fRoll; }
  float GetYaw() const { return m_fYaw; }
  float GetPitch() const { return m_fPitch; }
  void Update();

  EvVector3 m_vEye;
  float m_fRoll;
  float m_fYaw;
  float m_fPitch;
};

class EvCameraGame : public EvCamera {
  EV_OBJECT_DECLARE(EvCameraGame)

 public:
  EvCameraGame();
  void AddYaw(float x);
  void AddPitch(float x);
  void AddDistance(float x);
  void SetYaw(float x);
  void SetPitch(float x);
  void SetDistance(float x);
  void MoveBackward(float x);
  void MoveRight(float x);
  void SetFocus(const EvVector3& v);
  const EvVector3& GetFocus() const { return m_vFocus; }
  float GetRoll() const { return m_fRoll; }
  float GetYaw() const { return m_fYaw; }
  float GetPitch() const { return m_fPitch; }
  void Update();

  EvVector3 m_vFocus;
  float m_fRoll;
  float m_fYaw;
  float m_fPitch;
  float m_fDistance;
  // The pivot's height above the focus; written directly by the camera's user.
  float m_fHeight;
};

}  // namespace ev_base
