// A scene's waypoint graph built in a test: nodes with their tiles and path
// keys, links both ways, and the manager the game reads, whose next-hop
// table is worked out by breadth-first search over the links after every
// change (the files the tools write carry the same table).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "scene/tslb_path_find.h"

namespace evtest {

class PathNodeGraph {
 public:
  void AddNode(int32_t id, int32_t tileX, int32_t tileY, int32_t key) {
    SNode& node = m_nodes[id];
    node.x = tileX;
    node.y = tileY;
    node.key = key;
    Rebuild();
  }
  void Link(int32_t a, int32_t b) {
    if (!m_nodes.count(a) || !m_nodes.count(b)) return;
    m_nodes[a].links.push_back(b);
    m_nodes[b].links.push_back(a);
    Rebuild();
  }
  void Clear() {
    m_nodes.clear();
    m_mgr.Clear();
  }
  EvPathNodeMgr* Mgr() { return &m_mgr; }

 private:
  struct SNode {
    int32_t x = 0, y = 0, key = 0;
    std::vector<int32_t> links;
  };

  void Rebuild() {
    m_mgr.Clear();
    for (const auto& item : m_nodes) {
      EvPathNode node;
      node.m_id = item.first;
      node.m_x = item.second.x;
      node.m_y = item.second.y;
      node.m_key = item.second.key;
      m_mgr.AddNode(node);
    }
    m_mgr.EnsureRouteMatrix();
    for (const auto& goal : m_nodes) {
      // Distances to the goal; from each node the next hop is a linked node
      // one step closer.
      std::map<int32_t, int32_t> distance{{goal.first, 0}};
      std::deque<int32_t> open{goal.first};
      while (!open.empty()) {
        const int32_t id = open.front();
        open.pop_front();
        for (int32_t next : m_nodes[id].links)
          if (distance.emplace(next, distance[id] + 1).second) open.push_back(next);
      }
      for (const auto& from : m_nodes) {
        if (from.first == goal.first || !distance.count(from.first)) continue;
        for (int32_t next : from.second.links)
          if (distance.count(next) && distance[next] == distance[from.first] - 1) {
            m_mgr.SetRoute(from.first, goal.first, next);
            break;
          }
      }
    }
    m_mgr.BuildIndex(false);
  }

  std::map<int32_t, SNode> m_nodes;
  EvPathNodeMgr m_mgr;
};

}  // namespace evtest
