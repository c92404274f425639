// A creature's AI command queue: attack, move-to-and-act, follow and path
// walk commands that start the creature's own actions over several ticks.
// Only the first command runs; a new command displaces the queued commands
// that do not outrank it by the priorities of "creature/ai_cmd_info.csv",
// and an only-exec command that would have to wait is refused (null). Command
// records come from one pool per kind that grows by chunks of 100 and is
// never freed while the program runs. A vanished target ends its command;
// programming errors (bad kinds, states or acts) are assertions; a path walk
// that misses a piece logs "LOG_PROCESS_ERROR(...)" and ends.
#pragma once

#include <cstdint>
#include <list>

class CGameCreature;
class CObjectAi;
class EvPathNodeMgr;
struct EvPathNode;
struct SAiPriority;

enum {
  AI_None = 0,
  AI_Attack = 1,
  AI_MoveTo_XX = 2,
  AI_Follow = 3,
  AI_MoveTo = 4,
  AI_Max = 5,
};

// The distance a target is looked at again after, and the slack every
// approach test allows.
constexpr uint32_t kAiRecheckMs = 512;
constexpr float kAiReachSlack = 20.0f;
constexpr float kAiFollowNear = 60.0f;
constexpr float kAiFollowFar = 300.0f;
constexpr float kAiFollowApproach = 40.0f;

struct SAiCommand {
  virtual ~SAiCommand() {}
  virtual void Reset() = 0;
  CObjectAi* owner = nullptr;
  uint8_t kind = 0;
  int32_t releaseReason = 0;
  bool active = false;
  bool initialised = false;
  int32_t state = 0;
  uint32_t elapsed = 0;
  SAiCommand* nextFree = nullptr;  // the pool's free list
};

struct SACAttack : SAiCommand {
  void Reset() override;
  int32_t sourceKind = 0;  // 0 skill, 1 item
  uint16_t id = 0;         // skill id or item serial
  int32_t targetKind = 0;  // 0 creature, 1 point
  int32_t targetId = 0;
  float targetX = 0, targetY = 0;
  uint32_t range = 0;
  bool repeat = false;
  uint16_t skillLevel = 0;
  float targetRadius = 0;
};

struct SACMoveTo_XX : SAiCommand {
  void Reset() override;
  int32_t act = 0;  // 0 view as a drop, 1 interact
  int32_t fixedPoint = 0;
  int32_t targetId = 0;
  float targetRadius = 0;
  float targetX = 0, targetY = 0;
  uint32_t range = 60;
};

struct SACFollow : SAiCommand {
  void Reset() override;
  int32_t targetId = 0;
  float targetX = 0, targetY = 0;
  float targetRadius = 0;
};

struct SACMoveTo : SAiCommand {
  void Reset() override;
  int32_t startNodeId = 0;
  float targetX = 0, targetY = 0;
  EvPathNodeMgr* pPathNodeMgr = nullptr;
  EvPathNode* pNextPathNode = nullptr;
  EvPathNode* pFinalPathNode = nullptr;
};

// The pool of one command kind.
class AiCommandPool {
 public:
  enum { CHUNK = 100 };
  explicit AiCommandPool(int kind) : m_kind(kind) {}
  SAiCommand* Take();
  void Give(SAiCommand* command);
  int GetCapacity() const { return m_capacity; }
  int GetInUse() const { return m_inUse; }
  // The pool of kind 1..4, null for any other.
  static AiCommandPool* Of(int kind);

 private:
  int m_kind;
  SAiCommand* m_pFree = nullptr;
  int m_capacity = 0;
  int m_inUse = 0;
};

// Rows of ai_cmd_info.csv by kind; entries 1..4 filled by InitAiPriority.
extern SAiPriority* s_pAiPriority[AI_Max];
bool InitAiPriority();

class CObjectAi {
 public:
  // Takes the creature towards a point its grid search cannot reach (the
  // client's player goes by the scene's waypoints); true when it did, and
  // the approach goes on without a move of its own. It is asked too while a
  // leg of a long walk runs, with gridReaches saying whether the short
  // search finds the way: it keeps its own walk or starts the move.
  typedef bool (*ApproachRouter)(CGameCreature* creature, float x, float y, bool gridReaches);

  explicit CObjectAi(CGameCreature* owner) : m_pGameCre(owner) {}
  ~CObjectAi() {}

  SAiCommand* AddCommand(int kind);
  SACFollow* AddFollow(int32_t targetId);
  SACMoveTo* AddMoveTo(int32_t startNodeId, float x, float y);
  void Clear();
  SAiCommand* GetCurrentCmd() const;
  void Tick(int32_t elapsed);
  int GetCommandCount() const { return static_cast<int>(m_commands.size()); }
  const std::list<SAiCommand*>& GetCommands() const { return m_commands; }
  CGameCreature* GetCreature() const { return m_pGameCre; }
  // One router for the process; null (the start): every approach starts its
  // own move, whether the grid leads there or not.
  static void SetApproachRouter(ApproachRouter router);
  static ApproachRouter GetApproachRouter();

  // Each step of a command, public for the tests of the queue.
  SAiCommand* _CreateAiCommand(int kind);
  void _AiCommandInit(SAiCommand* command);
  void _AiCommandTick(SAiCommand* command, uint32_t dt);

 private:
  void Release(SAiCommand* command, int32_t reason);
  // Starts a move-to towards the target, stopping r + k short of it.
  bool ApproachPoint(float tx, float ty, float radius, float k);
  // The approach's walk to the point: a move-to where the grid search
  // reaches it, else the router's way.
  bool ApproachMove(float x, float y);
  bool Recheck(SAiCommand* command, int32_t targetId, float tx, float ty);
  bool InitAttack(SACAttack* c);
  bool InitMoveToXX(SACMoveTo_XX* c);
  bool InitFollow(SACFollow* c);
  bool InitMoveTo(SACMoveTo* c);
  void TickAttack(SACAttack* c);
  void TickMoveToXX(SACMoveTo_XX* c);
  void TickFollow(SACFollow* c);
  void TickMoveTo(SACMoveTo* c);
  void SendAutoWalkFailed();

  std::list<SAiCommand*> m_commands;
  CGameCreature* m_pGameCre;
};
