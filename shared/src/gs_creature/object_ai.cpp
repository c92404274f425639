#include "shared/gs_creature/object_ai.h"

#include <cmath>

#include "base/core/ev_assert.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_random.h"
#include "base/math/ev_math.h"
#include "cre_internal.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/gs_localize.h"
#include "scene/tslb_path_find.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"

using namespace cre_internal;

SAiPriority* s_pAiPriority[AI_Max] = {};

namespace {

CObjectAi::ApproachRouter s_aiApproachRouter = nullptr;

// The search a move-to begins with (a short one, serial 0): whether it
// finds the way from where the creature stands to the point.
bool AiGridReaches(CGameCreature* creature, float x, float y) {
  CGameScene* scene = creature->m_pScene;
  IWalkGrid* grid = scene ? scene->GetWalkGrid() : nullptr;
  if (!grid) return true;
  int sx = 0, sy = 0, tx = 0, ty = 0;
  grid->WorldToTile(creature->m_position.x, creature->m_position.y, &sx, &sy);
  grid->WorldToTile(x, y, &tx, &ty);
  if (sx == tx && sy == ty) return true;
  WalkPathPtr path = scene->FindPath(sx, sy, tx, ty, 20, 0, 1, 255);
  return path.Get() && path->m_points.size() >= 2;
}

bool LongWalkLegRuns(CGameCreature* creature) {
  CObjectAction* action = creature->GetObjectAction();
  return action && action->GetActionType() == ACT_MoveTo && action->GetAction() &&
         action->GetAction()->GetSerial() == ACTION_SERIAL_LONG_SEARCH;
}

}  // namespace

void CObjectAi::SetApproachRouter(ApproachRouter router) { s_aiApproachRouter = router; }
CObjectAi::ApproachRouter CObjectAi::GetApproachRouter() { return s_aiApproachRouter; }

void SACAttack::Reset() {
  kind = AI_Attack;
  sourceKind = 0;
  id = 0;
  targetKind = 0;
  targetId = 0;
  targetX = targetY = 0;
  range = 0;
  repeat = false;
  skillLevel = 0;
  targetRadius = 0;
}

void SACMoveTo_XX::Reset() {
  kind = AI_MoveTo_XX;
  act = 0;
  fixedPoint = 0;
  targetId = 0;
  targetRadius = 0;
  targetX = targetY = 0;
  range = 60;
}

void SACFollow::Reset() {
  kind = AI_Follow;
  targetId = 0;
  targetX = targetY = 0;
  targetRadius = 0;
  elapsed = 0;
}

void SACMoveTo::Reset() {
  kind = AI_MoveTo;
  startNodeId = 0;
  targetX = targetY = 0;
  pPathNodeMgr = nullptr;
  pNextPathNode = nullptr;
  pFinalPathNode = nullptr;
}

// ---- pools ----

namespace {
template <class T>
SAiCommand* NewChunk(int count) {
  T* chunk = new T[count];
  for (int i = 0; i < count - 1; ++i) chunk[i].nextFree = &chunk[i + 1];
  return chunk;
}
}  // namespace

SAiCommand* AiCommandPool::Take() {
  if (!m_pFree) {
    switch (m_kind) {
      case AI_Attack: m_pFree = NewChunk<SACAttack>(CHUNK); break;
      case AI_MoveTo_XX: m_pFree = NewChunk<SACMoveTo_XX>(CHUNK); break;
      case AI_Follow: m_pFree = NewChunk<SACFollow>(CHUNK); break;
      case AI_MoveTo: m_pFree = NewChunk<SACMoveTo>(CHUNK); break;
      default: return nullptr;
    }
    m_capacity += CHUNK;
  }
  SAiCommand* command = m_pFree;
  m_pFree = command->nextFree;
  command->nextFree = nullptr;
  ++m_inUse;
  return command;
}

void AiCommandPool::Give(SAiCommand* command) {
  command->nextFree = m_pFree;
  m_pFree = command;
  --m_inUse;
}

AiCommandPool* AiCommandPool::Of(int kind) {
  static AiCommandPool pools[AI_Max] = {AiCommandPool(0), AiCommandPool(1), AiCommandPool(2),
                                        AiCommandPool(3), AiCommandPool(4)};
  return kind > AI_None && kind < AI_Max ? &pools[kind] : nullptr;
}

