// The brain of one creature: a state machine of nineteen named states with
// the decisions the fighting states call (target, heal target, attack mode,
// the attack itself, chase and flee points, the call for help) and the
// memory those decisions need (home and spawn points, patrol route, attack
// mode and skill, flee and chase bookkeeping, script switches). The AI
// manager makes one per creature from a type name, attaches it and ticks it;
// things that happen to the creature arrive as messages. Kinds override the
// steps and decisions they change. Refusals answer false with a log line;
// broken preconditions are assertions.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "base/math/evm_vertex.h"
#include "shared/gs_npc/ai_fsm.h"

class CAIMgr;
class CGameCreature;
struct SNpc;

// AI message ids.
enum {
  AIMSG_KILL = 1001,
  AIMSG_BEATTACKED = 1002,
  AIMSG_MASTER_BEATTACKED = 1003,
  AIMSG_BEDAMAGED = 1004,
  AIMSG_CRE_BEHEALED = 1005,
  AIMSG_PET_ATTACK = 1006,
  AIMSG_PET_RETURN = 1007,
  AIMSG_INTERACTIVE = 1008,
  AIMSG_BOSS_BEATTACKED = 1009,
  AIMSG_BOSS_BEKILLED = 1010,
  AIMSG_UNDERLING_BEATTACKED = 1012,
  AIMSG_UNDERLING_BEKILLED = 1013,
  AIMSG_ESCORTEE_BEATTACKED = 1014,
  AIMSG_PRE_BEPICKED = 1015,
  AIMSG_PRE_BEOPENED = 1016,
  AIMSG_PRE_BETAMED = 1017,
  AIMSG_BEOPENED = 1018,
  AIMSG_ITEM_DROPED = 1019,
};

// One message: an id and up to four argument words (creature pointers or
// integers, as the id says).
struct SAIMsg {
  int32_t id = 0;
  int32_t argc = 0;
  intptr_t argv[4] = {};
  CGameCreature* Cre(int i) const { return reinterpret_cast<CGameCreature*>(argv[i]); }
  int32_t Int(int i) const { return static_cast<int32_t>(argv[i]); }
};
// The name of a message id ("msg_kill" ...); "" for an unknown id.
const char* AIMsgName(int32_t id);

// NPC event kinds the AI raises through the creature's OnAiEvent.
enum {
  AIEV_ARRIVE = 0x1,
  AIEV_HP_LOWER = 0x2,
  AIEV_RECV_DAMAGE = 0x4,
  AIEV_TASK_ACCEPT = 0x8,
  AIEV_TASK_FINISH = 0x10,
  AIEV_ARRIVE_POINT = 0x80,
  AIEV_BE_CAPTURED = 0x100,
  AIEV_FIRST_BE_ATTACKED = 0x200,
  AIEV_ENTER_BATTLE = 0x400,
  AIEV_LEAVE_BATTLE = 0x800,
  AIEV_RUNAWAY = 0x1000,
  AIEV_START_DUEL = 0x2000,
  AIEV_END_DUEL = 0x4000,
  AIEV_SCRIPT = 0x20000,
};

// Attack modes of SelectAttackMode.
enum { AIATK_NONE = 0, AIATK_CLOSE_IN = 2, AIATK_NORMAL = 3, AIATK_SKILL = 4, AIATK_FLEE = 5 };

struct SAIPatrolPoint {
  int32_t x = 0, y = 0;
  int32_t index = -1;  // -1 for a point the route builder inserted
};

// The manager's intrusive list node: the list head it belongs to, next,
// previous and the owning object. An unlinked node points to itself.
struct SAILink {
  SAILink() : list(this), next(this), prev(this), owner(nullptr) {}
  bool IsLinked() const { return next != this; }
  void Unlink() {
    prev->next = next;
    next->prev = prev;
    list = next = prev = this;
  }
  void InsertBefore(SAILink* at) {
    list = at->list;
    next = at;
    prev = at->prev;
    at->prev->next = this;
    at->prev = this;
  }
  SAILink* list;
  SAILink* next;
  SAILink* prev;
  class CAIObject* owner;
};

class CAIObject : public CFsm {
 public:
  typedef CStateTm<CAIObject> State;

  CAIObject();
  ~CAIObject() override;

  void InitUpdate() override;
  // One update of the machine, counted as a running step (see m_running).
  void Update() override;
  bool Halted() const override { return m_destroyed; }

