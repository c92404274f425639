// The user operation: turns the player's pointing and a few command events
// into requests of the local character. A left press on walkable ground
// walks there, holding the button keeps walking towards the cursor (after
// two seconds even once it is let go, until the next left press), clicks on
// a creature select it and attack it or ask to talk to it, "SitOrStand" sits
// down and stands up, "UserAutoWalk" walks to a far point (through a path
// node when no short path reaches it) and "CEV_VidwDropItem" asks to see a
// dropped item.
//
// Moves and skills the character cannot start at once are kept in the action
// cache for up to ten seconds and replayed, best first, as soon as the
// character is idle; a successful move, "SetUser" and Shutdown empty it.
//
// Failure rule: a failed step writes one "LOG_PROCESS_ERROR(expression) at
// line N in method" line on the "Present" log and stops the operation; a null
// pick writes such a line too and changes nothing.
#pragma once

#include <cstdint>
#include <list>

#include "base/core/ev_event.h"
#include "base/core/ev_object.h"
#include "base/math/evm_vertex.h"

class CGameCreature;
class CGameUser;
class CPresent;

// "UserAutoWalk" ff: the player asks to walk to a world point (the map).
extern EvEvent g_evUserAutoWalkTo;
// "SitOrStand" i, key command: the player sits down or stands up.
extern EvEvent g_evSitOrStand;

// The player's move lock: game-clock milliseconds until which the player's
// own moves are not reported (the skill that roots the caster sets it).
void SetUserMoveLockMs(uint32_t until);
uint32_t GetUserMoveLockMs();

enum EActionCacheType : int32_t {
  action_cache_none = 0,
  action_cache_move = 1,
  action_cache_skill_target = 2,
  action_cache_skill_pos = 3,
  action_cache_total = 4,
};

// One request kept until the character is idle; copied by value.
struct SActionCache {
  int32_t eType = action_cache_none;
  int32_t nSkillId = 0;
  int32_t nSkillLevel = 0;
  uint32_t dwTargetId = 0;
  float fX = 0.0f, fY = 0.0f;  // the ground point; no height is kept
  int32_t nPriority = 0;       // from the kind, set by PushAction
  uint32_t dwTime = 0;         // when it was cached, set by PushAction
};

class CUserOperation : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CUserOperation)

 public:
  enum : uint32_t {
    MOVE_REPEAT_MS = 512,      // a held button or keep-walk moves again after this much frame time
    KEEP_WALK_MS = 2000,       // a held ground press turns into keep-walk after this
    CLICK_REPEAT_MS = 512,     // a release this soon after the last ...
    CACHE_LIFE_MS = 10000,     // a cached request this old is dropped
    ROUTE_ANSWER_MS = 2000,    // an approach's long walk is not asked again this soon
    GROUND_PICK = 0x101,
  };
  static constexpr float CLICK_REPEAT_RANGE = 256.0f;  // ... and this near it issues no move
  enum : int32_t { ATTACK_NORMAL = 5, INTERACT_ATTACK = 0x1, INTERACT_TALK = 0x70, SKILL_REPLAY_LIMIT = 200 };

  // The click state the mouse handler and the tick share (one for the whole
  // program). Tests age the times in it.
  struct SClickState {
    CGameCreature* pPressedCre = nullptr;  // where the left or right button went down last
    uint32_t dwLDownTime = 0;              // 0 while the left button is not held over the ground
    EvVector3 vLDownPos{0.0f, 0.0f, 0.0f};
    uint32_t dwLastMoveTime = 0;
    EvVector3 vLastMovePos{0.0f, 0.0f, 0.0f};
  };
  static SClickState s_click;

  CUserOperation();
  ~CUserOperation() override;

  // 0 for a null present system (logged).
  int32_t Init(CPresent* present);
  int32_t Shutdown();
  int32_t Tick(uint32_t dt);
  // 1 when the move started (or the character may not be steered now), 0
  // when it was cached.
  int32_t UserMoveTo(float x, float y, int32_t flags);
  // 0 for a kind outside the cache's kinds.
  int32_t PushAction(SActionCache& record);
  void ClearActionCache();
  const std::list<SActionCache>& GetActionCache() const { return m_listActionCache; }

  void Event_SetUser(CGameCreature* creature);
  // kind 1-6 (left down, left up, right down, right up, middle down, up);
  // pickKind 1 a creature, 2 a ground point (three floats).
  void Event_Mouse(int32_t kind, int32_t pickKind, void* picked);
  void Event_SitOrStand(int32_t trigger);
  void Event_ViewDropItem(CGameCreature* creature, uint32_t itemId);
  void Event_UserAutoWalk(float x, float y);
  void Event_Shortcut(int32_t a, int32_t b, void* c, void* d);
  int32_t _EndKeepWalk();
  // The way of the player's approach (a chase, a walk up to a creature) to
  // a point the short grid search does not reach: the long walk by the
  // scene's waypoints, as a far map click asks it; false, with the walk's
  // failure message, when no waypoint leads there. While a leg of that walk
  // runs it is not asked again.
  bool RouteApproach(CGameCreature* creature, float x, float y, bool gridReaches);

  // A switch for tests: Init answers 0 while it is set.
  static bool s_bFailInit;

  CPresent* m_pPresent;
  int32_t m_bKeepWalk;
  uint32_t m_dwMoveAccum;
  std::list<SActionCache> m_listActionCache;

 private:
  // The walk of a ground press or release: walkability, the move and the
  // end of the automatic mode.
  void _MoveToGround(const EvVector3& point);
  // The waypoint of the player's block nearest to him that the long grid
  // search reaches; null with the failure line written when there is none.
  const struct EvPathNode* _FindStartNode(CGameUser* user, const char* method);

  // The long walk last asked for the approach: when, and where to.
  uint32_t m_dwRouteTime = 0;
  float m_fRouteX = 0.0f, m_fRouteY = 0.0f;
};

CUserOperation* GetUserOperation();