bool InitAiPriority() {
  for (int i = AI_Attack; i < AI_Max; ++i) {
    s_pAiPriority[i] = GetAiPriorityRes(i);
    if (!s_pAiPriority[i]) EvAssertFailed("s_pAiPriority[i] != NULL", __FILE__, __LINE__);
    if (s_pAiPriority[i]->iCmdID != i)
      EvAssertFailed("s_pAiPriority[i]->iCmdID == i", __FILE__, __LINE__);
  }
  return true;
}

// ---- the queue ----

namespace {
int32_t ExePri(int kind) { return s_pAiPriority[kind] ? s_pAiPriority[kind]->exePri : 0; }
int32_t QuePri(int kind) { return s_pAiPriority[kind] ? s_pAiPriority[kind]->quePri : 0; }
bool OnlyExec(int kind) { return s_pAiPriority[kind] && s_pAiPriority[kind]->onlyExec; }
}  // namespace

void CObjectAi::Release(SAiCommand* command, int32_t reason) {
  command->releaseReason = reason;
  command->active = false;
  AiCommandPool::Of(command->kind)->Give(command);
}

SAiCommand* CObjectAi::_CreateAiCommand(int kind) {
  AiCommandPool* pool = AiCommandPool::Of(kind);
  SAiCommand* command = pool ? pool->Take() : nullptr;
  if (!command) return nullptr;
  command->Reset();
  command->owner = this;
  command->kind = static_cast<uint8_t>(kind);
  command->active = true;
  command->initialised = false;
  command->state = 0;
  command->releaseReason = 0;
  if (kind != AI_Follow) command->elapsed = 0;
  return command;
}

SAiCommand* CObjectAi::AddCommand(int kind) {
  if (!(kind > AI_None && kind < AI_Max))
    EvAssertFailed("(eAiCmd > AI_None) && (eAiCmd < AI_Max)", __FILE__, __LINE__);
  const bool wasEmpty = m_commands.empty();
  if (!wasEmpty) {
    const int32_t q = QuePri(kind);
    // Walk from the last command to the first; everything after the first
    // command that outranks the newcomer is displaced.
    auto keep = m_commands.end();
    for (auto it = m_commands.end(); it != m_commands.begin();) {
      --it;
      const int32_t p = it == m_commands.begin() ? ExePri((*it)->kind) : QuePri((*it)->kind);
      if (p > q) {
        if (OnlyExec(kind)) return nullptr;
        keep = it;
        break;
      }
    }
    auto first = keep == m_commands.end() ? m_commands.begin() : std::next(keep);
    for (auto it = first; it != m_commands.end();) {
      Release(*it, kind);
      it = m_commands.erase(it);
    }
  }
  SAiCommand* command = _CreateAiCommand(kind);
  if (!command) {
    if (!wasEmpty && m_commands.empty()) m_pGameCre->DecCounter();
    return nullptr;
  }
  m_commands.push_back(command);
  if (wasEmpty) m_pGameCre->IncCounter();
  return command;
}

SACFollow* CObjectAi::AddFollow(int32_t targetId) {
  SACFollow* command = static_cast<SACFollow*>(AddCommand(AI_Follow));
  if (command) command->targetId = targetId;
  return command;
}

SACMoveTo* CObjectAi::AddMoveTo(int32_t startNodeId, float x, float y) {
  SACMoveTo* command = static_cast<SACMoveTo*>(AddCommand(AI_MoveTo));
  if (command) {
    command->startNodeId = startNodeId;
    command->targetX = x;
    command->targetY = y;
  }
  return command;
}

void CObjectAi::Clear() {
  if (m_commands.empty()) return;
  for (SAiCommand* command : m_commands) Release(command, 0);
  m_commands.clear();
  m_pGameCre->DecCounter();
}

SAiCommand* CObjectAi::GetCurrentCmd() const {
  if (m_commands.empty()) return nullptr;
  SAiCommand* command = m_commands.front();
  if (!command) EvAssertFailed("pAiCmd", __FILE__, __LINE__);
  return command;
}

void CObjectAi::Tick(int32_t elapsed) {
  if (m_commands.empty()) return;
  bool removed = false;
  while (!m_commands.empty()) {
    SAiCommand* command = GetCurrentCmd();
    if (!command->initialised) _AiCommandInit(command);
    _AiCommandTick(command, static_cast<uint32_t>(elapsed));
    if (command->active) break;
    m_commands.pop_front();
    Release(command, 0);
    removed = true;
  }
  if (removed && m_commands.empty()) m_pGameCre->DecCounter();
}