  // The steps of each state: entered, run on each pass, left.
  virtual void IdleEnter();
  virtual void IdleUpdate();
  virtual void IdleLeave();
  virtual void CombatEnter();
  virtual void CombatUpdate();
  virtual void CombatLeave();
  virtual void ReturnEnter();
  virtual void ReturnUpdate();
  virtual void ReturnLeave();
  virtual void RunawayEnter();
  virtual void RunawayUpdate();
  virtual void RunawayLeave();
  virtual void FollowEnter();
  virtual void FollowUpdate();
  virtual void FollowLeave();
  virtual void PatrolEnter();
  virtual void PatrolUpdate();
  virtual void PatrolLeave();
  virtual void InteractiveEnter();
  virtual void InteractiveUpdate();
  virtual void InteractiveLeave();
  virtual void BlastEnter();
  virtual void BlastUpdate();
  virtual void BlastLeave();
  virtual void TalkEnter();
  virtual void TalkUpdate();
  virtual void TalkLeave();
  virtual void SpecialEnter();
  virtual void SpecialUpdate();
  virtual void SpecialLeave();
  virtual void WaitEnter();
  virtual void WaitUpdate();
  virtual void WaitLeave();
  virtual void DuelEnter();
  virtual void DuelUpdate();
  virtual void DuelLeave();
  virtual void LootEnter();
  virtual void LootUpdate();
  virtual void LootLeave();
  virtual void FunkEnter();
  virtual void FunkUpdate();
  virtual void FunkLeave();
  virtual void AutoEnter();
  virtual void AutoUpdate();
  virtual void AutoLeave();
  virtual void TraceEnter();
  virtual void TraceUpdate();
  virtual void TraceLeave();
  virtual void SleepEnter();
  virtual void SleepUpdate();
  virtual void SleepLeave();
  virtual void OnEnter();
  virtual void OnUpdate();
  virtual void OnLeave();
  virtual void OffEnter();
  virtual void OffUpdate();
  virtual void OffLeave();

  virtual bool ShouldUpdate();
  virtual bool Attach(CGameCreature* owner);
  virtual bool OnMessage(const SAIMsg& msg);
  virtual CGameCreature* GetTarget();
  virtual CGameCreature* SelectHealTarget();
  virtual CGameCreature* SearchTarget() { return nullptr; }
  virtual CGameCreature* FindHealTarget() { return nullptr; }
  virtual void SelectAttackMode(CGameCreature* target, bool forHeal);
  virtual void DoAttack(CGameCreature* target);
  virtual const char* GetClassName() const { return "CAIObject"; }

  // ---- the script's operations ----
  const std::string& GetAIType() const { return m_aiType; }
  void SetAIControl(int32_t mode) {
    if (mode >= 0 && mode <= 2) m_controlMode = mode;
  }
  void ActivePatrol() { m_patrolActive = true; }
  void DisActivePatrol() { m_patrolActive = false; }
  void ActiveAI() { m_aiDisabled = false; }
  void DisActiveAI() { m_aiDisabled = true; }
  // Requests the named state; false with a log line for a name it does not take.
  bool GoState(const char* name);
  // Orders the owner to walk to the map point; asserts a scene and a queue.
  void MoveTo(float x, float y);

  // ---- used by other rules ----
  bool IsInState(const CState* state) const { return m_pCurState == state; }
  bool IsInState(const State& state) const { return m_pCurState == &state; }
  void RecordHome();
  bool IsOutOfReach(CGameCreature* target);
  bool IsBeyondControlRange(CGameCreature* target);
  bool IsBeyondViewRange(CGameCreature* target);
  bool IsFarFromCombatStart();
  // One of four points 80 away; (0, 0) when it is not walkable.
  void GetWanderPoint(float* x, float* y);
  void CallForHelp(CGameCreature* attacker);
  // False when no point results (the owner is closer than 30).
  bool GetChasePoint(CGameCreature* target, EvVector3* point);
  bool FindFleePoint(EvVector3* point);
  void SetPatrolPath(const std::vector<SAIPatrolPoint>& points);
  // Inserts path nodes between two route points the path finder cannot join.
  void BridgeLeg(const SAIPatrolPoint& from, const SAIPatrolPoint& to);
  void PatrolStep();
  CGameCreature* GetOwner() const { return m_pOwner; }
  SNpc* Row() const;
  bool IsOwnerMoving() const;
  bool IsOwnerCasting() const;
  // Raises an NPC event through the owner. The event's script may take the
  // owner, and this object with it, away: false then, and the step stops.
  bool RaiseEvent(int32_t kind, int32_t a = 0, int32_t b = 0, int32_t c = 0);
  // The owner's servants that still exist, resolved in its scene.
  std::vector<CGameCreature*> Servants() const;
  void SetManager(CAIMgr* mgr) { m_pMgr = mgr; }
  CAIMgr* GetManager() const { return m_pMgr; }
  void SetAIType(const char* type) { m_aiType = type ? type : ""; }

