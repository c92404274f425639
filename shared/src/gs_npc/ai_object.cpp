// The AI object's construction, switches, range tests, patrol route and
// the walking probes.
#include "shared/gs_npc/ai_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_random.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "scene/tslb_path_find.h"
#include "shared/misc/gs_common.h"

namespace {
float Dist2D(float ax, float ay, float bx, float by) {
  const float dx = ax - bx, dy = ay - by;
  return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

const char* AIMsgName(int32_t id) {
  switch (id) {
    case AIMSG_KILL: return "msg_kill";
    case AIMSG_BEATTACKED: return "msg_beattacked";
    case AIMSG_MASTER_BEATTACKED: return "msg_master_beattacked";
    case AIMSG_BEDAMAGED: return "msg_bedamaged";
    case AIMSG_CRE_BEHEALED: return "msg_cre_behealed";
    case AIMSG_PET_ATTACK: return "msg_pet_attack";
    case AIMSG_PET_RETURN: return "msg_pet_return";
    case AIMSG_INTERACTIVE: return "msg_interactive";
    case AIMSG_BOSS_BEATTACKED: return "msg_boss_beattacked";
    case AIMSG_BOSS_BEKILLED: return "msg_boss_bekilled";
    case AIMSG_UNDERLING_BEATTACKED: return "msg_underling_beattacked";
    case AIMSG_UNDERLING_BEKILLED: return "msg_underling_bekilled";
    case AIMSG_ESCORTEE_BEATTACKED: return "msg_escortee_beattacked";
    case AIMSG_PRE_BEPICKED: return "msg_pre_bepicked";
    case AIMSG_PRE_BEOPENED: return "msg_pre_beopened";
    case AIMSG_PRE_BETAMED: return "msg_pre_betamed";
    case AIMSG_BEOPENED: return "msg_beopened";
    case AIMSG_ITEM_DROPED: return "msg_item_droped";
    default: return "";
  }
}

CAIObject::CAIObject()
    : m_lastSkillTime(0),
      m_nextActTime(0),
      m_pOwner(nullptr),
      m_freezeUntil(0),
      m_attackMode(0),
      m_skillId(0),
      m_pSkillTarget(nullptr),
      m_fleePos(0, 0, 0),
      m_canFlee(true),
      m_controlMode(0),
      m_patrolActive(false),
      m_aiDisabled(false),
      m_combatStartPos{0, 0},
      m_patrolTarget{0, 0},
      m_patrolArrived(false),
      m_homeRecorded(false),
      m_searchActive(true),
      m_searchTime(0),
      m_interactTime(0),
      m_lastAttackTime(0),
      m_lastChasePos(0, 0, 0),
      m_chaseStuck(0),
      m_spawnPos{0, 0},
      m_spawnDir(0, 0, 0),
      m_interactDirSaved(false),
      m_interactDir(0, 0, 0),
      m_petSpeedDelta(0),
      m_combatDelayUntil(0),
      m_pMgr(nullptr),
      m_running(0),
      m_destroyed(false) {
  m_patrolIter = m_patrolPath.end();
  m_mgrLink.owner = this;
  m_stIdle.Set(this, "Idle", &CAIObject::IdleEnter, &CAIObject::IdleUpdate, &CAIObject::IdleLeave);
  m_stCombat.Set(this, "Combat", &CAIObject::CombatEnter, &CAIObject::CombatUpdate, &CAIObject::CombatLeave);
  m_stReturn.Set(this, "Return", &CAIObject::ReturnEnter, &CAIObject::ReturnUpdate, &CAIObject::ReturnLeave);
  m_stRunaway.Set(this, "Runaway", &CAIObject::RunawayEnter, &CAIObject::RunawayUpdate, &CAIObject::RunawayLeave);
  m_stFollow.Set(this, "Follow", &CAIObject::FollowEnter, &CAIObject::FollowUpdate, &CAIObject::FollowLeave);
  m_stPatrol.Set(this, "Patrol", &CAIObject::PatrolEnter, &CAIObject::PatrolUpdate, &CAIObject::PatrolLeave);
  m_stInteractive.Set(this, "Interactive", &CAIObject::InteractiveEnter, &CAIObject::InteractiveUpdate,
                      &CAIObject::InteractiveLeave);
  m_stBlast.Set(this, "Blast", &CAIObject::BlastEnter, &CAIObject::BlastUpdate, &CAIObject::BlastLeave);
  m_stTalk.Set(this, "Talk", &CAIObject::TalkEnter, &CAIObject::TalkUpdate, &CAIObject::TalkLeave);
  m_stSpecial.Set(this, "Special", &CAIObject::SpecialEnter, &CAIObject::SpecialUpdate, &CAIObject::SpecialLeave);
  m_stWait.Set(this, "Wait", &CAIObject::WaitEnter, &CAIObject::WaitUpdate, &CAIObject::WaitLeave);
  m_stDuel.Set(this, "Duel", &CAIObject::DuelEnter, &CAIObject::DuelUpdate, &CAIObject::DuelLeave);
  m_stLoot.Set(this, "Loot", &CAIObject::LootEnter, &CAIObject::LootUpdate, &CAIObject::LootLeave);
  m_stFunk.Set(this, "Funk", &CAIObject::FunkEnter, &CAIObject::FunkUpdate, &CAIObject::FunkLeave);
  m_stAuto.Set(this, "Auto", &CAIObject::AutoEnter, &CAIObject::AutoUpdate, &CAIObject::AutoLeave);
  m_stTrace.Set(this, "Trace", &CAIObject::TraceEnter, &CAIObject::TraceUpdate, &CAIObject::TraceLeave);
  m_stSleep.Set(this, "Sleep", &CAIObject::SleepEnter, &CAIObject::SleepUpdate, &CAIObject::SleepLeave);
  m_stOn.Set(this, "On", &CAIObject::OnEnter, &CAIObject::OnUpdate, &CAIObject::OnLeave);
  m_stOff.Set(this, "Off", &CAIObject::OffEnter, &CAIObject::OffUpdate, &CAIObject::OffLeave);
}

CAIObject::~CAIObject() {
  if (m_mgrLink.IsLinked()) m_mgrLink.Unlink();
}

CAIObject::State* CAIObject::StateAt(int i) {
  State* all[kStateCount] = {&m_stIdle,  &m_stCombat, &m_stReturn, &m_stRunaway,    &m_stFollow,
                             &m_stPatrol, &m_stInteractive, &m_stBlast, &m_stTalk, &m_stSpecial,
                             &m_stWait,  &m_stDuel,   &m_stLoot,   &m_stFunk,       &m_stAuto,
                             &m_stTrace, &m_stSleep,  &m_stOn,     &m_stOff};
  return i >= 0 && i < kStateCount ? all[i] : nullptr;
}

void CAIObject::InitUpdate() { ChangeState(&m_stIdle); }

void CAIObject::Update() {
  if (m_destroyed) return;
  CAIStep step(this);
  CFsm::Update();
}

SNpc* CAIObject::Row() const { return m_pOwner ? m_pOwner->GetNpcRes() : nullptr; }

bool CAIObject::IsOwnerMoving() const {
  CObjectAction* action = m_pOwner ? m_pOwner->GetObjectAction() : nullptr;
  return action && action->GetActionType() == ACT_MoveTo;
}

bool CAIObject::IsOwnerCasting() const {
  CObjectAction* action = m_pOwner ? m_pOwner->GetObjectAction() : nullptr;
  if (!action) return false;
  const int kind = action->GetActionType();
  return kind == ACT_Lead || kind == ACT_PrePose;
}

bool CAIObject::RaiseEvent(int32_t kind, int32_t a, int32_t b, int32_t c) {
  if (!m_pOwner) return false;
  CAIStep step(this);
  m_pOwner->OnAiEvent(kind, a, b, c);
  return !m_destroyed && m_pOwner;
}

std::vector<CGameCreature*> CAIObject::Servants() const {
  std::vector<CGameCreature*> out;
  CGameScene* scene = m_pOwner ? m_pOwner->GetScene() : nullptr;
  if (!scene) return out;
  for (int32_t id : m_pOwner->m_servants)
    if (CGameCreature* c = scene->FindCreature(static_cast<uint32_t>(id))) out.push_back(c);
  return out;
}

bool CAIObject::GoState(const char* name) {
  static const struct {
    const char* name;
    State CAIObject::*state;
  } kNames[] = {{"Blast", &CAIObject::m_stBlast},   {"Talk", &CAIObject::m_stTalk},
                {"Special", &CAIObject::m_stSpecial}, {"Idle", &CAIObject::m_stIdle},
                {"Combat", &CAIObject::m_stCombat}, {"Follow", &CAIObject::m_stFollow},
                {"Wait", &CAIObject::m_stWait},     {"Open", &CAIObject::m_stOn},
                {"Close", &CAIObject::m_stOff},     {"Duel", &CAIObject::m_stDuel},
                {"Return", &CAIObject::m_stReturn}, {"Funk", &CAIObject::m_stFunk},
                {"Patrol", &CAIObject::m_stPatrol}, {"Sleep", &CAIObject::m_stSleep}};
  const char* n = name ? name : "";
  for (const auto& entry : kNames)
    if (strcmp(n, entry.name) == 0) return ChangeState(&(this->*entry.state));
  if (strcmp(n, "Trace") == 0) return true;
  if (ev_base::EvLog* log = RootLog()) log->Error("GoState Error: 未知的状态 %s\n", n);
  return false;
}

void CAIObject::MoveTo(float x, float y) {
  EV_ASSERT(m_pOwner && m_pOwner->m_pScene != nullptr);
  EV_ASSERT(m_pOwner->GetObjectAi());
  if (CObjectAction* action = m_pOwner->GetObjectAction()) action->SetMoveTo(x, y, 0);
}

bool CAIObject::ShouldUpdate() {
  if (m_aiDisabled || m_controlMode != 0) return false;
  if (m_freezeUntil) {
    if (m_freezeUntil > EvNowTime) return false;
    m_freezeUntil = 0;
  }
  return m_pOwner && !m_pOwner->IsDead();
}

bool CAIObject::Attach(CGameCreature* owner) {
  m_pOwner = owner;
  m_freezeUntil = EvNowTime + static_cast<uint32_t>(m_pMgr ? m_pMgr->m_freezeTime : 10);
  if (owner) {
    m_spawnPos[0] = owner->m_position.x;
    m_spawnPos[1] = owner->m_position.y;
    m_spawnDir = owner->m_direction;
  }
  return true;
}

void CAIObject::RecordHome() {
  if (m_homeRecorded || !m_pOwner) return;
  m_combatStartPos[0] = m_spawnPos[0] = m_pOwner->m_position.x;
  m_combatStartPos[1] = m_spawnPos[1] = m_pOwner->m_position.y;
  m_homeRecorded = true;
}

bool CAIObject::IsOutOfReach(CGameCreature* target) {
  if (!target || !m_pOwner) return true;
  const SNpc* row = Row();
  const float reach = target->GetRadius() + static_cast<float>(row ? row->AttRange : 0) + 10.0f;
  return m_pOwner->GetDistance2D(target->m_position.x, target->m_position.y) > reach;
}

static float Dist2Sq(CGameCreature* a, CGameCreature* b) {
  const float dx = a->m_position.x - b->m_position.x, dy = a->m_position.y - b->m_position.y;
  return dx * dx + dy * dy;
}

bool CAIObject::IsBeyondControlRange(CGameCreature* target) {
  if (!target || !m_pOwner) return true;
  const SNpc* row = Row();
  const float range = static_cast<float>(row ? row->ControlRange : 0);
  return Dist2Sq(m_pOwner, target) > range * range;
}

bool CAIObject::IsBeyondViewRange(CGameCreature* target) {
  if (!target || !m_pOwner) return true;
  const SNpc* row = Row();
  const float range = static_cast<float>(row ? row->ViewRange : 0);
  return Dist2Sq(m_pOwner, target) > range * range;
}

bool CAIObject::IsFarFromCombatStart() {
  if (!m_pOwner) return false;
  const SNpc* row = Row();
  return m_pOwner->GetDistance2D(m_combatStartPos[0], m_combatStartPos[1]) >
         static_cast<float>(row ? row->ControlRange : 0);
}

void CAIObject::GetWanderPoint(float* x, float* y) {
  *x = *y = 0;
  if (!m_pOwner) return;
  EvVector3 p;
  switch (EvRand() % 4) {
    case 1: GetBackPoint(m_pOwner->m_position, m_pOwner->m_direction, p, 80); break;
    case 2: GetLeftPoint(m_pOwner->m_position, m_pOwner->m_direction, p, 80); break;
    case 3: GetRightPoint(m_pOwner->m_position, m_pOwner->m_direction, p, 80); break;
    default: GetFrontPoint(m_pOwner->m_position, m_pOwner->m_direction, p, 80); break;
  }
  if (AIIsWalkable(m_pOwner, p.x, p.y)) {
    *x = p.x;
    *y = p.y;
  }
}

// ---- patrol ----

namespace {
void RandomOffset(float* x, float* y) {
  *x += static_cast<float>(EvRandRange(40, 0) - 20);
  *y += static_cast<float>(EvRandRange(40, 0) - 20);
}
}  // namespace

// A leg the path finder cannot walk is bridged through the map's path
// nodes: from the node nearest its start to the one nearest its end, each
// node's place goes into the route (as an inserted point) before the leg's
// end. A leg whose block, node set or nodes are missing stays as it is.
void CAIObject::BridgeLeg(const SAIPatrolPoint& from, const SAIPatrolPoint& to) {
  CGameScene* scene = m_pOwner ? m_pOwner->GetScene() : nullptr;
  if (!scene) return;
  int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
  WorldToGrid(static_cast<float>(from.x), static_cast<float>(from.y), &fromX, &fromY);
  WorldToGrid(static_cast<float>(to.x), static_cast<float>(to.y), &toX, &toY);
  WalkPathPtr path = scene->FindPath(fromX, fromY, toX, toY, 20, 0, 1, 255);
  if (path && path->IsValid()) return;
  const auto graph = g_mapPathNodeMgr.find(scene->GetSceneId());
  if (graph == g_mapPathNodeMgr.end() || !graph->second) return;
  const CGameScene::SBlockInfo* startBlock = scene->GetBlockTiles(fromX / 2, fromY / 2);
  const CGameScene::SBlockInfo* endBlock = scene->GetBlockTiles(toX / 2, toY / 2);
  if (!startBlock || !endBlock) return;
  EvPathNode* node = graph->second->FindNearestNode(startBlock->pathKey, fromX, fromY);
  EvPathNode* last = graph->second->FindNearestNode(endBlock->pathKey, toX, toY);
  if (!node || !last) return;
  const auto place = [this](const EvPathNode* n) {
    float x = 0, y = 0;
    GridToWorld(n->m_x, n->m_y, &x, &y);
    SAIPatrolPoint p;
    p.x = static_cast<int32_t>(x);
    p.y = static_cast<int32_t>(y);
    m_patrolPath.push_back(p);
  };
  // A next-hop table that loops would never reach the end node.
  const EvPathNodeSet* set = graph->second->GetSet();
  for (int32_t steps = set ? static_cast<int32_t>(set->m_nodes.size()) : 0; node && steps >= 0; --steps) {
    place(node);
    if (node == last) break;
    node = graph->second->GetNextNode(node->m_id, last->m_id);
  }
}

void CAIObject::SetPatrolPath(const std::vector<SAIPatrolPoint>& points) {
  if (points.empty()) return;
  m_patrolPath.clear();
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0) BridgeLeg(points[i - 1], points[i]);
    m_patrolPath.push_back(points[i]);
  }
  m_patrolArrived = false;
  auto first = m_patrolPath.begin();
  if (m_pOwner && m_pOwner->IsInDungeonEctype()) {
    float best = -1;
    for (auto it = m_patrolPath.begin(); it != m_patrolPath.end(); ++it) {
      const float d = Dist2D(m_pOwner->m_position.x, m_pOwner->m_position.y, static_cast<float>(it->x),
                             static_cast<float>(it->y));
      if (best < 0 || d < best) {
        best = d;
        first = it;
      }
    }
    m_patrolTarget[0] = static_cast<float>(first->x);
    m_patrolTarget[1] = static_cast<float>(first->y);
    RandomOffset(&m_patrolTarget[0], &m_patrolTarget[1]);
  } else {
    m_patrolTarget[0] = static_cast<float>(first->x);
    m_patrolTarget[1] = static_cast<float>(first->y);
  }
  m_patrolIter = first;
  m_combatStartPos[0] = m_spawnPos[0] = m_patrolTarget[0];
  m_combatStartPos[1] = m_spawnPos[1] = m_patrolTarget[1];
}

