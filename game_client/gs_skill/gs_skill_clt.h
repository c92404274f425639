// The client's skill system (CGsSkillClt, "skill" in [game system]): the
// shared skill system with its tables, the skill operator through which the
// player's and shared code's releases start locally (effects off), the cast
// bar that keeps a local release in step with the server's stage events, the
// server's use and release events and its damage lists (command 114). What
// the pointer and the action bar still hand it through UseSkill is kept in
// order for the user operation until the request path takes those over.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/ev_event.h"
#include "net_notify.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/misc/game_object.h"

class CGameObject;
class CGameCreature;
class CUiProgress;
class CPkAreaMgr;
class CUiSkill;
class CUiSkillStudy;
class CUiTalent;
namespace ev_base {
class EvMemPacket;
}

// "AttackTarget" i, a key command: the trigger (1 key down, 2 key up, 4 a
// button, 5 the normal attack of a click); 1 does nothing.
extern EvEvent g_evAttackTarget;
// "UserSkillRefresh": the user's skills were added, removed or updated.
extern EvEvent g_evUserSkillRefresh;

// The client's release control: the end of a pre-action (and, for skills
// and items, of a loading) goes to the cast bar, which moves the release on
// once the server has ended the stage too.
class CReleaseCtrl_Clt : public IReleaseActionControl {
 public:
  enum { MODE_SKILL = 1, MODE_BUFF = 2, MODE_ITEM = 3 };
  explicit CReleaseCtrl_Clt(int32_t mode) : m_nMode(mode) {}
  void OnPreactEnd() override;
  void OnLoadingEnd() override;
  int32_t GetMode() const { return m_nMode; }

 private:
  int32_t m_nMode;
};

// The skill operator: starts the local release of a skill. Made by name
// through the class registry (`CreateSkillOperator`).
class CSkillOperator_Clt : public CGameObject, public ISkillOperator {
  EV_OBJECT_DECLARE(CSkillOperator_Clt)

 public:
  // The check guard after an item-use request.
  enum { ITEM_USE_GUARD_MS = 500, CHECK_RANGE_SLACK = 10000, LINE_OF_SIGHT_MASK = 0x22 };
  // The skill whose shortcut only takes up the decompose cursor.
  enum { SKILL_DECOMPOSE = 18 };
  bool ReleaseSkill(CGameCreature* caster, int32_t skillId, int32_t level, const SReleaseTarget& target,
                    int32_t check, int32_t unused) override;
  // The player's use of a learned skill: the target completed by the
  // skill's target type, the checks, then the AI walks into range and
  // releases it; a refusal shows its notice or queues the use. Answers 0.
  int32_t UseSkill(int32_t skillId, int32_t level, const SReleaseTarget& target, int32_t check);
  void UseSkillInstance(CSkillInstance* skill, int32_t level, SReleaseTarget target, int32_t check);
  bool CheckUseSkill(CSkillInstance* skill, int32_t level, const SReleaseTarget& target, int32_t slack);
  bool CheckTargetingStart(CSkillInstance* skill, int32_t level);
  // Whether the player could use the learned skill now: no state blocks it,
  // its release conditions hold and a selected creature may take it (the
  // action bar's cover; the flag is the slot's).
  bool CanUseSkill(CSkillInstance* skill, int32_t flag);
  // Whether the player's PK mode lets a harmful single-target skill reach
  // the creature (null passes).
  bool CheckPkProtection(const SReleaseParam& param, CGameCreature* creature);
  // Whether nothing blocks the line from the player to the target; a
  // player outside any scene, or a target without a place, passes.
  static bool CheckLineOfSight(CGameCreature* user, const SReleaseTarget& target);
  // The selection the in-world UI holds; tests set it.
  static uint32_t (*s_pfnSelectedId)();
  // The action bar's self-cast switch and the Alt key's state.
  static bool (*s_pfnSelfCast)();
  // Sends "cev_stop_use_a_skill" for the user's skill in use.
  void RequestStopSkill();
  // Stops the user's running release with the reason; false when none runs.
  bool StopSkill(CGameCreature* creature, int32_t reason);

  int32_t m_nGroundSkillId = 0, m_nGroundLevel = 0;
  int32_t m_nCreatureSkillId = 0, m_nCreatureLevel = 0;
  // The millisecond clock of the checks; tests set their own.
  static uint32_t (*s_pfnClock)();
};

// The system time of the client's last item-use request (0 for none).
extern uint32_t g_dwLastItemUseRequest;

class CGsSkillClt : public CGsSkill {
  EV_OBJECT_DECLARE(CGsSkillClt)

 public:
  enum { CMD_DAMAGE_LIST = 114, TIMER_AREA = 107, TIMER_HINT = 211, TIMER_MS = 1000 };
  // The skill that opens a treasure box the player carries.
  enum { SKILL_OPEN_TREASURE = 2148 };

