// The soul-flash companion: the model of a creature's soul flash placed every
// frame at the template's link point for the owner's party and sex (entry
// party x 2 + sex), unturned and scaled like the owner. It hides while the
// owner practises, sits or lies dead and shows again when those poses end or
// are replaced; the owner ticks, draws and forwards its poses to it.
#pragma once

#include <cstdint>
#include <string>

#include "present/scene_object.h"

class CSoulFlashClass;

class CPresentSoulFlash : public CSceneObject {
  EV_OBJECT_DECLARE(CPresentSoulFlash)

 public:
  enum { STATE_MIN = 1, STATE_MAX = 11 };
  CPresentSoulFlash();
  explicit CPresentSoulFlash(uint32_t soulFlashId);

  int32_t Render(void* sceneGraph, ev_graph::EvgDevice* device, int32_t pass) override;
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, const char* pcszActFileName,
               void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t _TickPosition() override;
  void OnPoseChange(const SPose* oldPose, const SPose* newPose) override;

  virtual int32_t IsDrawOut() { return 0; }
  virtual int32_t Show();
  virtual int32_t Hide();
  virtual int32_t OnStopPose(const char* pcszName);
  virtual int32_t OnPlayPose(const char* pcszName, bool loop, float speed);
  virtual int32_t OnPlayPoseInTime(const char* pcszName, uint32_t ms, bool loop);
  virtual int32_t OnOwnerPoseStart(const SPose* pose);
  virtual int32_t OnOwnerPoseEnd(const SPose* pose);
  virtual int32_t OnOwnerPoseEvent(const SPose* pose, const SPoseEvent* event);
  virtual int32_t OnOwnerPoseChange(const SPose* oldPose, const SPose* newPose);

  int32_t SetState(int32_t state);
  bool IsShown() const { return m_nVisible != 0; }
  // The template's link name for a party and sex ("root" when it has none).
  static const std::string& LinkName(const CSoulFlashClass& flash, int32_t party, int32_t sex, bool activeLinks);

  std::string m_strActFile;
  CPresentCreature* m_pPresentCre;
  int32_t m_nVisible;
  int32_t m_nState;
  uint32_t m_nSoulFlashId;
  // Set by the owner while its soul flash is in the active state.
  int32_t m_nUseActiveLink;
};