void CAIObject::PatrolStep() {
  if (!m_pOwner) return;
  if (m_pOwner->GetTarget() || SearchTarget()) {
    ChangeState(&m_stCombat);
    return;
  }
  if (!m_patrolActive || IsOwnerMoving()) return;
  if (m_patrolPath.empty() || m_patrolIter == m_patrolPath.end()) return;
  if (m_pOwner->GetDistance2D(m_patrolTarget[0], m_patrolTarget[1]) < 20.0f) {
    RecordHome();
    m_homeRecorded = false;
    m_patrolArrived = true;
  } else {
    m_patrolArrived = false;
  }
  if (m_patrolArrived) {
    if (m_patrolIter->index != -1) {
      const SAIPatrolPoint& last = m_patrolPath.back();
      const int32_t isLast = (m_patrolIter->x == last.x && m_patrolIter->y == last.y) ? 1 : 0;
      if (!RaiseEvent(AIEV_ARRIVE, m_patrolIter->index, isLast, 0)) return;
    }
    ++m_patrolIter;
    if (m_patrolIter == m_patrolPath.end()) {
      m_patrolPath.reverse();
      m_patrolIter = m_patrolPath.begin();
      ++m_patrolIter;
      if (m_patrolIter == m_patrolPath.end()) m_patrolIter = m_patrolPath.begin();
      const SNpc* row = Row();
      if (row && row->AcyclicPatrol) {
        m_patrolActive = false;
        ChangeState(&m_stIdle);
        return;
      }
    }
    m_patrolTarget[0] = static_cast<float>(m_patrolIter->x);
    m_patrolTarget[1] = static_cast<float>(m_patrolIter->y);
    if (m_pOwner->IsInDungeonEctype()) RandomOffset(&m_patrolTarget[0], &m_patrolTarget[1]);
  }
  if (m_patrolActive && !m_aiDisabled) MoveTo(m_patrolTarget[0], m_patrolTarget[1]);
}

