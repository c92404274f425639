#include "present/user_operation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "client_events.h"
#include "evplat/win32/kernel.h"
#include "game_client.h"
#include "game_cursor.h"
#include "graph/window.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "scene/tslb_path_find.h"
#include "shared/gs_item/item_container.h"
#include "shared/misc/gs_localize.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_npc/gs_npc_drop_clt.h"
#include "shared/gs_npc/npc_events.h"
#include "ui/evui_desktop.h"
#include "ui/ui_events.h"

EV_OBJECT_IMPLEMENT(CUserOperation, ev_base::EvObject, 0, nullptr)

EvEvent g_evUserAutoWalkTo("UserAutoWalk", "ff", ED_LOCAL);
EvEvent g_evSitOrStand("SitOrStand", "i", ED_KEY_COMMAND);

namespace {
uint32_t s_moveLockMs = 0;
}  // namespace

void SetUserMoveLockMs(uint32_t until) { s_moveLockMs = until; }
uint32_t GetUserMoveLockMs() { return s_moveLockMs; }

bool CUserOperation::s_bFailInit = false;
CUserOperation::SClickState CUserOperation::s_click;

namespace {

const char kInit[] = "CUserOperation::Init";
const char kTick[] = "CUserOperation::Tick";
const char kPushAction[] = "CUserOperation::PushAction";
const char kUserMoveTo[] = "CUserOperation::UserMoveTo";
const char kMouse[] = "CUserOperation::Event_Mouse";
const char kAutoWalk[] = "CUserOperation::Event_UserAutoWalk";
const char kEndKeepWalk[] = "CUserOperation::_EndKeepWalk";
const char kRouteApproach[] = "CUserOperation::RouteApproach";

// The special state that lets the player steer the character.
const int kControlledMove = 3;
// System messages: the sit refusal goes to the centre display, the walk's
// failure to the chat window.
const int32_t kSitRefusedFlags = CHAT_MSG_CENTER, kAutoWalkFlags = CHAT_MSG_WINDOW;
// Path searches: a short walk, and the way to a path node.
const int kShortSearch = 20, kNodeSearch = 60;
// Two tiles make a block.
const int kTilesPerBlock = 2;

int32_t PriorityOf(int32_t type) {
  switch (type) {
    case action_cache_move: return 3;
    case action_cache_skill_target: return 2;
    case action_cache_skill_pos: return 1;
    default: return 0;
  }
}

int32_t CursorKind() {
  CGameCursor* cursor = GetGameCursor();
  return cursor ? cursor->GetCurrentKind() : game_cursor_none;
}
void SetCursorKind(int32_t kind) {
  if (CGameCursor* cursor = GetGameCursor()) cursor->SetCursor(static_cast<uint32_t>(kind), nullptr, 0);
}
bool IsAoeCursor(int32_t kind) {
  return kind == game_cursor_aoe || kind == game_cursor_aoe_item || kind == game_cursor_cannotaoe;
}

bool LeftButtonDown() {
  CGameClient* client = GetGameClient();
  ev_graph::EvWindow* window = client ? client->GetWindow() : nullptr;
  return window && window->m_bLButton;
}

// A request to the server through the client object.
void SendToServer(const EvEvent& event, int count, const EvArg* args) {
  if (CGameClient* client = GetGameClient()) client->ProcessRemoteEventArgs(0, &event, count, args);
}

void Broadcast(const EvEvent* event, const EvArg& arg) { present_detail::Broadcast1(event, arg); }

int ActionType(CGameCreature* creature) {
  CObjectAction* action = creature->GetObjectAction();
  return action ? action->GetActionType() : ACT_None;
}

void ShowMessage(const char* key, int32_t flags) {
  ChatSystemMessage(LanFind(key), flags, CHANNEL_SYSTEM, nullptr, nullptr);
}

bool RoutePlayerApproach(CGameCreature* creature, float x, float y, bool gridReaches);

}  // namespace

