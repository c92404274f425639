// The projectiles of ranged releases: CPointingMissile, the timed base whose
// flight time is fixed at launch, with CEllipseMissile (half an ellipse in
// the ground plane, coming back when asked) and CParabolaMissile (a ballistic
// arc reporting every target at once, leaving a ground effect), and
// CTrackMissile, which follows a moving creature at a constant speed. On
// arrival each tells the present system that the hit has landed
// (CPresent::OnAction), which shows the damage held for it. A speed that is
// not positive, or an ellipse whose ends coincide on the ground, has no
// flight: Init refuses it with a "Present" line.
#pragma once

#include <cstdint>
#include <list>

#include "present/scene_object.h"
#include "shared/gs_creature/action.h"

struct SReleaseParam;
struct SSkillPresentParam;

// What a timed missile is launched with; the parabola also takes every
// target of the release.
struct SMissileContext {
  const SReleaseParam* pReleaseParam = nullptr;
  const SSkillPresentParam* pPresentParam = nullptr;
  EvVector3 vStart{0, 0, 0};
  EvVector3 vTarget{0, 0, 0};
  float fSpeed = 0.08f;  // units per ms
  SActionResult Result;
  std::list<SActionResult> listResult;
};

// What a track missile is launched with; the result's target is followed.
// What its every tick reads comes first.
struct STrackMissileContext {
  float fSpeed = 0.32f;  // units per ms
  float fTargetRadius = 0.0f;  // Init fills it
  float fHeightFactor = 0.5f;
  SActionResult Result;
  EvVector3 vStart{0, 0, 0};
  const SReleaseParam* pReleaseParam = nullptr;
  const SSkillPresentParam* pPresentParam = nullptr;
};

class CPointingMissile : public CSceneObject {
  EV_OBJECT_DECLARE(CPointingMissile)

 public:
  CPointingMissile();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
               const char* pcszActFileName, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  virtual int32_t OnReachTarget();

  int32_t m_nReached;
  uint32_t m_dwElapse;
  uint32_t m_dwFlyTime;
  SMissileContext m_Context;  // its list stays empty
};

class CEllipseMissile : public CPointingMissile {
  EV_OBJECT_DECLARE(CEllipseMissile)

 public:
  CEllipseMissile();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
               const char* pcszActFileName, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t OnReachTarget() override;

  int32_t m_nBack;
  float m_fRatio;
  int32_t m_nDir;
  uint32_t m_dwPhase;
  float m_fAngleSpeed;
  float m_vCenter[2];
  float m_vAxisU[2];
  float m_vAxisW[2];
  float m_fRadius;
  float m_fSpeedZ;
};

class CParabolaMissile : public CPointingMissile {
  EV_OBJECT_DECLARE(CParabolaMissile)

 public:
  static constexpr float GRAVITY = 0.00032f;

  CParabolaMissile();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
               const char* pcszActFileName, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t OnReachTarget() override;

  std::list<SActionResult> m_listHit;
  float m_fSpeedX, m_fSpeedY, m_fSpeedZ;
};

class CTrackMissile final : public CSceneObject {
  EV_OBJECT_DECLARE(CTrackMissile)

 public:
  enum : uint32_t { TRACK_REFRESH_MS = 32, LONGEST_FLIGHT_MS = 60000 };
  static constexpr float REACH = 2.0f;

  CTrackMissile();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
               const char* pcszActFileName, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;

  // On the line of the scene object's fields that each tick reads (its
  // first 40 bytes): with the context's speed, radius and height factor
  // the tick reads one line of its own.
  uint32_t m_dwNextTrackTime;
  int32_t m_nClose;
  STrackMissileContext m_Context;

 private:
  int32_t _RefreshTarget(CPresentCreature* target);
  int32_t _OnTrack();
};
