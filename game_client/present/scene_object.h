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
  virtual int32_t Tick(uint32_t dwElapse);
  // The model at m_vPos facing m_vTarget, Z up.
  virtual int32_t _TickPosition();

  int32_t GetType() const { return m_nType; }
  // Missiles and area effects: listed by the scene and placed on their own,
  // at the top of the instance tree; weapons and the soul flash hang on
  // their creature.
  bool IsFree() const {
    return m_nType != TYPE_PATH_WEAPON && m_nType != TYPE_NORMAL_WEAPON && m_nType != TYPE_SOUL_FLASH;
  }
  bool IsActive() const { return m_nActiveFlag != 0; }

  int32_t m_nType;
  int32_t m_nActiveFlag;
  uint32_t m_dwTotalTime;
  CPresent* m_pPresent;
  CPresentScene* m_pScene;
  uint32_t m_dwLauncherId;
  EV_ActorInstance* m_pGraph;
  EvVector3 m_vPos;
  EvVector3 m_vTarget;
};

// Shared by the scene objects and the present actions: a new instance of the
// actor file built on the current device, or null (nothing left behind).
EV_ActorInstance* PresentMakeInstance(const char* actFile, bool* created = nullptr);
// Places the instance at pos facing target with Z up.
void PresentPlaceFacing(EV_ActorInstance* instance, const EvVector3& pos, const EvVector3& target);
// The placement at pos facing along dir with Z up; dir must have a
// horizontal part. Equal to the maths library's look-at, without its
// general inverse.
void PresentLookAtZUp(EvMatrix43& out, const EvVector3& pos, const EvVector3& dir);
// True when text begins with prefix.
bool PresentStartsWith(const char* text, const char* prefix);