CUserOperation::CUserOperation() : m_pPresent(nullptr), m_bKeepWalk(0), m_dwMoveAccum(0) {}

CUserOperation::~CUserOperation() {}

int32_t CUserOperation::Init(CPresent* present) {
  if (s_bFailInit) return 0;
  if (!present) {
    present_detail::LogProcessError("pPresent", 56, kInit);
    return 0;
  }
  m_pPresent = present;
  // The player's chases and walks up to a creature go round what the
  // short search does not.
  CObjectAi::SetApproachRouter(&RoutePlayerApproach);
  // A second start-up must not hear every event twice.
  FreeAllSubscriptions(this);
  ev_base::EvEventBroadcast* broadcast = g_pEvBase ? GetEventBroadcast() : nullptr;
  if (!broadcast) return 1;
  const struct {
    const EvEvent* event;
    EvEventHandler handler;
  } kSubscriptions[] = {
      {&g_evSetUser, EV_HANDLER(&CUserOperation::Event_SetUser)},
      {&g_evMouse, EV_HANDLER(&CUserOperation::Event_Mouse)},
      {&g_evSitOrStand, EV_HANDLER(&CUserOperation::Event_SitOrStand)},
      {&g_evVidwDropItem, EV_HANDLER(&CUserOperation::Event_ViewDropItem)},
      {&g_evUserAutoWalkTo, EV_HANDLER(&CUserOperation::Event_UserAutoWalk)},
      {&g_evOnShortcut, EV_HANDLER(&CUserOperation::Event_Shortcut)},
  };
  for (const auto& s : kSubscriptions) broadcast->Subscribe(s.event, this, s.handler);
  return 1;
}

int32_t CUserOperation::Shutdown() {
  if (CObjectAi::GetApproachRouter() == &RoutePlayerApproach) CObjectAi::SetApproachRouter(nullptr);
  m_dwRouteTime = 0;
  m_pPresent = nullptr;
  ClearActionCache();
  FreeAllSubscriptions(this);
  return 1;
}

// ---- the action cache ------------------------------------------------------------

int32_t CUserOperation::PushAction(SActionCache& record) {
  if (record.eType < action_cache_none || record.eType >= action_cache_total) {
    present_detail::LogProcessError("ActionCache.eType < action_cache_total", 527, kPushAction);
    return 0;
  }
  record.nPriority = PriorityOf(record.eType);
  record.dwTime = timeGetTime();
  m_listActionCache.push_back(record);
  // Stable: requests of equal priority keep their order of arrival.
  m_listActionCache.sort([](const SActionCache& a, const SActionCache& b) { return a.nPriority > b.nPriority; });
  return 1;
}

void CUserOperation::ClearActionCache() { m_listActionCache.clear(); }

int32_t CUserOperation::UserMoveTo(float x, float y, int32_t flags) {
  CGameUser* user = GetUser();
  if (!user) {
    present_detail::LogProcessError("pUser", 426, kUserMoveTo);
    SActionCache move;
    move.eType = action_cache_move;
    move.fX = x;
    move.fY = y;
    PushAction(move);
    return 0;
  }
  if (user->GetSpecialCounter(kControlledMove) <= 0) return 1;
  CObjectAction* action = user->GetObjectAction();
  uint8_t serial = 0;
  if (action && action->GetActionType() == ACT_MoveTo && action->GetAction() &&
      action->GetAction()->GetSerial() == static_cast<uint8_t>(flags & 0xFF))
    serial = static_cast<uint8_t>(flags & 0xFF);
  if (action && action->SetMoveTo(x, y, serial)) {
    if (CObjectAi* ai = user->GetObjectAi()) ai->Clear();
    ClearActionCache();
    if (CGsSkillClt* skills = GetGsSkillClt()) skills->ClearPendingTarget();
    return 1;
  }
  SActionCache move;
  move.eType = action_cache_move;
  move.fX = x;
  move.fY = y;
  PushAction(move);
  return 0;
}