// ---- initialisation ----

bool CObjectAi::ApproachPoint(float tx, float ty, float radius, float k) {
  const float sx = m_pGameCre->m_position.x, sy = m_pGameCre->m_position.y;
  const float dx = tx - sx, dy = ty - sy;
  const float d = std::sqrt(dx * dx + dy * dy);
  float x = tx, y = ty;
  if (d > 0) {
    x = tx - (radius + k) * dx / d;
    y = ty - (radius + k) * dy / d;
  }
  // A small random step keeps several followers from piling on one spot.
  EvVector3 unit;
  EvVectorFromDirection16(unit, static_cast<unsigned char>(EvRand() % 16));
  x += unit.x * 20.0f;
  y += unit.y * 20.0f;
  return ApproachMove(x, y);
}

bool CObjectAi::ApproachMove(float x, float y) {
  // A move the grid search cannot begin would end at once and be asked
  // again on every re-plan: a router takes the creature another way. While
  // a leg of the router's long walk runs, the router decides too: a short
  // search that happens to reach the moved target's new approach point
  // would otherwise end the long walk half-way, and the next re-plan that
  // does not reach starts it again from the waypoint behind.
  if (s_aiApproachRouter) {
    const bool reaches = AiGridReaches(m_pGameCre, x, y);
    if (!reaches || LongWalkLegRuns(m_pGameCre)) return s_aiApproachRouter(m_pGameCre, x, y, reaches);
  }
  return m_pGameCre->GetObjectAction()->SetMoveTo(x, y, 0) != nullptr;
}

bool CObjectAi::InitAttack(SACAttack* c) {
  const float sx = m_pGameCre->m_position.x, sy = m_pGameCre->m_position.y;
  const float reach = static_cast<float>(c->range) + kAiReachSlack;
  if (c->targetKind == 1) {
    const float d = std::hypot(c->targetX - sx, c->targetY - sy);
    if (d <= reach) {
      c->state = 1;
      return true;
    }
    if (!ApproachMove(c->targetX, c->targetY)) return false;
    c->state = 0;
    return true;
  }
  if (c->targetKind != 0) EvAssertFailed("pAiAttack->iTargetType == 0", __FILE__, __LINE__);
  CGameCreature* target = FindWorldCreature(static_cast<uint32_t>(c->targetId));
  if (!target) return false;
  c->targetX = target->m_position.x;
  c->targetY = target->m_position.y;
  c->targetRadius = target->GetRadius();
  const float d = std::hypot(c->targetX - sx, c->targetY - sy);
  if (reach >= d - c->targetRadius) {
    c->state = 1;
    return true;
  }
  if (!ApproachPoint(c->targetX, c->targetY, c->targetRadius, static_cast<float>(c->range))) return false;
  c->state = 0;
  return true;
}

bool CObjectAi::InitMoveToXX(SACMoveTo_XX* c) {
  if (c->act > 1) EvAssertFailed("pAiMoveToXX->iAct <= 1", __FILE__, __LINE__);
  CGameCreature* target = FindWorldCreature(static_cast<uint32_t>(c->targetId));
  if (!target) return false;
  c->targetX = target->m_position.x;
  c->targetY = target->m_position.y;
  c->targetRadius = target->GetRadius();
  const float d = std::hypot(c->targetX - m_pGameCre->m_position.x, c->targetY - m_pGameCre->m_position.y);
  if (static_cast<float>(c->range) + kAiReachSlack >= d - c->targetRadius) {
    c->state = 2;
    return true;
  }
  if (!ApproachPoint(c->targetX, c->targetY, c->targetRadius, static_cast<float>(c->range))) return false;
  c->state = 1;
  return true;
}

bool CObjectAi::InitFollow(SACFollow* c) {
  CGameCreature* target = FindWorldCreature(static_cast<uint32_t>(c->targetId));
  if (!target) return false;
  c->targetX = target->m_position.x;
  c->targetY = target->m_position.y;
  c->targetRadius = target->GetRadius();
  const float d = std::hypot(c->targetX - m_pGameCre->m_position.x, c->targetY - m_pGameCre->m_position.y);
  if (d - c->targetRadius <= kAiFollowNear) {
    c->state = 1;
    return true;
  }
  if (d > kAiFollowFar) {
    c->state = 2;
    return false;
  }
  if (!ApproachPoint(c->targetX, c->targetY, c->targetRadius, kAiFollowApproach)) return false;
  c->state = 0;
  return true;
}