  CGsSkillClt();
  ~CGsSkillClt() override;

  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;
  void Update(int32_t elapsed) override;
  int32_t Query(int32_t value1, int32_t value2) override { return (void)value1, (void)value2, -1; }
  void OnTimer(int32_t id) override;
  // Each creature of the world takes its area kind from the shown scene's
  // area grid at its place (timer 107); nothing without a loaded grid.
  void RefreshAreaKinds();
  static void RefreshAreaKinds(const CPkAreaMgr* areas);
  ISkillOperator* GetSkillOperator() override { return GetOperator(); }
  // Made on first use when Init has not made it.
  CSkillOperator_Clt* GetOperator();
  CUiProgress* GetCastBar();
  // Subscribes the engine events and registers the damage list (Init's
  // steps after the shared start).
  void Connect();
  // The skill book and the study window, made over the world layout when it
  // is loaded (a window whose Init fails is logged and dropped); null
  // without them.
  void MakeWindows();
  CUiSkill* GetUiSkill() const { return m_pUiSkill; }
  CUiSkillStudy* GetUiSkillStudy() const { return m_pUiSkillStudy; }
  CUiTalent* GetUiTalent() const { return m_pUiTalent; }
  // Refreshes the shown windows.
  void RefreshWindows();

  // The auto-attack target: the creature the basic attack follows up; 0 none.
  void SetPendingTarget(uint32_t id) { m_dwPendingTargetId = id; }
  void ClearPendingTarget() { m_dwPendingTargetId = 0; }
  uint32_t GetPendingTarget() const { return m_dwPendingTargetId; }

  // The damage list: attacker id, list kind, count, then the entries; 0
  // when handled, 1 when an entry could not be read (what was read is
  // dropped).
  int32_t OnDamageList(ev_base::EvMemPacket* packet);

  // Server events.
  void Event_SkillUseBegin(int32_t skillId, ev_base::EvMemPacket* target);
  void Event_SkillUseEnd(int32_t skillId, int32_t reason, int32_t inBattle);
  void Event_SkillCdTimeUpdate(int32_t skillId, int32_t remaining);
  void Event_SkillAdded(ev_base::EvMemPacket* packet);
  void Event_SkillRemoved(int32_t skillId);
  void Event_SkillUpdate(int32_t skillId, ev_base::EvMemPacket* packet);
  void Event_TalentRefresh();
  void Event_SkillStudyOpenUi();
  void Event_ReleasePreactBegin(int32_t kind, int32_t id);
  void Event_ReleasePreactEnd(int32_t kind, int32_t id);
  void Event_ReleaseLoadingBegin(int32_t kind, int32_t id);
  void Event_ReleaseLoadingEnd(int32_t kind, int32_t id);
  void Event_ReleaseLaunchBegin(int32_t kind, int32_t id);
  void Event_ReleaseLaunchEnd(int32_t kind, int32_t id);
  void Event_ReleasePrePlayback(int32_t kind, int32_t id, int32_t elapsed);
  // The treasure box's result: the item won (no class: nothing) and count.
  void Event_SkillGamblingEnd(int32_t itemId, int32_t count);
  void Event_SkillGamblingBegin(int32_t value) { (void)value; }
  void Event_SkillLifeSkillConfirm(int32_t skillId);
  void Event_SkillUltraUpdate(int32_t skillId, ev_base::EvMemPacket* packet);
  void Event_SkillBuffAdded(ev_base::EvMemPacket* packet, int32_t flag, int32_t value);
  void Event_SkillBuffUpdate(ev_base::EvMemPacket* packet);
  void Event_SkillBuffRemoved(int32_t buffId);
  void Event_ForDebugRunCd(int32_t on);
  void Event_ForDebugRunTalent(int32_t on);
  void Event_PetUseSkillBegin(int32_t skillId);
  void Event_PetUseSkillEnd(int32_t skillId, int32_t value);
  void Event_UserReviveRequest(const char* text);
  // Engine events.
  void OnSetUser(void* user);
  void OnBuffAdded(void* owner, void* buff, int32_t flag, bool added);
  void OnBuffRemoved(void* owner, int32_t buffId);
  void OnCreEnterWorld(void* creature);
  void OnCreActionBegin(void* creature, void* action);
  void OnCreLeaveBattle(void* creature);
  // An action-bar slot fired: a skill slot's press uses its skill.
  void OnShortcut(int32_t trigger, int32_t kind, void* record, void* widget);

  uint32_t m_dwPendingTargetId = 0;
  int32_t m_nSkillInUse = 0;  // 1 between the server's use begin and end

 private:
  CNetSysEventClient m_Sender;
  CSkillOperator_Clt* m_pOperator = nullptr;
  CUiProgress* m_pCastBar = nullptr;
  CUiSkill* m_pUiSkill = nullptr;
  CUiSkillStudy* m_pUiSkillStudy = nullptr;
  CUiTalent* m_pUiTalent = nullptr;
  bool m_bConnected = false;
};

// A new operator made through the class registry, as the system makes its own.
CSkillOperator_Clt* CreateSkillOperator();
// The system named "skill" as the client's, or null when the client runs without it.
CGsSkillClt* GetGsSkillClt();
// The pointer's kind as skill use sets it (the targeting cursors keep their
// radius through `range`); without its cursors loaded it keeps its look.
void SetSkillCursor(uint32_t kind, const int32_t* range = nullptr);
// The same, or null when the client has no such system.
CGsSkillClt* FindGsSkillClt();