// ---- the mouse -------------------------------------------------------------------

void CUserOperation::_MoveToGround(const EvVector3& point) {
  if (!m_pPresent || !m_pPresent->IsWalkable(point.x, point.y)) return;
  UserMoveTo(point.x, point.y, 0);
  CGameUser* user = GetUser();
  if (user && user->m_bAutoPlay) SendToServer(g_evUserCancelAuto, 0, nullptr);
}

void CUserOperation::Event_Mouse(int32_t kind, int32_t pickKind, void* picked) {
  // A null pick is a broken caller: say so and leave everything as it was.
  if (pickKind == 2 && !picked) {
    present_detail::LogProcessError("pvVoid", __LINE__, kMouse);
    return;
  }
  if (pickKind == 1 && !picked && (kind == CPresent::MOUSE_LEFT_UP || kind == CPresent::MOUSE_RIGHT_UP)) {
    present_detail::LogProcessError("pGameCre", __LINE__, kMouse);
    return;
  }
  CGameCreature* creature = pickKind == 1 ? static_cast<CGameCreature*>(picked) : nullptr;
  const EvVector3* ground = pickKind == 2 ? static_cast<const EvVector3*>(picked) : nullptr;
  CGameUser* user = GetUser();
  if (!IsAoeCursor(CursorKind()) && user) {
    switch (kind) {
      case CPresent::MOUSE_LEFT_DOWN:
        if (pickKind == 1) {
          s_click.pPressedCre = creature;
        } else if (ground && !ui::EvUiGetDesktop().GetDragWidget()) {
          s_click.pPressedCre = nullptr;
          s_click.vLDownPos = *ground;
          s_click.dwLDownTime = timeGetTime();
          m_dwMoveAccum = 0;
          _MoveToGround(*ground);
        }
        break;
      case CPresent::MOUSE_LEFT_UP:
        if (pickKind == 1) {
          if (creature != user && creature == s_click.pPressedCre)
            Broadcast(&g_evTargetCreature, EvArg('d', static_cast<uint32_t>(creature->GetObjectId())));
        } else if (ground && !s_click.pPressedCre) {
          const uint32_t now = timeGetTime();
          const float dx = ground->x - s_click.vLastMovePos.x, dy = ground->y - s_click.vLastMovePos.y;
          const bool repeat = now - s_click.dwLastMoveTime < CLICK_REPEAT_MS &&
                              dx * dx + dy * dy < CLICK_REPEAT_RANGE * CLICK_REPEAT_RANGE;
          if (!repeat) {
            s_click.vLastMovePos = *ground;
            s_click.dwLastMoveTime = now;
            _MoveToGround(*ground);
          }
        }
        break;
      case CPresent::MOUSE_RIGHT_DOWN:
        s_click.pPressedCre = creature;
        break;
      case CPresent::MOUSE_RIGHT_UP:
        if (creature && creature != user && creature == s_click.pPressedCre) {
          const uint32_t id = static_cast<uint32_t>(creature->GetObjectId());
          Broadcast(&g_evTargetCreature, EvArg('d', id));
          const int32_t interact = creature->GetInteractFlags(user->GetObjectId());
          if (interact & INTERACT_ATTACK) {
            Broadcast(&g_evAttackTarget, EvArg('i', ATTACK_NORMAL));
          } else if (interact & INTERACT_TALK) {
            const EvArg arg('d', id);
            SendToServer(g_evC2SInteractive, 1, &arg);
          }
        }
        break;
      default:
        break;
    }
  }
  if (kind == CPresent::MOUSE_LEFT_DOWN) {
    _EndKeepWalk();
  } else if (kind == CPresent::MOUSE_LEFT_UP) {
    s_click.dwLDownTime = 0;
    s_click.pPressedCre = nullptr;
  } else if (kind == CPresent::MOUSE_RIGHT_UP) {
    s_click.pPressedCre = nullptr;
  }
}

