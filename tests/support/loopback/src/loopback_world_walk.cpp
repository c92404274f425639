// The loopback world's long walks: "user_auto_walk" (a waypoint id and the
// point) as a game server answers it. The request is checked first (a live
// player on foot, a walkable point inside the scene, a waypoint the graph
// knows, a route of the graph from it to the point's waypoint and grid paths
// for the first and the last legs); a good one is handed to the player as
// the server receives it, whose path walk then goes leg by leg. Each leg the
// walk begins goes to every player, the walker too, as "action_move_to";
// a walk of his own ends the long one.
#include <cmath>
#include <cstdio>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "scene/tslb_path_find.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_scene/scene_walk_grid.h"
#include "support/loopback/loopback_world.h"
#include "loopback_world_systems.h"

EV_OBJECT_IMPLEMENT(CGsSceneLoopback, CGsScene, 0, nullptr)

namespace {

// The walk's own legs carry this serial (the long grid search).
enum { WALK_SERIAL = 255, WALK_LEG_REACH = 60 };
// Nearer than this to the point, the walk has arrived (map units).
constexpr float kWalkArrived = 60.0f;

bool WalkGridPath(CGameScene* scene, float fromX, float fromY, float toX, float toY) {
  IWalkGrid* grid = scene->GetWalkGrid();
  if (!grid) return false;
  int sx = 0, sy = 0, tx = 0, ty = 0;
  grid->WorldToTile(fromX, fromY, &sx, &sy);
  grid->WorldToTile(toX, toY, &tx, &ty);
  if (sx == tx && sy == ty) return true;
  WalkPathPtr path = scene->FindPath(sx, sy, tx, ty, WALK_LEG_REACH, 0, 1, 255);
  return path.Get() && path->m_points.size() >= 2;
}

}  // namespace

void LoopbackGameWorld::KeepSceneRecord(int32_t sceneId, const std::string& file) {
  // The scene object learns its id as a scene is filled, from its record:
  // the id and the file.
  ev_base::EvMemPacket record(512, 8);
  record.BeginWrite();
  record.SerializeValue(sceneId);
  record.WriteString(file.c_str());
  ev_base::EvMemPacket in(512, 8);
  if (!in.LoadForRead(record.GetByteBuffer(), record.GetBytePosition(), record.GetBitBuffer(), record.GetBitPosition())) {
    LOOPBACK_ERROR("loopback: world: the record of scene %d does not read\n", sceneId);
    return;
  }
  m_scene->Serialize(in, 0);
}

void LoopbackGameWorld::OnAutoWalk(uint32_t player, int32_t startNode, float x, float y) {
  CGameUser* user = FindPlayer(player);
  if (!user || !m_scene) return;
  char what[112];
  snprintf(what, sizeof what, "long walk of player %u to %.0f,%.0f by waypoint %d", player, static_cast<double>(x),
           static_cast<double>(y), startNode);
  if (!std::isfinite(x) || !std::isfinite(y)) return Refuse(player, what, "not a point");
  if (user->IsDead()) return Refuse(player, what, "the player is dead");
  if (user->m_airRouteId != 0) return Refuse(player, what, "the player flies an air route");
  if (!user->GetObjectAction() || !user->GetObjectAi()) return Refuse(player, what, "the player cannot act");
  if (!IsWalkable(x, y)) return Refuse(player, what, "blocked");
  auto graph = g_mapPathNodeMgr.find(m_scene->GetSceneId());
  EvPathNodeMgr* nodes = graph == g_mapPathNodeMgr.end() ? nullptr : graph->second;
  if (!nodes) return Refuse(player, what, "the scene has no waypoints");
  int32_t tx = 0, ty = 0;
  WorldToGrid(x, y, &tx, &ty);
  const CGameScene::SBlockInfo* block = m_scene->GetBlockTiles(tx / 2, ty / 2);
  if (!block || !block->hasPathMap) return Refuse(player, what, "outside the scene's blocks");
  EvPathNode* first = startNode ? nodes->FindNode(startNode) : nullptr;
  if (!first) return Refuse(player, what, "no such waypoint");
  EvPathNode* last = nodes->FindNearestNode(block->pathKey, tx, ty);
  if (!last) return Refuse(player, what, "no waypoint serves the point");
  if (first != last && !nodes->GetNextNode(first->m_id, last->m_id)) return Refuse(player, what, "no route there");
  if (!WalkGridPath(m_scene, user->m_position.x, user->m_position.y, first->m_x * 20.0f, first->m_y * 20.0f))
    return Refuse(player, what, "the waypoint is out of reach");
  if (!WalkGridPath(m_scene, last->m_x * 20.0f, last->m_y * 20.0f, x, y))
    return Refuse(player, what, "no path from the last waypoint");
  // A new long walk replaces whatever the player was about.
  user->GetObjectAi()->Clear();
  user->ProcessEvent3(&g_evUserAutoWalk, EvArg('i', startNode), EvArg('f', x), EvArg('f', y));
  if (user->GetObjectAi()->GetCommandCount() == 0) return Refuse(player, what, "the walk does not begin");
  m_autoWalks[player] = {x, y};
  LOOPBACK_INFO("loopback: world: player %u walks from %.0f,%.0f by waypoints %d to %d towards %.0f,%.0f\n", player,
                static_cast<double>(user->m_position.x), static_cast<double>(user->m_position.y), first->m_id,
                last->m_id, static_cast<double>(x), static_cast<double>(y));
}

