// One use of a skill, one run of a buff's effect or one use of an item: a
// small state machine that carries its caster through pre-action, loading and
// launch, runs the stage scripts (with effects on), starts the cool-downs,
// fires the release events and tells its presentation control. The owner
// (a skill container or a buff) begins it, calls FinishNow to enter the first
// stage, ticks it and calls FinishNow again whenever a stage has ended and
// waits. Shared by client and server; the client runs releases with effects
// off. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_object.h"
#include "shared/gs_skill/skill_records.h"

class CGameCreature;
class CItemInstance;
class CSkillInstance;
class CBuffInstance;
class EvEvent;
struct SReleaseParam;
struct STargetInfo;

enum { RELEASE_SKILL = 1, RELEASE_BUFF = 2, RELEASE_ITEM = 3 };
enum {
  RELEASE_STATE_START = 0,
  RELEASE_STATE_PREACT = 1,
  RELEASE_STATE_LOADING = 2,
  RELEASE_STATE_LAUNCH = 3,
  RELEASE_STATE_END = 4
};
// End reasons: completed, the launch check failed, stopped or replaced.
enum { RELEASE_END_DONE = 1, RELEASE_END_CHECK = 2, RELEASE_END_STOP = 3 };

// What a release aims at: a creature (kinds 1 and 3..12), a point (kind 2)
// or an item value (kind 13).
struct SReleaseTarget {
  int32_t kind = 0;
  CGameCreature* creature = nullptr;
  uint32_t itemSerial = 0;
  float x = 0, y = 0, z = 0;  // a point target (kind 2)
  CGameCreature* GetCreature() const { return kind == 1 || (kind >= 3 && kind <= 12) ? creature : nullptr; }
  void SetPosition(float px, float py, float pz) {
    kind = 2;
    x = px;
    y = py;
    z = pz;
  }
};
// The release form of a use target (kinds and coordinates kept; the object
// only when it is a creature).
SReleaseTarget ToReleaseTarget(const STargetInfo& in);

class CReleaseAction;

// The presentation side of a release: told as each stage begins and ends.
// The release owns its control and deletes it.
class IReleaseActionControl {
 public:
  virtual ~IReleaseActionControl() = default;
  virtual void OnPreactBegin() {}
  virtual void OnPreactEnd() {}
  virtual void OnLoadingBegin() {}
  virtual void OnLoadingEnd() {}
  virtual void OnLaunchBegin() {}
  virtual void OnLaunchEnd() {}
  CReleaseAction* m_pRelease = nullptr;
};

class CReleaseAction : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CReleaseAction)

 public:
  enum { MAX_TARGETS = 50, PARAMS = 5, LAUNCH_SLACK = 120 };

  explicit CReleaseAction(IReleaseActionControl* control = nullptr);
  ~CReleaseAction() override;
  CReleaseAction(const CReleaseAction&) = delete;
  CReleaseAction& operator=(const CReleaseAction&) = delete;

  // False, nothing started, when the release cannot run.
  bool Begin(int32_t releaseKind, int32_t id, const SReleaseParam* releaseParam, CGameCreature* releaseCaster,
             const SReleaseTarget& releaseTarget, bool effectsOn);
  void FinishNow();
  void Tick(int32_t dt);
  // Refused (false) in launch and at the end.
  bool Stop(int reason);
  float GetProgress() const;
  void SetPreActionElapsed(uint32_t ms);
  bool IsRunning() const { return state != RELEASE_STATE_START && state != RELEASE_STATE_END; }
  bool IsEnded() const { return state == RELEASE_STATE_END; }
  int32_t GetKind() const { return kind; }
  int32_t GetSourceId() const { return sourceId; }
  CGameCreature* GetCaster() const { return caster; }
  int32_t GetEndedTargetKind() const { return endedTargetKind; }
  bool RemoveTarget(uint32_t objectId);
  // A creature leaving the world is no longer aimed at nor among the
  // targets: the launch's check then ends the cast instead of reading it.
  void ForgetCreature(const CGameCreature* gone);
  IReleaseActionControl* GetControl() const { return control; }
  // The targets of the last search, in the order found.
  int32_t GetTargetCount() const { return targetCount; }
  CGameCreature* GetTarget(int32_t i) const { return i >= 0 && i < targetCount ? targets[i] : nullptr; }
  // The maximum target count of the release for its caster.
  int32_t GetMaxTargetCount() const;
  // The target search of a loading pulse and the launch.
  void SearchTargets();
  // The cool-down start of entering loading and launch.
  void StartCoolDown();
  const std::vector<SDamageInfo>& GetDamageList() const { return damageList; }

  // What every tick of a running buff reads first, in the object's first
  // cache line: a container ticks thousands of them, and the targets below
  // would push these into a line of their own.
  int32_t state = RELEASE_STATE_START;
  uint8_t running = 0;
  uint32_t elapsed = 0;
  uint32_t loadingTime = 0;  // 0: open-ended
  uint32_t loadingPeriod = 0;

  CGameCreature* targets[MAX_TARGETS] = {};
  int32_t targetCount = 0;
  uint8_t hit = 1;
  int32_t params[PARAMS] = {};
  uint8_t hasPreAction = 0, hasLoading = 0, hasLaunch = 0;
  uint32_t preTime = 1;
  bool effects = true;
  const SReleaseParam* param = nullptr;
  CGameCreature* caster = nullptr;
  SReleaseTarget target;
  CSkillInstance* skill = nullptr;
  CItemInstance* item = nullptr;
  CBuffInstance* buff = nullptr;
  int32_t kind = 0;
  int32_t sourceId = 0;
  int32_t endReason = -1;  // -1 until the release has begun
  uint8_t tmpSelfApplied = 0, tmpTargetApplied = 0;
  int32_t endedTargetKind = 0;
  int32_t endedTargetId = 0;

 private:
  void EnterPreAction();
  void EndPreAction();
  void EnterLoading();
  void EndLoading();
  void EnterLaunch();
  void End(int reason);
  void LoadingPulse();
  // Runs the stage scripts, the hits and the combat notices of a pulse or
  // the launch (lists 6/7/4/5 or 10/11/8/9).
  void ApplyStage(bool launch);
  bool ExpressionMissed();
  void RunScripts(int list, CGameCreature* object, const SReleaseTarget* scriptTarget, int undo);
  void RunOnTarget(int list, int undo);
  void Notify(EvEvent& event);
  void NotifyHits();

  IReleaseActionControl* control;
  std::vector<SDamageInfo> damageList;
};

// A creature's use of a skill from shared code: the use checks with the
// range slack, then the skill system's operator releases it. False when
// refused or when there is no operator.
bool CanUseSkillFor(CGameCreature* caster, int32_t skillId, const STargetInfo& target, int32_t rangeSlack);
bool ReleaseSkillFor(CGameCreature* caster, int32_t skillId, int32_t level, const STargetInfo& target);

// The release whose operation runs now; null when none.
CReleaseAction* GetCurrentRelease();
void SetCurrentRelease(CReleaseAction* release);

// The benefit test of a release on a creature (0 harm, 1 help, 2 attackable).
bool CheckBenefit(CGameCreature* caster, CGameCreature* creature, int32_t benefit);
// The release checks: the target of the param's TargetType, its range and
// the target conditions. A refusal leaves its text in message.
bool CheckReleaseTarget(CGameCreature* caster, const SReleaseTarget* target, const SReleaseParam& param,
                        std::string& message, int32_t maxRange, int32_t minRange, int32_t slack);