int32_t CUserOperation::_EndKeepWalk() {
  if (!m_bKeepWalk) return 1;
  if (!m_pPresent) {
    present_detail::LogProcessError("m_pPresent", __LINE__, kEndKeepWalk);
    return 1;
  }
  CGameUser* user = GetUser();
  if (!user) return 1;
  CPresentCreature* creature = m_pPresent->FindPresentCreature(static_cast<uint32_t>(user->GetObjectId()));
  if (!creature || creature->IsAirRiding()) return 1;
  m_bKeepWalk = 0;
  SetCursorKind(game_cursor_normal);
  if (CObjectAction* action = user->GetObjectAction()) action->Set(ACT_Clear, 0);
  creature->StopPose("walk");
  return 1;
}

// ---- the frame -------------------------------------------------------------------

int32_t CUserOperation::Tick(uint32_t dt) {
  const uint32_t now = timeGetTime();
  if (!m_pPresent) {
    present_detail::LogProcessError("m_pPresent", 95, kTick);
    return 0;
  }
  CGameUser* user = GetUser();
  if (!user) {
    present_detail::LogProcessError("pUser", 98, kTick);
    return 0;
  }
  CPresentCreature* creature = m_pPresent->FindPresentCreature(static_cast<uint32_t>(user->GetObjectId()));
  if (!creature) {
    present_detail::LogProcessError("pPresentCre", 101, kTick);
    return 0;
  }

  // Held button or keep-walk: walk on towards the cursor.
  if (s_click.dwLDownTime || m_bKeepWalk) {
    m_dwMoveAccum += dt;
    if (m_dwMoveAccum > MOVE_REPEAT_MS) {
      m_dwMoveAccum = 0;
      EvVector3 point(0.0f, 0.0f, 0.0f);
      if (m_pPresent->_PickGround(&point, GROUND_PICK) && !m_pPresent->m_pMouseOnCre &&
          m_pPresent->IsWalkable(point.x, point.y))
        UserMoveTo(point.x, point.y, 0);
    }
  }
  if (!m_bKeepWalk && LeftButtonDown() && s_click.dwLDownTime && !creature->IsInAir() &&
      s_click.dwLDownTime + KEEP_WALK_MS < now) {
    m_bKeepWalk = 1;
    SetCursorKind(game_cursor_keep_walk);
  }

  // Replay the best cached request once the character is idle.
  const int type = ActionType(user);
  CObjectAi* ai = user->GetObjectAi();
  if ((type == ACT_None || type == ACT_Clear) && (!ai || !ai->GetCurrentCmd()) && !m_listActionCache.empty()) {
    SActionCache chosen = m_listActionCache.front();
    if (chosen.eType == action_cache_skill_target && chosen.nSkillId < SKILL_REPLAY_LIMIT) {
      // A stronger targeted skill waiting behind a weak one goes first.
      const SActionCache* best = nullptr;
      for (const SActionCache& record : m_listActionCache)
        if (record.eType == action_cache_skill_target && record.nSkillId > chosen.nSkillId &&
            (!best || record.nSkillId > best->nSkillId))
          best = &record;
      if (best) chosen = *best;
    }
    ClearActionCache();
    if (now - chosen.dwTime < CACHE_LIFE_MS) {
      switch (chosen.eType) {
        case action_cache_move:
          UserMoveTo(chosen.fX, chosen.fY, 0);
          break;
        case action_cache_skill_target: {
          CGameWorld* world = GetGameWorld();
          CGameObject* object = world ? world->FindObject(chosen.dwTargetId) : nullptr;
          SReleaseTarget target;
          target.kind = 1;
          target.creature = object && object->IsKindOf(&CGameCreature::ms_classType)
                                ? static_cast<CGameCreature*>(object)
                                : nullptr;
          if (CGsSkillClt* skills = GetGsSkillClt())
            skills->GetOperator()->UseSkill(chosen.nSkillId, chosen.nSkillLevel, target, 0);
          break;
        }
        case action_cache_skill_pos: {
          SReleaseTarget target;
          target.kind = 2;
          target.x = chosen.fX;
          target.y = chosen.fY;
          if (CGsSkillClt* skills = GetGsSkillClt())
            skills->GetOperator()->UseSkill(chosen.nSkillId, chosen.nSkillLevel, target, 0);
          break;
        }
        default:
          break;
      }
    }
  }
  return 1;
}