// ---- probes ----

bool AIIsWalkable(CGameCreature* creature, float x, float y) {
  CGameScene* scene = creature ? creature->GetScene() : nullptr;
  if (!scene) return false;
  IWalkGrid* grid = scene->GetWalkGrid();
  if (!grid) return true;
  int tx = 0, ty = 0;
  grid->WorldToTile(x, y, &tx, &ty);
  return grid->IsLineClear(tx, ty, tx, ty, 0xff);
}

namespace {
enum { PROBE_LEFT, PROBE_RIGHT, PROBE_FORWARD, PROBE_BACKWARD };
void Probe(CGameCreature* c, EvVector3* out, float distance, int how) {
  if (!c || !out) return;
  const int steps = static_cast<int>(distance / 20.0f);
  if (steps <= 0) return;
  EvVector3 good = c->m_position;
  EvVector3 dir = c->m_direction;
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (len > 0) dir = EvVector3(dir.x / len, dir.y / len, dir.z / len);
  else dir = EvVector3(1, 0, 0);
  for (int i = 0; i < steps; ++i) {
    EvVector3 next;
    switch (how) {
      case PROBE_LEFT: GetLeftPoint(good, dir, next, 20); break;
      case PROBE_RIGHT: GetRightPoint(good, dir, next, 20); break;
      case PROBE_FORWARD: next = EvVector3(good.x + dir.x * 20, good.y + dir.y * 20, good.z + dir.z * 20); break;
      default: next = EvVector3(good.x - dir.x * 20, good.y - dir.y * 20, good.z - dir.z * 20); break;
    }
    if (!AIIsWalkable(c, next.x, next.y)) break;
    good = next;
  }
  *out = good;
}
}  // namespace

