#include "shared/gs_creature/standin/user_standins.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_skill/gs_skill.h"

namespace {
bool s_syncReporting = true;
int s_syncOff = 0;
std::vector<uint32_t> s_itemUses;
}  // namespace


void SetSyncChangeReporting(bool on) {
  if (!on) ++s_syncOff;
  s_syncReporting = on;
}
bool GetSyncChangeReporting() { return s_syncReporting; }
int GetSyncReportingOffCount() { return s_syncOff; }




std::vector<uint32_t>& GetItemUses() { return s_itemUses; }



// ---- path-node graphs ----

gs_standin::EvPathNode* TslPathNodeGraph::AddNode(int32_t id, int32_t tileX, int32_t tileY, int32_t key) {
  gs_standin::EvPathNode& node = m_nodes[id];
  node.id = id;
  node.tileX = tileX;
  node.tileY = tileY;
  node.key = key;
  return &node;
}

void TslPathNodeGraph::Link(int32_t a, int32_t b) {
  gs_standin::EvPathNode* na = FindNode(a);
  gs_standin::EvPathNode* nb = FindNode(b);
  if (!na || !nb) return;
  na->links.push_back(b);
  nb->links.push_back(a);
}

gs_standin::EvPathNode* TslPathNodeGraph::FindNode(int32_t id) {
  auto it = m_nodes.find(id);
  return it == m_nodes.end() ? nullptr : &it->second;
}

gs_standin::EvPathNode* TslPathNodeGraph::FindNearestNode(int32_t key, int32_t tileX, int32_t tileY) {
  gs_standin::EvPathNode* best = nullptr;
  int64_t bestDistance = 0;
  for (auto& item : m_nodes) {
    gs_standin::EvPathNode& node = item.second;
    if (node.key != key) continue;
    const int64_t dx = node.tileX - tileX, dy = node.tileY - tileY;
    const int64_t d = dx * dx + dy * dy;
    if (!best || d < bestDistance) {
      best = &node;
      bestDistance = d;
    }
  }
  return best;
}

std::vector<gs_standin::EvPathNode*> TslPathNodeGraph::GetAreaNodes(int32_t key) {
  std::vector<gs_standin::EvPathNode*> nodes;
  for (auto& item : m_nodes)
    if (item.second.key == key) nodes.push_back(&item.second);
  return nodes;
}

gs_standin::EvPathNode* TslPathNodeGraph::GetNextNode(int32_t fromId, int32_t toId) {
  const int32_t count = GetNodeCount();
  if (fromId < 1 || fromId > count || toId < 1 || toId > count || fromId == toId) return nullptr;
  // Breadth first from the goal: the first neighbour of the start that is
  // one step closer is the next node.
  std::map<int32_t, int32_t> distance;
  std::deque<int32_t> open{toId};
  distance[toId] = 0;
  while (!open.empty()) {
    const int32_t id = open.front();
    open.pop_front();
    gs_standin::EvPathNode* node = FindNode(id);
    if (!node) continue;
    for (int32_t next : node->links) {
      if (distance.count(next)) continue;
      distance[next] = distance[id] + 1;
      open.push_back(next);
    }
  }
  gs_standin::EvPathNode* from = FindNode(fromId);
  if (!from || !distance.count(fromId)) return nullptr;
  for (int32_t next : from->links)
    if (distance.count(next) && distance[next] == distance[fromId] - 1) return FindNode(next);
  return nullptr;
}

void ResetUserStandIns() {
  GetBattleSettings() = SBattleSettings();
  DeleteDeadPunishTable();
  s_syncReporting = true;
  s_syncOff = 0;
  s_itemUses.clear();
}
