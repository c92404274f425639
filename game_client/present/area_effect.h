// A release's effect on the ground: the graph record's scene effect played
// once at a ground point, facing toward or away from the caster; when it
// carries hits it reports them at the first "hit" or "shit" key event of its
// pose, or at the pose's end, then lets its model run out and removes
// itself (at the latest 15 s after the pose ended).
#pragma once

#include <cstdint>
#include <list>

#include "present/scene_object.h"
#include "shared/gs_creature/action.h"

struct SReleaseParam;
struct SSkillPresentParam;

class CAreaEffect : public CSceneObject {
  EV_OBJECT_DECLARE(CAreaEffect)

 public:
  CAreaEffect();
  // The creator sets the ground point, the records and the hits first.
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
               const char* pcszActFileName, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  void OnPoseEnd(const SPose* pose) override;
  void OnPoseEvent(const SPose* pose, const SPoseEvent* event) override;

  float m_vGroundPos[2];
  const SReleaseParam* m_pReleaseParam;
  const SSkillPresentParam* m_pPresentParam;
  std::list<SActionResult> m_listHit;
  int32_t m_nReported;

 private:
  void _ReportHits();
};

// Makes, starts and hands to the scene an area effect of the record's scene
// effect at (x, y) carrying hits (may be empty); logs under op. 1 when none
// was due or it was added.
int32_t PresentLaunchAreaEffect(CPresent* present, CPresentScene* scene, CPresentCreature* caster, float x, float y,
                                const SReleaseParam* releaseParam, const SSkillPresentParam* presentParam,
                                const std::list<SActionResult>& hits, const char* op);
