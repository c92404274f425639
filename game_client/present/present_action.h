// The present actions: what a creature's running game action looks like on
// its model, one class per kind of game action. The presentation core makes
// one when a game action begins (CPresent::Event_ActionBegin), the present
// creature owns it, ticks and draws it, forwards its model's pose
// notifications and deletes it, after Shutdown(0), once m_bActive is 0 or a
// new action replaces it. Each class walks a table of steps: step 0 waits
// until the game side has started the game action, opening and closing
// poses move the action on when they end or when another pose replaces them
// (the replacement only stamps m_dwPoseChangeTime; the next Tick sees it),
// and SetCurStep plays the new step's poses before it stores the step, so a
// replacement caused by entering a step is judged by the step being left.
// Present actions never change game state; hits are reported through
// CPresent::OnAction. A failed check writes the "Present" process-error line;
// failures inside Tick or SetCurStep clear m_bActive.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "base/core/ev_object.h"
#include "base/math/evm_vertex.h"
#include "shared/gs_creature/action.h"

class CPresent;
class CPresentScene;
class CPresentCreature;
class CGameCreature;
class CPathWeapon;
class EV_ActorInstance;
struct SPose;
struct SPoseEvent;
struct SReleaseParam;
struct SSkillPresentParam;
namespace ev_graph {
class EvgDevice;
}

class CPresentAction : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CPresentAction)

 public:
  enum : uint32_t { CLOSING_STEP_MS = 5999 };

  CPresentAction();
  ~CPresentAction() override;

  // pvContext is the game action.
  virtual int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext);
  // Called once before the action is deleted.
  virtual int32_t Shutdown(int32_t flag);
  virtual int32_t Tick(uint32_t dwElapse);
  virtual int32_t Render(void* frame, ev_graph::EvgDevice* device, int32_t pass);
  virtual int32_t SetCurStep(int32_t step);
  // The core's request to finish gracefully (the game action was cleared).
  virtual int32_t End();
  virtual int32_t CanPlayHurtPose();
  virtual void OnPoseStart(const SPose* pose);
  virtual void OnPoseEnd(const SPose* pose);
  virtual void OnPoseEvent(const SPose* pose, const SPoseEvent* event);
  virtual void OnPoseChange(const SPose* oldPose, const SPose* newPose);

  // The release parameters and the presentation record of a skill (source
  // kind 1) or an item (3); null with a line when there are none.
  const SReleaseParam* GetReleaseParam(int32_t sourceKind, uint16_t id);
  const SSkillPresentParam* GetPresentParam(int32_t sourceKind, uint16_t id);

  // The start every kind of action shares, under op: each argument there (a
  // line naming the first that is missing; the context is checked first or
  // last, as the kind has it), then the base set up. 0 when any of it fails.
  int32_t StartInit(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext,
                    const char* op, bool contextFirst);
  // Enters the first step of a started action; when it cannot, a line, the
  // base shut down and 0.
  int32_t EnterFirstStep(int32_t step, const char* op);

  int32_t GetType() const { return m_nActionKind; }
  int32_t GetCurStep() const { return m_nCurStep; }

  // What every tick reads first: the state, the clocks and the creature.
  int32_t m_bActive;
  int32_t m_nCurStep;
  uint32_t m_dwStepTime;
  uint32_t m_dwTotalTime;
  CPresentCreature* m_pPresentCre;
  CPresent* m_pPresent;
  CPresentScene* m_pScene;
  uint32_t m_dwPoseChangeTime;
  int32_t m_nParty;
  int32_t m_nActionKind;
  uint8_t m_byActionSerial;

 protected:
  // Writes the process-error line under op and clears m_bActive; 0.
  int32_t Fail(const char* text, int line, const char* op);
  void StampPoseChange();
  // Whether the stamp was set (it is then zeroed).
  bool TakePoseChange();
  // The game action is live, started by the game side and still the one
  // shown (pooled actions are handed out again under another serial).
  static bool GameActionStarted(const CAction* action, int32_t kind, uint8_t serial);
  static bool GameActionGone(const CAction* action, int32_t kind, uint8_t serial);
  // Forgets the creature's keep pose when it is that pose.
  void ClearKeepPose(const std::string& pose);
  // The creature's path weapon, null without one.
  CPathWeapon* PathWeapon() const;
  // "wait" once, the step's end of the closing actions.
  void PlayWait();
};