namespace {
void MarkDoorCells(CGameCreature* door, int32_t value) {
  CGameScene* scene = door ? door->GetScene() : nullptr;
  if (!scene) return;
  EvVector3 d = door->m_direction;
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  d = len > 0 ? EvVector3(d.x / len, d.y / len, d.z / len) : EvVector3(1, 0, 0);
  const EvVector3 p = door->m_position;
  // Points outside the scene's tiles are skipped by the setters.
  const auto line = [&](float along, bool blocking) {
    const EvVector3 centre(p.x + d.x * along, p.y + d.y * along, p.z + d.z * along);
    for (int i = 0; i < 20; ++i) {
      EvVector3 side[2];
      GetLeftPoint(centre, d, side[0], 20.0f * i);
      GetRightPoint(centre, d, side[1], 20.0f * i);
      for (const EvVector3& q : side) {
        if (blocking) scene->SetTileBit7At(q.x, q.y, value);
        else scene->SetTileBit5At(q.x, q.y, value);
      }
    }
  };
  for (float along : {0.0f, 20.0f, -20.0f}) line(along, true);
  for (float along : {-20.0f, -40.0f, -60.0f}) line(along, false);
}
}  // namespace

void SetDoorCells(CGameCreature* door) { MarkDoorCells(door, 1); }
void ClearDoorCells(CGameCreature* door) { MarkDoorCells(door, 0); }

void ProbeLeft(CGameCreature* c, EvVector3* out, float distance) { Probe(c, out, distance, PROBE_LEFT); }
void ProbeRight(CGameCreature* c, EvVector3* out, float distance) { Probe(c, out, distance, PROBE_RIGHT); }
void ProbeForward(CGameCreature* c, EvVector3* out, float distance) { Probe(c, out, distance, PROBE_FORWARD); }
void ProbeBackward(CGameCreature* c, EvVector3* out, float distance) { Probe(c, out, distance, PROBE_BACKWARD); }