// ---- commands --------------------------------------------------------------------

void CUserOperation::Event_SetUser(CGameCreature*) {
  ClearActionCache();
  m_dwRouteTime = 0;
  m_bKeepWalk = 0;
  m_dwMoveAccum = 0;
}

void CUserOperation::Event_SitOrStand(int32_t trigger) {
  if (trigger == 2) return;
  CGameUser* user = GetUser();
  if (!user) return;
  CObjectAction* action = user->GetObjectAction();
  if (!action) return;
  const int type = action->GetActionType();
  if (type == ACT_Sit) {
    action->Set(ACT_Clear, 0);
    return;
  }
  if (user->IsDead()) return;
  if (user->m_bInBattle || type == ACT_SoulFlashPractice || type == ACT_SoulFlashBirth || user->IsRide()) {
    ShowMessage("sit_err_msg", kSitRefusedFlags);
    return;
  }
  if (user->m_airRouteId != 0 || user->m_lockedPose != 0) return;
  action->Set(ACT_Sit, 0);
}

void CUserOperation::Event_ViewDropItem(CGameCreature* creature, uint32_t itemId) {
  CGameUser* user = GetUser();
  if (!creature || creature != user) return;
  CSkillContainer* skills = user->GetSkills();
  if (skills && skills->GetRunningRelease()) return;
  CItemContainer* bag = user->GetBag();
  if (bag && bag->GetUsingItem()) return;
  if (CGsNpcDropClt* drop = GetGsNpcDropClt())
    drop->ProcessRemoteEvent1(0, &g_evC2SViewDropItem, EvArg('d', itemId));
}

void CUserOperation::Event_UserAutoWalk(float x, float y) {
  auto fail = [](const char* expression, int line) {
    present_detail::LogProcessError(expression, line, kAutoWalk);
    ShowMessage("msg_atuo_walk2", kAutoWalkFlags);
  };
  CGameUser* user = GetUser();
  if (!user) return fail("pUser", 603);
  CGameScene* scene = user->GetScene();
  if (!scene) return fail("pUser->m_scene", 605);
  if (!scene->HasTslScene()) return fail("pTslScene", 608);

  int fromX = 0, fromY = 0, toX = 0, toY = 0;
  WorldToGrid(user->m_position.x, user->m_position.y, &fromX, &fromY);
  WorldToGrid(x, y, &toX, &toY);
  if (std::abs(toX - fromX) < 1024 && std::abs(toY - fromY) < 1024) {
    WalkPathPtr path = scene->FindPath(fromX, fromY, toX, toY, kShortSearch, 0, 1, 255);
    if (path && path->IsValid()) {
      UserMoveTo(x, y, 0);
      return;
    }
  }
  const EvPathNode* best = _FindStartNode(user, kAutoWalk);
  if (!best) {
    ShowMessage("msg_atuo_walk2", kAutoWalkFlags);
    return;
  }
  const EvArg args[] = {EvArg('i', best->m_id), EvArg('f', x), EvArg('f', y)};
  SendToServer(g_evUserAutoWalk, 3, args);
}