  // ---- states ----
  State m_stIdle, m_stCombat, m_stReturn, m_stRunaway, m_stFollow, m_stPatrol, m_stInteractive, m_stBlast,
      m_stTalk, m_stSpecial, m_stWait, m_stDuel, m_stLoot, m_stFunk, m_stAuto, m_stTrace, m_stSleep, m_stOn,
      m_stOff;
  // The states in construction order.
  State* StateAt(int i);
  static const int kStateCount = 19;

  // ---- fields ----
  uint32_t m_lastSkillTime;
  uint32_t m_nextActTime;
  CGameCreature* m_pOwner;
  uint32_t m_freezeUntil;
  int32_t m_attackMode;
  int32_t m_skillId;
  CGameCreature* m_pSkillTarget;
  EvVector3 m_fleePos;
  bool m_canFlee;
  int32_t m_controlMode;
  bool m_patrolActive;
  bool m_aiDisabled;
  float m_combatStartPos[2];
  float m_patrolTarget[2];
  bool m_patrolArrived;
  bool m_homeRecorded;
  std::list<SAIPatrolPoint> m_patrolPath;
  std::list<SAIPatrolPoint>::iterator m_patrolIter;
  bool m_searchActive;
  uint32_t m_searchTime;
  uint32_t m_interactTime;
  uint32_t m_lastAttackTime;
  std::string m_aiType;
  EvVector3 m_lastChasePos;
  int32_t m_chaseStuck;
  float m_spawnPos[2];
  EvVector3 m_spawnDir;
  bool m_interactDirSaved;
  EvVector3 m_interactDir;
  int16_t m_petSpeedDelta;
  SAILink m_mgrLink;
  uint32_t m_combatDelayUntil;
  CAIMgr* m_pMgr;
  // Steps of this object on the stack (updates, messages). An object
  // destroyed while one runs is only unlinked and detached (m_destroyed,
  // no owner); the manager deletes it once none runs.
  int32_t m_running;
  bool m_destroyed;

 protected:
  // The monster family's message handling (also run by the common NPC in part).
  bool MonsterOnMessage(const SAIMsg& msg, bool masterCheck, bool speech);
  // A struck NPC whose row speaks on its own may say a line (one in twenty,
  // above half its health).
  void Speak();
  bool CheckArgc(const SAIMsg& msg, int32_t argc);
  // The monster family's search; common NPC and tower variants by flag.
  enum { SEARCH_MONSTER = 0, SEARCH_COMMON = 1, SEARCH_TOWER = 2 };
  CGameCreature* SearchByView(int kind);
  CGameCreature* MonsterFindHealTarget();
};

// Counts a running step of the object for its lifetime.
class CAIStep {
 public:
  explicit CAIStep(CAIObject* ai) : m_ai(ai) { ++m_ai->m_running; }
  ~CAIStep() { --m_ai->m_running; }
  CAIStep(const CAIStep&) = delete;
  CAIStep& operator=(const CAIStep&) = delete;

 private:
  CAIObject* m_ai;
};

// Where a creature's spoken line goes (a line id of the misc system's talk
// table); null drops it. Each side sets its own.
extern void (*g_pfnAiCreatureSpeech)(CGameCreature* creature, int32_t lineId);

// The walk grid's point test on the creature's scene (mask 255).
bool AIIsWalkable(CGameCreature* creature, float x, float y);
// The four straight probes: the last walkable point up to distance, in 20-unit steps.
void ProbeLeft(CGameCreature* creature, EvVector3* out, float distance);
void ProbeRight(CGameCreature* creature, EvVector3* out, float distance);
void ProbeForward(CGameCreature* creature, EvVector3* out, float distance);
void ProbeBackward(CGameCreature* creature, EvVector3* out, float distance);
// A door's cells in its scene's tiles: bit 0x80 on three lines across its
// facing (through it and 20 before and behind), bit 0x20 on three lines
// 20, 40 and 60 behind; each line reaches 380 to either side. Clear undoes
// what Set did at the same place and facing.
void SetDoorCells(CGameCreature* door);
void ClearDoorCells(CGameCreature* door);
