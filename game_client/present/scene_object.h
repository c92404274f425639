// The free objects of the present scene besides the creatures: missiles,
// area effects, the weapons a creature holds and its soul-flash companion.
// Each shows one actor instance, keeps a position and the point it faces,
// is ticked with the frame's milliseconds and says it is finished by
// clearing m_nActiveFlag; its holder (the present scene for missiles and
// area effects, the present creature for weapons and the soul flash) then
// shuts it down and deletes it. Pose events of its own instance arrive at
// the EV_PoseNotify operations. A failed step writes the "Present" process
// error line and answers 0. Main thread only.
#pragma once

#include <cmath>
#include <cstdint>

#include "actor/ev_actor_instance.h"
#include "base/math/evm_vertex.h"
#include "scene/tsl_obj_actor.h"

class CPresent;
class CPresentScene;
class CPresentCreature;
namespace ev_graph {
class EvgDevice;
}
void PresentLogError(const char* expression, int line, const char* function);

class CSceneObject : public TslObjAgentShadow, public EV_PoseNotify {
  EV_OBJECT_DECLARE(CSceneObject)

 public:
  enum {
    TYPE_OBJECT = 0,
    TYPE_TRACK_MISSILE = 1,
    TYPE_POINTING_MISSILE = 2,
    TYPE_PARABOLA_MISSILE = 3,
    TYPE_ELLIPSE_MISSILE = 4,
    TYPE_PATH_WEAPON = 5,
    TYPE_NORMAL_WEAPON = 6,
    TYPE_AREA_EFFECT = 7,
    TYPE_SOUL_FLASH = 8,
  };

  CSceneObject();
  ~CSceneObject() override;

  // The scene graph's draw call: Render for the pass.
  void Draw(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, uint32_t passFlags) override;
  void* GetDrawable() override { return m_pGraph; }

  // Draws the model; without one the object deactivates.
  virtual int32_t Render(void* sceneGraph, ev_graph::EvgDevice* device, int32_t pass);
  virtual EV_ActorInstance* GetActor() { return m_pGraph; }
  // The model of the actor file on the device, this object its pose
  // listener; the context's type is the subclass's.
  virtual int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                       const char* pcszActFileName, void* pvContext);
  virtual int32_t Shutdown(int32_t flag);
  // Counts the object's time. Here, as the flying objects' ticks run it
  // for each of them every frame.
  virtual int32_t Tick(uint32_t dwElapse) {
    if (!m_nActiveFlag) {
      PresentLogError("m_nActiveFlag", __LINE__, "CSceneObject::Tick");
      return 0;
    }
    m_dwTotalTime += dwElapse;
    return 1;
  }
  // The model at m_vPos facing m_vTarget, Z up. Only placed here: its
  // worlds are made once a frame, by the engine's update or, when that came
  // before this pass, when it is drawn.
  virtual int32_t _TickPosition();

  int32_t GetType() const { return m_nType; }
  // Missiles and area effects: listed by the scene and placed on their own,
  // at the top of the instance tree; weapons and the soul flash hang on
  // their creature.
  bool IsFree() const {
    return m_nType != TYPE_PATH_WEAPON && m_nType != TYPE_NORMAL_WEAPON && m_nType != TYPE_SOUL_FLASH;
  }
  bool IsActive() const { return m_nActiveFlag != 0; }

  CPresent* m_pPresent;
  CPresentScene* m_pScene;
  uint32_t m_dwLauncherId;
  int32_t m_nType;
  // What a flying object's tick reads and writes of its own, from the start
  // of a cache line: 40 bytes, and a subclass's first fields (a missile's
  // speed and next aim) follow on the same line.
  alignas(64) int32_t m_nActiveFlag;
  uint32_t m_dwTotalTime;
  EV_ActorInstance* m_pGraph;
  EvVector3 m_vPos;
  EvVector3 m_vTarget;
};

// Shared by the scene objects and the present actions: a new instance of the
// actor file built on the current device, or null (nothing left behind).
EV_ActorInstance* PresentMakeInstance(const char* actFile, bool* created = nullptr);
// The look-at of the maths library with Z up, worked out in closed form: its
// turn is a rotation about Z followed by one about X, and with Z up the
// roll correction only scales two axes by the horizontal length d of the
// unit direction f, so the inverse it takes is a transpose divided by d.
// Multiplied out, the rows are (-fy, fx, 0) / d^2, -f and
// (-fx fz, -fy fz, d^2) / d^2; in the unnormalised direction that is one
// square root and two divisions, as the placement runs for every flying
// object every frame. The inputs are read into locals first: the output
// could otherwise alias them and have them read again after each row.
inline void PresentLookAtZUpOf(EvMatrix43& out, const EvVector3& pos, float dx, float dy, float dz) {
  const float px = pos.x, py = pos.y, pz = pos.z;
  const float h2 = dx * dx + dy * dy;
  const float len = std::sqrt(h2 + dz * dz);
  const float invH2 = 1.0f / h2, invLen = 1.0f / len;
  const float side = len * invH2;
  const float lift = dz * invH2;
  out.row[0].Set(-dy * side, dx * side, 0.0f);
  out.row[1].Set(-dx * invLen, -dy * invLen, -dz * invLen);
  out.row[2].Set(-dx * lift, -dy * lift, 1.0f);
  out.row[3].Set(px, py, pz);
}

// Places the instance at pos facing target with Z up. Inline where the
// flying objects are placed.
inline void PresentPlaceFacing(EV_ActorInstance* instance, const EvVector3& pos, const EvVector3& target) {
  if (!instance) return;
  const float dx = target.x - pos.x, dy = target.y - pos.y, dz = target.z - pos.z;
  EvMatrix43& placement = instance->GetPlacementMatrix();
  // A point straight above or below (or on) the object gives the look-at no
  // turn to take with Z up: the model is only moved there.
  if (dx * dx + dy * dy < 1e-8f) {
    const float px = pos.x, py = pos.y, pz = pos.z;
    placement.SetIdentity();
    placement.row[3].Set(px, py, pz);
    return;
  }
  PresentLookAtZUpOf(placement, pos, dx, dy, dz);
}

// The placement at pos facing along dir with Z up; dir must have a
// horizontal part. Equal to the maths library's look-at, without its
// general inverse.
inline void PresentLookAtZUp(EvMatrix43& out, const EvVector3& pos, const EvVector3& dir) {
  PresentLookAtZUpOf(out, pos, dir.x, dir.y, dir.z);
}

inline int32_t CSceneObject::_TickPosition() {
  if (!m_pGraph) {
    PresentLogError("m_pGraph", __LINE__, "CSceneObject::_TickPosition");
    return 0;
  }
  PresentPlaceFacing(m_pGraph, m_vPos, m_vTarget);
  // The scene graph sorts its draw list by the object's own position.
  SetPosition(m_vPos.x, m_vPos.y, m_vPos.z);
  return 1;
}
// True when text begins with prefix.
bool PresentStartsWith(const char* text, const char* prefix);