// What the melee, ranged and channelled releases hold alike: the release and
// its presentation, the target point and the results they show.
class CPresentReleaseAction : public CPresentAction {
 public:
  CPresentReleaseAction() : m_pReleaseParam(nullptr), m_pPresentParam(nullptr) {}

  const SReleaseParam* m_pReleaseParam;
  const SSkillPresentParam* m_pPresentParam;
  EvVector3 m_vTargetPos;
  std::list<SActionResult> m_listResult;
};

// The melee strike: an optional rush, the attack pose stretched to the
// release's pose time, then the hits at the pose's "hit" event (or a ground
// effect that reports them). Cut short, it still shows its hits.
class CMeleeAction : public CPresentReleaseAction {
  EV_OBJECT_DECLARE(CMeleeAction)

 public:
  enum { STEP_WAIT = 0, STEP_RUSH = 1, STEP_ATTACK = 2, STEP_HITS = 3 };
  CMeleeAction();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t SetCurStep(int32_t step) override;
  int32_t CanPlayHurtPose() override { return 0; }
  void OnPoseEnd(const SPose* pose) override;
  void OnPoseEvent(const SPose* pose, const SPoseEvent* event) override;
  void OnPoseChange(const SPose* oldPose, const SPose* newPose) override;
  int32_t _PlayWalkPose();

  CActionMelee* m_pMelee;
};

// The ranged release: the attack pose, then at its "emit" event the
// projectiles that carry the hits (track, parabola or ellipse missiles and
// the flying magic weapon). Cut short, it still launches.
class CRangeAction : public CPresentReleaseAction {
  EV_OBJECT_DECLARE(CRangeAction)

 public:
  enum { STEP_WAIT = 0, STEP_ATTACK = 1, STEP_LAUNCH = 2 };
  CRangeAction();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t SetCurStep(int32_t step) override;
  int32_t CanPlayHurtPose() override { return 0; }
  void OnPoseEnd(const SPose* pose) override;
  void OnPoseEvent(const SPose* pose, const SPoseEvent* event) override;
  void OnPoseChange(const SPose* oldPose, const SPose* newPose) override;
  int32_t _TrackMissileAttack();
  int32_t _ParabolaMissileAttack();
  int32_t _EllipseMissileAttack();
  int32_t _PathWeaponAttack();

  CActionRange* m_pAction;
};

// The channelled release: optional start pose, the looping channel pose
// with its effect (or a link effect stretched to the target), track missiles
// at every "emit", and the end pose once the channel is ended.
class CLeadAction : public CPresentReleaseAction {
  EV_OBJECT_DECLARE(CLeadAction)

 public:
  enum { STEP_WAIT = 0, STEP_START = 1, STEP_CHANNEL = 2, STEP_END = 3, STEP_DONE = 4, STEP_EMIT = 5 };
  enum : uint32_t { LINK_CHECK_MS = 32 };
  CLeadAction();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t Render(void* frame, ev_graph::EvgDevice* device, int32_t pass) override;
  int32_t SetCurStep(int32_t step) override;
  int32_t End() override { return SetCurStep(STEP_END), 1; }
  int32_t CanPlayHurtPose() override { return m_nCurStep == STEP_CHANNEL; }
  void OnPoseEnd(const SPose* pose) override;
  void OnPoseEvent(const SPose* pose, const SPoseEvent* event) override;
  void OnPoseChange(const SPose* oldPose, const SPose* newPose) override;
  CPresentCreature* _TrackTarget();
  int32_t _DynamicLinkAttack();
  int32_t _DynamicLinkCheckTarget();
  int32_t _TrackMissileAttack();

  CActionLead* m_pAction;
  EV_ActorInstance* m_pDynamicLinkGraph;
  EvVector3 m_vLinkTarget;
};

// The preparation of a release: pre-start pose, preparation loop, end pose.
class CPrePoseAction : public CPresentAction {
  EV_OBJECT_DECLARE(CPrePoseAction)

 public:
  enum { STEP_WAIT = 0, STEP_PRE_START = 1, STEP_PREPARE = 2, STEP_END = 3, STEP_DONE = 4 };
  CPrePoseAction();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t SetCurStep(int32_t step) override;
  int32_t End() override { return SetCurStep(STEP_END), 1; }
  int32_t CanPlayHurtPose() override { return m_nCurStep == STEP_PREPARE; }
  void OnPoseEnd(const SPose* pose) override;
  void OnPoseChange(const SPose* oldPose, const SPose* newPose) override;