const EvPathNode* CUserOperation::_FindStartNode(CGameUser* user, const char* method) {
  CGameScene* scene = user->GetScene();
  if (!scene) return nullptr;
  int fromX = 0, fromY = 0;
  WorldToGrid(user->m_position.x, user->m_position.y, &fromX, &fromY);
  auto fail = [method](const char* expression, int line) {
    present_detail::LogProcessError(expression, line, method);
    return nullptr;
  };
  const CGameScene::SBlockInfo* pBlock = scene->GetBlockTiles(fromX / kTilesPerBlock, fromY / kTilesPerBlock);
  if (!pBlock) return fail("pBlock", 634);
  if (!pBlock->hasPathMap) return fail("pBlockMap", 637);
  auto itPathNodeMgr = g_mapPathNodeMgr.find(scene->GetSceneId());
  if (itPathNodeMgr == g_mapPathNodeMgr.end()) return fail("itPathNodeMgr != g_mapPathNodeMgr.end()", 640);
  EvPathNodeMgr* pPathNodeMgr = itPathNodeMgr->second;
  if (!pPathNodeMgr) return fail("pPathNodeMgr", __LINE__);
  const std::vector<EvPathNode*>* pvecPathNode = pPathNodeMgr->GetNodesOfKey(pBlock->pathKey);
  if (!pvecPathNode || pvecPathNode->empty()) return fail("pvecPathNode", 646);

  const EvPathNode* best = nullptr;
  int64_t bestDistance = INT_MAX;
  for (const EvPathNode* node : *pvecPathNode) {
    if (!node) {
      present_detail::LogProcessError("pPathNode", __LINE__, method);
      continue;
    }
    const int64_t dx = node->m_x - fromX, dy = node->m_y - fromY;
    const int64_t distance = dx * dx + dy * dy;
    if (distance >= bestDistance) continue;
    WalkPathPtr path = scene->FindPath(fromX, fromY, node->m_x, node->m_y, kNodeSearch, 0, 1, 255);
    if (!path || !path->IsValid()) continue;
    best = node;
    bestDistance = distance;
  }
  return best;
}

bool CUserOperation::RouteApproach(CGameCreature* creature, float x, float y, bool gridReaches) {
  CGameUser* user = GetUser();
  if (!user || creature != user || !user->GetScene() || !std::isfinite(x) || !std::isfinite(y)) return false;
  CObjectAction* action = user->GetObjectAction();
  const uint32_t now = timeGetTime();
  // A leg of the long walk runs (the server walks the player by the
  // waypoints): the approach waits for it; a walk asked a moment ago has
  // its first leg on the way.
  const bool legRuns = action && action->GetActionType() == ACT_MoveTo && action->GetAction() &&
                       action->GetAction()->GetSerial() == ACTION_SERIAL_LONG_SEARCH;
  if (m_dwRouteTime && (legRuns || now - m_dwRouteTime < ROUTE_ANSWER_MS)) return true;
  // Another walk's leg (a walk by the world map): the approach's own move
  // replaces it where the grid leads there.
  if (gridReaches) return action && action->SetMoveTo(x, y, 0) != nullptr;
  const EvPathNode* start = _FindStartNode(user, kRouteApproach);
  if (!start) {
    ShowMessage("msg_atuo_walk2", kAutoWalkFlags);
    return false;
  }
  m_dwRouteTime = now ? now : 1;
  m_fRouteX = x;
  m_fRouteY = y;
  const EvArg args[] = {EvArg('i', start->m_id), EvArg('f', x), EvArg('f', y)};
  SendToServer(g_evUserAutoWalk, 3, args);
  return true;
}

namespace {
bool RoutePlayerApproach(CGameCreature* creature, float x, float y, bool gridReaches) {
  return GetUserOperation()->RouteApproach(creature, x, y, gridReaches);
}
}  // namespace

void CUserOperation::Event_Shortcut(int32_t, int32_t, void*, void*) {}

CUserOperation* GetUserOperation() {
  static CUserOperation s_operation;
  return &s_operation;
}