void LoopbackGameWorld::EndAutoWalk(uint32_t player) {
  auto it = m_autoWalks.find(player);
  if (it == m_autoWalks.end()) return;
  m_autoWalks.erase(it);
  CGameUser* user = FindPlayer(player);
  if (!user || !user->GetObjectAi()) return;
  user->GetObjectAi()->Clear();
  LOOPBACK_INFO("loopback: world: player %u leaves his long walk at %.0f,%.0f\n", player,
                static_cast<double>(user->m_position.x), static_cast<double>(user->m_position.y));
}

void LoopbackGameWorld::OnCancelAuto(uint32_t player) {
  CGameUser* user = FindPlayer(player);
  if (!user) return;
  EndAutoWalk(player);
  // The user's own rule: the AI idles, under the player's control again,
  // and the automatic mode's flag goes.
  user->ProcessEvent0(&g_evUserCancelAuto);
}

void LoopbackGameWorld::StepAutoWalks() {
  for (auto it = m_autoWalks.begin(); it != m_autoWalks.end();) {
    const uint32_t player = it->first;
    CGameUser* user = FindPlayer(player);
    CObjectAction* action = user ? user->GetObjectAction() : nullptr;
    if (!action) {
      it = m_autoWalks.erase(it);
      continue;
    }
    // A leg the walk began: every player hears of it, the walker's client
    // walks it too.
    if (action->GetActionType() == ACT_MoveTo) {
      CActionMoveTo* move = static_cast<CActionMoveTo*>(action->GetAction());
      auto told = m_walks.find(player);
      if (move && (told == m_walks.end() || told->second.first != move->m_targetX ||
                   told->second.second != move->m_targetY)) {
        m_walks[player] = {move->m_targetX, move->m_targetY};
        LOOPBACK_INFO("loopback: world: player %u walks a leg of his long walk from %.0f,%.0f to %.0f,%.0f\n", player,
                      static_cast<double>(user->m_position.x), static_cast<double>(user->m_position.y),
                      static_cast<double>(move->m_targetX), static_cast<double>(move->m_targetY));
        m_out->WorldEvent(0, "action_move_to",
                          {LoopbackArg::Int('d', player), LoopbackArg::Float(user->m_position.x),
                           LoopbackArg::Float(user->m_position.y), LoopbackArg::Float(move->m_targetX),
                           LoopbackArg::Float(move->m_targetY), LoopbackArg::Int('c', WALK_SERIAL)},
                          nullptr);
      }
      ++it;
      continue;
    }
    if (user->GetObjectAi()->GetCommandCount() > 0) {
      ++it;
      continue;
    }
    // The walk is over: there, or stopped on the way (pushed off a leg,
    // dead, a leg that found no path).
    const float x = it->second.first, y = it->second.second;
    if (user->GetDistance2D(x, y) <= kWalkArrived)
      LOOPBACK_INFO("loopback: world: player %u arrives at %.0f,%.0f\n", player, static_cast<double>(user->m_position.x),
                    static_cast<double>(user->m_position.y));
    else
      LOOPBACK_INFO("loopback: world: the long walk of player %u ends at %.0f,%.0f short of %.0f,%.0f\n", player,
                    static_cast<double>(user->m_position.x), static_cast<double>(user->m_position.y),
                    static_cast<double>(x), static_cast<double>(y));
    it = m_autoWalks.erase(it);
  }
}
