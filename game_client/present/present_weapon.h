// A creature's weapon: a model of its own hanging on a link point of the
// creature's model, one link point while drawn out and another while stowed.
// CPresentWeapon is the base the creature holds (two hands); CNormalWeapon
// is the ordinary weapon of up to three models (drawn out, stowed, and an
// attachment shown only while drawn out; the names in one model text are
// separated by ";"). The owner forwards every pose it plays, stretches or
// stops and its own pose notifications (OnOwnerPose*); the EV_PoseNotify
// part hears only the weapon's own models.
#pragma once

#include <cstdint>
#include <string>

#include "present/scene_object.h"

class CPresentWeapon : public CSceneObject {
  EV_OBJECT_DECLARE(CPresentWeapon)

 public:
  CPresentWeapon();
  int32_t Render(void* sceneGraph, ev_graph::EvgDevice* device, int32_t pass) override;
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, const char* pcszActFileName,
               void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;

  virtual int32_t DrawOut() { return 1; }
  virtual int32_t DrawIn() { return 1; }
  virtual int32_t Show();
  virtual int32_t Hide();
  virtual int32_t OnPlayPose(const char* pcszName, bool loop, float speed);
  virtual int32_t OnPlayPoseInTime(const char* pcszName, uint32_t ms, bool loop);
  virtual int32_t OnStopPose(const char* pcszName);
  virtual int32_t OnOwnerPoseStart(const SPose* pose);
  virtual int32_t OnOwnerPoseEnd(const SPose* pose);
  virtual int32_t OnOwnerPoseEvent(const SPose* pose, const SPoseEvent* event);
  virtual int32_t OnOwnerPoseChange(const SPose* oldPose, const SPose* newPose);
  virtual int32_t IsDrawOut() { return m_nDrawOut; }

  CPresentWeapon* SetDrawInLink(const char* link);
  bool IsShown() const { return m_nVisible != 0; }

  std::string m_strActFile;
  CPresentCreature* m_pPresentCre;
  int32_t m_nDrawOut;
  std::string m_strDrawInLink;
  std::string m_strDrawOutLink;
  int32_t m_nVisible;

 protected:
  // The owner's transparency on the instance.
  void TakeOwnerAlpha(EV_ActorInstance* instance) const;
};

class CNormalWeapon : public CPresentWeapon {
  EV_OBJECT_DECLARE(CNormalWeapon)

 public:
  CNormalWeapon();
  int32_t Render(void* sceneGraph, ev_graph::EvgDevice* device, int32_t pass) override;
  // pvContext: the draw-out link text (a string).
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, const char* pcszActFileName,
               void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t DrawOut() override;
  int32_t DrawIn() override;
  int32_t OnPlayPose(const char* pcszName, bool loop, float speed) override;
  int32_t OnPlayPoseInTime(const char* pcszName, uint32_t ms, bool loop) override;
  int32_t OnStopPose(const char* pcszName) override;

  EV_ActorInstance* m_pDrawOutGraph;
  EV_ActorInstance* m_pDrawInGraph;
  EV_ActorInstance* m_pAttachGraph;

 private:
  // The pose the weapon plays for the owner's pose name; null for none.
  const SPose* PoseFor(const char* name);
  void DestroyModels();
};
