// A magic weapon that moves along a path near its owner and flies out to
// strike: the weapon model (and copies of it) hang on link points of a path
// model linked to the root of the owner's model; each of the eleven states
// has its own path model and pose. The actions switch the states with
// SetPath; the flight (state 5) reports the release's hits once, at the
// path pose's "hit" or "shit" event, its end, or the next rebuild, and may
// leave a ground effect.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "present/present_weapon.h"
#include "shared/gs_creature/action.h"

struct SReleaseParam;
struct SSkillPresentParam;

class CPathWeapon : public CPresentWeapon {
  EV_OBJECT_DECLARE(CPathWeapon)

 public:
  enum {
    STATE_IDLE = 1,
    STATE_PRE_START = 2,
    STATE_PREPARE = 3,
    STATE_START = 4,
    STATE_FLY = 5,
    STATE_LOADING = 6,
    STATE_LOADING_END = 7,
    STATE_WALK = 8,
    STATE_SIT = 9,
    STATE_SIT_DOWN = 10,
    STATE_STAND_UP = 11,
    MAGIC_EFFECTS = 4,
  };
  static constexpr float SCALE_UNIT = 300.0f;

  CPathWeapon();
  CPathWeapon(int32_t modelCount, const std::vector<std::string>& links, const std::string& idlePath);

  int32_t Render(void* sceneGraph, ev_graph::EvgDevice* device, int32_t pass) override;
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, const char* pcszActFileName,
               void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t _TickPosition() override;
  int32_t DrawOut() override { return 1; }
  int32_t DrawIn() override;
  int32_t OnPlayPose(const char* pcszName, bool loop, float speed) override;
  int32_t OnPlayPoseInTime(const char* pcszName, uint32_t ms, bool loop) override;
  int32_t OnOwnerPoseEnd(const SPose* pose) override;
  int32_t OnOwnerPoseChange(const SPose* oldPose, const SPose* newPose) override;
  void OnPoseEnd(const SPose* pose) override;
  void OnPoseEvent(const SPose* pose, const SPoseEvent* event) override;
  void OnPoseChange(const SPose* oldPose, const SPose* newPose) override;

  // 1 on success or an ignored request, 0 (the weapon deactivated) on failure.
  int32_t SetPath(int32_t state, const SReleaseParam* pReleaseParam, const SSkillPresentParam* pPresentParam,
                  const EvVector3* pTargetPos, int32_t scale, const std::list<SActionResult>* pResults);
  int32_t SetState(int32_t state);
  int32_t SetTargetPos(float x, float y, float z, int32_t scale);
  int32_t _OnPose();

  static bool IsIdleFamily(int32_t state) { return state == STATE_IDLE || (state >= STATE_WALK && state <= STATE_STAND_UP); }

  int32_t m_nState;
  EV_ActorInstance* m_pPath;
  std::vector<EV_ActorInstance*> m_vecExtraGraph;
  int32_t m_nModelCount;
  std::vector<std::string> m_vecLinkName;
  std::string m_strIdlePath;
  struct SMagicEffect {
    EV_ActorInstance* pGraph = nullptr;
    std::string strLink;
  };
  SMagicEffect m_aMagicEffect[MAGIC_EFFECTS];
  float m_fPathScale;
  const SReleaseParam* m_pReleaseParam;
  const SSkillPresentParam* m_pPresentParam;
  std::list<SActionResult> m_listHit;
  EvVector3 m_vTargetPos;
  int32_t m_nPoseDone;

 private:
  void DestroyPath();
};