void CObjectAi::SendAutoWalkFailed() {
  if (m_pGameCre->IsUser())
    m_pGameCre->SendChatMsg(m_pGameCre, LanFind("msg_atuo_walk2"), 7, nullptr, nullptr, 18);
}

#define AI_CHECK(expr, function)                 \
  do {                                           \
    if (!(expr)) {                               \
      CreLogProcessError(#expr, __LINE__, function); \
      return false;                              \
    }                                            \
  } while (0)

bool CObjectAi::InitMoveTo(SACMoveTo* pAiMoveTo) {
  static const char kFn[] = "CObjectAi::_AiCommandInit";
  CGameScene* scene = m_pGameCre->GetScene();
  AI_CHECK(scene, kFn);
  const bool pTslScene = scene->HasTslScene();
  AI_CHECK(pTslScene, kFn);
  int tileX = 0, tileY = 0, destX = 0, destY = 0;
  WorldToGrid(m_pGameCre->m_position.x, m_pGameCre->m_position.y, &tileX, &tileY);
  WorldToGrid(pAiMoveTo->targetX, pAiMoveTo->targetY, &destX, &destY);
  const CGameScene::SBlockInfo* pBlock = scene->GetBlockTiles(tileX / 2, tileY / 2);
  AI_CHECK(pBlock, kFn);
  const bool pBlockMap = pBlock->hasPathMap;
  AI_CHECK(pBlockMap, kFn);
  auto it = g_mapPathNodeMgr.find(scene->GetSceneId());
  AI_CHECK(it != g_mapPathNodeMgr.end(), kFn);
  pAiMoveTo->pPathNodeMgr = it->second;
  AI_CHECK(pAiMoveTo->pPathNodeMgr, kFn);
  pAiMoveTo->pNextPathNode =
      pAiMoveTo->startNodeId ? pAiMoveTo->pPathNodeMgr->FindNode(pAiMoveTo->startNodeId)
                             : pAiMoveTo->pPathNodeMgr->FindNearestNode(pBlock->pathKey, tileX, tileY);
  AI_CHECK(pAiMoveTo->pNextPathNode, kFn);
  const CGameScene::SBlockInfo* destBlock = scene->GetBlockTiles(destX / 2, destY / 2);
  if (!destBlock) {
    SendAutoWalkFailed();
    return false;
  }
  const bool pDestBlockMap = destBlock->hasPathMap;
  AI_CHECK(pDestBlockMap, kFn);
  pAiMoveTo->pFinalPathNode = pAiMoveTo->pPathNodeMgr->FindNearestNode(destBlock->pathKey, destX, destY);
  AI_CHECK(pAiMoveTo->pFinalPathNode, kFn);
  if (!m_pGameCre->GetObjectAction()->SetMoveTo(pAiMoveTo->pNextPathNode->m_x * 20.0f,
                                                pAiMoveTo->pNextPathNode->m_y * 20.0f, 255))
    return false;
  pAiMoveTo->state = 0;
  return true;
}

void CObjectAi::_AiCommandInit(SAiCommand* command) {
  if (!command->active) return;
  command->elapsed = 0;
  bool ok = false;
  switch (command->kind) {
    case AI_Attack: ok = InitAttack(static_cast<SACAttack*>(command)); break;
    case AI_MoveTo_XX: ok = InitMoveToXX(static_cast<SACMoveTo_XX*>(command)); break;
    case AI_Follow: ok = InitFollow(static_cast<SACFollow*>(command)); break;
    case AI_MoveTo: ok = InitMoveTo(static_cast<SACMoveTo*>(command)); break;
    default: EvAssertFailed("0", __FILE__, __LINE__);
  }
  command->initialised = true;
  if (!ok) command->active = false;
}

// ---- ticks ----

// Re-checks a creature target: finish when gone, re-plan when it moved.
bool CObjectAi::Recheck(SAiCommand* command, int32_t targetId, float tx, float ty) {
  command->elapsed = 0;
  CGameCreature* target = FindWorldCreature(static_cast<uint32_t>(targetId));
  if (!target) {
    command->active = false;
    return true;
  }
  if (target->m_position.x != tx || target->m_position.y != ty) command->initialised = false;
  return true;
}

void CObjectAi::TickAttack(SACAttack* c) {
  CObjectAction* slot = m_pGameCre->GetObjectAction();
  const float sx = m_pGameCre->m_position.x, sy = m_pGameCre->m_position.y;
  switch (c->state) {
    case 0: {
      float d = std::hypot(c->targetX - sx, c->targetY - sy);
      if (c->targetKind == 0) d -= c->targetRadius;
      if (d <= static_cast<float>(c->range) + kAiReachSlack) {
        c->state = 1;
        return;
      }
      if (slot->GetActionType() == ACT_MoveTo) {
        if (c->targetKind == 1 || c->elapsed <= kAiRecheckMs) return;
        Recheck(c, c->targetId, c->targetX, c->targetY);
        return;
      }
      c->initialised = false;
      return;
    }
    case 1: {
      STargetInfo target;
      if (c->targetKind == 0) {
        CGameCreature* cre = FindWorldCreature(static_cast<uint32_t>(c->targetId));
        if (!cre) {
          c->active = false;
          return;
        }
        target.kind = TARGET_CREATURE;
        target.object = cre;
      } else {
        target.kind = TARGET_POINT;
        target.x = c->targetX;
        target.y = c->targetY;
      }
      uint32_t cooldownEnd = 0;
      if (c->sourceKind == 0) {
        if (!CanUseSkillFor(m_pGameCre, c->id, target, 120)) {
          c->state = 2;
          c->active = false;
          return;
        }
        slot->Set(ACT_Clear, 0);
        ReleaseSkillFor(m_pGameCre, c->id, c->skillLevel, target);
        if (c->repeat) {
          if (!m_pGameCre->GetSkills()->FindSkill(c->id)) {
            c->active = false;
            return;
          }
          cooldownEnd = m_pGameCre->GetSkills()->GetSkillCdEndTime(c->id);
        }
      } else if (c->sourceKind == 1) {
        if (!m_pGameCre->GetBag()) EvAssertFailed("m_pGameCre->m_pItems", __FILE__, __LINE__);
        // The bags' own use check, with the same allowance as a skill's: a dead
        // owner, an item already in use or one whose rules refuse this target
        // ends the attack unused.
        CItemInstance* item = m_pGameCre->GetBag()->GetItemBySerial(c->id);
        SReleaseTarget checked = ToReleaseTarget(target);
        if (!item || !m_pGameCre->GetBag()->CheckUseItem(item, &checked, 120, 0)) {
          c->state = 2;
          c->active = false;
          return;
        }
        slot->Set(ACT_Clear, 0);
        // The item system's operator uses it; the target descriptor goes by address.
        if (ItemOperator* op = GetGsItem()->GetItemOperator())
          op->UseItemBySerial(m_pGameCre, c->id, reinterpret_cast<intptr_t>(&target), 0);
        if (c->repeat) {
          // The use may have taken the last of it: look it up again.
          item = m_pGameCre->GetBag()->GetItemBySerial(c->id);
          if (!item) {
            c->active = false;
            return;
          }
          cooldownEnd = m_pGameCre->GetBag()->FindItemCd(item->m_ItemId);
        }
      } else {
        c->state = 2;
        EvAssertFailed("0", __FILE__, __LINE__);
      }
      if (!c->repeat) {
        c->elapsed = 0;
        c->state = 2;
        return;
      }
      c->elapsed = EvNowTick - cooldownEnd;
      c->state = 2;
      return;
    }
    case 2:
      if (!c->repeat) {
        c->active = false;
      } else if (c->elapsed != 0) {
        c->initialised = false;
      } else {
        c->active = false;
      }
      return;
    default: EvAssertFailed("0", __FILE__, __LINE__);
  }
}

void CObjectAi::TickMoveToXX(SACMoveTo_XX* c) {
  switch (c->state) {
    case 1: {
      float d = std::hypot(c->targetX - m_pGameCre->m_position.x, c->targetY - m_pGameCre->m_position.y);
      if (c->fixedPoint == 0) d -= c->targetRadius;
      if (d <= static_cast<float>(c->range) + kAiReachSlack) {
        c->state = 2;
        return;
      }
      if (m_pGameCre->GetObjectAction()->GetActionType() != ACT_MoveTo) {
        c->initialised = false;
        return;
      }
      if (c->fixedPoint || c->elapsed <= kAiRecheckMs) return;
      Recheck(c, c->targetId, c->targetX, c->targetY);
      return;
    }
    case 2:
      if (c->act == 0)
        Fire(g_evVidwDropItem, P(m_pGameCre), D(c->targetId));
      else
        m_pGameCre->Interact(c->targetId);
      c->state = 3;
      return;
    case 3: c->active = false; return;
    default: return;
  }
}

void CObjectAi::TickFollow(SACFollow* c) {
  switch (c->state) {
    case 0: {
      const float d =
          std::hypot(c->targetX - m_pGameCre->m_position.x, c->targetY - m_pGameCre->m_position.y);
      if (d - c->targetRadius <= kAiFollowNear) {
        m_pGameCre->GetObjectAction()->Set(ACT_Clear, 0);
        c->state = 1;
        return;
      }
      if (m_pGameCre->GetObjectAction()->GetActionType() != ACT_MoveTo) {
        c->initialised = false;
        return;
      }
      if (c->elapsed <= kAiRecheckMs) return;
      Recheck(c, c->targetId, c->targetX, c->targetY);
      return;
    }
    case 1:
      if (c->elapsed <= kAiRecheckMs) return;
      Recheck(c, c->targetId, c->targetX, c->targetY);
      return;
    case 2: c->active = false; return;
    default: EvAssertFailed("0", __FILE__, __LINE__);
  }
}

void CObjectAi::TickMoveTo(SACMoveTo* pAiMoveTo) {
  static const char kFn[] = "CObjectAi::_AiCommandTick";
  switch (pAiMoveTo->state) {
    case 0: {
      const auto check = [&](bool ok, const char* text) {
        if (!ok) CreLogProcessError(text, __LINE__, kFn);
        return ok;
      };
      if (!check(m_pGameCre->GetScene() != nullptr, "m_pGameCre->m_scene") ||
          !check(pAiMoveTo->pPathNodeMgr != nullptr, "pAiMoveTo->pPathNodeMgr") ||
          !check(pAiMoveTo->pNextPathNode != nullptr, "pAiMoveTo->pNextPathNode") ||
          !check(pAiMoveTo->pFinalPathNode != nullptr, "pAiMoveTo->pFinalPathNode")) {
        pAiMoveTo->active = false;
        return;
      }
      if (m_pGameCre->GetObjectAction()->GetActionType() == ACT_MoveTo) return;
      int tileX = 0, tileY = 0;
      WorldToGrid(m_pGameCre->m_position.x, m_pGameCre->m_position.y, &tileX, &tileY);
      if (tileX != pAiMoveTo->pNextPathNode->m_x || tileY != pAiMoveTo->pNextPathNode->m_y) {
        pAiMoveTo->active = false;
        return;
      }
      if (pAiMoveTo->pNextPathNode == pAiMoveTo->pFinalPathNode) {
        pAiMoveTo->state = 1;
        return;
      }
      EvPathNode* next = pAiMoveTo->pPathNodeMgr->GetNextNode(pAiMoveTo->pNextPathNode->m_id,
                                                              pAiMoveTo->pFinalPathNode->m_id);
      if (!next) {
        SendAutoWalkFailed();
        pAiMoveTo->active = false;
        return;
      }
      pAiMoveTo->pNextPathNode = next;
      if (!m_pGameCre->GetObjectAction()->SetMoveTo(next->m_x * 20.0f, next->m_y * 20.0f, 255))
        pAiMoveTo->active = false;
      return;
    }
    case 1:
      m_pGameCre->GetObjectAction()->SetMoveTo(pAiMoveTo->targetX, pAiMoveTo->targetY, 255);
      pAiMoveTo->active = false;
      return;
    default: EvAssertFailed("0", __FILE__, __LINE__);
  }
}

void CObjectAi::_AiCommandTick(SAiCommand* command, uint32_t dt) {
  if (!command->active) return;
  command->elapsed += dt;
  switch (command->kind) {
    case AI_Attack: TickAttack(static_cast<SACAttack*>(command)); break;
    case AI_MoveTo_XX: TickMoveToXX(static_cast<SACMoveTo_XX*>(command)); break;
    case AI_Follow: TickFollow(static_cast<SACFollow*>(command)); break;
    case AI_MoveTo: TickMoveTo(static_cast<SACMoveTo*>(command)); break;
    default: EvAssertFailed("0", __FILE__, __LINE__);
  }
}