  CActionPrePose* m_pAction;
  const SReleaseParam* m_pReleaseParam;
  const SSkillPresentParam* m_pPresentParam;
};

// Walking: the looping "walk" pose played at the speed the creature moves.
// Every walking creature's action is ticked each frame: on a line bound,
// what a walking tick reads of it (the base's first fields and the speed it
// last took) lies on its first two lines.
class alignas(64) CMoveToAction : public CPresentAction {
  EV_OBJECT_DECLARE(CMoveToAction)

 public:
  enum { STEP_WAIT = 0, STEP_WALK = 1, STEP_DONE = 2 };
  CMoveToAction();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t SetCurStep(int32_t step) override;
  int32_t End() override;
  int32_t _PlayWalkPose();
  int32_t _CheckSpeed();

  int32_t m_nBaseSpeed;
  int32_t m_nBonusSpeed;
  int32_t m_nSpeedPercent;
  // The game creature whose speed was read last: only ever prefetched, the
  // speed itself is always read through the present creature.
  const CGameCreature* m_pSpeedSeen;
  CActionMoveTo* m_pAction;
  float m_fMoveSpeed;
};

// An emote or scripted pose by pose id, plain or in three parts.
class CPlayPoseAction : public CPresentAction {
  EV_OBJECT_DECLARE(CPlayPoseAction)

 public:
  enum { STEP_WAIT = 0, STEP_BEGIN = 1, STEP_LOOP = 2, STEP_END = 3, STEP_DONE = 4 };
  CPlayPoseAction();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t SetCurStep(int32_t step) override;
  int32_t End() override { return SetCurStep(STEP_END), 1; }
  void OnPoseEnd(const SPose* pose) override;
  void OnPoseChange(const SPose* oldPose, const SPose* newPose) override;

  CActionPlayPose* m_pPlayPose;
  std::string m_strStartPose, m_strLoopPose, m_strEndPose;
};

// Sitting down, sitting, standing up.
class CSitAction : public CPresentAction {
  EV_OBJECT_DECLARE(CSitAction)

 public:
  enum { STEP_WAIT = 0, STEP_SIT_DOWN = 1, STEP_SIT = 2, STEP_STAND_UP = 3, STEP_DONE = 4 };
  CSitAction();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t SetCurStep(int32_t step) override;
  int32_t End() override { return SetCurStep(STEP_STAND_UP), 1; }
  void OnPoseEnd(const SPose* pose) override;
  void OnPoseChange(const SPose* oldPose, const SPose* newPose) override;

  CAction* m_pAction;
};

// Practising with (or the birth of) a soul flash: the template's practice
// pose and effect until the game action is ended.
class CSoulFlashPracticeAction : public CPresentAction {
  EV_OBJECT_DECLARE(CSoulFlashPracticeAction)

 public:
  enum { STEP_WAIT = 0, STEP_PRACTISE = 1, STEP_ENDING = 2, STEP_DONE = 3 };
  enum : uint32_t { ENDING_MS = 999 };
  CSoulFlashPracticeAction();
  int32_t Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dwElapse) override;
  int32_t Render(void*, ev_graph::EvgDevice*, int32_t) override { return 1; }
  int32_t SetCurStep(int32_t step) override;
  int32_t End() override { return SetCurStep(STEP_ENDING), 1; }
  void OnPoseChange(const SPose* oldPose, const SPose* newPose) override;

  CAction* m_pAction;
  uint16_t m_wSoulFlashId;
  std::string m_strPracticeEffect;

 protected:
  virtual const char* Name() const { return "CSoulFlashPracticeAction"; }
};

class CSoulFlashBirthAction : public CSoulFlashPracticeAction {
  EV_OBJECT_DECLARE(CSoulFlashBirthAction)

 protected:
  const char* Name() const override { return "CSoulFlashBirthAction"; }
};

// The pose name of a pose id for the creature (prefer the looping form);
// "" for an id past the table or a creature without a model.
std::string GetCreaturePoseName(CPresentCreature* creature, uint16_t poseId, bool preferLoop);
